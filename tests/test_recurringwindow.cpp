// Recurring entries through the windows, as a user meets them: the group "定期收支" on the tools
// page with its rule window, and "待记入的定期收支" at the start and when the date changes.
#include "fixture.h"

#include "gui/duewindow.h"
#include "gui/rulewindow.h"
#include "gui/tools/recurringgroup.h"
#include "ledger/ledgerfile.h"
#include "ledger/ledgerrestore.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/recurringstore.h"
#include "ui_Unit1.h"
#include "Unit1.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <stdexcept>

using fixture::Entry;
using fixture::Program;

namespace {

// Looks a widget up by object name anywhere under root, since findChild searches all descendants
// by default. When none matches it throws a runtime_error that names the control, so a renamed
// control fails the test with that name instead of a null dereference.
template <typename T>
T* child(QWidget* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return found;
}

// Read from Form1 on each call rather than kept, so no pointer to the group outlives the windows
// that restart() replaces.
RecurringGroup* group()
{
    return child<RecurringGroup>(Form1, "recurringGroup");
}

// The window of this class that is open now; null when none is.
template <typename Window>
Window* openWindow()
{
    // Only windows parented under Form1 are found. Hidden instances that are kept around are
    // passed over, so the first visible one wins.
    const QList<Window*> windows = Form1->findChildren<Window*>();
    for (Window* window : windows) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

// The throwing form of openWindow, for steps that cannot go on without the window.
template <typename Window>
Window* mustBeOpen()
{
    Window* window = openWindow<Window>();
    if (!window)
        throw std::runtime_error("the window is not open");
    return window;
}

// A real mouse click at the button's centre goes through Qt's event path, so a disabled button
// does nothing, as it would for a user.
void click(QWidget* root, const char* button)
{
    QTest::mouseClick(child<QPushButton>(root, button), Qt::LeftButton);
}

// Clicks the tools page, then its tab "定期收支".
void openGroup()
{
    // The tabs are clicked at their tab rectangles rather than set by index, so the page-change
    // handling runs as it does for a user. The tab text is checked before the click so a moved tab
    // fails here.
    QTabWidget* pages = Form1->ui->PageControl1;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(Form1->ui->TabSheet3)).center());
    QTabWidget* tools = Form1->toolsTabs;
    const int tab = tools->indexOf(group());
    QCOMPARE(tools->tabText(tab), QStringLiteral("定期收支"));
    QTest::mouseClick(tools->tabBar(), Qt::LeftButton, {}, tools->tabBar()->tabRect(tab).center());
    QVERIFY(group()->isVisible());
}

// Every row gets columnCount texts. A cell without an item reads as an empty string, so rows
// always have equal length.
QList<QStringList> tableTexts(const QTableWidget* table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts.append(table->item(row, column) ? table->item(row, column)->text() : QString());
        rows.append(texts);
    }
    return rows;
}

// Four texts per rule. In addEditAndDeleteRules, for example, a monthly rule on day 31 that starts
// 2026/2/1 reads {"工资", "8000", "每月31日", "2026/2/28"}.
QList<QStringList> ruleRows()
{
    return tableTexts(child<QTableWidget>(group(), "recurringTable"));
}

// visualItemRect is in viewport coordinates, so the click goes to the viewport and not the table.
// It selects the row, which the edit and delete buttons need.
void clickRuleRow(int row)
{
    auto* table = child<QTableWidget>(group(), "recurringTable");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
}

// The rows of the due window: tick ("√" or ""), 日期, 项目名称, 项目类别, 支出或收入, 金额, 说明.
QList<QStringList> dueRows(DueWindow* window)
{
    // Column 0 carries the tick as a check state, not as text, so its text is replaced by "√" or
    // "". This relies on every row having an item in column 0; an item without check data reads as
    // unchecked.
    auto* table = child<QTableWidget>(window, "dueTable");
    QList<QStringList> rows = tableTexts(table);
    for (int row = 0; row < rows.size(); ++row)
        rows[row][0] = table->item(row, 0)->checkState() == Qt::Checked ? QStringLiteral("√") : QString();
    return rows;
}

// Unticks (or ticks) a row with the space bar, as a keyboard user does.
void toggleRow(DueWindow* window, int row)
{
    // Focus and the current cell must both be set first, because the space key acts on the current
    // item of the focused view. Qt's item delegate toggles only items that are user-checkable.
    auto* table = child<QTableWidget>(window, "dueTable");
    table->setFocus();
    table->setCurrentCell(row, 0);
    QTest::keyClick(table, Qt::Key_Space);
}

// Combo and spin boxes are edited through their inner QLineEdit. Select-all followed by Delete
// empties the box first, so the typed text replaces the old value instead of being appended to it.
void retype(QWidget* box, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(box);
    if (auto* combo = qobject_cast<QComboBox*>(box))
        edit = combo->lineEdit();
    else if (auto* spin = qobject_cast<QSpinBox*>(box))
        edit = spin->findChild<QLineEdit*>();
    if (!edit)
        throw std::runtime_error("not a text box");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// Sets the index directly, which emits the box's change signals just as a user's pick would. A
// text the box does not list throws rather than leaving the old choice in place.
void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    if (index < 0)
        throw std::runtime_error("no such item");
    box->setCurrentIndex(index);
}

// What a user fills into the rule window; a null text leaves the box as it is.
struct Form {
    // The defaults make a valid monthly rent rule, so each check case in ruleWindowChecks_data
    // changes only one field.
    QString name = QStringLiteral("房租");
    QString category = QStringLiteral("家庭支出");
    QString kind = QStringLiteral("支出");
    QString amount = QStringLiteral("2500");
    QString remark;
    QString period = QStringLiteral("每月");
    QString day = QStringLiteral("1");
    QString start = QStringLiteral("2026/1/1");
    // An empty end leaves the rule without an end date.
    QString end = QStringLiteral("");
};

void fill(RuleWindow* window, const Form& form)
{
    retype(child<QLineEdit>(window, "ruleNameEdit"), form.name);
    retype(child<QComboBox>(window, "ruleCategoryBox"), form.category);
    // Only the kind is skipped when empty. Every other field is retyped, so an empty text clears
    // that box.
    if (!form.kind.isEmpty())
        choose(child<QComboBox>(window, "ruleKindBox"), form.kind);
    retype(child<QLineEdit>(window, "ruleAmountEdit"), form.amount);
    auto* remark = child<QPlainTextEdit>(window, "ruleRemarkEdit");
    remark->clear();
    fixture::typeText(remark, form.remark);
    // The period is chosen before the day, because 每周 swaps the day spin box for the weekday box,
    // as ruleWindowNamesEveryBox shows.
    choose(child<QComboBox>(window, "rulePeriodBox"), form.period);
    if (form.period == QStringLiteral("每周"))
        choose(child<QComboBox>(window, "ruleWeekdayBox"), form.day);
    else
        retype(child<QSpinBox>(window, "ruleDayBox"), form.day);
    retype(child<QLineEdit>(window, "ruleStartEdit"), form.start);
    retype(child<QLineEdit>(window, "ruleEndEdit"), form.end);
}

// The closing check passes only when the window accepted the input; a rejected form keeps it open
// with a message box.
void addRuleThroughWindow(const Form& form)
{
    click(group(), "recurringAddButton");
    RuleWindow* window = mustBeOpen<RuleWindow>();
    fill(window, form);
    click(window, "ruleOkButton");
    QVERIFY(!window->isVisible());
}

// Answers "以后再说" when saving a rule that is due opened the due window.
void putOffWhatIsDue()
{
    // Does nothing when no due window opened, so it can follow any save.
    if (DueWindow* due = openWindow<DueWindow>())
        click(due, "dueLaterButton");
}

// A weekly rule on today's weekday that started two weeks ago: due two weeks ago, a week ago and
// today, whatever the date the test runs on.
recurring::Rule weeklySinceTwoWeeks()
{
    // dayOfWeek counts Monday as 1 through Sunday as 7, so the rule falls on today's weekday. A
    // start 14 days back gives occurrences at -14, -7 and 0 days. The rule has no end and no
    // member.
    const QDate today = QDate::currentDate();
    recurring::Rule rule;
    rule.entry.itemName = QStringLiteral("房租");
    rule.entry.category = QStringLiteral("家庭支出");
    rule.entry.kind = QStringLiteral("支出");
    rule.entry.amount = QStringLiteral("2500");
    rule.entry.remark = QStringLiteral("房东");
    rule.period = recurring::Period::Weekly;
    rule.day = today.dayOfWeek();
    rule.start = today.addDays(-14);
    return rule;
}

// Stores rules the way the program does, through a connection and service of their own.
void storeRules(const QString& ledgerPath, const QList<recurring::Rule>& rules)
{
    // The database and service live only for this call. The rules are written through this
    // separate connection, not the main window's.
    platform::Database db;
    db.openExisting(ledgerPath);
    LedgerService service;
    service.setDatabase(&db);
    for (const recurring::Rule& rule : rules)
        service.addRule(rule);
}

// Ends the program and starts it again on the same folder, as a user does.
void restart(Program& program)
{
    // The old windows are destroyed before new ones are made, so only one set of windows exists at
    // any time.
    program.windows.reset();
    program.windows = std::make_unique<WindowSet>();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // The start's proposal comes as the event loop runs.
    QCoreApplication::processEvents();
}

QString date(int daysFromToday)
{
    // Dates in the program's display form, such as "2026/3/10", counted from the real current
    // date.
    return platform::dateText(QDate::currentDate().addDays(daysFromToday));
}

// Yields one text per stored rule. ifnull turns an unset mark into the text "NULL" so it can be
// told apart from an empty value.
QStringList marks(const fixture::ProgramFolder& folder)
{
    QStringList texts;
    for (const QStringList& row : folder.query(QStringLiteral("SELECT ifnull(已记到, 'NULL') FROM recurring")))
        texts.append(row.first());
    return texts;
}

// Builds the three due rows of weeklySinceTwoWeeks at -14, -7 and 0 days. Each item name is the
// rule's name, a space and the date. The last column, 说明, is empty even though the rule's remark
// is 房东, because the remark goes into the entry rather than this column.
QList<QStringList> dueRowsSinceTwoWeeks(const QString& tick)
{
    QList<QStringList> rows;
    for (const int days : {-14, -7, 0})
        rows.append({tick, date(days), QStringLiteral("房租 ") + date(days), QStringLiteral("家庭支出"),
                     QStringLiteral("支出"), QStringLiteral("2500"), QString()});
    return rows;
}

} // namespace

// Lets QTest::addColumn<Form> and QFETCH carry the struct as test data.
Q_DECLARE_METATYPE(Form)

class TestRecurringWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // The fixture's ledger has no recurring table. processEvents lets the start-up proposal run
    // before the checks.
    void oldLedgerStartsWithoutRules()
    {
        Program program;
        QCoreApplication::processEvents();
        QVERIFY(!openWindow<DueWindow>());
        QVERIFY(program.boxes.shown().isEmpty());
        openGroup();
        QVERIFY(ruleRows().isEmpty());
        QVERIFY(!child<QPushButton>(group(), "recurringEditButton")->isEnabled());
        QVERIFY(!child<QPushButton>(group(), "recurringDeleteButton")->isEnabled());
        // Neither the start nor the look at the group made the table.
        QVERIFY(program.folder.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'recurring'")).isEmpty());
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
    }

    void ruleWindowChecks_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("message");

        // The pointer to member picks the one field that differs from the defaults.
        const auto with = [](QString Form::*field, const QString& text) {
            Form form;
            form.*field = text;
            return form;
        };
        QTest::newRow("no name") << with(&Form::name, {}) << QStringLiteral("项目名称不能为空!");
        QTest::newRow("no category") << with(&Form::category, {}) << QStringLiteral("项目类别不能为空!");
        // An empty kind skips the choice in fill, so this case needs the kind box to start with
        // nothing chosen.
        QTest::newRow("no kind chosen") << with(&Form::kind, {}) << QStringLiteral("请选择支出或收入!");
        QTest::newRow("a fraction") << with(&Form::amount, QStringLiteral("12.5")) << QStringLiteral("金额必须是整数!");
        QTest::newRow("no amount") << with(&Form::amount, {}) << QStringLiteral("金额不能为空!");
        QTest::newRow("no start") << with(&Form::start, {}) << QStringLiteral("请填写起始日期!");
        QTest::newRow("a start that is no date")
            << with(&Form::start, QStringLiteral("2026/13/1")) << QStringLiteral("起始日期无法识别, 请写作 2026/3/15 的样式!");
        QTest::newRow("an end that is no date")
            << with(&Form::end, QStringLiteral("下个月")) << QStringLiteral("截止日期无法识别, 请写作 2026/3/15 的样式!");
        // The start is the default 2026/1/1, one day after this end.
        QTest::newRow("an end before the start")
            << with(&Form::end, QStringLiteral("2025/12/31")) << QStringLiteral("截止日期不能早于起始日期!");
    }

    // Each case expects exactly one Ok-only box, the window still open, and neither a rule nor
    // even the recurring table stored.
    void ruleWindowChecks()
    {
        QFETCH(Form, form);
        QFETCH(QString, message);
        Program program;
        openGroup();
        click(group(), "recurringAddButton");
        RuleWindow* window = mustBeOpen<RuleWindow>();
        QCOMPARE(window->windowTitle(), QStringLiteral("新增定期收支"));
        fill(window, form);
        click(window, "ruleOkButton");

        QCOMPARE(program.boxes.texts(), QStringList{message});
        QCOMPARE(program.boxes.shown().first().buttons, platform::BoxRequest::Buttons::Ok);
        QVERIFY2(window->isVisible(), "the window closed on wrong input");
        QVERIFY(ruleRows().isEmpty());
        QVERIFY(program.folder.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'recurring'")).isEmpty());

        // Put right, the same window saves.
        fill(window, Form());
        click(window, "ruleOkButton");
        QVERIFY(!window->isVisible());
        // Still one box, so the corrected save raised no further message.
        QCOMPARE(program.boxes.texts().size(), 1);
        QCOMPARE(ruleRows(), (QList<QStringList>{{"房租", "2500", "每月1日", "2026/1/1"}}));
    }

    // Checks that screen readers can name every box. A combo box is checked through its Label
    // relation; any other box is checked through its own accessible name.
    void ruleWindowNamesEveryBox()
    {
        Program program;
        openGroup();
        click(group(), "recurringAddButton");
        RuleWindow* window = mustBeOpen<RuleWindow>();
        // The category list is the family's own, from XMLB.txt.
        auto* categories = child<QComboBox>(window, "ruleCategoryBox");
        QVERIFY(categories->count() > 0);
        QVERIFY(categories->findText(QStringLiteral("家庭支出")) >= 0);
        // Every box is named by the label beside it; Qt on Linux reads a combo box's text as its
        // name, so there the label's relation names it.
        const QList<QLabel*> labels = window->findChildren<QLabel*>();
        int named = 0;
        for (QLabel* label : labels) {
            if (!label->buddy())
                continue;
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(label->buddy());
            if (qobject_cast<QComboBox*>(label->buddy())) {
                const auto relations = box->relations(QAccessible::Label);
                QVERIFY(!relations.isEmpty());
                QCOMPARE(relations.first().first->text(QAccessible::Name), label->text());
            } else {
                QCOMPARE(box->text(QAccessible::Name), label->text());
            }
            ++named;
        }
        // Eleven labels with buddies in the rule window as first opened, with the monthly day spin
        // box in place.
        QCOMPARE(named, 11);
        // 每周 puts the weekday box in the day's place, under the label "星期".
        choose(child<QComboBox>(window, "rulePeriodBox"), QStringLiteral("每周"));
        auto* weekday = child<QComboBox>(window, "ruleWeekdayBox");
        QVERIFY(weekday->isVisible());
        QVERIFY(!child<QSpinBox>(window, "ruleDayBox")->isVisible());
        QCOMPARE(child<QLabel>(window, "ruleDayLabel")->text(), QStringLiteral("星期"));
        // The label's buddy moves to the weekday box, so the accessible name follows the swap.
        QCOMPARE(child<QLabel>(window, "ruleDayLabel")->buddy(), weekday);
        click(window, "ruleCancelButton");
        QVERIFY(!window->isVisible());
        QVERIFY(ruleRows().isEmpty());
    }

    void addEditAndDeleteRules()
    {
        Program program;
        openGroup();
        // 名称, 类别, 支出或收入, 金额, 备注, 周期, 日, 起始, 截止.
        addRuleThroughWindow({"工资", "工资收入", "收入", "8000", "单位发放", "每月", "31", "2026/2/1", "2026/12/31"});
        putOffWhatIsDue();
        // 2026/3/4 is a Wednesday, so the first Monday shown is 2026/3/9.
        addRuleThroughWindow({"话费", "家庭支出", "支出", "59", "", "每周", "星期一", "2026/3/4", ""});
        putOffWhatIsDue();
        QCOMPARE(Form1->panelText(4), QStringLiteral("已新增定期收支: 话费"));
        QCOMPARE(ruleRows(), (QList<QStringList>{{"工资", "8000", "每月31日", "2026/2/28"},
                                                 {"话费", "59", "每周一", "2026/3/9"}}));
        // Dates are stored in ISO form while the table shows 2026/2/1. The weekly rule stores
        // Monday as 日 = 1, and 月 is NULL for rules that are not yearly.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 项目名称, 项目类别, 支出或收入, 金额, 项目备注, 周期, 日, "
                                                     "ifnull(月, 'NULL'), 起始, ifnull(截止, 'NULL'), "
                                                     "ifnull(已记到, 'NULL') FROM recurring ORDER BY 编号")),
                 (QList<QStringList>{
                     {"工资", "工资收入", "收入", "8000", "单位发放", "每月", "31", "NULL", "2026-02-01", "2026-12-31", "NULL"},
                     {"话费", "家庭支出", "支出", "59", "", "每周", "1", "NULL", "2026-03-04", "NULL", "NULL"}}));
        // Nothing was entered: rules only propose.
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));

        // 修改 opens the window on the selected rule; it becomes yearly.
        clickRuleRow(0);
        click(group(), "recurringEditButton");
        RuleWindow* window = mustBeOpen<RuleWindow>();
        QCOMPARE(window->windowTitle(), QStringLiteral("修改定期收支"));
        QCOMPARE(child<QLineEdit>(window, "ruleNameEdit")->text(), QStringLiteral("工资"));
        QCOMPARE(child<QComboBox>(window, "ruleKindBox")->currentText(), QStringLiteral("收入"));
        QCOMPARE(child<QLineEdit>(window, "ruleEndEdit")->text(), QStringLiteral("2026/12/31"));
        QCOMPARE(child<QPlainTextEdit>(window, "ruleRemarkEdit")->toPlainText(), QStringLiteral("单位发放"));
        choose(child<QComboBox>(window, "rulePeriodBox"), QStringLiteral("每年"));
        // The month box is used only for yearly rules; it is set before the day.
        retype(child<QSpinBox>(window, "ruleMonthBox"), QStringLiteral("2"));
        retype(child<QSpinBox>(window, "ruleDayBox"), QStringLiteral("29"));
        retype(child<QLineEdit>(window, "ruleAmountEdit"), QStringLiteral("20000"));
        click(window, "ruleOkButton");
        QVERIFY(!window->isVisible());
        putOffWhatIsDue();
        QCOMPARE(Form1->panelText(4), QStringLiteral("已修改定期收支: 工资"));
        // February 29 in 2026, which is not a leap year, shows as 2026/2/28.
        QCOMPARE(ruleRows(), (QList<QStringList>{{"工资", "20000", "每年2月29日", "2026/2/28"},
                                                 {"话费", "59", "每周一", "2026/3/9"}}));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 周期, 日, 月 FROM recurring WHERE 编号 = 1")),
                 (QList<QStringList>{{"每年", "29", "2"}}));

        // 删除 asks first; No keeps the rule.
        clickRuleRow(1);
        // answerNext queues the reply for the next box only, so each delete click needs its own
        // answer.
        program.boxes.answerNext(platform::BoxAnswer::No);
        click(group(), "recurringDeleteButton");
        QCOMPARE(program.boxes.texts().last(), QStringLiteral("删除定期收支 话费 吗? 已经记入的收支记录不受影响。"));
        QCOMPARE(program.boxes.shown().last().buttons, platform::BoxRequest::Buttons::YesNo);
        QCOMPARE(ruleRows().size(), 2);
        program.boxes.answerNext(platform::BoxAnswer::Yes);
        click(group(), "recurringDeleteButton");
        QCOMPARE(ruleRows(), (QList<QStringList>{{"工资", "20000", "每年2月29日", "2026/2/28"}}));
        QCOMPARE(Form1->panelText(4), QStringLiteral("已删除定期收支: 话费"));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 项目名称 FROM recurring")), (QList<QStringList>{{"工资"}}));
    }

    // A rule saved with "确定" that has an occurrence due today or earlier is offered at once.
    void anEditKeepsTheRuleMemberUntilItIsChanged()
    {
        Program program;
        // A member the family no longer lists, on a rule not due yet.
        recurring::Rule rent = weeklySinceTwoWeeks();
        // A start in 2030 keeps the rule from being due, so no due window opens after an edit.
        rent.start = QDate(2030, 1, 1);
        rent.entry.member = QStringLiteral("外婆");
        storeRules(program.folder.ledgerPath(), {rent});
        openGroup();
        // Returns the member box's text as the window opened, before any change. A member is
        // chosen only when one is given.
        const auto edit = [](const char* amount, const QString& member) {
            clickRuleRow(0);
            click(group(), "recurringEditButton");
            RuleWindow* window = mustBeOpen<RuleWindow>();
            auto* box = child<QComboBox>(window, "ruleMemberBox");
            const QString shown = box->currentText();
            if (!member.isEmpty())
                choose(box, member);
            retype(child<QLineEdit>(window, "ruleAmountEdit"), QString::fromUtf8(amount));
            click(window, "ruleOkButton");
            return shown;
        };
        const QString stored = QStringLiteral("SELECT 项目名称, 金额, 项目备注, ifnull(成员, '') FROM recurring");

        // The box showed 外婆 although the family no longer lists it, and saving another change kept
        // it stored.
        QCOMPARE(edit("2600", {}), QStringLiteral("外婆"));
        QCOMPARE(program.folder.query(stored), (QList<QStringList>{{"房租", "2600", "房东", "外婆"}}));
        // Choosing (未指定) clears the member; ifnull reads both NULL and an empty value as "".
        QCOMPARE(edit("2700", QStringLiteral("(未指定)")), QStringLiteral("外婆"));
        QCOMPARE(program.folder.query(stored), (QList<QStringList>{{"房租", "2700", "房东", ""}}));
        QVERIFY(program.boxes.shown().isEmpty());
    }

    void savedRuleThatIsDueIsOfferedAtOnce()
    {
        Program program;
        openGroup();
        // The day of the month is today's, so a start of today makes today an occurrence.
        const QString today = QString::number(QDate::currentDate().day());
        // Starts tomorrow: nothing due, no window.
        addRuleThroughWindow({"话费", "家庭支出", "支出", "59", "", "每月", today, date(1), ""});
        QVERIFY(!openWindow<DueWindow>());
        QCOMPARE(Form1->panelText(4), QStringLiteral("已新增定期收支: 话费"));

        // Due today: the window opens as the rule window closes, with this rule's occurrence.
        addRuleThroughWindow({"房租", "家庭支出", "支出", "2500", "房东", "每月", today, date(0), ""});
        DueWindow* due = mustBeOpen<DueWindow>();
        // Rows start ticked. The 说明 column stays empty, while the entry at 484 carries the remark
        // 房东.
        QCOMPARE(dueRows(due), (QList<QStringList>{{"√", date(0), "房租 " + date(0), "家庭支出", "支出", "2500", QString()}}));
        click(due, "dueEnterButton");
        QTRY_VERIFY(!openWindow<DueWindow>());
        QCOMPARE(Form1->panelText(4), QStringLiteral("已记入定期收支 1 条"));
        // Entry columns are name, category, date, kind, amount and remark.
        QCOMPARE(program.folder.entries().last(),
                 (QStringList{"房租 " + date(0), "家庭支出", date(0), "支出", "2500", "房东"}));

        // A change that makes a rule due offers it too; one entered already is not offered again.
        clickRuleRow(0);
        click(group(), "recurringEditButton");
        RuleWindow* window = mustBeOpen<RuleWindow>();
        QCOMPARE(child<QLineEdit>(window, "ruleNameEdit")->text(), QStringLiteral("话费"));
        // Moving 话费's start from tomorrow to today brings today's occurrence due.
        retype(child<QLineEdit>(window, "ruleStartEdit"), date(0));
        click(window, "ruleOkButton");
        due = mustBeOpen<DueWindow>();
        QCOMPARE(dueRows(due), (QList<QStringList>{{"√", date(0), "话费 " + date(0), "家庭支出", "支出", "59", QString()}}));
        click(due, "dueLaterButton");
        QVERIFY(!openWindow<DueWindow>());
        // 12 household entries plus the rent entered above; "以后再说" added none.
        QCOMPARE(program.folder.entries().size(), 13);
    }

    void dueAtStartEnteredWithOneRowUnticked()
    {
        Program program;
        storeRules(program.folder.ledgerPath(), {weeklySinceTwoWeeks()});
        restart(program);

        DueWindow* window = mustBeOpen<DueWindow>();
        QCOMPARE(window->windowTitle(), QStringLiteral("待记入的定期收支"));
        // The window is modal, so the main window waits until it is answered.
        QVERIFY(window->isModal());
        QCOMPARE(dueRows(window), dueRowsSinceTwoWeeks(QStringLiteral("√")));
        QCOMPARE(child<QLabel>(window, "dueCounts")->text(), QStringLiteral("将记入 3 条, 跳过 0 条"));

        // Unticks the occurrence of a week ago.
        toggleRow(window, 1);
        QCOMPARE(dueRows(window).at(1).first(), QString());
        QCOMPARE(dueRows(window).at(1).last(), QStringLiteral("不记入, 以后不再提出"));
        QCOMPARE(child<QLabel>(window, "dueCounts")->text(), QStringLiteral("将记入 2 条, 跳过 1 条"));
        click(window, "dueEnterButton");

        QTRY_VERIFY(!openWindow<DueWindow>());
        QCOMPARE(Form1->panelText(4), QStringLiteral("已记入定期收支 2 条"));
        // The grid and the totals were refreshed: 12 + 2 rows, and 2 x 2500 more expense.
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 14 个记录"));
        // The household's 415 of expense plus the two entered occurrences: 415 + 2 × 2500 = 5415.
        QCOMPARE(Form1->panelText(2), QStringLiteral("支出金额共:5415元"));
        const QList<QStringList> rows = program.folder.entries();
        QCOMPARE(rows.size(), 14);
        // Only the ticked -14 and 0 occurrences were entered, in date order after the 12 household
        // rows.
        QCOMPARE(rows.mid(12), (QList<QStringList>{
                                   {"房租 " + date(-14), "家庭支出", date(-14), "支出", "2500", "房东"},
                                   {"房租 " + date(0), "家庭支出", date(0), "支出", "2500", "房东"}}));
        // The mark holds today's date, which covers the skipped row as well as the entered ones.
        QCOMPARE(marks(program.folder), QStringList{QDate::currentDate().toString(Qt::ISODate)});

        // Entered and skipped alike are done with: the next start proposes nothing.
        restart(program);
        QVERIFY(!openWindow<DueWindow>());
        QCOMPARE(program.folder.entries().size(), 14);
    }

    void laterWritesNothingAndAsksAgainAtTheNextStart()
    {
        Program program;
        storeRules(program.folder.ledgerPath(), {weeklySinceTwoWeeks()});
        restart(program);
        const QString panel4 = Form1->panelText(4);

        DueWindow* window = mustBeOpen<DueWindow>();
        // Unticking before "以后再说" has no effect: nothing is written and no skip is recorded.
        toggleRow(window, 0);
        click(window, "dueLaterButton");
        QTRY_VERIFY(!openWindow<DueWindow>());
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        QCOMPARE(marks(program.folder), QStringList{QStringLiteral("NULL")});
        QCOMPARE(Form1->panelText(4), panel4);
        // The clock ticks on the same day: not asked again.
        Form1->TimerTimer();
        QVERIFY(!openWindow<DueWindow>());

        restart(program);
        window = mustBeOpen<DueWindow>();
        QCOMPARE(dueRows(window), dueRowsSinceTwoWeeks(QStringLiteral("√")));
        // The title bar's close button is "以后再说" too.
        window->close();
        QTRY_VERIFY(!openWindow<DueWindow>());
        QCOMPARE(program.folder.entries().size(), 12);
        QCOMPARE(marks(program.folder), QStringList{QStringLiteral("NULL")});
    }

    void anExistingNameIsSkippedWithItsReason()
    {
        QList<Entry> entries = fixture::householdEntries();
        // A hand-made entry with the same name as the rule's occurrence of a week ago, with a
        // different amount.
        entries.append({"房租 " + date(-7), "家庭支出", date(-7), "支出", "2400", "手工记的"});
        Program program(entries);
        storeRules(program.folder.ledgerPath(), {weeklySinceTwoWeeks()});
        restart(program);

        DueWindow* window = mustBeOpen<DueWindow>();
        QList<QStringList> expected = dueRowsSinceTwoWeeks(QStringLiteral("√"));
        // The clash row starts unticked, and 说明 gives the reason.
        expected[1][0].clear();
        expected[1][6] = QStringLiteral("跳过: 已存在相同的项目名称");
        QCOMPARE(dueRows(window), expected);
        auto* table = child<QTableWidget>(window, "dueTable");
        // Without the checkable flag and without check data, dueRows reads the row as unticked and
        // the space bar has nothing to toggle.
        QVERIFY(!(table->item(1, 0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!table->item(1, 0)->data(Qt::CheckStateRole).isValid());
        // The space bar cannot tick it.
        toggleRow(window, 1);
        QCOMPARE(table->item(1, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(child<QLabel>(window, "dueCounts")->text(), QStringLiteral("将记入 2 条, 跳过 1 条"));

        click(window, "dueEnterButton");
        QTRY_VERIFY(!openWindow<DueWindow>());
        QCOMPARE(Form1->panelText(4), QStringLiteral("已记入定期收支 2 条"));
        const QList<QStringList> rows = program.folder.entries();
        // 12 household entries, 1 hand-made entry and 2 entered occurrences.
        QCOMPARE(rows.size(), 15);
        // The hand-made entry keeps its 2400; it is not overwritten.
        QCOMPARE(rows.at(12), (QStringList{"房租 " + date(-7), "家庭支出", date(-7), "支出", "2400", "手工记的"}));
        QCOMPARE(rows.at(13).first(), "房租 " + date(-14));
        QCOMPARE(rows.at(14).first(), "房租 " + date(0));
        QCOMPARE(marks(program.folder), QStringList{QDate::currentDate().toString(Qt::ISODate)});
    }

    void aRestoreBringsItsOwnRules()
    {
        Program program;
        recurring::Rule rent = weeklySinceTwoWeeks();
        // A start in 2030 keeps the due window from opening.
        rent.start = QDate(2030, 1, 1);
        storeRules(program.folder.ledgerPath(), {rent});
        // createIfMissing makes a ledger file at the backup path, so that the second storeRules
        // can write into it.
        const QString backup = program.folder.path(QStringLiteral("2026-1-1_BAK_.mdb"));
        QString error;
        QVERIFY2(ledgerfile::createIfMissing(backup, &error), qPrintable(error));
        recurring::Rule salary = rent;
        salary.entry.itemName = QStringLiteral("工资");
        salary.period = recurring::Period::Monthly;
        // Monthly on the 10th from 2030/1/1 shows 2030/1/10 as its date.
        salary.day = 10;
        storeRules(backup, {salary});
        openGroup();
        QCOMPARE(ruleRows().size(), 1);
        QCOMPARE(ruleRows().first().first(), QStringLiteral("房租"));

        ledgerrestore::BackupCopy(backup).restoreInto(Form1->ledger);
        // Back from the restore's tab, the group shows the backup's rules.
        QTabWidget* tools = Form1->toolsTabs;
        // Leaving for tab 0 and coming back is what makes the group show rules again.
        QTest::mouseClick(tools->tabBar(), Qt::LeftButton, {}, tools->tabBar()->tabRect(0).center());
        openGroup();
        QCOMPARE(ruleRows(), (QList<QStringList>{{"工资", "2500", "每月10日", "2030/1/10"}}));
    }

    void aNewDayWhileRunningProposesWhatFellDue()
    {
        Program program;
        // The clock ticks by hand here, on a day the test chooses.
        Form1->Timer.stop();
        QDate today(2026, 3, 9);
        // The clock reads today by reference, so assigning a new date to today changes what the
        // next tick sees.
        group()->setClock([&today] { return today; });
        // The first tick makes 2026/3/9 the day the program knows.
        Form1->TimerTimer();

        openGroup();
        Form rent;
        // Day 10 from 2026/3/1 is not due on 3/9; its first date is 3/10.
        rent.day = QStringLiteral("10");
        rent.start = QStringLiteral("2026/3/1");
        addRuleThroughWindow(rent);
        QCOMPARE(ruleRows(), (QList<QStringList>{{"房租", "2500", "每月10日", "2026/3/10"}}));
        Form1->TimerTimer();
        QVERIFY(!openWindow<DueWindow>());

        today = QDate(2026, 3, 10);
        Form1->TimerTimer();
        DueWindow* window = mustBeOpen<DueWindow>();
        QCOMPARE(dueRows(window), (QList<QStringList>{{"√", "2026/3/10", "房租 2026/3/10", "家庭支出", "支出", "2500", ""}}));
        click(window, "dueLaterButton");
        QTRY_VERIFY(!openWindow<DueWindow>());

        // The next day it is still due, and is proposed again.
        today = QDate(2026, 3, 11);
        Form1->TimerTimer();
        window = mustBeOpen<DueWindow>();
        QCOMPARE(dueRows(window).size(), 1);

        // A write that fails after the entry (on its mark) leaves nothing, and the window open.
        Form1->ADOConnection1->exec(QStringLiteral("CREATE TEMP TRIGGER fail_mark BEFORE UPDATE ON main.recurring "
                                                   "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        click(window, "dueEnterButton");
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("记入定期收支失败,没有写入任何记录: injected.")});
        QCOMPARE(program.boxes.shown().first().icon, QMessageBox::Critical);
        QVERIFY(window->isVisible());
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        QCOMPARE(marks(program.folder), QStringList{QStringLiteral("NULL")});

        // Dropping the trigger lets the same window enter the occurrence on the next click.
        Form1->ADOConnection1->exec(QStringLiteral("DROP TRIGGER fail_mark"));
        click(window, "dueEnterButton");
        QTRY_VERIFY(!openWindow<DueWindow>());
        QCOMPARE(Form1->panelText(4), QStringLiteral("已记入定期收支 1 条"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 13 个记录"));
        QCOMPARE(program.folder.entries().last(),
                 (QStringList{"房租 2026/3/10", "家庭支出", "2026/3/10", "支出", "2500", ""}));
        // The group shows the next date at once.
        QCOMPARE(ruleRows(), (QList<QStringList>{{"房租", "2500", "每月10日", "2026/4/10"}}));
    }
};

// Builds the test program's main function, which creates the application and runs every slot of
// the class.
QTEST_MAIN(TestRecurringWindow)
#include "test_recurringwindow.moc"
