// The ledger page's refresh, search and date view, the backup on the tools page, and the web link,
// driven through the real main window.
#include "fixture.h"

#include "ui_Unit1.h"
#include "Unit1.h"
#include "Unit_mokuai.h"
#include "windowset.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"
#include "platform/widgets/weblink.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using fixture::Entry;

namespace {

// Reads column 1 of each row the grid's model holds. The tests take it as the entry names, and
// because it keeps the model's row order, the expected lists below also fix the order in which
// rows are shown.
QStringList shownNames()
{
    QStringList names;
    const QAbstractItemModel* model = Form1->ui->DBGrid1->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 1).data().toString());
    return names;
}

// Selecting everything and pressing Delete before typing makes the keyword replace whatever the
// box held, including its prompt, instead of being appended to it. With an empty text this only
// clears the box.
void typeKeyword(const QString& text)
{
    QLineEdit* edit = Form1->ui->ComboBoxsearch->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// Sets the column box's edit text rather than picking an item, so a column name outside the box's
// list can also be tried. Then it types the keyword and clicks 搜索 as a user would.
void search(const QString& column, const QString& keyword)
{
    Form1->ui->ComboBoxsearchclass->setEditText(column);
    typeKeyword(keyword);
    QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
}

// The first seven grid columns must keep these fixed pixel widths. It is called after a search and
// after a date view, so a reload of the model must not reset them.
void checkGridWidths()
{
    const QList<int> widths{50, 100, 60, 70, 65, 65, 300};
    for (int c = 0; c < widths.size(); ++c)
        QCOMPARE(Form1->ui->DBGrid1->columnWidth(c), widths.at(c));
}

// The files of a program folder, without the category file that every start reads or creates.
QStringList folderFiles(const QString& path)
{
    // Hidden entries and folders are listed too, so a leftover temporary file or a backup named
    // only ".mdb" shows up in the comparisons. Sorting by name keeps the expected lists in a fixed
    // order.
    QStringList files = QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    files.removeAll(QStringLiteral("XMLB.txt"));
    return files;
}

// Opens a ledger file read-only on a connection of its own and returns its 项目名称 column in rowid
// order. The tests use it to see what a file holds on disk, apart from the window's query.
QStringList ledgerNames(const QString& path)
{
    platform::Database db;
    db.openReadOnly(path);
    platform::Statement statement(db, QStringLiteral("SELECT 项目名称 FROM data ORDER BY rowid"));
    QStringList names;
    while (statement.step()) {
        // The text is read as a UTF-8 view and converted with its explicit size, so the conversion
        // does not depend on a terminating zero.
        const std::string_view text = statement.columnUtf8(0);
        names.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    return names;
}

} // namespace

// Each test makes its own program folder and ledger, a Boxes recorder for message boxes and a
// WindowSet whose scope bounds the windows. Each test therefore starts from a fresh ledger and
// sees only the boxes its own clicks raise.
class TestBrowse : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test.
    void initTestCase() { fixture::initApplication(); }

    void searchShowsMatchesAndCountsThem()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        // Panel texts from index 2 on are the three totals. They are taken before searching so
        // that later checks can show a search leaves them alone.
        const QStringList totals = fixture::panelTexts().mid(2);

        // The six expected rows come in ledger order, and panel 1 reports their count.
        search(QStringLiteral("金额"), QStringLiteral("5"));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(shownNames(), (QStringList{"电费", "水果", "店铺流水", "红包", "话费", "退款"}));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到6 个记录"));
        // After a search, both the query and the grid stand at the first found row. 刷新 below
        // leaves them at the last row instead.
        QCOMPARE(Form1->ADOQuery1.currentRow(), 0);
        QCOMPARE(Form1->ui->DBGrid1->currentIndex().row(), 0);
        checkGridWidths();
        // A search changes neither the totals nor the accumulators.
        QCOMPARE(fixture::panelTexts().mid(2), totals);
        // The accumulator still shows 415, the whole ledger's expense, not a sum over the found
        // rows.
        QCOMPARE(Form1->ui->Edittjzhichu->text(), QStringLiteral("415"));

        search(QStringLiteral("项目备注"), QStringLiteral("十"));
        QCOMPARE(shownNames(), (QStringList{"大米", "电费"}));

        // A keyword that matches nothing empties the grid and reports a count of 0.
        search(QStringLiteral("项目名称"), QStringLiteral("没有"));
        QCOMPARE(shownNames(), QStringList());
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到0 个记录"));

        // 刷新 brings back all rows and the totals, standing at the last row.
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        // Twelve records, and current row 11 is the last index of those twelve.
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 12 个记录"));
        QCOMPARE(Form1->ADOQuery1.currentRow(), 11);
        QCOMPARE(fixture::panelTexts().mid(2), totals);
    }

    // "prompt" leaves the box's initial text untouched; "empty" clears the box. Both must be
    // refused.
    void searchNeedsAKeyword_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("prompt") << "请输入搜索关键字";
        QTest::newRow("empty") << "";
    }
    void searchNeedsAKeyword()
    {
        QFETCH(QString, keyword);
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        // For the prompt row nothing is typed. The next check confirms that the box already shows
        // the prompt on its own.
        if (keyword.isEmpty())
            typeKeyword(keyword);
        QCOMPARE(Form1->ui->ComboBoxsearch->currentText(), keyword);
        const QStringList before = fixture::panelTexts();
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        // Exactly one box with no icon. The panels stay as they were and all 12 records stay
        // loaded, so the refusal touches neither the view nor the totals.
        QCOMPARE(boxes.shown().size(), 1);
        const platform::BoxRequest& box = boxes.shown().first();
        QCOMPARE(box.text, QStringLiteral("请输入搜索关键字"));
        QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(fixture::panelTexts(), before);
        QCOMPARE(Form1->ADOQuery1.recordCount(), 12);
    }

    // 项目类别 is a real column but not one of the three the search accepts. Typed into the column
    // box, it is refused with a Critical box that names the allowed three, and the full list stays
    // in view.
    void typedColumnOutsideTheThreeIsRefused()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        search(QStringLiteral("项目类别"), QStringLiteral("家"));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().icon, QMessageBox::Critical);
        // QVERIFY2 prints the actual box text if the check fails.
        QVERIFY2(boxes.shown().first().text.contains(QStringLiteral("项目名称、金额或项目备注")),
                 qPrintable(boxes.shown().first().text));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 12 个记录"));
        QCOMPARE(Form1->ADOQuery1.recordCount(), 12);
    }

    // Typing into the keyword box makes 搜索 the default button: Enter in the box searches.
    void enterInTheKeywordBoxSearches()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        // The window is shown and exposed first, because a hidden widget cannot take keyboard
        // focus.
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        // Before typing, 搜索 is not the default button, so the check after typing shows that typing
        // made it the default.
        QVERIFY(!Form1->ui->Buttonsearch->isDefault());
        QLineEdit* edit = Form1->ui->ComboBoxsearch->lineEdit();
        edit->setFocus();
        edit->selectAll();
        fixture::typeText(edit, QStringLiteral("资"));
        QVERIFY(Form1->ui->Buttonsearch->isDefault());
        // Return is sent to the line edit. The keyword 资 finds the single row 工资 and raises no
        // box.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(shownNames(), QStringList{"工资"});
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到1 个记录"));
        // Enter added no item to the box.
        QCOMPARE(Form1->ui->ComboBoxsearch->count(), 0);
    }

    // Each row gives the typed date text, the names expected in the view, and the three totals
    // panels. "day" finds two rows with no amounts, so all totals are 0. "month" gives 1500 − 35 =
    // 1465. "year" gives 9507 − 415 = 9092. The last two rows find nothing, and an underscore must
    // not match anything but itself.
    void dateViewShowsRowsAndTheirTotals_data()
    {
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("totals");
        QTest::newRow("day") << "2026/12/16" << QStringList{"待定", "备用"}
                             << QStringList{"支出金额共:0元", "收入金额共:0元", "收入-支出=0元"};
        QTest::newRow("month") << "2026/11/" << QStringList{"水果", "店铺流水"}
                               << QStringList{"支出金额共:35元", "收入金额共:1500元", "收入-支出=1465元"};
        QTest::newRow("year") << "2026" << QStringList{"大米", "工资", "电费", "水果", "店铺流水", "红包", "话费", "退款", "利息", "待定", "备用"}
                              << QStringList{"支出金额共:415元", "收入金额共:9507元", "收入-支出=9092元"};
        QTest::newRow("nothing") << "1999" << QStringList{}
                                 << QStringList{"支出金额共:0元", "收入金额共:0元", "收入-支出=0元"};
        QTest::newRow("no wildcards") << "2025_12" << QStringList{}
                                      << QStringList{"支出金额共:0元", "收入金额共:0元", "收入-支出=0元"};
    }
    void dateViewShowsRowsAndTheirTotals()
    {
        QFETCH(QString, dateText);
        QFETCH(QStringList, names);
        QFETCH(QStringList, totals);
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        // A search runs first so that panel 1 holds its count. The check after the date view shows
        // the date view leaves that count in place.
        search(QStringLiteral("项目名称"), QStringLiteral("米"));
        const QString count = Form1->panelText(1);

        fixture::typeText(Form1->ui->EditDate, dateText);
        QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(shownNames(), names);
        QCOMPARE(fixture::panelTexts().mid(2), totals);
        // Panel 1 keeps the count of the last search; the view stands at its last row.
        QCOMPARE(Form1->panelText(1), count);
        // For an empty view, names.size() − 1 is −1, meaning no current row.
        QCOMPARE(Form1->ADOQuery1.currentRow(), names.size() - 1);
        checkGridWidths();
        // The accumulators keep the whole ledger's totals.
        QCOMPARE(TotalExpenseText, QStringLiteral("415"));

        // 刷新 restores panel 1's full count and the ledger-wide totals.
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        QCOMPARE(fixture::panelTexts().mid(1), (QStringList{"共 12 个记录", "支出金额共:415元", "收入金额共:9507元", "收入-支出=9092元"}));
    }

    // The typed date matches whole parts of an entry's date: a day is that day, not also the
    // days whose number begins with its digits.
    void dateViewMatchesWholeParts_data()
    {
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("totals");
        // "day" finds only a, not b or c, whose day numbers merely begin with 1. "month": expenses
        // 10 + 20 + 320 = 350 against income 40, giving −310. "year" adds d's 80: 430 and −390.
        // "12/1" finds a and e in two different years: 160 − 10 = 150. "2026/1" finds only d. A
        // trailing separator changes nothing.
        QTest::newRow("day") << "2026/12/1" << QStringList{"a"}
                             << QStringList{"支出金额共:10元", "收入金额共:0元", "收入-支出=-10元"};
        QTest::newRow("month") << "2026/12" << QStringList{"a", "b", "c", "f"}
                               << QStringList{"支出金额共:350元", "收入金额共:40元", "收入-支出=-310元"};
        QTest::newRow("year") << "2026" << QStringList{"a", "b", "c", "d", "f"}
                              << QStringList{"支出金额共:430元", "收入金额共:40元", "收入-支出=-390元"};
        QTest::newRow("1 December of any year") << "12/1" << QStringList{"a", "e"}
                                                << QStringList{"支出金额共:10元", "收入金额共:160元", "收入-支出=150元"};
        QTest::newRow("January is not December") << "2026/1" << QStringList{"d"}
                                                 << QStringList{"支出金额共:80元", "收入金额共:0元", "收入-支出=-80元"};
        QTest::newRow("separator at the end") << "2026/1/" << QStringList{"d"}
                                              << QStringList{"支出金额共:80元", "收入金额共:0元", "收入-支出=-80元"};
    }
    void dateViewMatchesWholeParts()
    {
        QFETCH(QString, dateText);
        QFETCH(QStringList, names);
        QFETCH(QStringList, totals);
        fixture::ProgramFolder folder;
        // Amounts double from row to row (10, 20, 40 … 640), so every total identifies exactly
        // which rows were counted. g's year 2012 ends in 12, but whole-part matching keeps g out
        // of the "12/1" row.
        folder.createLedger({{"a", "c", "2026/12/1", "支出", "10", ""}, {"b", "c", "2026/12/10", "支出", "20", ""},
                             {"c", "c", "2026/12/15", "收入", "40", ""}, {"d", "c", "2026/1/12", "支出", "80", ""},
                             {"e", "c", "2025/12/1", "收入", "160", ""}, {"f", "c", "2026/12/5", "支出", "320", ""},
                             {"g", "c", "2012/1/1", "收入", "640", ""}});
        fixture::Boxes boxes;
        const WindowSet windows;
        fixture::dateView(dateText);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(shownNames(), names);
        QCOMPARE(fixture::panelTexts().mid(2), totals);

        // After another program's write the rows in memory are not the file's, and the statement
        // chooses: the same rows.
        folder.exec(QStringLiteral("INSERT INTO data (项目名称) VALUES ('no date')"));
        fixture::dateView(dateText);
        QCOMPARE(shownNames(), names);
        QCOMPARE(fixture::panelTexts().mid(2), totals);
    }

    void dateViewNeedsADateAndTakesThePicker()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        const QStringList before = fixture::panelTexts();
        QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
        // With an empty date box, Button2 only asks for a date. The panels and all 12 loaded
        // records are unchanged.
        QCOMPARE(boxes.texts(), QStringList{"请选择时间段"});
        QCOMPARE(fixture::panelTexts(), before);
        QCOMPARE(Form1->ADOQuery1.recordCount(), 12);

        // A date picked by the user is written into the date box, which may then be shortened.
        Form1->ui->DateTimePicker1->setDate(QDate(2026, 12, 5));
        // The picker writes the date without zero padding, in the same year/month/day form the
        // ledger uses.
        QCOMPARE(Form1->ui->EditDate->text(), QStringLiteral("2026/12/5"));
        QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
        QCOMPARE(shownNames(), QStringList{"工资"});
        // The one entry on that day is 工资, an income of 8000, so expense is 0 and the difference
        // is 8000.
        QCOMPARE(fixture::panelTexts().mid(2), (QStringList{"支出金额共:0元", "收入金额共:8000元", "收入-支出=8000元"}));
    }

    void dateViewWithABadAmountStopsWithoutPanels()
    {
        fixture::ProgramFolder folder;
        // Only a and b fall in 2026. c's unreadable "zz" lies in another year and must never be
        // read.
        folder.createLedger({{"a", "c", "2026/5/1", "收入", "10", ""}, {"b", "c", "2026/5/2", "收入", "1x", ""},
                             {"c", "c", "2025/5/3", "支出", "zz", ""}});
        fixture::Boxes boxes;
        const WindowSet windows;
        boxes.clear();
        const QStringList before = fixture::panelTexts();
        fixture::typeText(Form1->ui->EditDate, QStringLiteral("2026"));
        QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
        // Summing the 2026 view reaches b, and its "1x" stops the run with this message. The
        // panels are not written, and the view keeps both rows.
        QCOMPARE(boxes.texts(), QStringList{"''1x'' is not a valid integer value."});
        QCOMPARE(fixture::panelTexts(), before);
        QCOMPARE(shownNames(), (QStringList{"a", "b"}));
        // The view stands at the row whose amount failed.
        QCOMPARE(Form1->ADOQuery1.currentRow(), 1);
    }

    void backupWritesTheDaysCopy()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        // Opening the tools page makes the name box fill from the current date. QTRY waits up to
        // 3000 ms for that to happen.
        Form1->ui->PageControl1->setCurrentWidget(Form1->ui->TabSheet3);
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->ui->EditDATABAKNAME->text().isEmpty(), 3000);
        const QString name = Form1->ui->EditDATABAKNAME->text();
        QCOMPARE(name, platform::dateText(QDate::currentDate()) + QStringLiteral("_BAK_"));
        // The box keeps the clock's text; the file name turns the date's "/" into "-".
        const QString file = QString(name).replace(u'/', u'-') + QStringLiteral(".mdb");

        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        // The copy holds all 12 entries of the ledger.
        QCOMPARE(boxes.texts(), QStringList{"备份数据库,成功!"});
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("Kestrilan"));
        QCOMPARE(ledgerNames(folder.path(file)).size(), 12);

        // A second backup the same day replaces the first with the ledger as it is now.
        folder.exec(fixture::insertSql({"项目名称"}), {"新的"});
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList{"备份数据库,成功!", "备份数据库,成功!"}));
        QCOMPARE(ledgerNames(folder.path(file)).last(), QStringLiteral("新的"));
        // XMLB.txt is excluded, so after two backups the folder holds only the single backup file
        // and the ledger.
        QCOMPARE(folderFiles(folder.path()), (QStringList{file, "data.mdb"}));
    }

    void backupNamesStayInTheProgramFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        // Both '/' and '\' become '-', so "../escape" turns into "..-escape.mdb" inside the
        // program folder itself. An empty box gives the hidden name ".mdb".
        QTest::newRow("slashes") << "2013/2/4_BAK_" << "2013-2-4_BAK_.mdb";
        QTest::newRow("parent folder") << "../escape" << "..-escape.mdb";
        QTest::newRow("backslashes") << "a\\b" << "a-b.mdb";
        QTest::newRow("empty box") << "" << ".mdb";
    }
    void backupNamesStayInTheProgramFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        fixture::ProgramFolder folder;
        folder.createLedger({{"a", "c", "d", "支出", "1", ""}});
        fixture::Boxes boxes;
        const WindowSet windows;
        // The timer is stopped so the typed name stays in the box while the backup runs, as the
        // last check confirms.
        Form1->Timer.stop();
        Form1->ui->EditDATABAKNAME->setText(typed);
        // The parent folder is shared with other programs' temporary files: only what a backup
        // could have put there is compared.
        const auto backupsOutside = [&folder] {
            return QDir(folder.path(QStringLiteral(".."))).entryList({QStringLiteral("*.mdb"), QStringLiteral("*escape*")},
                                                                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList outside = backupsOutside();
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"备份数据库,成功!"});
        // The ".mdb" case is only visible here because folderFiles lists hidden entries.
        QCOMPARE(folderFiles(folder.path()), (QStringList{file, "data.mdb"}));
        QCOMPARE(backupsOutside(), outside);
        // The backup leaves the typed text in the box; only the file name is rewritten.
        QCOMPARE(Form1->ui->EditDATABAKNAME->text(), typed);
    }

    // A backup that cannot be written fails, and the earlier backup of that name survives.
    void failedBackupKeepsTheEarlierOne()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({{"a", "c", "d", "支出", "1", ""}});
        fixture::Boxes boxes;
        const WindowSet windows;
        Form1->Timer.stop();
        Form1->ui->EditDATABAKNAME->setText(QStringLiteral("day_BAK_"));
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        const QByteArray earlier = folder.readFile(QStringLiteral("day_BAK_.mdb"));
        // The first backup with this name must exist and have content, so it can serve as the
        // reference below.
        QVERIFY(!earlier.isEmpty());

        // Read-only: refused for root too, since it has no write bits at all.
        QVERIFY(QFile::setPermissions(folder.path(QStringLiteral("day_BAK_.mdb")), QFileDevice::ReadOwner));
        // The ledger now differs, so a backup that had gone through would change the file's bytes.
        folder.exec(fixture::insertSql({"项目名称"}), {"b"});
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), QStringLiteral("备份数据库,失败!"));
        // The old bytes survive unchanged, and no other file is left behind beside them.
        QCOMPARE(folder.readFile(QStringLiteral("day_BAK_.mdb")), earlier);
        QCOMPARE(folderFiles(folder.path()), (QStringList{"data.mdb", "day_BAK_.mdb"}));

        // A folder in the way.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dir_BAK_.mdb")));
        Form1->ui->EditDATABAKNAME->setText(QStringLiteral("dir_BAK_"));
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(boxes.texts().last(), QStringLiteral("备份数据库,失败!"));
        // The failed backup leaves the folder that stood in its way.
        QVERIFY(QFileInfo(folder.path(QStringLiteral("dir_BAK_.mdb"))).isDir());
    }

    void backupWithoutLedgerFails()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        Form1->Timer.stop();
        // The ledger file is removed after the windows are up, so the backup has no source.
        QVERIFY(QFile::remove(folder.ledgerPath()));
        Form1->ui->EditDATABAKNAME->setText(QStringLiteral("x_BAK_"));
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{"备份数据库,失败!"});
        // Apart from XMLB.txt the folder is empty: the failed backup leaves no partial copy.
        QCOMPARE(folderFiles(folder.path()), QStringList());
    }

    void bannerAndUpdateButtonOpenTheSameAddress()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        QList<QUrl> opened;
        // The recorder keeps each address it is handed. Returning a non-empty text makes the
        // opener report a failure with that text as the reason.
        platform::setUrlOpener([&opened](const QUrl& url) {
            opened.append(url);
            return QStringLiteral("没有网页浏览器");
        });
        {
            const WindowSet windows;
            Form1->show();
            QVERIFY(QTest::qWaitForWindowExposed(Form1));
            // The banner image and Button1 must both ask to open one and the same address.
            QTest::mouseClick(Form1->ui->Image1, Qt::LeftButton);
            QTest::mouseClick(Form1->ui->Button1, Qt::LeftButton);
        }
        platform::setUrlOpener({});
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0), opened.at(1));
        const QString address = opened.at(0).toString();
        // The address is checked only by its scheme at the start and its fixed query at the end.
        QVERIFY2(address.endsWith(QStringLiteral("/?qq=Vordamix1.0.20130204")), qPrintable(address));
        QVERIFY2(address.startsWith(QStringLiteral("http")), qPrintable(address));
        // Each failure is said with its reason, and the address to copy into a browser elsewhere.
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("无法打开: ") + address + QStringLiteral("\n没有网页浏览器")));
        for (const platform::BoxRequest& box : boxes.shown()) {
            QVERIFY(box.selectableText);
            QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
            QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
            QCOMPARE(box.icon, QMessageBox::Warning);
        }
        // Opened, nothing is said.
        boxes.clear();
        // An opener that returns an empty string counts as a success, and no box may appear.
        platform::setUrlOpener([](const QUrl&) { return QString(); });
        {
            const WindowSet windows;
            QTest::mouseClick(Form1->ui->Button1, Qt::LeftButton);
        }
        platform::setUrlOpener({});
        QVERIFY(boxes.shown().isEmpty());
    }

    // The desktop's own opener as the field has it: xdg-open missing, failing with each of its
    // documented codes, or opening. Each failure is said with its reason; an opening says nothing.
    void desktopOpenerSaysWhyItFailed_data()
    {
        QTest::addColumn<QString>("script"); // xdg-open's body; none: no xdg-open at all
        QTest::addColumn<QString>("reason"); // empty: opened, no box
        QTest::newRow("no xdg-open") << QString() << "系统中没有 xdg-open (Debian 的 xdg-utils 软件包提供它)";
        QTest::newRow("no browser") << "exit 3" << "系统中没有能打开它的程序";
        QTest::newRow("browser failed") << "exit 4" << "打开它的程序失败了";
        QTest::newRow("unknown code") << "exit 9" << "xdg-open 以代码 9 结束";
        QTest::newRow("killed") << "kill -9 $$" << "xdg-open 意外终止";
        QTest::newRow("opened") << "exit 0" << QString();
    }
    void desktopOpenerSaysWhyItFailed()
    {
        QFETCH(QString, script);
        QFETCH(QString, reason);
        fixture::ProgramFolder folder;
        folder.createLedger();
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString asked = bin.filePath(QStringLiteral("asked"));
        if (!script.isNull()) {
            const QString path = bin.filePath(QStringLiteral("xdg-open"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script writes "$1" to the asked file before running the row's command. So even a
            // script that fails or is killed leaves a record of the address it was given. "kill -9
            // $$" kills the shell itself.
            file.write(("#!/bin/sh\necho \"$1\" > '" + asked + "'\n" + script + "\n").toUtf8());
            file.close();
            // Owner read, write and execute are enough for the test process to run the script.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        // The guard puts PATH back on every exit from the test, including the early return of a
        // failed check.
        const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
        const auto askedFor = [&asked] {
            QFile file(asked);
            // Gives an empty array while the script has not yet written the file.
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        };
        fixture::Boxes boxes;
        const WindowSet windows;
        QTest::mouseClick(Form1->ui->Button1, Qt::LeftButton);
        if (!script.isNull())
            QTRY_VERIFY(!askedFor().isEmpty());
        if (reason.isEmpty()) {
            // On success, waiting 100 ms gives a late box time to appear before checking that none
            // came.
            QTest::qWait(100);
            QVERIFY(boxes.shown().isEmpty());
            return;
        }
        QTRY_COMPARE(boxes.shown().size(), 1);
        const platform::BoxRequest& box = boxes.shown().front();
        QVERIFY2(box.text.startsWith(QStringLiteral("无法打开: http")), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(QStringLiteral("/?qq=Vordamix1.0.20130204\n") + reason), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(box.selectableText);
        if (!script.isNull())
            QCOMPARE(askedFor(), box.text.section(u'\n', 0, 0).mid(6).toUtf8());
    }

    void aboutPageShowsTheMaker()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        // Tab index 3 is the about page. Label2 must have some text, and Label4 must contain an
        // '@'.
        QCOMPARE(Form1->ui->PageControl1->tabText(3), QStringLiteral("关于"));
        QCOMPARE(Form1->ui->Label1->text(), QStringLiteral("Kestrilan"));
        QVERIFY(!Form1->ui->Label2->text().isEmpty());
        QVERIFY(Form1->ui->Label4->text().contains(u'@'));
        // Each label shows its whole text.
        for (const QLabel* label : {Form1->ui->Label1, Form1->ui->Label2, Form1->ui->Label4})
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    }
};

// QTEST_MAIN makes a full application object, which the widgets need.
QTEST_MAIN(TestBrowse)
#include "test_browse.moc"
