/*
 * Shows and edits the family's accounts in a group box: a table grouped by account kind with each
 * account's balance, lines with net worth and worth per holder, and a form beside them for one
 * account. Balances come from m_balances, which noteChange updates from each change the ledger
 * service announces; refill rebuilds everything, at once while visible and otherwise on the next
 * show while m_stale is set. Each button handler reads the selected account's name, calls the
 * matching LedgerService method, then done() refills and reports the outcome through the hooks.
 * The selection is tracked by the account name stored on each row's first cell, so it survives a
 * rebuild of the table.
 */
#include "gui/tools/accountsgroup.h"

#include "gui/listtable.h"
#include "gui/tools/toolcontrols.h"
#include "ledger/accounts.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include <utility>

namespace {

// ColumnCount is the number of real columns and sizes the table in the constructor.
enum Column { Name, Kind, Holder, Balance, ColumnCount };

// The account's name is kept on its row's first cell; a kind's heading row has none.
constexpr int kNameRole = Qt::UserRole;

QTableWidgetItem* headingCell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    // Heading cells lack ItemIsSelectable, so clicking a kind's heading selects nothing and
    // selectedName never meets one.
    QTableWidgetItem* item = listCell(text, alignment);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QString moneyText(qint64 fen)
{
    return ledgerrules::fenText(fen);
}

} // namespace

AccountsGroup::AccountsGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("账户"), parent)
    , m_ledger(ledger)
    , m_hooks(std::move(hooks))
    , m_list(new QTableWidget(0, ColumnCount, this))
    , m_worth(new QLabel(this))
    , m_byMember(new QLabel(this))
    , m_name(new QLineEdit(this))
    , m_kind(new QComboBox(this))
    , m_member(new QComboBox(this))
    , m_digits(new QLineEdit(this))
    , m_opening(new QLineEdit(this))
    , m_openingDate(new QLineEdit(this))
    , m_billNames(new QPlainTextEdit(this))
    , m_showClosed(new QCheckBox(QStringLiteral("显示已关闭的账户"), this))
    , m_add(namedButton(QStringLiteral("添加"), "ButtonAddAccount", {600, 20, 60, 25}, this))
    , m_rename(namedButton(QStringLiteral("改名"), "ButtonRenameAccount", {668, 20, 60, 25}, this))
    , m_save(namedButton(QStringLiteral("保存"), "ButtonSaveAccount", {348, 236, 60, 25}, this))
    , m_close(namedButton(QStringLiteral("关闭账户"), "ButtonCloseAccount", {414, 236, 76, 25}, this))
    , m_up(namedButton(QStringLiteral("上移"), "ButtonAccountUp", {496, 236, 60, 25}, this))
    , m_down(namedButton(QStringLiteral("下移"), "ButtonAccountDown", {562, 236, 60, 25}, this))
    , m_remove(namedButton(QStringLiteral("删除"), "ButtonRemoveAccount", {628, 236, 60, 25}, this))
{
    setObjectName(QStringLiteral("accountsGroup"));

    m_list->setObjectName(QStringLiteral("TableAccounts"));
    m_list->setAccessibleName(QStringLiteral("账户"));
    m_list->setAccessibleDescription(QStringLiteral("账户及其余额, 按类型分组; 双击一个账户在收支记录中显示它的记录"));
    setUpListTable(m_list, {QStringLiteral("账户"), QStringLiteral("类型"), QStringLiteral("成员"), QStringLiteral("余额")},
                   {110, 64, 64, 90});
    m_list->setGeometry(8, 20, 330, 196);

    // Each figure line may wrap: a family's sums run to many digits.
    m_worth->setObjectName(QStringLiteral("LabelNetWorth"));
    m_worth->setGeometry(8, 220, 330, 36);
    m_worth->setWordWrap(true);
    m_worth->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_byMember->setObjectName(QStringLiteral("LabelMemberWorth"));
    m_byMember->setGeometry(8, 258, 330, 36);
    m_byMember->setWordWrap(true);
    m_byMember->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_name->setObjectName(QStringLiteral("EditAccountName"));
    m_name->setGeometry(420, 20, 170, 22);
    labelFor(m_name, QStringLiteral("账户名称"), {348, 24, 70, 18}, this);

    m_kind->setObjectName(QStringLiteral("ComboBoxAccountKind"));
    m_kind->addItems(accounts::kinds());
    m_kind->setGeometry(420, 50, 100, 22);
    labelFor(m_kind, QStringLiteral("类型"), {348, 54, 70, 18}, this);
    m_member->setObjectName(QStringLiteral("ComboBoxAccountMember"));
    m_member->setGeometry(596, 50, 140, 22);
    labelFor(m_member, QStringLiteral("持有人"), {530, 54, 64, 18}, this);

    m_digits->setObjectName(QStringLiteral("EditLastDigits"));
    m_digits->setGeometry(420, 80, 100, 22);
    m_digits->setMaxLength(4);
    labelFor(m_digits, QStringLiteral("卡号后四位"), {348, 84, 70, 18}, this);
    m_opening->setObjectName(QStringLiteral("EditOpeningBalance"));
    m_opening->setGeometry(596, 80, 140, 22);
    m_opening->setText(QStringLiteral("0.00"));
    labelFor(m_opening, QStringLiteral("期初余额"), {530, 84, 64, 18}, this);
    m_opening->setAccessibleDescription(QStringLiteral("信用卡的欠款写成负数, 例如 -1200.50"));

    m_openingDate->setObjectName(QStringLiteral("EditOpeningDate"));
    m_openingDate->setGeometry(420, 110, 100, 22);
    labelFor(m_openingDate, QStringLiteral("期初日期"), {348, 114, 70, 18}, this);

    m_billNames->setObjectName(QStringLiteral("EditBillNames"));
    m_billNames->setGeometry(348, 158, 388, 72);
    labelFor(m_billNames, QStringLiteral("账单名称 (每行一个, 如 零钱、余额宝、招商银行信用卡)"), {348, 138, 388, 18}, this);

    m_showClosed->setObjectName(QStringLiteral("CheckBoxShowClosed"));
    m_showClosed->setGeometry(348, 270, 200, 20);

    connect(m_list, &QTableWidget::itemSelectionChanged, this, &AccountsGroup::selectionMoved);
    platform::bindHandler(m_list, &QTableWidget::itemDoubleClicked, this, &AccountsGroup::accountDoubleClicked);
    platform::bindHandler(m_add, &QPushButton::clicked, this, &AccountsGroup::addClick);
    platform::bindHandler(m_rename, &QPushButton::clicked, this, &AccountsGroup::renameClick);
    platform::bindHandler(m_save, &QPushButton::clicked, this, &AccountsGroup::saveClick);
    platform::bindHandler(m_close, &QPushButton::clicked, this, &AccountsGroup::closeClick);
    platform::bindHandler(m_up, &QPushButton::clicked, this, &AccountsGroup::moveUpClick);
    platform::bindHandler(m_down, &QPushButton::clicked, this, &AccountsGroup::moveDownClick);
    platform::bindHandler(m_remove, &QPushButton::clicked, this, &AccountsGroup::removeClick);
    platform::bindHandler(m_showClosed, &QCheckBox::toggled, this, &AccountsGroup::refill);
    connect(&m_ledger, &LedgerService::changed, this, &AccountsGroup::noteChange);
    // Run once so the per-account buttons start disabled while nothing is selected.
    selectionMoved();
}

void AccountsGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Spontaneous shows come from the window system, for instance when the window is restored, and
    // do not trigger a refill.
    if (!event->spontaneous() && m_stale)
        platform::runGuarded([this] { refill(); });
}

// The kept balances are updated whether or not the group is shown, so a later refill does not have
// to recompute them all.
void AccountsGroup::noteChange(const LedgerChange& change)
{
    // Any write may move a balance: the kept balances follow the rows it names.
    if (const platform::Database* db = m_ledger.database())
        platform::runGuarded([&] { m_balances.follow(*db, change); });
    m_stale = true;
    if (isVisible())
        platform::runGuarded([this] { refill(); });
}

void AccountsGroup::refill()
{
    // Read before the table is cleared, so that the same account can be selected again afterwards.
    const QString selected = selectedName();
    const platform::Database* db = m_ledger.database();
    const std::vector<accounts::Account> all = db ? accounts::list(*db) : std::vector<accounts::Account>{};
    const accounts::Balances balances = db ? m_balances.balances(*db) : accounts::Balances{};
    // The flag is cleared before the rebuild; any change announced later sets it again through
    // noteChange.
    m_stale = false;

    // Blocks itemSelectionChanged while rows are removed and added; selectionMoved is called once
    // at the end instead.
    const QSignalBlocker blocker(m_list);
    m_list->clearSelection();
    m_list->setRowCount(0);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Kinds appear in the order accounts::kinds() gives, and accounts within a kind in the stored
    // order that moveAccount changes.
    for (const QString& kind : accounts::kinds()) {
        std::vector<const accounts::Account*> ofKind;
        qint64 sum = 0;
        for (const accounts::Account& account : all) {
            if (account.kind == kind && (!account.closed || m_showClosed->isChecked())) {
                ofKind.push_back(&account);
                // The heading's sum covers only the accounts listed under it: with two open
                // accounts of 100.00 and 50.50, the heading shows 150.50, and a hidden closed
                // account adds nothing.
                sum += balances.of(account.name);
            }
        }
        if (ofKind.empty())
            continue;
        int row = m_list->rowCount();
        m_list->insertRow(row);
        m_list->setItem(row, Name, headingCell(kind));
        m_list->setItem(row, Kind, headingCell(QString()));
        m_list->setItem(row, Holder, headingCell(QString()));
        m_list->setItem(row, Balance, headingCell(moneyText(sum), right));
        for (const accounts::Account* account : ofKind) {
            row = m_list->rowCount();
            m_list->insertRow(row);
            QTableWidgetItem* name = listCell(QStringLiteral("  ") + account->name
                                              + (account->closed ? QStringLiteral(" (已关闭)") : QString()));
            // The bare name goes in kNameRole, because the shown text has a leading indent and may
            // carry " (已关闭)".
            name->setData(kNameRole, account->name);
            m_list->setItem(row, Name, name);
            m_list->setItem(row, Kind, listCell(account->kind));
            m_list->setItem(row, Holder, listCell(account->member.isEmpty() ? QStringLiteral("家庭") : account->member));
            m_list->setItem(row, Balance, listCell(moneyText(balances.of(account->name)), right));
        }
    }
    // What entries name without an account of the list: still money of the family, shown so.
    const qint64 unset = balances.of(QString());
    if (unset != 0) {
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        m_list->setItem(row, Name, headingCell(accounts::unsetText()));
        m_list->setItem(row, Kind, headingCell(QString()));
        m_list->setItem(row, Holder, headingCell(QString()));
        m_list->setItem(row, Balance, headingCell(moneyText(unset), right));
    }

    // Worth is computed from every account, closed ones included, and not only from the rows
    // shown.
    const accounts::Worth worth = accounts::worth(all, balances);
    m_worth->setText(QStringLiteral("净资产 ") + moneyText(worth.net()) + QStringLiteral(" 元 (资产 ")
                     + moneyText(worth.holdings) + QStringLiteral(", 信用卡欠款 ") + moneyText(worth.debt)
                     + QStringLiteral(")"));
    QStringList perMember;
    const QStringList family = db ? members::names(*db) : QStringList();
    // The empty name is appended last, so the family's own accounts come after its members, shown
    // as 家庭; a holder not in the family's list is not shown.
    for (const QString& member : family + QStringList{QString()}) {
        if (worth.byMember.contains(member))
            perMember.append((member.isEmpty() ? QStringLiteral("家庭") : member) + u' '
                             + moneyText(worth.byMember.value(member)));
    }
    m_byMember->setText(perMember.isEmpty() ? QString() : QStringLiteral("按持有人: ") + perMember.join(QStringLiteral("; ")));

    // Index 0, 家庭, stands for an empty holder; typedAccount and selectionMoved rely on that
    // position.
    m_member->clear();
    m_member->addItem(QStringLiteral("家庭"));
    m_member->addItems(family);
    // The holder box is refilled first, so that selectionMoved can find the selected account's
    // holder in it.
    selectByName(selected);
    selectionMoved();
}

QString AccountsGroup::selectedName() const
{
    // The first selected cell in the name column decides the result; nothing selected gives an
    // empty name.
    const QList<QTableWidgetItem*> items = m_list->selectedItems();
    for (const QTableWidgetItem* item : items) {
        if (item->column() == Name)
            return item->data(kNameRole).toString();
    }
    return {};
}

void AccountsGroup::selectByName(const QString& name)
{
    // An empty name would otherwise match nothing.
    if (name.isEmpty())
        return;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Heading and unset rows carry no name, so they never match a non-empty one.
        if (m_list->item(row, Name)->data(kNameRole).toString() == name)
            m_list->selectRow(row);
    }
}

void AccountsGroup::selectionMoved()
{
    const QString name = selectedName();
    const bool any = !name.isEmpty();
    // Every one of these acts on the selected account, so none is enabled without one.
    for (QWidget* control : {static_cast<QWidget*>(m_rename), static_cast<QWidget*>(m_save),
                             static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_up),
                             static_cast<QWidget*>(m_down), static_cast<QWidget*>(m_remove)})
        control->setEnabled(any);
    const platform::Database* db = m_ledger.database();
    if (!any || !db)
        return;
    // The form is filled from the stored account, not from the table's text, so fields the table
    // does not show are filled too.
    const std::optional<accounts::Account> account = accounts::find(accounts::list(*db), name);
    if (!account)
        return;
    m_name->setText(account->name);
    m_kind->setCurrentIndex(std::max(0, m_kind->findText(account->kind)));
    m_member->setCurrentIndex(account->member.isEmpty() ? 0 : std::max(0, m_member->findText(account->member)));
    m_digits->setText(account->lastDigits);
    m_opening->setText(ledgerrules::fenText(account->openingFen));
    m_openingDate->setText(account->openingDate.isValid() ? platform::dateText(account->openingDate) : QString());
    m_billNames->setPlainText(account->billNames.join(u'\n'));
    // The same button closes and reopens, so its text follows the account's state.
    m_close->setText(account->closed ? QStringLiteral("重新打开") : QStringLiteral("关闭账户"));
}

accounts::Account AccountsGroup::typedAccount() const
{
    accounts::Account account;
    account.name = m_name->text().trimmed();
    account.kind = m_kind->currentText();
    // Holder index 0, 家庭, is stored as an empty member.
    account.member = m_member->currentIndex() > 0 ? m_member->currentText() : QString();
    account.lastDigits = m_digits->text().trimmed();
    account.billNames = m_billNames->toPlainText().split(u'\n');
    const QString opening = m_opening->text().trimmed();
    // A blank opening balance counts as 0; other text must parse as an amount in fen, so "1200.50"
    // gives 120050.
    const std::optional<qint64> fen = opening.isEmpty() ? std::optional<qint64>(0) : ledgerrules::parseFen(opening);
    // Throwing stops the click handler before any write to the ledger.
    if (!fen)
        throw platform::Error(QStringLiteral("期初余额须为金额, 最多两位小数, 例如 1200.50"));
    account.openingFen = *fen;
    const QString dateText = m_openingDate->text().trimmed();
    if (!dateText.isEmpty()) {
        const std::optional<QDate> date = LedgerDateReader().read(dateText);
        if (!date)
            throw platform::Error(QStringLiteral("期初日期无法识别: ") + dateText);
        account.openingDate = *date;
    }
    return account;
}

// Every successful action ends here, so the table, the worth lines and the holder box are rebuilt
// before the outcome is reported.
void AccountsGroup::done(const QString& outcome)
{
    refill();
    if (m_hooks.report)
        m_hooks.report(outcome);
}

void AccountsGroup::addClick()
{
    // The name addAccount returns, not the typed one, is the one reported and selected.
    const QString name = m_ledger.addAccount(typedAccount());
    refill();
    selectByName(name);
    done(QStringLiteral("已添加账户 ") + name);
    selectByName(name);
}

void AccountsGroup::renameClick()
{
    const QString from = selectedName();
    const QString to = m_name->text().trimmed();
    // An unchanged name writes nothing and reports nothing.
    if (from.isEmpty() || to == from)
        return;
    m_ledger.renameAccount(from, to);
    // The grid shows 账户 and 对方账户: it follows at once.
    if (m_hooks.refresh)
        m_hooks.refresh();
    done(QStringLiteral("账户 ") + from + QStringLiteral(" 已改名为 ") + to);
    selectByName(to);
}

void AccountsGroup::saveClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    accounts::Account account = typedAccount();
    // The selected name replaces the typed one, so saving never renames; renaming goes through 改名.
    account.name = name;
    m_ledger.updateAccount(account);
    done(QStringLiteral("已保存账户 ") + name);
    selectByName(name);
}

void AccountsGroup::closeClick()
{
    const QString name = selectedName();
    const platform::Database* db = m_ledger.database();
    if (name.isEmpty() || !db)
        return;
    // Closing and reopening toggle on the state stored in the ledger, not on the button's text.
    const bool closed = accounts::find(accounts::list(*db), name).value_or(accounts::Account{}).closed;
    m_ledger.setAccountClosed(name, !closed);
    // A newly closed account drops out of the list unless closed accounts are shown, so the
    // message says how to bring it back.
    if (!closed && !m_showClosed->isChecked())
        done(QStringLiteral("已关闭账户 ") + name + QStringLiteral("; 勾选“显示已关闭的账户”可以重新打开"));
    else
        done((closed ? QStringLiteral("已重新打开账户 ") : QStringLiteral("已关闭账户 ")) + name);
    selectByName(name);
}

void AccountsGroup::move(int step)
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // A step of -1 moves the account up one place and +1 moves it down.
    m_ledger.moveAccount(name, step);
    done(QStringLiteral("已移动账户 ") + name);
    selectByName(name);
}

void AccountsGroup::moveUpClick()
{
    move(-1);
}

void AccountsGroup::moveDownClick()
{
    move(+1);
}

void AccountsGroup::removeClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // Nothing is removed unless the user confirms.
    if (!platform::confirm(QStringLiteral("删除账户“") + name + QStringLiteral("”?")))
        return;
    m_ledger.removeAccount(name);
    // The account no longer exists, so nothing is selected again afterwards.
    done(QStringLiteral("已删除账户 ") + name);
}

void AccountsGroup::accountDoubleClicked()
{
    // The selection decides the account, not the item clicked; a double click on a heading row
    // acts on whatever is already selected.
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    if (m_hooks.showAccount)
        m_hooks.showAccount(name);
    // The signal is emitted after the hook, whether or not a hook is set.
    emit accountChosen(name);
}
