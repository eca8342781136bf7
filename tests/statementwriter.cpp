/*
 * Each RowWriter call runs one platform::rowstatements call inside its own Transaction, commits
 * it, and returns the count from that call; insertRow passes rowid by reference to the insert.
 */
#include "statementwriter.h"

#include "platform/core/sqlite.h"

namespace fixture {

int StatementWriter::updateRow(const QString& table, std::int64_t rowid, const QStringList& columns,
                               const QStringList& values)
{
    platform::Transaction transaction(m_db);
    const int written = platform::rowstatements::update(m_db, table, rowid, columns, values);
    // If the statement throws, commit is never reached.
    transaction.commit();
    return written;
}

int StatementWriter::insertRow(const QString& table, const QStringList& columns, const QStringList& values,
                               std::int64_t& rowid)
{
    platform::Transaction transaction(m_db);
    const int written = platform::rowstatements::insert(m_db, table, columns, values, rowid);
    transaction.commit();
    return written;
}

int StatementWriter::deleteRow(const QString& table, std::int64_t rowid)
{
    platform::Transaction transaction(m_db);
    const int written = platform::rowstatements::remove(m_db, table, rowid);
    transaction.commit();
    return written;
}

} // namespace fixture
