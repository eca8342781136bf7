/*
 * Reads and writes one row of table `data` as an Entry, with the entry's fen kept in a separate
 * table keyed by the row's id. insert and write set the main row first and then call writeFen, so
 * a fen is only written for a row that exists. read builds the entry from the row's text columns
 * and then asks readFen. readFen and writeFen both work on a ledger without the fen table: reading
 * gives none, removing does nothing, and only a value to store creates the table.
 */
#include "ledger/entrytable.h"

#include "ledger/ledgerschema.h"

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

namespace entrytable {

using ledgerschema::Table;

// The rowid must be taken right after the insert into `data`, before writeFen runs its own insert
// and moves lastInsertRowid. A new row has no fen yet, so a none fen needs no write.
qint64 insert(const platform::Database& db, const Entry& entry)
{
    db.exec(ledgerschema::insertSql(Table::Data, ledgerschema::entryColumns()), entry.values());
    const qint64 id = db.lastInsertRowid();
    if (entry.fen)
        writeFen(db, id, entry.fen);
    return id;
}

// update reports how many rows changed. Zero means no row has this id, and then the fen is left
// alone so that no fen row is made for a missing entry. Unlike insert, a none fen is passed on
// here, so an earlier fen is deleted.
bool write(const platform::Database& db, qint64 id, const Entry& entry)
{
    const bool found = platform::rowstatements::update(db, ledgerschema::tableName(Table::Data), id,
                                                       ledgerschema::entryColumns(), entry.values())
                       > 0;
    if (found)
        writeFen(db, id, entry.fen);
    return found;
}

std::optional<Entry> read(const platform::Database& db, qint64 id)
{
    platform::Statement statement(db, ledgerschema::selectSql(db, Table::Data, ledgerschema::entryColumns())
                                          + QStringLiteral(" WHERE rowid = ?"));
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    QStringList values;
    // Every column is read back as UTF-8 text in the order of entryColumns, the same order the
    // writes bind entry.values() in.
    for (int c = 0; c < statement.columnCount(); ++c) {
        const std::string_view text = statement.columnUtf8(c);
        values.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    Entry entry = Entry::fromValues(values);
    entry.fen = readFen(db, id);
    return entry;
}

std::optional<qint64> readFen(const platform::Database& db, qint64 id)
{
    // A ledger opened read-only is not migrated and may not have the table.
    if (!ledgerschema::hasTable(db, Table::AmountFen))
        return std::nullopt;
    const QStringList& columns = ledgerschema::amountFenColumns();
    // Column 0 of the fen table holds the `data` row id and column 1 the fen, matching the two
    // binds in writeFen.
    platform::Statement statement(db, ledgerschema::selectSql(Table::AmountFen, {columns.at(1)}) + QStringLiteral(" WHERE ")
                                          + platform::quoteIdentifier(columns.at(0)) + QStringLiteral(" = ?"));
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return statement.columnInt64(0);
}

void writeFen(const platform::Database& db, qint64 id, std::optional<qint64> fen)
{
    const QStringList& columns = ledgerschema::amountFenColumns();
    // Removing a fen: with no table there is nothing to remove, and the table is not created just
    // for this.
    if (!fen) {
        if (!ledgerschema::hasTable(db, Table::AmountFen))
            return;
        platform::Statement remove(db, QStringLiteral("DELETE FROM ") + platform::quoteIdentifier(ledgerschema::tableName(Table::AmountFen))
                                           + QStringLiteral(" WHERE ") + platform::quoteIdentifier(columns.at(0))
                                           + QStringLiteral(" = ?"));
        remove.bind(1, id);
        remove.step();
        return;
    }
    ledgerschema::ensureTable(db, Table::AmountFen);
    // The plain insert is turned into INSERT OR REPLACE so that a second fen for the same id
    // replaces the first where the table's key makes them conflict.
    platform::Statement put(db, ledgerschema::insertSql(Table::AmountFen, columns).replace(
                                    QStringLiteral("INSERT INTO"), QStringLiteral("INSERT OR REPLACE INTO")));
    put.bind(1, id);
    put.bind(2, std::int64_t(*fen));
    put.step();
}

} // namespace entrytable
