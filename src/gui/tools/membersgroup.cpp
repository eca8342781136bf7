/*
 * Shows the family's members in a table with their entry counts and bill holder names, and edits
 * them through members:: calls on the LedgerService. Each button handler makes one members:: call
 * and then goes through done, which refills the table and reports the outcome. refill rebuilds the
 * rows and the own-member combo, then calls selectionMoved, which enables the controls, rebuilds
 * the heir combo and loads the selected member's holder names. Ledger changes arrive through
 * noteChange, which sets m_stale and refills at once only while the group is visible; otherwise
 * showEvent refills when it is next shown.
 */
#include "gui/tools/membersgroup.h"

#include "gui/listtable.h"
#include "gui/tools/toolcontrols.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Column indexes of the table; ColumnCount also sizes it when it is created.
enum Column { Name, Entries, Holders, ColumnCount };

// Always item 0 of the heir combo, so removeClick reads index 0 as "no heir chosen yet".
const QString kChooseHeir = QStringLiteral("请选择…");

} // namespace

MembersGroup::MembersGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("家庭成员"), parent)
    , m_ledger(ledger)
    , m_hooks(std::move(hooks))
    , m_list(new QTableWidget(0, ColumnCount, this))
    , m_name(new QLineEdit(this))
    , m_add(namedButton(QStringLiteral("添加"), "ButtonAddMember", {556, 20, 60, 25}, this))
    , m_rename(namedButton(QStringLiteral("改名"), "ButtonRenameMember", {624, 20, 60, 25}, this))
    , m_up(namedButton(QStringLiteral("上移"), "ButtonMemberUp", {348, 54, 60, 25}, this))
    , m_down(namedButton(QStringLiteral("下移"), "ButtonMemberDown", {414, 54, 60, 25}, this))
    , m_remove(namedButton(QStringLiteral("删除"), "ButtonRemoveMember", {480, 54, 60, 25}, this))
    , m_heir(new QComboBox(this))
    , m_holders(new QPlainTextEdit(this))
    , m_saveHolders(namedButton(QStringLiteral("保存户名"), "ButtonSaveHolders", {656, 110, 80, 25}, this))
    , m_own(new QComboBox(this))
{
    // Object names and accessible names identify the controls; the layout uses fixed geometry, not
    // layouts.
    setObjectName(QStringLiteral("membersGroup"));

    m_list->setObjectName(QStringLiteral("TableMembers"));
    m_list->setAccessibleName(QStringLiteral("家庭成员"));
    m_list->setAccessibleDescription(QStringLiteral("家庭成员, 按家庭的顺序; 选中一个成员可改名、移动、删除或编辑其账单户名"));
    setUpListTable(m_list, {QStringLiteral("成员"), QStringLiteral("记录数"), QStringLiteral("账单户名")}, {100, 60, 150});
    m_list->setGeometry(8, 20, 330, 270);

    m_name->setObjectName(QStringLiteral("EditMemberName"));
    m_name->setGeometry(408, 20, 140, 22);
    labelFor(m_name, QStringLiteral("成员名称"), {348, 24, 58, 18}, this);
    m_add->setAccessibleDescription(QStringLiteral("把成员名称中的名字添加为新成员"));
    m_rename->setAccessibleDescription(QStringLiteral("把选中的成员改为成员名称中的名字, 其记录一起改"));

    m_heir->setObjectName(QStringLiteral("ComboBoxHeir"));
    m_heir->setGeometry(606, 55, 130, 22);
    labelFor(m_heir, QStringLiteral("记录归入"), {548, 58, 56, 18}, this);
    m_remove->setAccessibleDescription(QStringLiteral("删除选中的成员; 有记录时, 记录归入所选的成员"));

    m_holders->setObjectName(QStringLiteral("EditHolderNames"));
    m_holders->setGeometry(348, 110, 300, 110);
    labelFor(m_holders, QStringLiteral("账单户名 (每行一个: 微信昵称、支付宝姓名或账户)"), {348, 88, 389, 18}, this);
    m_saveHolders->setAccessibleDescription(QStringLiteral("保存选中成员的账单户名"));

    m_own->setObjectName(QStringLiteral("ComboBoxOwnMember"));
    m_own->setGeometry(408, 236, 140, 22);
    labelFor(m_own, QStringLiteral("本机成员"), {348, 240, 58, 18}, this);
    auto* ownNote = new QLabel(QStringLiteral("在本机添加的记录默认记在这个成员下"), this);
    ownNote->setGeometry(348, 264, 389, 18);
    ownNote->setWordWrap(false);

    // itemSelectionChanged keeps the edit controls and the heir combo in step with the selected
    // row.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &MembersGroup::selectionMoved);
    platform::bindHandler(m_add, &QPushButton::clicked, this, &MembersGroup::addClick);
    platform::bindHandler(m_rename, &QPushButton::clicked, this, &MembersGroup::renameClick);
    platform::bindHandler(m_up, &QPushButton::clicked, this, &MembersGroup::moveUpClick);
    platform::bindHandler(m_down, &QPushButton::clicked, this, &MembersGroup::moveDownClick);
    platform::bindHandler(m_remove, &QPushButton::clicked, this, &MembersGroup::removeClick);
    platform::bindHandler(m_saveHolders, &QPushButton::clicked, this, &MembersGroup::saveHoldersClick);
    platform::bindHandler(m_own, &QComboBox::activated, this, &MembersGroup::ownMemberPicked);
    connect(&m_ledger, &LedgerService::changed, this, &MembersGroup::noteChange);
    // The table is still empty here, so this starts every selection-bound control disabled.
    selectionMoved();
}

void MembersGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Only a non-spontaneous show, such as the tab being opened, refills, and only when a change
    // arrived while hidden.
    if (!event->spontaneous() && m_stale)
        platform::runGuarded([this] { refill(); });
}

void MembersGroup::noteChange(const LedgerChange& change)
{
    const QString member = ledgerschema::tableName(ledgerschema::Table::Member);
    // Any row inserted, deleted or updated, in any table, counts, because the entry counts column
    // depends on entries; only a change with nothing in it is ignored.
    if (!change.everything && !change.tables.contains(member) && change.inserted.empty() && change.deleted.empty()
        && change.updated.empty())
        return;
    m_stale = true;
    if (isVisible())
        platform::runGuarded([this] { refill(); });
    // Listeners are told only when the member table itself, or everything, changed; plain entry
    // changes just refresh the counts.
    if (change.everything || change.tables.contains(member))
        emit membersChanged();
}

void MembersGroup::refill()
{
    // Taken before the rows are rebuilt, so the same member can be selected again below.
    const QString selected = selectedName();
    const platform::Database* db = m_ledger.database();
    // Without a database the list is empty, so the loop below never dereferences the null db.
    const std::vector<members::Member> family = db ? members::list(*db) : std::vector<members::Member>{};
    m_stale = false;

    // Blocks itemSelectionChanged while rows are cleared and set; selectionMoved runs once at the
    // end instead.
    const QSignalBlocker blocker(m_list);
    m_list->clearSelection();
    m_list->setRowCount(int(family.size()));
    int selectedRow = -1;
    for (int row = 0; row < int(family.size()); ++row) {
        const members::Member& member = family[std::size_t(row)];
        m_list->setItem(row, Name, listCell(member.name));
        m_list->setItem(row, Entries, listCell(platform::intText(members::entryCount(*db, member.name)),
                                               Qt::AlignRight | Qt::AlignVCenter));
        m_list->setItem(row, Holders, listCell(member.holderNames.join(QStringLiteral("、"))));
        if (member.name == selected)
            selectedRow = row;
    }
    // If the selected member no longer exists, the table is left with no selection.
    if (selectedRow >= 0)
        m_list->selectRow(selectedRow);

    // This computer's member: none, or one of the family.
    const QString own = members::ownMember();
    m_own->clear();
    m_own->addItem(members::unsetText());
    for (const members::Member& member : family)
        m_own->addItem(member.name);
    // findText gives -1 when the saved own member is not in the family; max turns that into index
    // 0, the unset item.
    m_own->setCurrentIndex(std::max(0, m_own->findText(own)));
    selectionMoved();
}

QString MembersGroup::selectedName() const
{
    const QList<QTableWidgetItem*> items = m_list->selectedItems();
    for (const QTableWidgetItem* item : items) {
        if (item->column() == Name)
            return item->text();
    }
    return {};
}

void MembersGroup::selectionMoved()
{
    const QString name = selectedName();
    const bool any = !name.isEmpty();
    // These seven controls act on the selected member, so they are usable only while one is
    // selected.
    for (QWidget* control : {static_cast<QWidget*>(m_rename), static_cast<QWidget*>(m_up),
                             static_cast<QWidget*>(m_down), static_cast<QWidget*>(m_remove),
                             static_cast<QWidget*>(m_heir), static_cast<QWidget*>(m_holders),
                             static_cast<QWidget*>(m_saveHolders)})
        control->setEnabled(any);

    // Who may take the selected member's entries: another member, or no one.
    m_heir->clear();
    // Example: members A, B, C with B selected gives the items 请选择…, A, C and then the unset item
    // last.
    m_heir->addItem(kChooseHeir);
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Names come from the table just drawn, so the choices match what the user sees.
        const QString other = m_list->item(row, Name)->text();
        if (other != name)
            m_heir->addItem(other);
    }
    m_heir->addItem(members::unsetText());

    QStringList holders;
    const platform::Database* db = m_ledger.database();
    // Holder names are read fresh from the database and matched by the selected name.
    if (any && db) {
        for (const members::Member& member : members::list(*db)) {
            if (member.name == name)
                holders = member.holderNames;
        }
    }
    m_holders->setPlainText(holders.join(u'\n'));
    // Prefills the name field so a rename starts from the current name; with no selection the
    // typed text stays.
    if (any)
        m_name->setText(name);
}

void MembersGroup::done(const QString& outcome)
{
    // refill keeps the selection on the same name, so callers can select a row first and keep it
    // through this.
    refill();
    if (m_hooks.report)
        m_hooks.report(outcome);
}

void MembersGroup::addClick()
{
    // The row search below uses the name members::add returns, not the raw text in the field.
    const QString name = members::add(m_ledger, m_name->text());
    m_name->clear();
    // Refilled here so the new member's row exists before it is selected.
    refill();
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->item(row, Name)->text() == name)
            m_list->selectRow(row);
    }
    done(QStringLiteral("已添加成员 ") + name);
}

void MembersGroup::renameClick()
{
    const QString from = selectedName();
    const QString to = m_name->text().trimmed();
    // Nothing happens without a selection or when the trimmed name is unchanged.
    if (from.isEmpty() || to == from)
        return;
    members::rename(m_ledger, from, to);
    refill();
    // Selecting the new name lets the refill in done keep the selection on the renamed member.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->item(row, Name)->text() == to)
            m_list->selectRow(row);
    }
    // The grid shows 成员: it follows at once.
    if (m_hooks.refresh)
        m_hooks.refresh();
    done(QStringLiteral("成员 ") + from + QStringLiteral(" 已改名为 ") + to);
}

void MembersGroup::move(int step)
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // step is -1 for up and +1 for down; done's refill keeps the same member selected, so the
    // selection follows it.
    members::move(m_ledger, name, step);
    done(QStringLiteral("已移动成员 ") + name);
}

void MembersGroup::moveUpClick()
{
    move(-1);
}

void MembersGroup::moveDownClick()
{
    move(+1);
}

void MembersGroup::removeClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const platform::Database* db = m_ledger.database();
    // Counts the entries that would need a new owner; it is 0 without a database.
    const qint64 entries = db ? members::entryCount(*db, name) : 0;
    std::optional<QString> heir;
    // Index 0 is the prompt and leaves heir empty; the unset item gives an empty name, so the
    // entries go to no member; any other item gives that member.
    if (m_heir->currentIndex() > 0) {
        const QString chosen = m_heir->currentText();
        heir = chosen == members::unsetText() ? QString() : chosen;
    }
    // A member with entries cannot be removed until an heir is picked; a member without entries
    // can be removed with the prompt still showing.
    if (entries > 0 && !heir) {
        platform::showMessage(QStringLiteral("成员“") + name + QStringLiteral("”有 ") + platform::intText(entries)
                              + QStringLiteral(" 条记录, 请先在“记录归入”中选择由谁接收这些记录"));
        return;
    }
    // *heir is read only when entries > 0, which past the check above means heir holds a value.
    const QString question = entries > 0 ? QStringLiteral("删除成员“") + name + QStringLiteral("”, 其 ")
                                               + platform::intText(entries) + QStringLiteral(" 条记录归入“")
                                               + members::shownName(*heir) + QStringLiteral("”?")
                                         : QStringLiteral("删除成员“") + name + QStringLiteral("”?");
    if (!platform::confirm(question))
        return;
    members::remove(m_ledger, name, heir);
    // The main grid is refreshed only when entries changed owner.
    if (entries > 0 && m_hooks.refresh)
        m_hooks.refresh();
    done(QStringLiteral("已删除成员 ") + name);
}

void MembersGroup::saveHoldersClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // Each line of the text box becomes one holder name.
    members::setHolderNames(m_ledger, name, m_holders->toPlainText().split(u'\n'));
    done(QStringLiteral("已保存 ") + name + QStringLiteral(" 的账单户名"));
}

void MembersGroup::ownMemberPicked()
{
    // Index 0 is the unset item, stored as an empty name.
    const QString own = m_own->currentIndex() > 0 ? m_own->currentText() : QString();
    members::setOwnMember(own);
    // Changing the own member does not change the table, so no refill is needed, only the signal.
    emit membersChanged();
    if (m_hooks.report)
        m_hooks.report(QStringLiteral("本机成员: ") + members::shownName(own));
}
