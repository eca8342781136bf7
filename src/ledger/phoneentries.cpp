/*
 * Reads and writes rows of the phone-entry table through the single column list
 * phoneEntryColumns(), and every function depends on its positions. readRow takes result columns 0
 * to 4 as client id, entry id, device, recording time and fen. record binds parameters 1 to 5 in
 * the same order, and quotedColumn picks the WHERE and SET columns by those positions. The read
 * functions return nothing when the table is absent, record creates the table first, and setFen
 * does not create it.
 */
#include "ledger/phoneentries.h"

#include "ledger/ledgerschema.h"

#include "platform/core/sqlite.h"

namespace phoneentries {

namespace {

using ledgerschema::Table;

const QStringList& columns()
{
    return ledgerschema::phoneEntryColumns();
}

QString quotedColumn(int index)
{
    return platform::quoteIdentifier(columns().at(index));
}

Recorded readRow(const platform::Statement& row)
{
    Recorded recorded;
    recorded.origin.clientId = row.columnText(0);
    recorded.id = row.columnInt64(1);
    recorded.origin.device = row.columnText(2);
    // The time is stored as ISO 8601 text; text that does not parse, such as the empty string an
    // invalid time is written as, reads back as an invalid QDateTime.
    recorded.origin.recordedAt = QDateTime::fromString(row.columnText(3), Qt::ISODate);
    recorded.origin.fen = row.columnInt64(4);
    return recorded;
}

} // namespace

std::optional<Recorded> find(const platform::Database& ledger, const QString& clientId)
{
    if (!ledgerschema::hasTable(ledger, Table::PhoneEntry))
        return std::nullopt;
    platform::Statement select(ledger, ledgerschema::selectSql(Table::PhoneEntry, columns()) + QStringLiteral(" WHERE ")
                                           + quotedColumn(0) + QStringLiteral(" = ?"));
    select.bind(1, clientId);
    if (!select.step())
        return std::nullopt;
    return readRow(select);
}

std::vector<Recorded> latest(const platform::Database& ledger, const QString& device, int limit)
{
    std::vector<Recorded> result;
    if (!ledgerschema::hasTable(ledger, Table::PhoneEntry))
        return result;
    // The rowid follows the order of recording, also when two entries share a second.
    platform::Statement select(ledger, ledgerschema::selectSql(Table::PhoneEntry, columns()) + QStringLiteral(" WHERE ")
                                           + quotedColumn(2) + QStringLiteral(" = ? ORDER BY rowid DESC LIMIT ?"));
    select.bind(1, device);
    // SQLite treats a negative LIMIT as no limit, so a negative `limit` returns every entry of the
    // device.
    select.bind(2, std::int64_t(limit));
    while (select.step())
        result.push_back(readRow(select));
    return result;
}

void record(const platform::Database& ledger, qint64 id, const Origin& origin)
{
    // The table is ensured first because preparing the INSERT needs it to exist.
    ledgerschema::ensureTable(ledger, Table::PhoneEntry);
    platform::Statement insert(ledger, ledgerschema::insertSql(Table::PhoneEntry, columns()));
    insert.bind(1, origin.clientId);
    insert.bind(2, std::int64_t(id));
    insert.bind(3, origin.device);
    insert.bind(4, origin.recordedAt.toString(Qt::ISODate));
    insert.bind(5, std::int64_t(origin.fen));
    insert.step();
}

void setFen(const platform::Database& ledger, const QString& clientId, qint64 fen)
{
    platform::Statement update(ledger, QStringLiteral("UPDATE ") + platform::quoteIdentifier(ledgerschema::tableName(Table::PhoneEntry))
                                           + QStringLiteral(" SET ") + quotedColumn(4) + QStringLiteral(" = ? WHERE ")
                                           + quotedColumn(0) + QStringLiteral(" = ?"));
    update.bind(1, std::int64_t(fen));
    update.bind(2, clientId);
    update.step();
}

} // namespace phoneentries
