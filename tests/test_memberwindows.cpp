// The family's members in the windows, driven as a user drives them: the tools page's tab
// "家庭成员", the record editor's "成员" box, the grid's 成员 column, a bill filed under its holder
// with the question for an unknown holder, family-internal transfers in the preview, and the
// reports by member agreeing with the status panels of a ledger of that member alone.
#include "fixture.h"
#include "billfiles.h"

#include "gui/importpreview.h"
#include "gui/reportpage.h"
#include "ledger/ledgerschema.h"
#include "ledger/members.h"
#include "ui_importpreview.h"
#include "ui_reportpage.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"

#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using fixture::Entry;
using fixture::Files;
using fixture::PreviewWatch;
using fixture::Program;

namespace {

// The three owners given out in turn by familyEntries, and the order in which the report oracle
// walks them. The empty string stands for an entry with no member, which the report box lists as
// (未指定).
const QStringList kMembers{QStringLiteral("妈妈"), QStringLiteral("爸爸"), QString()};

// The household's entries, each given to 妈妈, 爸爸 or no one in turn.
QList<Entry> familyEntries()
{
    // Each entry's member is overwritten round-robin by index, so the member always follows
    // position in the household list: entries 0, 3, 6… go to 妈妈, 1, 4, 7… to 爸爸, and 2, 5, 8… to
    // no one. The undo test's count of four 妈妈 rows in the grid rests on this spread.
    QList<Entry> entries = fixture::householdEntries();
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].member = kMembers.at(i % kMembers.size());
    return entries;
}

// Callers fetch the tab again after visiting another page instead of keeping an old pointer, as
// the tests do after the editor and after each undo.
QWidget* membersTab()
{
    return fixture::showToolsTab(QStringLiteral("家庭成员"));
}

using fixture::child;
using fixture::click;
using fixture::showPage;

// Picks an item of a closed list box from the keyboard, as a user does; the box says it was chosen.
void pick(QComboBox* box, const QString& item)
{
    // A missing item fails here with its name, before any key is sent. Home lands on item 0 and
    // each Down moves one item, so an item at index 2 takes Home and two Downs. The change then
    // goes through the box's own key handling, as a user's would, rather than through
    // setCurrentIndex.
    const int index = box->findText(item);
    fixture::require(index >= 0, QStringLiteral("no item ") + item);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    // This fails if the keys landed on any other item than the one asked for.
    fixture::require(box->currentText() == item, QStringLiteral("could not pick ") + item);
}

void selectMember(QWidget* tab, const QString& name)
{
    // Only the first row whose name cell matches exactly is clicked. visualItemRect is in viewport
    // coordinates, so the click goes to the viewport and not to the table itself.
    auto* table = child<QTableWidget>(tab, QStringLiteral("TableMembers"));
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == name) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
            return;
        }
    }
    // A name not in the table is a broken setup, so it throws instead of silently leaving the old
    // selection in place.
    throw fixture::SetupFailed(QStringLiteral("no member ") + name);
}

QStringList tableColumn(QWidget* tab, int column)
{
    // As the tests read it, column 0 holds the names in table order, column 1 the number of
    // entries each member has, and column 2 the holder names joined by 、.
    auto* table = child<QTableWidget>(tab, QStringLiteral("TableMembers"));
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

// The grid's texts in the column headed `name`.
QStringList gridColumn(const QString& name)
{
    // The column is found by its header text rather than its index, so the check still holds
    // however many columns come before 成员. An unknown header gives an empty list, which makes the
    // caller's comparison fail rather than throw.
    const QAbstractItemModel* model = Form1->ui->DBGrid1->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == name) {
            QStringList texts;
            for (int r = 0; r < model->rowCount(); ++r)
                texts.append(model->index(r, c).data().toString());
            return texts;
        }
    }
    return {};
}

// Picks the file on the tools page and answers its preview with `look`. A fixture failure inside
// `look` is carried out of the event loop and thrown here.
bool importThroughWindow(const QStringList& paths, std::function<void(ImportPreview&)> look)
{
    // The import button is a child of TabSheet3, so that page is shown before the click. The
    // fixture's file chooser hands back `paths` as the user's answer.
    showPage(Form1->ui->TabSheet3);
    Files files;
    files.answers = paths;
    QString failure;
    // `look` runs while the preview is open, inside the event loop that the click starts. An
    // exception cannot be let through that loop, so its text is kept and raised by the require
    // after the click returns.
    PreviewWatch watch([&failure, look = std::move(look)](ImportPreview& preview) {
        try {
            look(preview);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    QTest::mouseClick(child<QPushButton>(Form1->ui->TabSheet3, QStringLiteral("ButtonImportCsv")), Qt::LeftButton);
    // This lets events still queued after the preview has closed run before the failure is checked
    // and the caller inspects the ledger.
    QCoreApplication::processEvents();
    fixture::require(failure.isEmpty(), failure);
    // The result is false when no preview was shown; every caller wraps the call in QVERIFY.
    return watch.shown;
}

bool importThroughWindow(const QString& path, std::function<void(ImportPreview&)> look)
{
    return importThroughWindow(QStringList{path}, std::move(look));
}

// Ticks the check box of the preview's row whose 项目名称 starts with `name`, with the mouse.
void tickRow(ImportPreview& preview, const QString& name)
{
    // Rows are matched by the start of column 1, so a name that only begins with `name` still
    // matches, and the first such row wins.
    QTableView* table = preview.ui->TableRows;
    const QAbstractItemModel* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (!model->index(r, 1).data().toString().startsWith(name))
            continue;
        const QModelIndex cell = model->index(r, 0);
        // The option is built the way the view draws the cell, with the check indicator flagged,
        // so the style reports where the small box actually lies. A click at the centre of the
        // cell could miss it.
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.rect = table->visualRect(cell);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
        return;
    }
    throw fixture::SetupFailed(QStringLiteral("no row ") + name);
}

// Answers the name window that `start` opens with `name`.
void answerName(const std::function<void()>& start, const QString& name)
{
    // The timer has to be running before `start()` is called, because the name window may block
    // inside its own event loop. The timer's 10 ms ticks still fire inside that nested loop, find
    // the active modal QInputDialog, type the name and press OK.
    bool asked = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Ticks before the window appears do nothing. The first tick that finds it stops the
        // timer, so the name is typed only once.
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        asked = true;
        fixture::typeText(dialog->findChild<QLineEdit*>(), name);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    answer.start();
    start();
    QElapsedTimer waited;
    waited.start();
    // If `start()` returns before the window has appeared, this waits up to five seconds for the
    // timer to answer it, then fails with a message.
    while (!asked && waited.elapsed() < 5000)
        QTest::qWait(10);
    fixture::require(asked, QStringLiteral("the name window never opened"));
    QCoreApplication::processEvents();
}

// Every digit and minus sign is kept in order and the rest is dropped, so only whole amounts read
// back right. For example, a panel reading "支出 36 元" gives "36", which becomes 36. In the tests,
// panel 2 is the expense total, panel 3 the income total and panel 4 the status message.
qint64 panelNumber(int panel)
{
    const QString text = fixture::panelTexts().at(panel);
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'-')
            digits.append(c);
    }
    return digits.toLongLong();
}

ReportPage* reports()
{
    showPage(Form1->reportPage);
    return Form1->reportPage;
}

// Cells without an item read as empty strings, so two tables with blank cells in the same places
// still compare equal.
QList<QStringList> reportRows()
{
    const QTableWidget* table = Form1->reportPage->ui->figuresTable;
    QList<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
        rows.append(cells);
    }
    return rows;
}

// The first row whose title cell matches is returned. If none matches, the result is empty, and a
// `value()` on it gives an empty string, which reads as 0.
QStringList reportRow(const QString& title)
{
    const QTableWidget* table = Form1->reportPage->ui->figuresTable;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() != title)
            continue;
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c)->text());
        return cells;
    }
    return {};
}

} // namespace

// Each slot builds its own Program with its own entries. Slots read shared windows such as Form1
// and Form2 only while that Program exists.
class TestMemberWindows : public QObject {
    Q_OBJECT
private slots:
    // This runs once, before any test slot.
    void initTestCase() { fixture::initApplication(); }

    void membersTabAndTheEditor()
    {
        // The ledger starts with no entries, so every row that the checks below see was made
        // through the editor.
        Program program(QList<Entry>{});
        QWidget* tab = membersTab();
        auto* name = child<QLineEdit>(tab, QStringLiteral("EditMemberName"));
        for (const QString& member : {QStringLiteral("妈妈"), QStringLiteral("爸爸")}) {
            fixture::retype(name, member);
            click(tab, QStringLiteral("ButtonAddMember"));
        }
        QCOMPARE(tableColumn(tab, 0), QStringList({"妈妈", "爸爸"}));
        // Panel 4 reports only the latest add, which is 爸爸, the second one.
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已添加成员 爸爸"));
        pick(child<QComboBox>(tab, QStringLiteral("ComboBoxOwnMember")), QStringLiteral("爸爸"));
        QCOMPARE(members::ownMember(), QStringLiteral("爸爸"));
        selectMember(tab, QStringLiteral("爸爸"));
        // Moving 爸爸 up swaps the two rows; the order set on the tab is the order the table shows.
        click(tab, QStringLiteral("ButtonMemberUp"));
        QCOMPARE(tableColumn(tab, 0), QStringList({"爸爸", "妈妈"}));

        // The editor's add tab offers this computer's member first and chooses it.
        showPage(Form1->ui->TabSheet1);
        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        Ui::TForm2& editor = *Form2->ui;
        QComboBox* memberBox = Form2->ComboBoxMember;
        // The add tab starts on this computer's member, which is 爸爸 as chosen above, before the
        // test types 妈妈 over it.
        QCOMPARE(memberBox->currentText(), QStringLiteral("爸爸"));
        QCOMPARE(memberBox->accessibleName(), QStringLiteral("成员"));
        fixture::retype(memberBox, QStringLiteral("妈妈"));
        fixture::retype(editor.ComboBoxxiangmu, QStringLiteral("午饭"));
        fixture::retype(editor.ComboBoxxiangmuleibie, QStringLiteral("餐饮"));
        fixture::retype(editor.ComboBoxzhichushouru, QStringLiteral("支出"));
        fixture::retype(editor.ComboBoxjine, QStringLiteral("30"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 项目名称, 成员 FROM data")), QList<QStringList>({{"午饭", "妈妈"}}));
        // The grid shows 成员 after the design's columns, and the next entry is this computer's member's.
        QCOMPARE(gridColumn(QStringLiteral("成员")), QStringList{QStringLiteral("妈妈")});
        // 编号, the design's six, 成员, then 账户 and 对方账户.
        QCOMPARE(Form1->ui->DBGrid1->model()->columnCount(), 10);
        // After the add, the box falls back to this computer's member, ready for the next entry.
        QCOMPARE(memberBox->currentText(), QStringLiteral("爸爸"));

        // The edit tab's box is bound to 成员: a change is saved with "修改".
        fixture::doubleClickGridRow(0);
        fixture::retype(Form2->DBComboBoxMember, QStringLiteral("爸爸"));
        // Retyping the bound box marks the record as changed, and that flag is checked before 修改
        // is pressed.
        QCOMPARE(editor.Edit_falseortrue->text(), QStringLiteral("true"));
        QTest::mouseClick(editor.Buttonedit, Qt::LeftButton);
        // The save is polled for instead of read once, so a write that lands a little later still
        // passes.
        QTRY_COMPARE(program.folder.query(QStringLiteral("SELECT 成员 FROM data")), QList<QStringList>({{"爸爸"}}));

        // Rename: the entry follows, the grid shows it, this computer's member too.
        tab = membersTab();
        // The single entry now belongs to 爸爸, who comes first in the table, so the counts read 1
        // then 0.
        QCOMPARE(tableColumn(tab, 1), QStringList({"1", "0"}));
        selectMember(tab, QStringLiteral("爸爸"));
        fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditMemberName")), QStringLiteral("王强"));
        click(tab, QStringLiteral("ButtonRenameMember"));
        QCOMPARE(tableColumn(tab, 0), QStringList({"王强", "妈妈"}));
        QCOMPARE(gridColumn(QStringLiteral("成员")), QStringList{QStringLiteral("王强")});
        QCOMPARE(members::ownMember(), QStringLiteral("王强"));

        // Remove: a member with entries needs an heir first.
        selectMember(tab, QStringLiteral("王强"));
        // The message list is cleared so that texts() holds only the message this click raises.
        program.boxes.clear();
        click(tab, QStringLiteral("ButtonRemoveMember"));
        QCOMPARE(program.boxes.texts(),
                 QStringList{QStringLiteral("成员“王强”有 1 条记录, 请先在“记录归入”中选择由谁接收这些记录")});
        QCOMPARE(tableColumn(tab, 0), QStringList({"王强", "妈妈"}));
        pick(child<QComboBox>(tab, QStringLiteral("ComboBoxHeir")), QStringLiteral("妈妈"));
        program.boxes.clear();
        // The next message box is the confirmation, and Yes lets the removal go ahead.
        program.boxes.answerNext(platform::BoxAnswer::Yes);
        click(tab, QStringLiteral("ButtonRemoveMember"));
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("删除成员“王强”, 其 1 条记录归入“妈妈”?")});
        QCOMPARE(tableColumn(tab, 0), QStringList{QStringLiteral("妈妈")});
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 成员 FROM data")), QList<QStringList>({{"妈妈"}}));
        QCOMPARE(gridColumn(QStringLiteral("成员")), QStringList{QStringLiteral("妈妈")});
        // Removing the member chosen for this computer leaves no own member at all.
        QCOMPARE(members::ownMember(), QString());

        // Holder names, one a line.
        selectMember(tab, QStringLiteral("妈妈"));
        child<QPlainTextEdit>(tab, QStringLiteral("EditHolderNames"))->setFocus();
        // One holder name goes on each line. The table shows them in the same order, joined by 、.
        fixture::typeText(child<QPlainTextEdit>(tab, QStringLiteral("EditHolderNames")), QStringLiteral("测试\n小芳"));
        click(tab, QStringLiteral("ButtonSaveHolders"));
        QCOMPARE(tableColumn(tab, 2), QStringList{QStringLiteral("测试、小芳")});
    }

    // Ctrl+Z on the main window takes back a rename and a removal made on the members' tab, newest
    // first: the tab, the grid and the ledger show the family as it was.
    void ctrlZTakesBackRenameAndRemoval()
    {
        // The entries already carry 妈妈 and 爸爸. Adding the two members registers the names that
        // those rows use.
        Program program(familyEntries());
        QWidget* tab = membersTab();
        for (const QString& member : {QStringLiteral("妈妈"), QStringLiteral("爸爸")}) {
            fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditMemberName")), member);
            click(tab, QStringLiteral("ButtonAddMember"));
        }
        // Rows are read in rowid order, so the before and after snapshots can be compared as
        // lists.
        const auto stored = [&program] { return program.folder.query(QStringLiteral("SELECT * FROM data ORDER BY rowid")); };
        const QList<QStringList> before = stored();
        selectMember(tab, QStringLiteral("爸爸"));
        fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditMemberName")), QStringLiteral("王强"));
        click(tab, QStringLiteral("ButtonRenameMember"));
        selectMember(tab, QStringLiteral("妈妈"));
        // 王强, who was 爸爸 before the rename, is named to receive 妈妈's entries when she is removed.
        pick(child<QComboBox>(tab, QStringLiteral("ComboBoxHeir")), QStringLiteral("王强"));
        program.boxes.answerNext(platform::BoxAnswer::Yes);
        click(tab, QStringLiteral("ButtonRemoveMember"));
        QCOMPARE(tableColumn(tab, 0), QStringList{QStringLiteral("王强")});

        // The main window is made active and the grid focused before Ctrl+Z, so the key reaches
        // the main window the way a user's key press would.
        const auto pressUndo = [] {
            showPage(Form1->ui->TabSheet1);
            Form1->activateWindow();
            fixture::require(QTest::qWaitForWindowActive(Form1), QStringLiteral("the main window never became active"));
            Form1->ui->DBGrid1->setFocus();
            QTest::keyClick(Form1->ui->DBGrid1, Qt::Key_Z, Qt::ControlModifier);
        };
        pressUndo();
        // The undos come newest first: the first one brings back the removal, and 妈妈's four rows
        // return to her.
        QCOMPARE(Form1->panelText(4), QStringLiteral("已撤销: 删除成员 妈妈"));
        QCOMPARE(tableColumn(membersTab(), 0), QStringList({"妈妈", "王强"}));
        showPage(Form1->ui->TabSheet1);
        QCOMPARE(gridColumn(QStringLiteral("成员")).count(QStringLiteral("妈妈")), 4);
        pressUndo();
        QCOMPARE(Form1->panelText(4), QStringLiteral("已撤销: 成员改名 爸爸"));
        QCOMPARE(tableColumn(membersTab(), 0), QStringList({"妈妈", "爸爸"}));
        // After both undos, the whole data table matches the snapshot taken before the rename, row
        // for row.
        QCOMPARE(stored(), before);
        showPage(Form1->ui->TabSheet1);
        QCOMPARE(gridColumn(QStringLiteral("成员")).count(QStringLiteral("爸爸")), 4);
    }

    void billsFiledUnderTheirHolderAndInternalTransfers()
    {
        Program program(QList<Entry>{});
        // The members and their holder names are set through the members API, not the tab: 测试 is
        // 妈妈's holder name and 李四 is 爸爸's.
        members::add(Form1->ledger, QStringLiteral("妈妈"));
        members::setHolderNames(Form1->ledger, QStringLiteral("妈妈"), {QStringLiteral("测试")});
        members::add(Form1->ledger, QStringLiteral("爸爸"));
        members::setHolderNames(Form1->ledger, QStringLiteral("爸爸"), {QStringLiteral("李四")});
        const QString wechat = program.folder.path(billfiles::kWechatXlsx);
        program.folder.writeFile(billfiles::kWechatXlsx, billfiles::wechatWorkbook(billfiles::wechatMarch(false), false));

        // 妈妈's bill: the 红包 from 李四, 爸爸's name, is proposed as an internal transfer, unticked.
        QStringList shownBefore;
        QString countsBefore;
        QString countsAfter;
        // 测试 is a known holder, so the bill is filed under 妈妈 at once and the chooser is disabled.
        QVERIFY(importThroughWindow(wechat, [&](ImportPreview& preview) {
            auto* chooser = child<QComboBox>(&preview, QStringLiteral("ComboBoxHolderMember0"));
            QCOMPARE(chooser->currentText(), QStringLiteral("妈妈"));
            QVERIFY(!chooser->isEnabled());
            shownBefore = fixture::previewColumn(preview, QStringLiteral("结果"));
            countsBefore = preview.ui->LabelCounts->text();
            // All three rows of the bill are shown as 妈妈's before anything is ticked.
            QCOMPARE(fixture::previewColumn(preview, QStringLiteral("成员")), QStringList(3, QStringLiteral("妈妈")));
            // The row from 李四 is held back as a family-internal transfer; ticking it takes it into
            // the import.
            tickRow(preview, QStringLiteral("李四"));
            countsAfter = preview.ui->LabelCounts->text();
            QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
        }));
        QVERIFY2(shownBefore.contains(QStringLiteral("不导入: 家庭内部转账")), qPrintable(shownBefore.join(u'|')));
        // Before the tick, two of the three rows are set to import. The transfer's 1235 is
        // reported apart from both expenses and income.
        QVERIFY2(countsBefore.startsWith(QStringLiteral("将导入 2 条")), qPrintable(countsBefore));
        QVERIFY2(countsBefore.endsWith(QStringLiteral("; 家庭内部转账 1 条, 共 1235 元 (不计入支出和收入)")), qPrintable(countsBefore));
        QVERIFY2(countsAfter.startsWith(QStringLiteral("将导入 3 条")), qPrintable(countsAfter));
        // The ticked row is stored under the kind 家庭内部转账, not 支出 or 收入, and it keeps 妈妈 as its
        // member.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 支出或收入, 金额, 成员 FROM data WHERE 项目名称 LIKE '李四%'")),
                 QList<QStringList>({{"家庭内部转账", "1235", "妈妈"}}));
        // Counted in neither total: the panels hold the other two rows only.
        QCOMPARE(panelNumber(3), 0);
        QCOMPARE(panelNumber(2), 28 + 8);

        // A holder no one is known for is asked once; "新成员…" makes the member and remembers the name.
        const QString alipay = program.folder.path(billfiles::kAlipayCsv);
        // This bill's holder matches no member's holder names, so the preview has to ask who it
        // belongs to.
        program.folder.writeFile(billfiles::kAlipayCsv, billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, false)));
        QStringList unfiled;
        QStringList filed;
        QVERIFY(importThroughWindow(alipay, [&](ImportPreview& preview) {
            auto* chooser = child<QComboBox>(&preview, QStringLiteral("ComboBoxHolderMember0"));
            QVERIFY(chooser->isEnabled());
            // An unknown holder leaves the chooser enabled and showing the 请选择… placeholder, and
            // its rows show (未指定).
            QCOMPARE(chooser->currentText(), QStringLiteral("请选择…"));
            unfiled = fixture::previewColumn(preview, QStringLiteral("成员"));
            // "新成员…" is the last item: End picks it, as in any closed list box.
            answerName([&] { QTest::keyClick(chooser, Qt::Key_End); }, QStringLiteral("小明"));
            QCOMPARE(chooser->currentText(), QStringLiteral("小明"));
            filed = fixture::previewColumn(preview, QStringLiteral("成员"));
            QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
        }));
        QCOMPARE(unfiled, QStringList(3, QStringLiteral("(未指定)")));
        QCOMPARE(filed, QStringList(3, QStringLiteral("小明")));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT count(*) FROM data WHERE 成员 = '小明'")), QList<QStringList>({{"3"}}));
        // The holder text read from the bill is stored as 小明's holder name, which is what lets the
        // next bill be filed without a question.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 账单户名 FROM member WHERE 成员 = '小明'")),
                 QList<QStringList>({{"测试用户\ntester@example.com"}}));

        // The same holder's next bill is filed without a question.
        program.folder.writeFile(billfiles::kAlipayCsv, billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, true)));
        QVERIFY(importThroughWindow(alipay, [&](ImportPreview& preview) {
            auto* chooser = child<QComboBox>(&preview, QStringLiteral("ComboBoxHolderMember0"));
            QVERIFY(!chooser->isEnabled());
            QCOMPARE(chooser->currentText(), QStringLiteral("小明"));
            // The preview is cancelled, because only the automatic filing is under test here.
            QTest::mouseClick(preview.ui->ButtonCancel, Qt::LeftButton);
        }));
    }

    void twoBillsOfOneUnknownHolderChosenTogether()
    {
        // Neither member has holder names, so both Alipay bills come in with an unknown holder.
        Program program(QList<Entry>{});
        members::add(Form1->ledger, QStringLiteral("妈妈"));
        members::add(Form1->ledger, QStringLiteral("爸爸"));
        const QStringList bills{QStringLiteral("三月.csv"), QStringLiteral("七月.csv")};
        program.folder.writeFile(bills[0], billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, false)));
        program.folder.writeFile(bills[1], billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, true)));
        QStringList asked;
        QStringList afterFirst;
        QStringList afterCorrection;
        QStringList filed;
        QVERIFY(importThroughWindow({program.folder.path(bills[0]), program.folder.path(bills[1])}, [&](ImportPreview& preview) {
            auto* first = child<QComboBox>(&preview, QStringLiteral("ComboBoxHolderMember0"));
            auto* second = child<QComboBox>(&preview, QStringLiteral("ComboBoxHolderMember1"));
            // Both choosers start unanswered, one for each bill.
            asked = {first->currentText(), second->currentText()};
            // Picking on the first bill's chooser also sets the second, because both bills have
            // the same holder.
            pick(first, QStringLiteral("妈妈"));
            afterFirst = {first->currentText(), second->currentText()};
            afterFirst += fixture::previewColumn(preview, QStringLiteral("成员"));
            // The answer is corrected on the second bill: both bills follow, as the names did.
            pick(second, QStringLiteral("爸爸"));
            afterCorrection = {first->currentText(), second->currentText()};
            filed = fixture::previewColumn(preview, QStringLiteral("成员"));
            QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
        }));
        QCOMPARE(asked, QStringList({"请选择…", "请选择…"}));
        QCOMPARE(afterFirst.mid(0, 2), QStringList({"妈妈", "妈妈"}));
        // More than three rows shows that the column covers the rows of both bills, not just one.
        QVERIFY(filed.size() > 3); // rows of both bills
        QCOMPARE(afterFirst.mid(2), QStringList(filed.size(), QStringLiteral("妈妈")));
        // Changing the second bill's chooser moves the first one too, and every previewed row
        // follows.
        QCOMPARE(afterCorrection, QStringList({"爸爸", "爸爸"}));
        QCOMPARE(filed, QStringList(filed.size(), QStringLiteral("爸爸")));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT DISTINCT 成员 FROM data")), QList<QStringList>({{"爸爸"}}));
    }

    void reportsByMemberAgreeWithThePanels()
    {
        // For each member's shown name, this holds the income and expense of the 合计 row in the
        // 历年对比 view. These are checked later against a ledger that holds that member's entries
        // alone.
        QHash<QString, QPair<qint64, qint64>> shown;
        QList<QStringList> comparison;
        qint64 familyIncome = 0;
        qint64 familyExpense = 0;
        {
            // The family ledger lives only inside this block, so it is gone before each member's
            // own ledger is built below.
            Program program(familyEntries());
            members::add(Form1->ledger, QStringLiteral("妈妈"));
            members::add(Form1->ledger, QStringLiteral("爸爸"));
            // A budget, so that the budget view has the family's spending to show.
            program.folder.exec(ledgerschema::createSql(ledgerschema::Table::Budget));
            // This adds a budget of 1000 for 家庭支出.
            program.folder.exec(QStringLiteral("INSERT INTO budget VALUES ('家庭支出', 1000)"));
            // These are the whole family's totals, which the members' separate totals must add up
            // to.
            familyIncome = panelNumber(3);
            familyExpense = panelNumber(2);
            ReportPage* page = reports();
            auto* box = child<QComboBox>(page, QStringLiteral("memberBox"));
            QCOMPARE(box->accessibleName(), QStringLiteral("成员"));
            page->ui->viewBox->setCurrentIndex(page->ui->viewBox->findText(QStringLiteral("历年对比")));
            // (未指定) collects the entries that have no member.
            for (const QString& member : {QStringLiteral("妈妈"), QStringLiteral("爸爸"), QStringLiteral("(未指定)")}) {
                pick(box, member);
                const QStringList total = reportRow(QStringLiteral("合计"));
                shown.insert(member, {total.value(1).toLongLong(), total.value(2).toLongLong()});
            }
            // The budget view counts the whole family whoever is chosen.
            page->ui->viewBox->setCurrentIndex(page->ui->viewBox->findText(QStringLiteral("预算执行")));
            const QList<QStringList> budgetChosen = reportRows();
            QString budgetText;
            for (const QStringList& cells : budgetChosen)
                budgetText += cells.join(u',') + u'|';
            // The budget row reads name, budget 1000, then 380 spent. The test expects the same
            // figures when 全部 is chosen, so the member box has no effect on this view.
            QVERIFY2(budgetText.contains(QStringLiteral("家庭支出,1000,380,")), qPrintable(budgetText));
            pick(box, QStringLiteral("全部"));
            QCOMPARE(reportRows(), budgetChosen);

            page->ui->viewBox->setCurrentIndex(page->ui->viewBox->findText(QStringLiteral("成员对比")));
            // The comparison is read for 2026. Its columns are the month, then one per member in
            // the box's order, with (未指定) last.
            page->ui->yearBox->setCurrentIndex(page->ui->yearBox->findText(QStringLiteral("2026")));
            const QTableWidget* table = page->ui->figuresTable;
            QStringList headers;
            for (int c = 0; c < table->columnCount(); ++c)
                headers.append(table->horizontalHeaderItem(c)->text());
            QCOMPARE(headers, QStringList({"月份", "妈妈", "爸爸", "(未指定)"}));
            comparison.append(reportRow(QStringLiteral("11月")));
            comparison.append(reportRow(QStringLiteral("12月")));
            comparison.append(reportRow(QStringLiteral("合计")));
            const auto* bars = qobject_cast<QBarSeries*>(page->chartView()->chart()->series().value(0));
            QVERIFY(bars);
            QCOMPARE(bars->count(), 3);
            QCOMPARE(bars->barSets().at(1)->label(), QStringLiteral("爸爸"));
            // Bar sets follow the table's member columns. Index 1 is 爸爸 and bar 11 is the twelfth
            // month, so it must equal the 12月 row's 爸爸 cell.
            QCOMPARE(qint64(bars->barSets().at(1)->at(11)), comparison.at(1).at(2).toLongLong());
            pick(box, QStringLiteral("爸爸"));
            // With 爸爸 chosen, the comparison narrows to one member column, and its 合计 equals 爸爸's
            // column in the full view.
            QCOMPARE(reportRow(QStringLiteral("合计")), QStringList({"合计", comparison.at(2).at(2)}));
        }
        // The oracle: each member's entries alone in a ledger of their own, as the panels count them.
        qint64 incomes = 0;
        qint64 expenses = 0;
        // shownName gives the label that the report box used, so the empty member is looked up
        // under (未指定) in `shown`.
        for (const QString& member : kMembers) {
            QList<Entry> own;
            for (const Entry& entry : familyEntries()) {
                if (entry.member == member)
                    own.append(entry);
            }
            // A fresh Program with only this member's entries shows that member's totals on the
            // status panels.
            Program alone(own);
            const QString shownName = members::shownName(member);
            QCOMPARE(shown.value(shownName).first, panelNumber(3));
            QCOMPARE(shown.value(shownName).second, panelNumber(2));
            incomes += panelNumber(3);
            expenses += panelNumber(2);
        }
        // The members' totals add up to the family's own, so no entry is counted twice or left
        // out.
        QCOMPARE(incomes, familyIncome);
        QCOMPARE(expenses, familyExpense);
        // 成员对比 counts the expenses the same way: its 合计 row is each member's December and November.
        for (int m = 0; m < 3; ++m)
            QCOMPARE(comparison.at(2).at(m + 1).toLongLong(),
                     comparison.at(0).at(m + 1).toLongLong() + comparison.at(1).at(m + 1).toLongLong());
    }
};

// This builds the application object and runs the slots in the order they are declared.
QTEST_MAIN(TestMemberWindows)
#include "test_memberwindows.moc"
