/*
 * Moves ledger entries between the data table and the trash table with SQL that copies rows column
 * for column, and reads the trash back as DeletedEntry values. moveToTrash copies a live row
 * together with its fen and the deletion time, then deletes the row and its fen. putBack reverses
 * that and keeps the entry's id when it is still free. restore and erase act on lists of trash
 * ids. Each write notes the ids and tables it touched in the caller's LedgerChange.
 */
#include "ledger/ledgertrash.h"

#include "ledger/entryrules.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerchange.h"

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

namespace ledgertrash {

namespace {

using ledgerschema::Table;

QString quotedList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted.append(platform::quoteIdentifier(column));
    return quoted.join(QStringLiteral(", "));
}

QString quotedTable(Table table)
{
    return platform::quoteIdentifier(ledgerschema::tableName(table));
}

QString key()
{
    // The first data column is the entry's key, which the queries below match against the entry
    // id.
    return platform::quoteIdentifier(ledgerschema::dataColumns().first());
}

// Copies rows of one table into another, column for column, exactly as stored (a NULL stays NULL).
QString copySql(Table into, const QStringList& intoColumns, Table from, const QString& selected)
{
    return QStringLiteral("INSERT INTO ") + quotedTable(into) + QStringLiteral(" (") + quotedList(intoColumns)
           + QStringLiteral(") SELECT ") + selected + QStringLiteral(" FROM ") + quotedTable(from);
}

QString fenColumn()
{
    return ledgerschema::amountFenColumns().at(1);
}

// Reads rows of `deleted`: its rowid, then its columns, then the entry's fen. A column that an older
// ledger's table lacks reads as empty.
QString selectDeleted(const platform::Database& ledger, const QString& rest)
{
    // This column order is what readRow indexes by: the trash rowid at 0, the deleted columns from
    // 1, and the fen last.
    QStringList columns{QStringLiteral("rowid")};
    for (const QString& column : ledgerschema::deletedColumns())
        columns.append(ledgerschema::columnSql(ledger, Table::Deleted, column));
    columns.append(ledgerschema::columnSql(ledger, Table::Deleted, fenColumn()));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
           + quotedTable(Table::Deleted) + u' ' + rest;
}

DeletedEntry readRow(const platform::Statement& statement)
{
    DeletedEntry row;
    // Positions follow selectDeleted: the first deleted column is the entry's id, the next count
    // columns are the entry's values, then come the deletion time and finally the fen.
    row.trashId = statement.columnInt64(0);
    row.id = statement.columnInt64(1);
    QStringList values;
    const int count = int(ledgerschema::entryColumns().size());
    for (int i = 0; i < count; ++i)
        values.append(statement.columnText(2 + i));
    row.entry = Entry::fromValues(values);
    row.deletedAt = statement.columnText(2 + count);
    // A NULL fen, which moveToTrash stores when the entry had no amount_fen row, leaves the
    // entry's fen as Entry::fromValues set it.
    if (statement.columnStorage(3 + count) != platform::Statement::Storage::Null)
        row.entry.fen = statement.columnInt64(3 + count);
    return row;
}

void removeFromTrash(const platform::Database& ledger, qint64 trashId)
{
    platform::rowstatements::remove(ledger, ledgerschema::tableName(Table::Deleted), trashId);
}

void noteTables(LedgerChange& change)
{
    change.tables.insert(ledgerschema::tableName(Table::Data));
    change.tables.insert(ledgerschema::tableName(Table::Deleted));
    change.tables.insert(ledgerschema::tableName(Table::AmountFen));
}

} // namespace

QString deletedAtText(const QDateTime& moment)
{
    // Fixed-width, zero-padded fields from the year down make text order equal time order, which
    // list() relies on.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::vector<DeletedEntry> list(const platform::Database& ledger)
{
    std::vector<DeletedEntry> rows;
    // Without the table the trash is empty, not an error.
    if (!ledgerschema::hasTable(ledger, Table::Deleted))
        return rows;
    // The text sorts as the time does; of two deleted in the same second the later row is newer.
    platform::Statement statement(ledger, selectDeleted(ledger, QStringLiteral("ORDER BY ")
                                                        + platform::quoteIdentifier(ledgerschema::deletedColumns().last())
                                                        + QStringLiteral(" DESC, rowid DESC")));
    while (statement.step())
        rows.push_back(readRow(statement));
    return rows;
}

std::optional<DeletedEntry> readDeleted(const platform::Database& ledger, qint64 trashId)
{
    if (!ledgerschema::hasTable(ledger, Table::Deleted))
        return std::nullopt;
    platform::Statement statement(ledger, selectDeleted(ledger, QStringLiteral("WHERE rowid = ?")));
    statement.bind(1, std::int64_t(trashId));
    if (!statement.step())
        return std::nullopt;
    return readRow(statement);
}

std::optional<DeletedEntry> moveToTrash(const platform::Database& ledger, qint64 id, const QString& deletedAt,
                                        LedgerChange& change)
{
    ledgerschema::ensureTable(ledger, Table::Deleted);
    ledgerschema::ensureTable(ledger, Table::AmountFen);
    // The fen go along with the entry, and leave `amount_fen` with it.
    const QString fen = QStringLiteral("(SELECT ") + platform::quoteIdentifier(fenColumn()) + QStringLiteral(" FROM ") + quotedTable(Table::AmountFen)
                        + QStringLiteral(" WHERE ") + quotedTable(Table::AmountFen) + u'.' + key() + QStringLiteral(" = ")
                        + quotedTable(Table::Data) + u'.' + key() + u')';
    // The selected values line up with the trash columns: the data columns, then the bound
    // deletion time, then the fen subquery. Placeholders number in text order, so the time binds
    // as 1 and the id in WHERE binds as 2.
    platform::Statement copy(ledger, copySql(Table::Deleted, ledgerschema::deletedColumns() + QStringList{ledgerschema::amountFenColumns().at(1)},
                                             Table::Data, quotedList(ledgerschema::dataColumns()) + QStringLiteral(", ?, ") + fen)
                                         + QStringLiteral(" WHERE ") + key() + QStringLiteral(" = ?"));
    copy.bind(1, deletedAt);
    copy.bind(2, std::int64_t(id));
    copy.step();
    // No row with that id was copied, so nothing has changed and the caller gets no entry.
    if (ledger.changes() != 1)
        return std::nullopt;
    // The trash row is read back so that the caller gets the entry exactly as stored, fen
    // included.
    const std::optional<DeletedEntry> deleted = readDeleted(ledger, ledger.lastInsertRowid());
    platform::rowstatements::remove(ledger, ledgerschema::tableName(Table::Data), id);
    // The fen now live only in the trash row; without this step the amount_fen row would outlive
    // its entry.
    entrytable::writeFen(ledger, id, std::nullopt);
    change.deleted.push_back(id);
    noteTables(change);
    return deleted;
}

qint64 putBack(const platform::Database& ledger, qint64 trashId, LedgerChange& change)
{
    // Its own 编号 when free; when another entry took it meanwhile (a restored backup, another
    // program), the database gives a new one.
    platform::Statement copy(ledger, copySql(Table::Data, ledgerschema::dataColumns(), Table::Deleted,
                                             quotedList(ledgerschema::dataColumns()))
                                         + QStringLiteral(" WHERE rowid = ?1 AND NOT EXISTS (SELECT 1 FROM ")
                                         + quotedTable(Table::Data) + QStringLiteral(" WHERE ") + key()
                                         + QStringLiteral(" = ") + quotedTable(Table::Deleted) + u'.' + key()
                                         + u')');
    copy.bind(1, std::int64_t(trashId));
    copy.step();
    // No row inserted means a live entry holds that id. The second insert leaves out the key
    // column so that the database assigns a new id.
    if (ledger.changes() != 1) {
        platform::Statement renumbered(ledger, copySql(Table::Data, ledgerschema::entryColumns(), Table::Deleted,
                                                       quotedList(ledgerschema::entryColumns()))
                                                   + QStringLiteral(" WHERE rowid = ?"));
        renumbered.bind(1, std::int64_t(trashId));
        renumbered.step();
    }
    const qint64 id = ledger.lastInsertRowid();
    // The fen is read from the trash row before removeFromTrash deletes it, and is written under
    // the id the entry got, which may differ from its old one.
    if (const std::optional<DeletedEntry> deleted = readDeleted(ledger, trashId); deleted && deleted->entry.fen)
        entrytable::writeFen(ledger, id, deleted->entry.fen);
    removeFromTrash(ledger, trashId);
    change.inserted.push_back(id);
    noteTables(change);
    return id;
}

Restored restore(const platform::Database& ledger, const std::vector<qint64>& trashIds, LedgerChange& change)
{
    Restored restored;
    for (const qint64 trashId : trashIds) {
        const std::optional<DeletedEntry> deleted = readDeleted(ledger, trashId);
        if (!deleted)
            continue;
        // An entry whose name a live entry already uses is not restored: it stays in the trash and
        // its name goes into takenNames. A trash id that no longer exists is skipped without a
        // report.
        if (entryrules::nameTaken(ledger, deleted->entry.itemName)) {
            restored.takenNames.append(deleted->entry.itemName);
            continue;
        }
        restored.ids.push_back(putBack(ledger, trashId, change));
    }
    return restored;
}

int erase(const platform::Database& ledger, const std::vector<qint64>& trashIds, LedgerChange& change)
{
    if (!ledgerschema::hasTable(ledger, Table::Deleted))
        return 0;
    int erased = 0;
    for (const qint64 trashId : trashIds)
        erased += platform::rowstatements::remove(ledger, ledgerschema::tableName(Table::Deleted), trashId);
    // Only the trash table is noted, because a trash row carries its own fen and amount_fen is
    // left untouched.
    if (erased > 0)
        change.tables.insert(ledgerschema::tableName(Table::Deleted));
    return erased;
}

} // namespace ledgertrash
