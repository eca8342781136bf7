/*
 * Keeps the list of recurring income and expense rules, and turns their due occurrences into
 * ledger entries. m_rules runs parallel to the table's rows, and selectedRule maps the selected
 * row back into it. Adding or editing opens a RuleWindow whose save callback writes through
 * LedgerService and sets m_savedRuleDue; when that window is accepted, the flag decides whether
 * the due occurrences are proposed at once. checkDate proposes once per new date, and proposalOpen
 * keeps a second DueWindow from opening while one is shown. The chosen occurrences are written by
 * enter, which then refreshes the main window and reports the count.
 */
#include "gui/tools/recurringgroup.h"

#include "gui/duewindow.h"
#include "gui/listtable.h"
#include "gui/memberchoice.h"
#include "gui/rulewindow.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/recurringstore.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The order matches the four header labels in the constructor.
enum Column { Name, Amount, Period, Next };

// A rule that fails recurring::ruleProblem shows its problem. A rule whose nextDate is invalid has
// no occurrence left and shows 已结束.
QString nextText(const recurring::Rule& rule)
{
    // Only a rule written by another program can fail the checks.
    const QString problem = recurring::ruleProblem(rule);
    if (!problem.isEmpty())
        return QStringLiteral("规则有误: ") + problem;
    const QDate next = recurring::nextDate(rule);
    return next.isValid() ? platform::dateText(next) : QStringLiteral("已结束");
}

// The family's category list; a list that cannot be read offers none, and any text may be typed.
QStringList categoryList()
{
    try {
        // Read again each time a rule window opens, so edits to the file take effect at the next
        // open.
        return platform::readTextLines(platform::programFolder() + QStringLiteral("XMLB.txt")).lines;
    } catch (const platform::Error&) {
        return {};
    }
}

// addClick and editClick call this before opening a rule window, so no window opens without an
// open database.
void requireLedger(const LedgerService& ledger)
{
    const platform::Database* database = ledger.database();
    if (!database || !database->isOpen())
        throw platform::Error(QStringLiteral("没有打开的数据库"));
}

} // namespace

RecurringGroup::RecurringGroup(LedgerService& ledger, MainWindowHooks hooks, Clock today, QWidget* parent)
    : QGroupBox(QStringLiteral("定期收支"), parent)
    , m_ledger(ledger)
    , m_hooks(std::move(hooks))
    , m_today(std::move(today))
    , m_table(new QTableWidget(this))
    , m_addButton(new QPushButton(QStringLiteral("新增"), this))
    , m_editButton(new QPushButton(QStringLiteral("修改"), this))
    , m_deleteButton(new QPushButton(QStringLiteral("删除"), this))
{
    setObjectName(QStringLiteral("recurringGroup"));

    m_table->setObjectName(QStringLiteral("recurringTable"));
    m_table->setAccessibleName(QStringLiteral("定期收支列表"));
    m_table->setAccessibleDescription(QStringLiteral("每行一条定期收支: 项目名称、金额、周期和下次记入的日期"));
    setUpListTable(m_table, {QStringLiteral("项目名称"), QStringLiteral("金额"), QStringLiteral("周期"), QStringLiteral("下次")},
                   {240, 100, 140, 120});

    m_addButton->setObjectName(QStringLiteral("recurringAddButton"));
    m_addButton->setAccessibleDescription(QStringLiteral("新增一条定期收支"));
    m_editButton->setObjectName(QStringLiteral("recurringEditButton"));
    m_editButton->setAccessibleDescription(QStringLiteral("修改选中的定期收支"));
    m_deleteButton->setObjectName(QStringLiteral("recurringDeleteButton"));
    m_deleteButton->setAccessibleDescription(QStringLiteral("删除选中的定期收支; 已记入的收支记录不受影响"));
    for (QPushButton* button : {m_addButton, m_editButton, m_deleteButton})
        button->setFixedSize(75, 25);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    // The edit and delete buttons follow the selection.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &RecurringGroup::updateButtons);
    platform::bindHandler(m_table, &QTableWidget::itemDoubleClicked, this, &RecurringGroup::editClick);
    platform::bindHandler(m_addButton, &QPushButton::clicked, this, &RecurringGroup::addClick);
    platform::bindHandler(m_editButton, &QPushButton::clicked, this, &RecurringGroup::editClick);
    platform::bindHandler(m_deleteButton, &QPushButton::clicked, this, &RecurringGroup::deleteClick);
    // Only a write of the rules concerns a list on screen; a hidden one is read when shown.
    connect(&m_ledger, &LedgerService::changed, this, [this](const LedgerChange& change) {
        if (isVisible() && change.touches(ledgerschema::tableName(ledgerschema::Table::Recurring)))
            platform::runGuarded([this] { refill(); });
    });
    // Nothing is selected yet, so edit and delete start disabled.
    updateButtons();
}

void RecurringGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Read each time it is shown: a few rules are read at once, and a restore or another copy of
    // the program may have changed them unannounced.
    if (!event->spontaneous())
        platform::runGuarded([this] { refill(); });
}

void RecurringGroup::refill()
{
    // The id is taken before m_rules is replaced, because the pointer points into the old vector.
    const recurring::Rule* selected = selectedRule();
    const qint64 selectedId = selected ? selected->id : 0;
    const platform::Database* database = m_ledger.database();
    // With no database, the list becomes empty.
    m_rules = database ? recurring::readRules(*database) : std::vector<recurring::Rule>();

    // Clearing first keeps an old selection from landing on a different rule; selectedRule's
    // bounds check covers the moment when rows and m_rules differ in length.
    m_table->clearSelection();
    m_table->setRowCount(int(m_rules.size()));
    for (int row = 0; row < int(m_rules.size()); ++row) {
        const recurring::Rule& rule = m_rules[std::size_t(row)];
        m_table->setItem(row, Name, listCell(rule.entry.itemName));
        m_table->setItem(row, Amount, listCell(rule.entry.amount, Qt::AlignRight | Qt::AlignVCenter));
        m_table->setItem(row, Period, listCell(recurring::periodText(rule)));
        m_table->setItem(row, Next, listCell(nextText(rule)));
    }
    // Restores the selection by id, so it follows its rule even if the rule's row moved. Id 0
    // selects nothing.
    selectRule(selectedId);
    updateButtons();
}

void RecurringGroup::selectRule(qint64 id)
{
    for (int row = 0; row < int(m_rules.size()); ++row) {
        // Id 0 never matches; saveRule treats 0 as a rule that has not been stored yet.
        if (id != 0 && m_rules[std::size_t(row)].id == id)
            m_table->selectRow(row);
    }
}

const recurring::Rule* RecurringGroup::selectedRule() const
{
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = items.first()->row();
    // The bounds check guards a row the table still holds while m_rules has shrunk.
    return row < int(m_rules.size()) ? &m_rules[std::size_t(row)] : nullptr;
}

void RecurringGroup::updateButtons()
{
    const bool selected = selectedRule() != nullptr;
    m_editButton->setEnabled(selected);
    m_deleteButton->setEnabled(selected);
}

void RecurringGroup::addClick()
{
    requireLedger(m_ledger);
    // A new rule starts today and falls on today's day, the most likely answer.
    const QDate today = m_today();
    // day and month are both set, so whichever period the user picks starts on today's day. The
    // window opens with id 0, which makes saveRule add the rule.
    recurring::Rule rule;
    rule.start = today;
    rule.day = today.day();
    rule.month = today.month();
    openRuleWindow(rule);
}

void RecurringGroup::editClick()
{
    const recurring::Rule* selected = selectedRule();
    if (!selected)
        return;
    requireLedger(m_ledger);
    // A copy, so the window never holds a pointer into m_rules, which refill replaces.
    recurring::Rule rule = *selected;
    // The other period's fields start where a user would look first.
    if (rule.period != recurring::Period::Yearly)
        rule.month = rule.start.isValid() ? rule.start.month() : 1;
    openRuleWindow(rule);
}

void RecurringGroup::openRuleWindow(const recurring::Rule& rule)
{
    // The save callback runs while the window is still open; the window is parented to the
    // top-level window.
    auto* window = new RuleWindow(rule, categoryList(), [this](const recurring::Rule& r) { saveRule(r); }, this->window());
    window->offerMembers(memberChoices(m_ledger.database()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A rule saved with an occurrence already due is offered at once, once its window is gone,
    // not only at the next start.
    connect(window, &QDialog::accepted, this, [this] {
        platform::runGuarded([this] {
            // std::exchange resets the flag, so one save leads to at most one proposal, and an
            // accept without a save proposes nothing.
            const bool due = std::exchange(m_savedRuleDue, false);
            if (due)
                proposeDue();
        });
    });
    // open() returns at once; the follow-up happens through the accepted signal.
    window->open();
}

void RecurringGroup::saveRule(const recurring::Rule& rule)
{
    qint64 id = rule.id;
    // Id 0 marks a new rule. addRule returns the stored id, and selectRule picks it only if
    // m_rules already holds that id.
    if (id == 0) {
        id = m_ledger.addRule(rule);
        selectRule(id);
        m_hooks.report(QStringLiteral("已新增定期收支: ") + rule.entry.itemName);
    } else {
        m_ledger.updateRule(rule);
        m_hooks.report(QStringLiteral("已修改定期收支: ") + rule.entry.itemName);
    }
    // Checked after the write, so the due search sees the rule as just saved.
    m_savedRuleDue = savedRuleIsDue(id);
}

bool RecurringGroup::savedRuleIsDue(qint64 id) const
{
    const platform::Database* database = m_ledger.database();
    if (!database || !database->isOpen())
        return false;
    // The due search covers every rule; only the occurrences of this id decide the answer.
    const std::vector<recurring::Occurrence> due = recurring::dueOccurrences(*database, m_today());
    return std::any_of(due.begin(), due.end(), [id](const recurring::Occurrence& o) { return o.rule.id == id; });
}

void RecurringGroup::deleteClick()
{
    const recurring::Rule* selected = selectedRule();
    if (!selected)
        return;
    // Copied before the question, so the name and id stay usable even if m_rules is replaced while
    // the question is open.
    const recurring::Rule rule = *selected;
    if (!platform::confirm(QStringLiteral("删除定期收支 %1 吗? 已经记入的收支记录不受影响。").arg(rule.entry.itemName)))
        return;
    m_ledger.deleteRule(rule.id);
    m_hooks.report(QStringLiteral("已删除定期收支: ") + rule.entry.itemName);
}

void RecurringGroup::checkDate()
{
    const QDate today = m_today();
    // m_checkedDate starts null, so the first call always proposes. While a proposal is open, the
    // date is not recorded, so a later tick tries again.
    if (today == m_checkedDate || proposalOpen())
        return;
    m_checkedDate = today;
    proposeDue();
}

bool RecurringGroup::proposalOpen() const
{
    // A closed window lingers until its deletion comes round: only a shown one counts.
    return m_dueWindow && m_dueWindow->isVisible();
}

void RecurringGroup::proposeDue()
{
    if (proposalOpen())
        return;
    const platform::Database* database = m_ledger.database();
    if (!database || !database->isOpen())
        return;
    // Everything due up to the clock's today. An empty list means no window opens.
    std::vector<recurring::Occurrence> due = recurring::dueOccurrences(*database, m_today());
    if (due.empty())
        return;
    // The list moves into the window; the occurrences the user confirms come back through enter.
    auto* window = new DueWindow(
        std::move(due), [this](const std::vector<recurring::Occurrence>& list) { enter(list); }, this->window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_dueWindow = window;
    window->open();
}

void RecurringGroup::enter(const std::vector<recurring::Occurrence>& occurrences)
{
    // The return value counts the entries written, and the report shows that count.
    const int written = m_ledger.enterOccurrences(occurrences);
    // The entries are in the ledger whatever the refresh meets (an old entry's unreadable
    // amount): its failure is shown, and the outcome still is.
    platform::runGuarded(m_hooks.refresh);
    m_hooks.report(QStringLiteral("已记入定期收支 ") + platform::intText(written) + QStringLiteral(" 条"));
}
