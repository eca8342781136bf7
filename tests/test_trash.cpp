// The 回收站 on the tools page and Ctrl+Z on the main window, driven through the real windows as
// a user does: deleted entries are kept and put back, and the changes made since the start are
// taken back one by one.
#include "fixture.h"

#include "gui/importpreview.h"
#include "ui_importpreview.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"

#include "ledger/ledgerschema.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using fixture::Program;

namespace {

const QDateTime kNow(QDate(2026, 12, 20), QTime(9, 30, 5));

void setClock(const QDateTime& now)
{
    Form1->ledger.setClock([now] { return now; });
}

template <typename T>
T* child(const char* name)
{
    T* widget = Form1->findChild<T*>(QString::fromLatin1(name));
    fixture::require(widget, QStringLiteral("no ") + QLatin1String(name) + QStringLiteral(" on the main window"));
    return widget;
}

QTableWidget* trashTable()
{
    return child<QTableWidget>("trashTable");
}

QPushButton* restoreButton()
{
    return child<QPushButton>("trashRestoreButton");
}

QPushButton* emptyButton()
{
    return child<QPushButton>("trashEmptyButton");
}

void clickTab(QTabWidget* tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
    fixture::require(tabs->currentIndex() == index, QStringLiteral("the click did not open tab ") + QString::number(index));
}

void openLedgerPage()
{
    clickTab(Form1->ui->PageControl1, Form1->ui->PageControl1->indexOf(Form1->ui->TabSheet1));
}

// The tools page with its tab "回收站".
void openTrash()
{
    QTabWidget* pages = Form1->ui->PageControl1;
    clickTab(pages, pages->indexOf(Form1->ui->TabSheet3));
    QTabWidget* tools = Form1->toolsTabs;
    for (int i = 0; i < tools->count(); ++i) {
        if (tools->tabText(i) == QStringLiteral("回收站"))
            clickTab(tools, i);
    }
    fixture::require(tools->tabText(tools->currentIndex()) == QStringLiteral("回收站"), QStringLiteral("no tab 回收站"));
}

QList<QStringList> trashRows()
{
    QList<QStringList> rows;
    QTableWidget* table = trashTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts.append(table->item(row, column)->text());
        rows.append(texts);
    }
    return rows;
}

// Clicks the first row, then Ctrl+clicks the others, as a user picks several.
void selectTrashRows(const QList<int>& rows)
{
    QTableWidget* table = trashTable();
    for (int i = 0; i < rows.size(); ++i) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          table->visualItemRect(table->item(rows.at(i), 0)).center());
    }
}

void deleteRow(int row)
{
    openLedgerPage();
    fixture::clickGridRow(row);
    QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
    QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
}

void addEntry(const QString& name, const QString& amount)
{
    openLedgerPage();
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
    const Ui::TForm2& ui = *Form2->ui;
    fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), name);
    fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("餐饮"));
    ui.ComboBoxzhichushouru->setEditText(QStringLiteral("支出"));
    ui.ComboBoxjine->setEditText(amount);
    QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
}

void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// The edit tab: a new amount is posted by the save timer, a new name at once.
void editRow(int row, QLineEdit* (*box)(), const QString& text)
{
    openLedgerPage();
    fixture::doubleClickGridRow(row);
    retype(box(), text);
    QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
    fixture::require(QTest::qWaitFor([] { return !Form2->Timershuaxinliebiao.isActive(); }),
                     QStringLiteral("the edit tab's save timer never ran"));
    Form2->close();
}

QLineEdit* amountBox()
{
    return Form2->ui->DBComboBoxjine->lineEdit();
}

QLineEdit* nameBox()
{
    return Form2->ui->DBEdit_xiangmuedit;
}

void importRows(Program& program, int count)
{
    fixture::Files files(program.folder.path(QStringLiteral("in.csv")));
    QString file = QStringLiteral("项目名称,项目类别,时间日期,支出或收入,金额,项目备注\r\n");
    for (int i = 1; i <= count; ++i)
        file += QStringLiteral("导入") + QString::number(i) + QStringLiteral(",其他,2026/12/17,支出,10,\r\n");
    program.folder.writeFile(QStringLiteral("in.csv"), file.toUtf8());
    QTabWidget* pages = Form1->ui->PageControl1;
    clickTab(pages, pages->indexOf(Form1->ui->TabSheet3));
    fixture::PreviewWatch watch(
        [](ImportPreview& preview) { QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton); });
    QTest::mouseClick(child<QPushButton>("ButtonImportCsv"), Qt::LeftButton);
}

// Ctrl+Z with the focus on `target` of the active main window, as the keyboard sends it.
void pressUndo(QWidget* target = nullptr)
{
    Form1->activateWindow();
    fixture::require(QTest::qWaitForWindowActive(Form1), QStringLiteral("the main window never became active"));
    if (!target) {
        openLedgerPage();
        target = Form1->ui->DBGrid1;
    }
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
}

// Every row of `data` as stored, 编号 first.
QList<QStringList> dataRows(const fixture::ProgramFolder& folder)
{
    return folder.query(QStringLiteral("SELECT * FROM data ORDER BY 编号"));
}

QList<QStringList> deletedRows(const fixture::ProgramFolder& folder)
{
    if (folder.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'deleted'")).isEmpty())
        return {};
    // The entry's own columns and its 删除时间; the exact amount beside them is another test's.
    return folder.query(ledgerschema::selectSql(ledgerschema::Table::Deleted, ledgerschema::deletedColumns())
                        + QStringLiteral(" ORDER BY rowid"));
}

// Panels 1 to 4 as the full refresh leaves them.
QStringList refreshedPanels()
{
    openLedgerPage();
    QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
    return fixture::panelTexts().mid(1);
}

// What each kind of change does, through the windows.
void makeChange(Program& program, const QString& kind)
{
    if (kind == QStringLiteral("添加"))
        addEntry(QStringLiteral("午饭"), QStringLiteral("25"));
    else if (kind == QStringLiteral("修改"))
        editRow(2, &amountBox, QStringLiteral("230"));
    else if (kind == QStringLiteral("删除"))
        deleteRow(2);
    else
        importRows(program, 37);
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // Deleted entries wait in the 回收站, newest first, and "还原" puts them back as they were:
    // the same 编号, the same values, the same totals.
    void deletedEntriesComeBackWhole()
    {
        Program program;
        const QList<QStringList> before = dataRows(program.folder);
        const QStringList panels = refreshedPanels();
        QVERIFY(Form1->ui->Buttondel->toolTip().contains(QStringLiteral("Ctrl+Z")));

        // Seen empty first: the group reads the 回收站 again when shown after the deletions.
        openTrash();
        QCOMPARE(trashTable()->rowCount(), 0);
        QVERIFY(!emptyButton()->isEnabled());
        setClock(kNow);
        deleteRow(2);
        QCOMPARE(Form1->panelText(4), QStringLiteral("删除成功!"));
        setClock(kNow.addSecs(75));
        deleteRow(0);

        QCOMPARE(deletedRows(program.folder),
                 (QList<QStringList>{before.at(2) + QStringList{QStringLiteral("2026-12-20 09:30:05")},
                                     before.at(0) + QStringList{QStringLiteral("2026-12-20 09:31:20")}}));
        openTrash();
        QCOMPARE(trashRows(), (QList<QStringList>{
                                  {QStringLiteral("大米"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/1"),
                                   QStringLiteral("支出"), QStringLiteral("120"), QStringLiteral("2026-12-20 09:31:20"),
                                   QStringLiteral("(未指定)")},
                                  {QStringLiteral("电费"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/6"),
                                   QStringLiteral("支出"), QStringLiteral(" 215 "), QStringLiteral("2026-12-20 09:30:05"),
                                   QStringLiteral("(未指定)")}}));
        QCOMPARE(child<QLabel>("trashCount")->text(), QStringLiteral("共 2 条记录"));
        QVERIFY(!restoreButton()->isEnabled());

        selectTrashRows({0, 1});
        QTest::mouseClick(restoreButton(), Qt::LeftButton);
        QCOMPARE(dataRows(program.folder), before);
        QCOMPARE(deletedRows(program.folder), QList<QStringList>{});
        QCOMPARE(trashTable()->rowCount(), 0);
        QCOMPARE(fixture::panelTexts().mid(1, 3), panels.mid(0, 3));
        QCOMPARE(Form1->panelText(4), QStringLiteral("已还原 2 条记录"));
        QCOMPARE(Form1->ADOQuery1.recordCount(), before.size());
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // An entry whose name was given again meanwhile stays, named in a message; the others go back.
    // Entries not selected stay as well.
    void takenNameStaysAndTheRestGoBack()
    {
        Program program;
        deleteRow(0);
        deleteRow(1);
        deleteRow(2);
        addEntry(QStringLiteral("大米"), QStringLiteral("99"));
        const QList<QStringList> trashBefore = deletedRows(program.folder);
        openTrash();
        QCOMPARE(trashTable()->rowCount(), 3);
        QCOMPARE(trashRows().at(2).at(0), QStringLiteral("大米"));

        // The two oldest: 大米 (taken now) and 电费; 水果 is not selected.
        selectTrashRows({1, 2});
        QTest::mouseClick(restoreButton(), Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("没有还原 1 条记录:\n大米: 已存在相同的项目名称")});
        QCOMPARE(program.boxes.shown().first().icon, QMessageBox::NoIcon);
        QCOMPARE(Form1->panelText(4), QStringLiteral("已还原 1 条记录"));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 编号 FROM data WHERE 项目名称 = '电费'")),
                 QList<QStringList>{{QStringLiteral("3")}});
        QCOMPARE(program.folder.query(QStringLiteral("SELECT count(*) FROM data WHERE 项目名称 = '大米'")),
                 QList<QStringList>{{QStringLiteral("1")}});
        QCOMPARE(deletedRows(program.folder), (QList<QStringList>{trashBefore.at(0), trashBefore.at(2)}));
        QCOMPARE(trashRows().size(), 2);
    }

    // "清空回收站" asks first; No keeps everything, Yes deletes the entries for good.
    void emptyingAsksFirst()
    {
        Program program;
        deleteRow(0);
        deleteRow(0);
        const QList<QStringList> data = dataRows(program.folder);
        const QList<QStringList> trash = deletedRows(program.folder);
        openTrash();
        QVERIFY(emptyButton()->isEnabled());

        program.boxes.answerNext(platform::BoxAnswer::No);
        QTest::mouseClick(emptyButton(), Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 1);
        const platform::BoxRequest& box = program.boxes.shown().first();
        QCOMPARE(box.text, QStringLiteral("永久删除回收站中的 2 条记录吗?"));
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::YesNo);
        QCOMPARE(deletedRows(program.folder), trash);
        QCOMPARE(trashTable()->rowCount(), 2);

        program.boxes.answerNext(platform::BoxAnswer::Yes);
        QTest::mouseClick(emptyButton(), Qt::LeftButton);
        QCOMPARE(deletedRows(program.folder), QList<QStringList>{});
        QCOMPARE(dataRows(program.folder), data);
        QCOMPARE(trashTable()->rowCount(), 0);
        QVERIFY(!emptyButton()->isEnabled());
        QCOMPARE(Form1->panelText(4), QStringLiteral("已永久删除 2 条记录"));
    }

    // Ctrl+Z takes back each kind of change: the ledger and the totals are as before it, and panel 4
    // says what was taken back. An add and an import go into the 回收站.
    void undoTakesBackEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("done");
        QTest::addColumn<int>("intoTrash");
        QTest::newRow("add") << QStringLiteral("添加") << QStringLiteral("已撤销: 添加 午饭") << 1;
        QTest::newRow("edit") << QStringLiteral("修改") << QStringLiteral("已撤销: 修改 电费") << 0;
        QTest::newRow("delete") << QStringLiteral("删除") << QStringLiteral("已撤销: 删除 电费") << 0;
        QTest::newRow("import") << QStringLiteral("导入") << QStringLiteral("已撤销: 导入 37 条") << 37;
    }
    void undoTakesBackEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, done);
        QFETCH(int, intoTrash);
        Program program;
        const QList<QStringList> before = dataRows(program.folder);
        const QStringList panels = refreshedPanels();

        makeChange(program, kind);
        QVERIFY(dataRows(program.folder) != before);
        pressUndo();
        QCOMPARE(Form1->panelText(4), done);
        QCOMPARE(dataRows(program.folder), before);
        QCOMPARE(deletedRows(program.folder).size(), intoTrash);
        QCOMPARE(fixture::panelTexts().mid(1, 3), panels.mid(0, 3));
        QCOMPARE(Form1->ADOQuery1.recordCount(), before.size());
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // Several Ctrl+Z go back through the changes, newest first, until there is none left.
    void undoGoesBackOneByOne()
    {
        Program program;
        const QList<QStringList> before = dataRows(program.folder);
        addEntry(QStringLiteral("午饭"), QStringLiteral("25"));
        editRow(0, &nameBox, QStringLiteral("小米"));
        editRow(1, &amountBox, QStringLiteral("9000"));
        deleteRow(2);
        const QStringList expected{QStringLiteral("已撤销: 删除 电费"), QStringLiteral("已撤销: 修改 工资"),
                                   QStringLiteral("已撤销: 修改 大米"), QStringLiteral("已撤销: 添加 午饭")};
        for (const QString& done : expected) {
            pressUndo();
            QCOMPARE(Form1->panelText(4), done);
        }
        QCOMPARE(dataRows(program.folder), before);
        pressUndo();
        QCOMPARE(Form1->panelText(4), QStringLiteral("没有可以撤销的更改"));
        QCOMPARE(dataRows(program.folder), before);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // A row changed since the change (by another program, by 还原, by a restore) is not taken
    // back: a message says so and nothing changes; the next Ctrl+Z goes to the change before.
    void undoOfAChangedRowIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("\n这条记录在此之后已被更改,没有撤销任何内容");
        QTest::newRow("edit, another program") << QStringLiteral("修改") << QStringLiteral("program")
                                               << QStringLiteral("无法撤销: 修改 电费") + changed;
        QTest::newRow("delete, put back by 还原") << QStringLiteral("删除") << QStringLiteral("restore")
                                                << QStringLiteral("无法撤销: 删除 电费") + changed;
        QTest::newRow("add, a backup restored") << QStringLiteral("添加") << QStringLiteral("backup")
                                               << QStringLiteral("无法撤销: 添加 午饭") + changed;
    }
    void undoOfAChangedRowIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, since);
        QFETCH(QString, message);
        Program program;
        // The change before, which the next Ctrl+Z reaches.
        addEntry(QStringLiteral("早饭"), QStringLiteral("8"));
        if (since == QLatin1String("backup")) {
            // A backup made by hand, which holds 早饭 but not what comes after.
            QVERIFY(QFile::copy(program.folder.ledgerPath(), program.folder.path(QStringLiteral("2026-1-1_BAK_.mdb"))));
        }
        makeChange(program, kind);
        if (since == QLatin1String("program")) {
            program.folder.exec(QStringLiteral("UPDATE data SET 项目备注 = '别处改过' WHERE 项目名称 = '电费'"));
        } else if (since == QLatin1String("restore")) {
            openTrash();
            selectTrashRows({0});
            QTest::mouseClick(restoreButton(), Qt::LeftButton);
        } else {
            QTabWidget* pages = Form1->ui->PageControl1;
            clickTab(pages, pages->indexOf(Form1->ui->TabSheet3));
            clickTab(Form1->toolsTabs, 0);
            auto* backups = child<QTableWidget>("backupTable");
            QTest::mouseClick(backups->viewport(), Qt::LeftButton, {},
                              backups->visualItemRect(backups->item(0, 0)).center());
            // The backup is checked in the background before it can be restored.
            QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>("restoreButton")->isEnabled(), 20000);
            program.boxes.answerNext(platform::BoxAnswer::Yes);
            QTest::mouseClick(child<QPushButton>("restoreButton"), Qt::LeftButton);
            QVERIFY2(Form1->panelText(4).startsWith(QStringLiteral("已恢复: 2026-1-1_BAK_.mdb,恢复前的数据已备份为 ")),
                     qPrintable(Form1->panelText(4)));
        }
        program.boxes.clear();
        const QList<QStringList> data = dataRows(program.folder);
        const QList<QStringList> trash = deletedRows(program.folder);
        const QString status = Form1->panelText(4);

        pressUndo();
        QCOMPARE(program.boxes.texts(), QStringList{message});
        QCOMPARE(program.boxes.shown().first().icon, QMessageBox::NoIcon);
        QCOMPARE(dataRows(program.folder), data);
        QCOMPARE(deletedRows(program.folder), trash);
        QCOMPARE(Form1->panelText(4), status);

        // The refused change is passed over; the one before it is taken back.
        pressUndo();
        QCOMPARE(Form1->panelText(4), QStringLiteral("已撤销: 添加 早饭"));
    }

    // In a text box Ctrl+Z takes back typing, and the ledger is left alone.
    void ctrlZInATextBoxUndoesTyping()
    {
        Program program;
        addEntry(QStringLiteral("午饭"), QStringLiteral("25"));
        const QList<QStringList> data = dataRows(program.folder);
        const QString status = Form1->panelText(4);
        QLineEdit* keyword = Form1->ui->ComboBoxsearch->lineEdit();
        retype(keyword, QStringLiteral("abc"));
        pressUndo(keyword);
        QVERIFY(keyword->text() != QStringLiteral("abc"));
        QCOMPARE(dataRows(program.folder), data);
        QCOMPARE(Form1->panelText(4), status);

        pressUndo();
        QCOMPARE(Form1->panelText(4), QStringLiteral("已撤销: 添加 午饭"));
    }

    // A delete that fails between the copy and the delete leaves the entry in `data` and the
    // 回收站 as it was, whether the table was there already or not.
    void deleteFailingHalfWayChangesNothing_data()
    {
        QTest::addColumn<bool>("tableThere");
        QTest::newRow("first delete") << false;
        QTest::newRow("table there") << true;
    }
    void deleteFailingHalfWayChangesNothing()
    {
        QFETCH(bool, tableThere);
        Program program;
        if (tableThere)
            deleteRow(0);
        const QList<QStringList> data = dataRows(program.folder);
        const QList<QStringList> tables = program.folder.query(QStringLiteral("SELECT name FROM sqlite_master"));
        const QList<QStringList> trash = deletedRows(program.folder);
        Form1->ADOConnection1->exec(QStringLiteral(
            "CREATE TEMP TRIGGER refuse BEFORE DELETE ON main.data BEGIN SELECT RAISE(ABORT, 'injected'); END"));

        deleteRow(1);
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("ADOQuery1: injected.")});
        QCOMPARE(dataRows(program.folder), data);
        QCOMPARE(deletedRows(program.folder), trash);
        QCOMPARE(program.folder.query(QStringLiteral("SELECT name FROM sqlite_master")), tables);
        QVERIFY(Form3->isVisible());
    }

    // A ledger from before the 回收站 opens, shows an empty 回收站 and gets the table with its
    // first delete.
    void ledgerWithoutTheTable()
    {
        Program program;
        QVERIFY(program.folder.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'deleted'")).isEmpty());
        openTrash();
        QCOMPARE(trashTable()->rowCount(), 0);
        QCOMPARE(child<QLabel>("trashCount")->text(), QStringLiteral("共 0 条记录"));
        QVERIFY(!emptyButton()->isEnabled());
        QVERIFY(!restoreButton()->isEnabled());
        QVERIFY(program.folder.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'deleted'")).isEmpty());
        deleteRow(0);
        QCOMPARE(deletedRows(program.folder).size(), 1);
        QCOMPARE(program.boxes.shown().size(), 0);
    }
};

QTEST_MAIN(TestTrash)
#include "test_trash.moc"
