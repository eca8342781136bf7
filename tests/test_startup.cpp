// Start-up, the full refresh and its totals, the clock, the cell click and the close confirmation,
// driven through the real main window.
#include "fixture.h"

#include "DataBaseUnit.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_mokuai.h"
#include "windowset.h"

#include "ledger/ledgerschema.h"
#include "platform/core/convert.h"

#include <QHeaderView>
#include <QTest>

#include <memory>

using fixture::Entry;

namespace {

// Returns the box's items as a QStringList, so one QCOMPARE checks every item and their order
// together.
QStringList listItems(const platform::ListBox* list)
{
    return list->items();
}

// Builds a ledger entry with a fixed category and date and an empty remark; only the name, the
// kind and the amount vary, the three fields the totals depend on.
Entry entry(const QString& name, const QString& kind, const QString& amount)
{
    return {name, QStringLiteral("类别"), QStringLiteral("2026/12/1"), kind, amount, QString()};
}

} // namespace

// Each test prepares its own ProgramFolder and ledger and creates Boxes before WindowSet, because
// constructing WindowSet runs the start-up against the ledger present at that moment, and the
// boxes it raises are read from Boxes right after.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot, so the application object exists before any window is
    // built.
    void initTestCase() { fixture::initApplication(); }

    void soundLedgerOpensWithRowsCountAndTotals()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;

        QVERIFY(!windows.terminateRequested());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Kestrilan1.0.20130204"));
        QCOMPARE(Form1->ui->DateTimePicker1->date(), QDate::currentDate());
        QCOMPARE(Form1->ui->EditDate->text(), QString());
        QCOMPARE(Form1->size(), QSize(769, 608));
        QCOMPARE(Form1->ui->PageControl1->currentWidget(), Form1->ui->TabSheet1);

        // The clock has not ticked yet.
        QCOMPARE(Form1->panelText(0), QString());
        // The backup-name edit is filled by the same tick as panel 0, so it is still empty as
        // well.
        QCOMPARE(Form1->ui->EditDATABAKNAME->text(), QString());
        // All twelve rows are counted, including those whose kind or amount counts in neither
        // total.
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 12 个记录"));
        // Expenses 120 + 215 + 35 + 50 - 5 (the tab-wrapped kind counts, blank amount skipped);
        // incomes 8000 + 1500 + 7; "支出一次", "收入一次" and "[*]" count in neither.
        QCOMPARE(Form1->panelText(2), QStringLiteral("支出金额共:415元"));
        QCOMPARE(Form1->panelText(3), QStringLiteral("收入金额共:9507元"));
        // The net is income minus expense: 9507 - 415 = 9092.
        QCOMPARE(Form1->panelText(4), QStringLiteral("收入-支出=9092元"));
        // The lists keep each amount's text as stored and in ledger order, so "-5" and "+7" keep
        // their signs while the sums treat them as signed integers.
        QCOMPARE(listItems(Form1->ui->ListBoxtjzhichu), (QStringList{"120", "215", "35", "50", "-5"}));
        QCOMPARE(listItems(Form1->ui->ListBoxtjshouru), (QStringList{"8000", "1500", "+7"}));
        QCOMPARE(Form1->ui->Edittjzhichu->text(), QStringLiteral("415"));
        QCOMPARE(Form1->ui->Edittjshouru->text(), QStringLiteral("9507"));
        // The globals hold the same totals as text; the failure tests below check that they keep
        // the values of the last complete refresh.
        QCOMPARE(TotalExpenseText, QStringLiteral("415"));
        QCOMPARE(TotalIncomeText, QStringLiteral("9507"));
        QCOMPARE(NetText, QStringLiteral("9092"));

        // The grid: 编号 and the six columns at the designed widths, then 成员; the last row selected.
        const platform::DbGrid* grid = Form1->ui->DBGrid1;
        QCOMPARE(grid->model()->rowCount(), 12);
        // The column count follows ledgerschema, so the grid is checked against the schema rather
        // than a fixed number.
        QCOMPARE(grid->model()->columnCount(), ledgerschema::dataColumns().size());
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("项目名称"));
        const QList<int> widths{50, 100, 60, 70, 65, 65, 300};
        // Only the first seven columns have a designed width to check.
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(grid->columnWidth(c), widths.at(c));
        // After the totals pass the query stands on the last row (11) at eof, and the grid's
        // current index and selection follow it.
        QCOMPARE(Form1->ADOQuery1.currentRow(), 11);
        QVERIFY(Form1->ADOQuery1.eof());
        QCOMPARE(grid->currentIndex().row(), 11);
        QVERIFY(grid->selectionModel()->isRowSelected(11, {}));
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("1"));
        // The grid shows the amount text with its spaces, while the totals above still count it as
        // 215.
        QCOMPARE(grid->model()->index(2, 5).data().toString(), QStringLiteral(" 215 "));

        // The data module holds its own idle connection.
        QVERIFY(frmdataBase);
        QVERIFY(frmdataBase->ADOConnection1.isOpen());
    }

    // An empty ledger opens with the query active but on no row (-1) and at eof, with empty lists
    // and zeros everywhere.
    void emptyLedgerShowsZeros()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;

        QVERIFY(!windows.terminateRequested());
        // mid(1) skips panel 0, which only the clock fills.
        QCOMPARE(fixture::panelTexts().mid(1), (QStringList{"共 0 个记录", "支出金额共:0元", "收入金额共:0元", "收入-支出=0元"}));
        QVERIFY(Form1->ADOQuery1.isActive());
        QCOMPARE(Form1->ADOQuery1.currentRow(), -1);
        QVERIFY(Form1->ADOQuery1.eof());
        QCOMPARE(Form1->ui->ListBoxtjzhichu->count(), 0);
        QCOMPARE(Form1->ui->ListBoxtjshouru->count(), 0);
        QCOMPARE(Form1->ui->Edittjzhichu->text(), QStringLiteral("0"));
        QCOMPARE(Form1->ui->Edittjshouru->text(), QStringLiteral("0"));
    }

    // Five ledgers the program cannot use: none at all, a zero-length file, 4096 bytes of noise, a
    // database without a data table, and a data table with six columns.
    void unusableLedgerEndsTheProgramUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("schema");
        QTest::newRow("missing") << QByteArray() << QString();
        // QByteArray("") is empty but not null, unlike QByteArray() in "missing"; the test tells
        // the two apart with isNull.
        QTest::newRow("zero bytes") << QByteArray("") << QString();
        QByteArray noise;
        // The noise comes from a fixed formula, so each run writes the same bytes.
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 7919 + 13) % 256));
        QTest::newRow("random bytes") << noise << QString();
        QTest::newRow("no table data") << QByteArray() << QStringLiteral("CREATE TABLE other (a TEXT)");
        QTest::newRow("six columns") << QByteArray()
            << QStringLiteral("CREATE TABLE data (项目名称 TEXT, 项目类别 TEXT, 时间日期 TEXT, 支出或收入 TEXT, 金额 TEXT, 项目备注 TEXT)");
    }
    // Builds the unusable file, records its bytes and modification time, and checks that start-up
    // asks to terminate after one information box and leaves the file exactly as it was.
    void unusableLedgerEndsTheProgramUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, schema);
        fixture::ProgramFolder folder;
        // The schema rows also carry a null content, so the missing case needs both conditions,
        // and the schema branch is tested first.
        const bool missing = content.isNull() && schema.isEmpty();
        if (!schema.isEmpty()) {
            // An empty data.mdb is written first and the schema is then applied to it through
            // exec.
            folder.writeFile(QStringLiteral("data.mdb"), QByteArray(""));
            folder.exec(schema);
            // The six-column table gets one row, so it holds data when start-up rejects it.
            if (schema.contains(QStringLiteral("CREATE TABLE data")))
                folder.exec(QStringLiteral("INSERT INTO data VALUES ('a','b','c','支出','1','e')"));
        } else if (!missing) {
            folder.writeFile(QStringLiteral("data.mdb"), content);
        }
        const QByteArray before = folder.readFile(QStringLiteral("data.mdb"));
        const QFileInfo infoBefore(folder.ledgerPath());

        fixture::Boxes boxes;
        {
            const WindowSet windows;
            QVERIFY(windows.terminateRequested());
            QCOMPARE(boxes.shown().size(), 1);
            const platform::BoxRequest& box = boxes.shown().first();
            QCOMPARE(box.text, QStringLiteral("不能连接到数据库!"));
            QCOMPARE(box.caption, QStringLiteral("提示信息"));
            QCOMPARE(box.icon, QMessageBox::Information);
            QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
            // The main window keeps no connection; the windows after it are still created.
            QVERIFY(!Form1->ADOConnection1);
            QVERIFY(frmdataBase);
            QCOMPARE(Form1->windowTitle(), QStringLiteral("Kestrilan1.0.20130204"));
            // A refresh in this state fails through the error box, not a crash.
            boxes.clear();
            QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().first().icon, QMessageBox::Critical);
        }
        // Start-up must not create a missing ledger, and the other files must still exist.
        QCOMPARE(QFileInfo::exists(folder.ledgerPath()), !missing);
        QCOMPARE(folder.readFile(QStringLiteral("data.mdb")), before);
        // No SQLite rollback journal is left beside the ledger.
        QVERIFY(!QFileInfo::exists(folder.path(QStringLiteral("data.mdb-journal"))));
        // The modification time is compared too, since an untouched file keeps its old time.
        if (!missing)
            QCOMPARE(QFileInfo(folder.ledgerPath()).lastModified(), infoBefore.lastModified());
    }

    // A bad amount at start shows its message and leaves the program usable, so the entry can
    // be corrected.
    void badAmountAtStartKeepsTheProgramRunning()
    {
        fixture::ProgramFolder folder;
        // "12.5" is the second expense, so the conversion fails partway through the expense sum.
        folder.createLedger({entry("a", "支出", "10"), entry("b", "支出", "12.5"), entry("c", "支出", "7"),
                             entry("d", "收入", "100")});
        fixture::Boxes boxes;
        const WindowSet windows;

        QVERIFY(!windows.terminateRequested());
        // Exactly one box, from the integer conversion, with the program's name as its caption.
        QCOMPARE(boxes.shown().size(), 1);
        const platform::BoxRequest& box = boxes.shown().first();
        QCOMPARE(box.text, QStringLiteral("''12.5'' is not a valid integer value."));
        QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
        // The record count is set before the totals step; panels 2 to 4 stay empty because no
        // earlier refresh completed.
        QCOMPARE(fixture::panelTexts(), (QStringList{"", "共 4 个记录", "", "", ""}));
        // The list holds all three expense texts, but the edit shows only 10, the sum reached
        // before "12.5" failed.
        QCOMPARE(listItems(Form1->ui->ListBoxtjzhichu), (QStringList{"10", "12.5", "7"}));
        QCOMPARE(Form1->ui->Edittjzhichu->text(), QStringLiteral("10"));
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), 4);
        QCOMPARE(TotalExpenseText, QString());

        // Corrected, the next refresh shows the totals.
        folder.exec(QStringLiteral("UPDATE data SET 金额 = '12' WHERE 项目名称 = 'b'"));
        boxes.clear();
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        QVERIFY(boxes.shown().isEmpty());
        // 10 + 12 + 7 = 29 expense; 100 - 29 = 71.
        QCOMPARE(fixture::panelTexts().mid(1), (QStringList{"共 4 个记录", "支出金额共:29元", "收入金额共:100元", "收入-支出=71元"}));
    }

    // A ledger that a newer program wrote is shown, and never written to: this program does not
    // know what the newer version expects of a write.
    void newerLedgerOpensReadOnly()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({entry("a", "支出", "10"), entry("b", "收入", "100")});
        // user_version 7 marks the file as written by a newer version; the message below expects 7
        // to exceed ledgerschema::kVersion.
        folder.exec(QStringLiteral("PRAGMA user_version = 7"));
        const QByteArray before = folder.readFile(QStringLiteral("data.mdb"));
        fixture::Boxes boxes;
        const WindowSet windows;

        QVERIFY(!windows.terminateRequested());
        // The version warning is the only box at start, and the totals are still computed and
        // shown.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据库版本 7 比本程序新 (本程序为版本 %1), 账本只能查看, 不会写入任何内容.")
                                                .arg(ledgerschema::kVersion)});
        QCOMPARE(boxes.shown().first().icon, QMessageBox::Critical);
        QCOMPARE(fixture::panelTexts().mid(1),
                 (QStringList{"共 2 个记录", "支出金额共:10元", "收入金额共:100元", "收入-支出=90元"}));

        // An add is refused through the error box; the file stays byte for byte.
        boxes.clear();
        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        // The add button opens Form2; its four combo boxes are filled as for a normal expense
        // entry.
        const Ui::TForm2& ui = *Form2->ui;
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("新的"));
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("家庭支出"));
        fixture::retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        fixture::retype(ui.ComboBoxjine, QStringLiteral("5"));
        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().icon, QMessageBox::Critical);
        // The row count stays at 2 and the bytes match, so the refused add left no trace.
        QCOMPARE(folder.query(QStringLiteral("SELECT count(*) FROM data")), (QList<QStringList>{{"2"}}));
        QCOMPARE(folder.readFile(QStringLiteral("data.mdb")), before);
    }

    // What a failing totals step leaves behind: the steps before it are new, the rest keep the
    // values of the last complete refresh.
    void failedRefreshLeavesTheSpecifiedState_data()
    {
        // Each row adds one failing entry after a clean start (expenses 10 + 20, income 100) and
        // states what the refresh must leave.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("panelsAfter");
        QTest::addColumn<QStringList>("expenseItems");
        QTest::addColumn<QString>("expenseEdit");
        QTest::addColumn<QStringList>("incomeItems");
        QTest::addColumn<QString>("incomeEdit");
        const QStringList before{"共 3 个记录", "支出金额共:30元", "收入金额共:100元", "收入-支出=70元"};
        // A non-integer expense: the count updates to 4 while all three totals panels keep their
        // earlier values.
        QTest::newRow("expense not a number")
            << "支出" << "12.5" << "''12.5'' is not a valid integer value."
            << QStringList{"共 4 个记录", before[1], before[2], before[3]}
            << QStringList{"10", "20", "12.5"} << "30" << QStringList{"100"} << "100";
        // 30 + 2147483647 = 2147483677, above the 32-bit maximum 2147483647, so the expense sum
        // overflows.
        QTest::newRow("expense overflow")
            << "支出" << "2147483647" << "Integer overflow."
            << QStringList{"共 4 个记录", before[1], before[2], before[3]}
            << QStringList{"10", "20", "2147483647"} << "30" << QStringList{"100"} << "100";
        // An income failure comes after the expense step, so panel 2 is rewritten (with the same
        // 30) while the income and net panels keep their old values.
        QTest::newRow("income not a number")
            << "收入" << "1e3" << "''1e3'' is not a valid integer value."
            << QStringList{"共 4 个记录", "支出金额共:30元", before[2], before[3]}
            << QStringList{"10", "20"} << "30" << QStringList{"100", "1e3"} << "100";
        // 100 + 2147483600 = 2147483700, above 2147483647, so the income sum overflows.
        QTest::newRow("income overflow")
            << "收入" << "2147483600" << "Integer overflow."
            << QStringList{"共 4 个记录", "支出金额共:30元", before[2], before[3]}
            << QStringList{"10", "20"} << "30" << QStringList{"100", "2147483600"} << "100";
    }
    void failedRefreshLeavesTheSpecifiedState()
    {
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QStringList, panelsAfter);
        QFETCH(QStringList, expenseItems);
        QFETCH(QString, expenseEdit);
        QFETCH(QStringList, incomeItems);
        QFETCH(QString, incomeEdit);

        fixture::ProgramFolder folder;
        folder.createLedger({entry("a", "支出", "10"), entry("b", "支出", "20"), entry("c", "收入", "100")});
        fixture::Boxes boxes;
        const WindowSet windows;
        QVERIFY(boxes.shown().isEmpty());

        // Only the name, the kind and the amount are given; the other columns take their defaults.
        folder.exec(fixture::insertSql({"项目名称", "支出或收入", "金额"}), {QStringLiteral("bad"), kind, amount});
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(fixture::panelTexts().mid(1), panelsAfter);
        QCOMPARE(listItems(Form1->ui->ListBoxtjzhichu), expenseItems);
        QCOMPARE(Form1->ui->Edittjzhichu->text(), expenseEdit);
        QCOMPARE(listItems(Form1->ui->ListBoxtjshouru), incomeItems);
        QCOMPARE(Form1->ui->Edittjshouru->text(), incomeEdit);
        // In every row the income and net globals keep the values of the last complete refresh.
        QCOMPARE(TotalIncomeText, QStringLiteral("100"));
        QCOMPARE(NetText, QStringLiteral("70"));
        // The list holds all rows, standing at the last one.
        QCOMPARE(Form1->ADOQuery1.recordCount(), 4);
        QCOMPARE(Form1->ADOQuery1.currentRow(), 3);
    }

    // Expense -10 and income 2147483640 each fit, but the net 2147483640 - (-10) = 2147483650
    // overflows, so panel 4 and NetText stay empty while panels 2 and 3 are filled.
    void netOverflowKeepsTheEarlierNet()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({entry("a", "支出", "-10"), entry("b", "收入", "2147483640")});
        fixture::Boxes boxes;
        const WindowSet windows;
        QCOMPARE(boxes.texts(), QStringList{"Integer overflow."});
        QCOMPARE(fixture::panelTexts().mid(2), (QStringList{"支出金额共:-10元", "收入金额共:2147483640元", ""}));
        QCOMPARE(NetText, QString());
    }

    void clockTicksIntoPanelAndBackupName()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        // Text typed into the backup-name edit must be replaced by the tick.
        Form1->ui->EditDATABAKNAME->setText(QStringLiteral("typed"));
        // Waits up to three seconds for the first tick.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->panelText(0).startsWith(QStringLiteral("今天是")), 3000);
        const QString today = platform::dateText(QDate::currentDate());
        const QString panel = Form1->panelText(0);
        QVERIFY2(panel.startsWith(QStringLiteral("今天是") + today + u' '), qPrintable(panel));
        // The time after the space is accepted with or without a leading zero on the hour.
        QVERIFY2(QTime::fromString(panel.section(u' ', 1), QStringLiteral("HH:mm:ss")).isValid()
                     || QTime::fromString(panel.section(u' ', 1), QStringLiteral("H:mm:ss")).isValid(),
                 qPrintable(panel));
        // The tick overwrites "typed" with today's date and "_BAK_".
        QCOMPARE(Form1->ui->EditDATABAKNAME->text(), today + QStringLiteral("_BAK_"));
    }

    void cellClickShowsTheCellText()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        fixture::Boxes boxes;
        const WindowSet windows;
        // The window is shown and exposed first, so the grid is laid out and visualRect gives real
        // positions for the clicks.
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        platform::DbGrid* grid = Form1->ui->DBGrid1;

        // Scrolls the cell into view, then clicks the centre of its rectangle on the viewport,
        // where the grid takes mouse input.
        const auto click = [grid](int row, int column) {
            const QModelIndex index = grid->model()->index(row, column);
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        };
        // A click shows the clicked cell's text in panel 4 and moves the query to that row.
        click(2, 6);
        QCOMPARE(Form1->panelText(4), QStringLiteral("十二月"));
        QCOMPARE(Form1->ADOQuery1.currentRow(), 2);
        click(1, 6); // an empty remark empties the panel
        QCOMPARE(Form1->panelText(4), QString());
        // Column 1 shows the name; the query's 金额 field confirms it moved back to row 0.
        click(0, 1);
        QCOMPARE(Form1->panelText(4), QStringLiteral("大米"));
        QCOMPARE(Form1->ADOQuery1.fieldByName(QStringLiteral("金额")), QStringLiteral("120"));
    }

    void closingAsksFirst()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));

        // The answer is queued before the click, so the confirmation box returns No without
        // waiting.
        boxes.answerNext(platform::BoxAnswer::No);
        QTest::mouseClick(Form1->ui->Button_close, Qt::LeftButton);
        QCOMPARE(boxes.shown().size(), 1);
        const platform::BoxRequest& box = boxes.shown().first();
        QCOMPARE(box.text, QStringLiteral("您真的要退出吗"));
        QCOMPARE(box.caption, QStringLiteral("Confirm"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::YesNo);
        QVERIFY(Form1->isVisible());

        // The window's close box asks the same.
        boxes.answerNext(platform::BoxAnswer::No);
        // close() returns false because the close was refused, and the same question is asked a
        // second time.
        QVERIFY(!Form1->close());
        QCOMPARE(boxes.texts(), (QStringList{"您真的要退出吗", "您真的要退出吗"}));
        QVERIFY(Form1->isVisible());

        // Only a Yes answer lets the close go through and hides the window.
        boxes.answerNext(platform::BoxAnswer::Yes);
        QTest::mouseClick(Form1->ui->Button_close, Qt::LeftButton);
        QVERIFY(!Form1->isVisible());
    }

    // The version box shows the version text but can take neither focus nor input.
    void versionBoxCannotBeFocusedOrEdited()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        const QLineEdit* version = Form1->ui->Edit_SoftVer;
        QCOMPARE(version->focusPolicy(), Qt::NoFocus);
        QVERIFY(!version->isEnabled());
        QVERIFY(version->isReadOnly());
        QCOMPARE(version->text(), QStringLiteral("1.0.20130204"));
    }
};

// QTEST_MAIN supplies main and runs each private slot in turn; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
