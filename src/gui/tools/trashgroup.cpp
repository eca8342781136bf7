/*
 * Lists the ledger's deleted entries and lets the user put selected ones back or erase them all.
 * The table is read lazily. A ledger change touching the deleted-entries table, or a replaced
 * ledger, marks it stale; it refills at once only while visible, otherwise at the next
 * non-spontaneous show. That show also refills when the database's change stamp differs from the
 * one taken at the last fill. m_entries keeps the rows in table order, so a row's index is its
 * entry's index and gives its trashId.
 */
#include "gui/tools/trashgroup.h"

#include "gui/listtable.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTableWidget>

#include <utility>

namespace {

// Column indexes: the first five follow the entry's own columns as the headers take them, then
// deletion time and member.
enum Column { ItemName, Category, Date, Kind, Amount, DeletedAt, Member, ColumnCount };

QString countText(std::size_t count)
{
    return QStringLiteral("共 ") + platform::intText(qint64(count)) + QStringLiteral(" 条记录");
}

} // namespace

TrashGroup::TrashGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("回收站"), parent)
    , m_ledger(ledger)
    , m_hooks(std::move(hooks))
    , m_table(new QTableWidget(0, ColumnCount, this))
    , m_restoreButton(new QPushButton(QStringLiteral("还原"), this))
    , m_emptyButton(new QPushButton(QStringLiteral("清空回收站"), this))
    , m_count(new QLabel(countText(0), this))
{
    setObjectName(QStringLiteral("trashGroup"));

    m_table->setObjectName(QStringLiteral("trashTable"));
    m_table->setAccessibleName(QStringLiteral("回收站中的记录"));
    m_table->setAccessibleDescription(QStringLiteral("删除的记录, 最近删除的在前; 可选多条后按还原"));
    // The entry's columns without its remark, then 删除时间, then whose entry it was.
    QStringList headers = ledgerschema::entryColumns().mid(0, 5);
    headers.append(ledgerschema::deletedColumns().last());
    headers.append(ledgerschema::memberColumn());
    // Seven widths, one per column.
    setUpListTable(m_table, headers, {160, 100, 90, 70, 70, 150, 80});
    // Several entries go back at once.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Placed as the restore group beside it places its table and button.
    m_table->setGeometry(8, 20, 729, 240);
    m_restoreButton->setGeometry(8, 266, 75, 25);
    m_emptyButton->setGeometry(92, 266, 90, 25);
    m_count->setGeometry(196, 270, 300, 18);

    m_restoreButton->setObjectName(QStringLiteral("trashRestoreButton"));
    m_restoreButton->setAccessibleDescription(QStringLiteral("把选中的记录放回账本"));
    m_emptyButton->setObjectName(QStringLiteral("trashEmptyButton"));
    m_emptyButton->setAccessibleDescription(QStringLiteral("永久删除回收站中的全部记录"));
    m_count->setObjectName(QStringLiteral("trashCount"));
    m_count->setAccessibleDescription(QStringLiteral("回收站中的记录数"));

    // Selection switches "还原"; "清空回收站" follows m_entries, which only refill changes.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &TrashGroup::updateButtons);
    platform::bindHandler(m_restoreButton, &QPushButton::clicked, this, &TrashGroup::restoreSelected);
    platform::bindHandler(m_emptyButton, &QPushButton::clicked, this, &TrashGroup::emptyTrash);
    // noteChange filters by table; a replaced ledger always marks the list stale.
    connect(&m_ledger, &LedgerService::changed, this, &TrashGroup::noteChange);
    connect(&m_ledger, &LedgerService::replaced, this, &TrashGroup::markStale);
    // Both buttons start disabled: no entries are read until the first show, and m_filledAt is
    // still unset so that show refills.
    updateButtons();
}

void TrashGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // A show from the window system, such as restoring the window, keeps the table as it was.
    if (event->spontaneous())
        return;
    const platform::Database* db = m_ledger.database();
    // Another program's write tells only through the file: its stamp is checked as well.
    if (m_stale || !db || !m_filledAt || db->changeStamp() != m_filledAt)
        platform::runGuarded([this] { refill(); });
}

void TrashGroup::noteChange(const LedgerChange& change)
{
    // A change marked everything covers the deleted table too; changes to other tables only leave
    // the list as it was read.
    if (change.everything || change.tables.contains(ledgerschema::tableName(ledgerschema::Table::Deleted)))
        markStale();
}

void TrashGroup::markStale()
{
    m_stale = true;
    // Hidden, it reads the table when it is next shown.
    if (isVisible())
        platform::runGuarded([this] { refill(); });
}

void TrashGroup::refill()
{
    // Remembered by trashId rather than row, since rows shift when entries come and go; an id gone
    // from the trash is just not selected again.
    const std::vector<qint64> selectedIds = selectedTrashIds();
    const QSet<qint64> selected(selectedIds.begin(), selectedIds.end());

    const platform::Database* db = m_ledger.database();
    // The stamp is taken before listing, so a write between the two makes the next show refill
    // again rather than be missed.
    m_filledAt = db ? db->changeStamp() : std::nullopt;
    m_entries = db ? ledgertrash::list(*db) : std::vector<ledgertrash::DeletedEntry>{};
    m_stale = false;

    m_table->clearSelection();
    m_table->setRowCount(int(m_entries.size()));
    // Each row is filled from the entry at the same index, keeping table row and m_entries index
    // aligned.
    for (int row = 0; row < int(m_entries.size()); ++row) {
        const ledgertrash::DeletedEntry& deleted = m_entries[std::size_t(row)];
        m_table->setItem(row, ItemName, listCell(deleted.entry.itemName));
        m_table->setItem(row, Category, listCell(deleted.entry.category));
        m_table->setItem(row, Date, listCell(deleted.entry.dateText));
        m_table->setItem(row, Kind, listCell(deleted.entry.kind));
        m_table->setItem(row, Amount, listCell(deleted.entry.amount, Qt::AlignRight | Qt::AlignVCenter));
        m_table->setItem(row, DeletedAt, listCell(deleted.deletedAt));
        m_table->setItem(row, Member, listCell(members::shownName(deleted.entry.member)));
    }
    // Selection is restored only after every row is set, selecting whole rows through column 0's
    // index.
    for (int row = 0; row < int(m_entries.size()); ++row) {
        if (selected.contains(m_entries[std::size_t(row)].trashId))
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_count->setText(countText(m_entries.size()));
    updateButtons();
}

std::vector<qint64> TrashGroup::selectedTrashIds() const
{
    std::vector<qint64> ids;
    // In the table's order, newest first: of two entries of the same name, the newer goes back.
    for (int row = 0; row < m_table->rowCount() && row < int(m_entries.size()); ++row) {
        const QTableWidgetItem* item = m_table->item(row, 0);
        // A row counts as selected by its first cell, which the whole-row selection above
        // includes.
        if (item && item->isSelected())
            ids.push_back(m_entries[std::size_t(row)].trashId);
    }
    return ids;
}

void TrashGroup::updateButtons()
{
    m_restoreButton->setEnabled(!selectedTrashIds().empty());
    m_emptyButton->setEnabled(!m_entries.empty());
}

void TrashGroup::restoreSelected()
{
    const std::vector<qint64> ids = selectedTrashIds();
    // Nothing selected does nothing.
    if (ids.empty())
        return;
    // Restored holds the ids that came back and the names of entries left in the trash because
    // their name is taken.
    const ledgertrash::Restored restored = m_ledger.restoreFromTrash(ids);
    // The entries are back whatever the refresh meets (an old entry's unreadable amount): its
    // failure is shown, and the outcome still is.
    platform::runGuarded(m_hooks.refresh);
    // The count is restored.ids' size; the ones left behind follow in a separate message.
    m_hooks.report(QStringLiteral("已还原 ") + platform::intText(qint64(restored.ids.size()))
                    + QStringLiteral(" 条记录"));
    if (!restored.takenNames.isEmpty()) {
        QString text = QStringLiteral("没有还原 ") + platform::intText(restored.takenNames.size())
                       + QStringLiteral(" 条记录:");
        // One line per entry left behind, each giving its name and that the name already exists.
        for (const QString& name : std::as_const(restored.takenNames))
            text += u'\n' + name + QStringLiteral(": 已存在相同的项目名称");
        platform::showMessage(text);
    }
}

void TrashGroup::emptyTrash()
{
    // Counted afresh, so the question names what is there now; only these are deleted.
    refill();
    std::vector<qint64> ids;
    for (const ledgertrash::DeletedEntry& deleted : m_entries)
        ids.push_back(deleted.trashId);
    if (ids.empty())
        return;
    if (!platform::confirm(QStringLiteral("永久删除回收站中的 ") + platform::intText(qint64(ids.size()))
                           + QStringLiteral(" 条记录吗?")))
        return;
    // The report shows the count eraseFromTrash returns, not ids.size().
    const int erased = m_ledger.eraseFromTrash(ids);
    m_hooks.report(QStringLiteral("已永久删除 ") + platform::intText(erased) + QStringLiteral(" 条记录"));
}
