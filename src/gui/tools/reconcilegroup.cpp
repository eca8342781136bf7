/*
 * Compares an account statement with the ledger for one open account, and records which of the
 * account's entries the statement covered. The combo lists the open accounts, and the table lists
 * the chosen account's entries with their running balance. checkClick reads the statement's date
 * and closing amount, then shows the ledger's balance on that date and the difference. markClick
 * passes the ids of the ticked entries that are not yet reconciled to the ledger service. Ledger
 * changes set m_stale, and they refill the group at once only while it is visible; a hidden group
 * refills when the program next shows it.
 */
#include "gui/tools/reconcilegroup.h"

#include "gui/listtable.h"
#include "gui/tools/toolcontrols.h"
#include "ledger/accounts.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerservice.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/widgets/handler.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include <utility>

namespace {

// The order matches the six header labels given to setUpListTable, and ColumnCount sizes the
// table.
enum Column { Tick, Date, Name, Amount, Running, State, ColumnCount };

// Each row's entry id rides on its Tick cell under this role, and markClick reads it back from
// there.
constexpr int kIdRole = Qt::UserRole;

struct Statement {
    QDate date;
    qint64 closingFen = 0;
};

} // namespace

ReconcileGroup::ReconcileGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("对账"), parent)
    , m_ledger(ledger)
    , m_hooks(std::move(hooks))
    , m_account(new QComboBox(this))
    , m_date(new QLineEdit(this))
    , m_closing(new QLineEdit(this))
    , m_check(namedButton(QStringLiteral("核对"), "ButtonReconcileCheck", {596, 20, 60, 25}, this))
    , m_ledgerBalance(new QLabel(this))
    , m_difference(new QLabel(this))
    , m_entries(new QTableWidget(0, ColumnCount, this))
    , m_mark(namedButton(QStringLiteral("标记已对账"), "ButtonMarkReconciled", {640, 266, 96, 25}, this))
{
    setObjectName(QStringLiteral("reconcileGroup"));
    m_account->setObjectName(QStringLiteral("ComboBoxReconcileAccount"));
    m_account->setGeometry(50, 20, 130, 22);
    labelFor(m_account, QStringLiteral("账户"), {8, 24, 40, 18}, this);
    m_date->setObjectName(QStringLiteral("EditStatementDate"));
    m_date->setGeometry(262, 20, 90, 22);
    m_date->setText(platform::dateText(QDate::currentDate()));
    labelFor(m_date, QStringLiteral("对账单日期"), {188, 24, 72, 18}, this);
    m_closing->setObjectName(QStringLiteral("EditStatementBalance"));
    m_closing->setGeometry(436, 20, 150, 22);
    labelFor(m_closing, QStringLiteral("对账单余额"), {362, 24, 72, 18}, this);
    m_closing->setAccessibleDescription(QStringLiteral("对账单上的期末余额; 信用卡的欠款写成负数"));

    m_ledgerBalance->setObjectName(QStringLiteral("LabelLedgerBalance"));
    m_ledgerBalance->setGeometry(8, 50, 300, 18);
    m_difference->setObjectName(QStringLiteral("LabelDifference"));
    m_difference->setGeometry(316, 50, 420, 18);

    m_entries->setObjectName(QStringLiteral("TableReconcile"));
    m_entries->setAccessibleName(QStringLiteral("账户的记录"));
    m_entries->setAccessibleDescription(QStringLiteral("选中账户的记录及其后的余额; 勾选对账单上列出的记录, 再按“标记已对账”"));
    setUpListTable(m_entries,
                   {QStringLiteral("对账"), QStringLiteral("日期"), QStringLiteral("项目名称"), QStringLiteral("金额"),
                    QStringLiteral("余额"), QStringLiteral("状态")},
                   {40, 80, 220, 90, 100, 120});
    m_entries->setGeometry(8, 72, 728, 190);

    platform::bindHandler(m_check, &QPushButton::clicked, this, &ReconcileGroup::checkClick);
    platform::bindHandler(m_mark, &QPushButton::clicked, this, &ReconcileGroup::markClick);
    platform::bindHandler(m_account, &QComboBox::activated, this, &ReconcileGroup::accountPicked);
    // Every change goes through noteChange, so a hidden group only flags itself as stale and does
    // no reading.
    connect(&m_ledger, &LedgerService::changed, this, &ReconcileGroup::noteChange);
}

void ReconcileGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Refilling only when stale keeps unsaved ticks when the user comes back to the tab; m_stale
    // starts true, so the first show fills the group.
    if (!event->spontaneous() && m_stale)
        platform::runGuarded([this] { refill(); });
}

void ReconcileGroup::noteChange(const LedgerChange&)
{
    m_stale = true;
    if (isVisible())
        platform::runGuarded([this] { refill(); });
}

QString ReconcileGroup::account() const
{
    // Empty when the combo holds no account. fillEntries and checkClick both test for that case.
    return m_account->currentText();
}

void ReconcileGroup::chooseAccount(const QString& name)
{
    // The accounts are read again first, so the lookup sees accounts added since the last fill.
    refill();
    // A name that is not listed gives findText -1, and std::max turns that into index 0, the first
    // open account.
    m_account->setCurrentIndex(std::max(0, m_account->findText(name)));
    accountPicked();
}

void ReconcileGroup::refill()
{
    // Read before clear(), which would empty currentText.
    const QString chosen = account();
    const platform::Database* db = m_ledger.database();
    m_stale = false;
    m_account->clear();
    if (db) {
        for (const accounts::Account& each : accounts::list(*db)) {
            // Closed accounts are left out; a chosen account that has since closed falls back to
            // the first one.
            if (!each.closed)
                m_account->addItem(each.name);
        }
    }
    // setCurrentIndex does not emit activated, so accountPicked does not run here, and the figures
    // from the last check stay on screen.
    m_account->setCurrentIndex(std::max(0, m_account->findText(chosen)));
    fillEntries();
}

void ReconcileGroup::accountPicked()
{
    // The figures of another account's statement no longer apply.
    m_ledgerBalance->clear();
    m_difference->clear();
    fillEntries();
}

void ReconcileGroup::fillEntries()
{
    const platform::Database* db = m_ledger.database();
    const QString name = account();
    // Cleared first, so having no database or no account leaves an empty table.
    m_entries->setRowCount(0);
    if (!db || name.isEmpty())
        return;
    const std::vector<accounts::AccountLine> lines = accounts::lines(*db, name);
    m_entries->setRowCount(int(lines.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int row = 0; row < int(lines.size()); ++row) {
        const accounts::AccountLine& line = lines[std::size_t(row)];
        // One lookup per line. A value here means the entry was already marked, and done->date is
        // the statement date it was marked with.
        const std::optional<accounts::Reconciliation> done = accounts::reconciliationOf(*db, line.id);
        auto* tick = new QTableWidgetItem;
        tick->setData(kIdRole, line.id);
        // Ticked and fixed once reconciled: a statement is marked once.
        tick->setFlags(done ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(done ? Qt::Checked : Qt::Unchecked);
        m_entries->setItem(row, Tick, tick);
        // An entry with an invalid date shows an empty cell rather than failing.
        m_entries->setItem(row, Date, listCell(line.date.isValid() ? platform::dateText(line.date) : QString()));
        // An entry that cannot be read falls back to a default Entry's name instead of stopping
        // the fill.
        m_entries->setItem(row, Name, listCell(entrytable::read(*db, line.id).value_or(Entry{}).itemName));
        m_entries->setItem(row, Amount, listCell(ledgerrules::fenText(line.fen), right));
        m_entries->setItem(row, Running, listCell(ledgerrules::fenText(line.running), right));
        m_entries->setItem(row, State, listCell(done ? QStringLiteral("已对账 ") + platform::dateText(done->date)
                                                     : QString()));
    }
}

void ReconcileGroup::checkClick()
{
    const platform::Database* db = m_ledger.database();
    const QString name = account();
    // Each failed check throws platform::Error with its message and leaves the two figures as they
    // were.
    if (!db || name.isEmpty())
        throw platform::Error(QStringLiteral("请先在“账户”页添加账户"));
    const std::optional<QDate> date = LedgerDateReader().read(m_date->text());
    if (!date)
        throw platform::Error(QStringLiteral("对账单日期无法识别: ") + m_date->text());
    const std::optional<qint64> closing = ledgerrules::parseFen(m_closing->text());
    if (!closing)
        throw platform::Error(QStringLiteral("对账单余额须为金额, 最多两位小数, 例如 -420.09"));
    // The ledger's balance for this account on the statement date, in the same fen units as the
    // parsed closing amount.
    const qint64 balance = accounts::balanceOn(*db, name, *date);
    m_ledgerBalance->setText(QStringLiteral("账本在 ") + platform::dateText(*date) + QStringLiteral(" 的余额 ")
                             + ledgerrules::fenText(balance));
    // Statement minus ledger. For example, a statement of -420.09 against a ledger balance of
    // -400.00 gives -20.09, labelled 对账单减账本.
    const qint64 difference = *closing - balance;
    m_difference->setText(QStringLiteral("差额 ") + ledgerrules::fenText(difference)
                          + (difference == 0 ? QStringLiteral(" (与对账单一致)") : QStringLiteral(" (对账单减账本)")));
    // The report hook is optional here and is checked before each call.
    if (m_hooks.report)
        m_hooks.report(name + QStringLiteral(" 对账差额 ") + ledgerrules::fenText(difference));
}

void ReconcileGroup::markClick()
{
    const QString name = account();
    // An unreadable date only matters once an account is chosen; with no account, the click does
    // nothing.
    const std::optional<QDate> date = LedgerDateReader().read(m_date->text());
    if (name.isEmpty())
        return;
    if (!date)
        throw platform::Error(QStringLiteral("对账单日期无法识别: ") + m_date->text());
    std::vector<qint64> ticked;
    for (int row = 0; row < m_entries->rowCount(); ++row) {
        // fillEntries sets a Tick item on every row, so this is never null for a row in range.
        const QTableWidgetItem* tick = m_entries->item(row, Tick);
        if (tick->checkState() == Qt::Checked && (tick->flags() & Qt::ItemIsUserCheckable))
            ticked.push_back(tick->data(kIdRole).toLongLong());
    }
    // With nothing newly ticked, nothing is written and nothing is reported.
    if (ticked.empty())
        return;
    m_ledger.reconcile(ticked, name, *date);
    // Redrawn so the marked rows show 已对账 with the date and become fixed.
    fillEntries();
    if (m_hooks.report)
        m_hooks.report(QStringLiteral("已对账 ") + platform::intText(qint64(ticked.size())) + QStringLiteral(" 条"));
}
