#include "sync/sharedtables.h"

#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

namespace syncing::sharedtables {

namespace {

using ledgerschema::Table;

QString text(const platform::Statement& statement, int column)
{
    const std::string_view value = statement.columnUtf8(column);
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

const QString& markColumn()
{
    static const QString column = QStringLiteral("已记到");
    return column;
}

Table tableOf(Kind kind)
{
    switch (kind) {
    case Kind::Entry:
        return Table::Data;
    case Kind::Rule:
        return Table::Recurring;
    case Kind::Budget:
        return Table::Budget;
    case Kind::Member:
        return Table::Member;
    }
    return Table::Data;
}

// The column a budget or a member is found by.
QString keyColumn(Kind kind)
{
    return kind == Kind::Budget ? ledgerschema::budgetColumns().front() : ledgerschema::memberColumn();
}

QString quotedTable(Kind kind)
{
    return platform::quoteIdentifier(ledgerschema::tableName(tableOf(kind)));
}

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(platform::quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

// A rule's optional values (月, 截止, 已记到) are NULL when empty, as the rule window stores them.
bool nullWhenEmpty(Kind kind, const QString& column)
{
    return kind == Kind::Rule
        && (column == QStringLiteral("月") || column == QStringLiteral("截止") || column == markColumn());
}

void bindValue(platform::Statement& statement, int index, Kind kind, const QString& column, const QString& value)
{
    if (value.isEmpty() && nullWhenEmpty(kind, column))
        return; // left unbound: NULL
    bool number = false;
    const qint64 integer = value.toLongLong(&number);
    // The tables' INTEGER columns take numbers; text stays text, as the program stores it.
    if (number && ((kind == Kind::Rule && (column == QStringLiteral("日") || column == QStringLiteral("月")))
                   || (kind == Kind::Budget) || (kind == Kind::Member && column == QStringLiteral("顺序"))))
        statement.bind(index, std::int64_t(integer));
    else
        statement.bind(index, value);
}

// Writes the row found by `where` (bound last), or inserts it when there is none; returns the
// rowid written.
qint64 upsert(const platform::Database& db, Kind kind, const QStringList& columns, const Values& values,
              const QString& where, const QString& key)
{
    if (!where.isEmpty()) {
        QStringList assignments;
        for (const QString& column : columns)
            assignments.append(platform::quoteIdentifier(column) + QStringLiteral(" = ?"));
        platform::Statement update(db, QStringLiteral("UPDATE ") + quotedTable(kind) + QStringLiteral(" SET ")
                                           + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where);
        for (int i = 0; i < columns.size(); ++i)
            bindValue(update, i + 1, kind, columns.at(i), values.value(columns.at(i)));
        update.bind(int(columns.size()) + 1, key);
        update.step();
        if (db.changes() > 0) {
            platform::Statement rowid(db, QStringLiteral("SELECT rowid FROM ") + quotedTable(kind) + QStringLiteral(" WHERE ") + where);
            rowid.bind(1, key);
            return rowid.step() ? rowid.columnInt64(0) : 0;
        }
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    platform::Statement insert(db, QStringLiteral("INSERT INTO ") + quotedTable(kind) + QStringLiteral(" (") + quotedList(columns)
                                       + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')');
    for (int i = 0; i < columns.size(); ++i)
        bindValue(insert, i + 1, kind, columns.at(i), values.value(columns.at(i)));
    insert.step();
    return db.lastInsertRowid();
}

} // namespace

const QStringList& fieldsOf(Kind kind)
{
    static const QStringList entry = ledgerschema::entryColumns();
    static const QStringList rule = ledgerschema::ruleColumns() + QStringList{markColumn()};
    static const QStringList budget = ledgerschema::budgetColumns().mid(1);
    static const QStringList member = ledgerschema::memberColumns().mid(1);
    switch (kind) {
    case Kind::Entry:
        return entry;
    case Kind::Rule:
        return rule;
    case Kind::Budget:
        return budget;
    case Kind::Member:
        return member;
    }
    return entry;
}

QMap<QString, Values> readAll(const platform::Database& db, Kind kind)
{
    QMap<QString, Values> rows;
    if (!ledgerschema::hasTable(db, tableOf(kind)))
        return rows;
    const QStringList& fields = fieldsOf(kind);
    const QString key = (kind == Kind::Entry || kind == Kind::Rule) ? platform::quoteIdentifier(QStringLiteral("编号"))
                                                                    : platform::quoteIdentifier(keyColumn(kind));
    platform::Statement statement(db, QStringLiteral("SELECT ") + key + QStringLiteral(", ") + quotedList(fields)
                                          + QStringLiteral(" FROM ") + quotedTable(kind));
    while (statement.step()) {
        Values values;
        for (int i = 0; i < fields.size(); ++i)
            values.insert(fields.at(i), text(statement, i + 1));
        rows.insert(text(statement, 0), values);
    }
    return rows;
}

Values readEntry(const platform::Database& db, qint64 id)
{
    const QStringList& fields = fieldsOf(Kind::Entry);
    platform::Statement statement(db, QStringLiteral("SELECT ") + quotedList(fields) + QStringLiteral(" FROM data WHERE \"编号\" = ?"));
    statement.bind(1, std::int64_t(id));
    Values values;
    if (statement.step()) {
        for (int i = 0; i < fields.size(); ++i)
            values.insert(fields.at(i), text(statement, i));
    }
    return values;
}

qint64 writeEntry(const platform::Database& db, qint64 local, const Values& values)
{
    return upsert(db, Kind::Entry, fieldsOf(Kind::Entry), values,
                  local ? QStringLiteral("\"编号\" = ?") : QString(), QString::number(local));
}

qint64 writeRule(const platform::Database& db, qint64 local, const Values& values)
{
    ledgerschema::ensureTable(db, Table::Recurring);
    return upsert(db, Kind::Rule, fieldsOf(Kind::Rule), values, local ? QStringLiteral("\"编号\" = ?") : QString(),
                  QString::number(local));
}

void writeKeyed(const platform::Database& db, Kind kind, const QString& key, const Values& values)
{
    ledgerschema::ensureTable(db, tableOf(kind));
    Values all = values;
    all.insert(keyColumn(kind), key);
    upsert(db, kind, QStringList{keyColumn(kind)} + fieldsOf(kind), all,
           platform::quoteIdentifier(keyColumn(kind)) + QStringLiteral(" = ?"), key);
}

void removeRow(const platform::Database& db, Kind kind, const QString& key)
{
    if (!ledgerschema::hasTable(db, tableOf(kind)))
        return;
    const QString column = kind == Kind::Rule ? QStringLiteral("编号") : keyColumn(kind);
    platform::Statement remove(db, QStringLiteral("DELETE FROM ") + quotedTable(kind) + QStringLiteral(" WHERE ")
                                       + platform::quoteIdentifier(column) + QStringLiteral(" = ?"));
    remove.bind(1, key);
    remove.step();
}

} // namespace syncing::sharedtables
