/*
 * Builds and runs the single-row UPDATE, INSERT and DELETE statements on a connection the caller
 * already holds in a transaction, quoting table and column names and passing values only as bound
 * parameters. update and remove find their row by rowid, and insert hands back the new rowid. Each
 * returns the engine's count of rows changed by its last statement.
 */
#include "platform/core/rowwriter.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

namespace platform {

namespace rowstatements {

namespace {

QStringList quoted(const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result.append(quoteIdentifier(name));
    return result;
}

} // namespace

int update(const Database& db, const QString& table, std::int64_t rowid, const QStringList& columns,
           const QStringList& values)
{
    if (columns.isEmpty())
        return 0;
    // Joining with " = ?, " and closing with " = ?" gives, for columns a and b, SET "a" = ?, "b" =
    // ? WHERE rowid = ?.
    Statement statement(db, QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET ")
            + quoted(columns).join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?"));
    statement.bindAll(values);
    // The rowid takes the parameter after the values: with two values it is parameter 3.
    statement.bind(int(values.size()) + 1, rowid);
    while (statement.step()) {
    }
    // Zero changes means no row had that rowid; the update then fails rather than reporting
    // success.
    if (db.changes() != 1)
        throw Error(QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read"));
    return 1;
}

int insert(const Database& db, const QString& table, const QStringList& columns, const QStringList& values,
           std::int64_t& rowid)
{
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table);
    if (columns.isEmpty()) {
        // With no columns, every column takes its default.
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        sql += QStringLiteral(" (") + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + u')';
    }
    db.exec(sql, values);
    // Read straight after the insert, before any other statement on this connection can replace
    // it.
    rowid = db.lastInsertRowid();
    return db.changes();
}

int remove(const Database& db, const QString& table, std::int64_t rowid)
{
    Statement statement(db, QStringLiteral("DELETE FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE rowid = ?"));
    statement.bind(1, rowid);
    while (statement.step()) {
    }
    return db.changes();
}

} // namespace rowstatements

} // namespace platform
