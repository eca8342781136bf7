/*
 * Writes objects of the shared state into the ledger's SQLite tables and reads them back as text
 * values. Each kind has a table (tableOf), a field list (fieldsOf) and a column it is found by: 编号
 * for entries and rules, keyColumn for budgets and members. Every write goes through upsert, which
 * first tries an UPDATE found by that column and inserts when nothing matched. The statement texts
 * are built once per kind and run through the caller's StatementCache. bindValue turns text into
 * integers for integer columns and leaves empty optional rule values NULL.
 */
#include "sync/sharedtables.h"

#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

namespace syncing::sharedtables {

namespace {

using ledgerschema::Table;

// The rule column added to the rule's shared fields beyond ledgerschema's rule columns.
const QString& markColumn()
{
    static const QString column = QStringLiteral("已记到");
    return column;
}

// Category gives Member's table here, so hasTable, ensureTable, readAll and removeRow for a
// category act on the member table.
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
    case Kind::Category: // not a table: the category list is XMLB.txt (see categorylist.h)
        return Table::Member;
    }
    return Table::Data;
}

// The column a budget or a member is found by.
QString keyColumn(Kind kind)
{
    // A budget is found by its first column; every other kind, by the member column.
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
    // The tables' INTEGER columns take numbers; text stays text, as the program stores it.
    const bool integerColumn = (kind == Kind::Rule && (column == QStringLiteral("日") || column == QStringLiteral("月")))
                               || kind == Kind::Budget || (kind == Kind::Member && column == QStringLiteral("顺序"));
    bool number = false;
    const qint64 integer = integerColumn ? value.toLongLong(&number) : 0;
    if (number)
        statement.bind(index, std::int64_t(integer));
    else
        statement.bind(index, value);
}

// For example: UPDATE "t" SET "a" = ?, "b" = ? WHERE <where>. The key placeholder in `where` comes
// after all the columns.
QString updateSql(Kind kind, const QStringList& columns, const QString& where)
{
    QStringList assignments;
    for (const QString& column : columns)
        assignments.append(platform::quoteIdentifier(column) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE ") + quotedTable(kind) + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "))
           + QStringLiteral(" WHERE ") + where;
}

QString insertSql(Kind kind, const QStringList& columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO ") + quotedTable(kind) + QStringLiteral(" (") + quotedList(columns)
           + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
}

// The statements that write one kind's rows: by `where` (its key bound last), or a new row.
struct Writes {
    // UPDATE of every column, with the key bound last.
    QString update;
    // Finds the row number of the row just updated, by the same condition.
    QString rowid;
    // INSERT of the same columns in the same order.
    QString insert;
};

Writes writesFor(Kind kind, const QStringList& columns, const QString& where)
{
    return Writes{updateSql(kind, columns, where),
                  QStringLiteral("SELECT rowid FROM ") + quotedTable(kind) + QStringLiteral(" WHERE ") + where,
                  insertSql(kind, columns)};
}

// Each kind's statements, spelled once: a merge writes thousands of rows.
const Writes& writesOf(Kind kind, const QStringList& columns, const QString& where)
{
    // Each static is built from the arguments of the first call for its kind, and later calls get
    // it whatever they pass. So every caller must give a kind the same columns and `where`. Member
    // and Category share one set of statements.
    switch (kind) {
    case Kind::Entry: {
        static const Writes writes = writesFor(kind, columns, where);
        return writes;
    }
    case Kind::Rule: {
        static const Writes writes = writesFor(kind, columns, where);
        return writes;
    }
    case Kind::Budget: {
        static const Writes writes = writesFor(kind, columns, where);
        return writes;
    }
    case Kind::Member:
    case Kind::Category:
        break;
    }
    static const Writes writes = writesFor(Kind::Member, columns, where);
    return writes;
}

// Writes the row found by `key` when there is one (`update`), else inserts it; returns the rowid
// written.
qint64 upsert(platform::StatementCache& sql, Kind kind, const QStringList& columns, const Values& values, bool update,
              const QString& where, const QString& key)
{
    const platform::Database& db = sql.database();
    const Writes& writes = writesOf(kind, columns, where);
    // With `update` false, the UPDATE is skipped and a new row is always inserted.
    if (update) {
        platform::Statement& statement = sql(writes.update);
        for (int i = 0; i < columns.size(); ++i)
            bindValue(statement, i + 1, kind, columns.at(i), values.value(columns.at(i)));
        // The key takes the place after the columns, matching the last ? in the update text.
        statement.bind(int(columns.size()) + 1, key);
        statement.step();
        // A count above zero means a row had the key, so its rowid is looked up by the same
        // condition.
        if (db.changes() > 0) {
            platform::Statement& rowid = sql(writes.rowid);
            rowid.bind(1, key);
            const qint64 id = rowid.step() ? rowid.columnInt64(0) : 0;
            // The cached lookup is reset so that it can run again on the next call.
            rowid.reset();
            return id;
        }
    }
    // Reached when no update was asked for or the update matched no row. For example, writeEntry
    // with local 7 when row 7 is gone inserts a row with a new number.
    platform::Statement& insert = sql(writes.insert);
    for (int i = 0; i < columns.size(); ++i)
        bindValue(insert, i + 1, kind, columns.at(i), values.value(columns.at(i)));
    insert.step();
    return db.lastInsertRowid();
}

} // namespace

const QStringList& fieldsOf(Kind kind)
{
    // Budget and member lists drop their first column, the key, which writeKeyed and readAll
    // handle apart from the fields.
    static const QStringList entry = ledgerschema::entryColumns();
    // The rule's fields are its ledger columns plus the mark column.
    static const QStringList rule = ledgerschema::ruleColumns() + QStringList{markColumn()};
    static const QStringList budget = ledgerschema::budgetColumns().mid(1);
    static const QStringList member = ledgerschema::memberColumns().mid(1);
    static const QStringList category{QStringLiteral("顺序")};
    switch (kind) {
    case Kind::Entry:
        return entry;
    case Kind::Rule:
        return rule;
    case Kind::Budget:
        return budget;
    case Kind::Member:
        return member;
    case Kind::Category:
        return category;
    }
    return entry;
}

QMap<QString, Values> readAll(const platform::Database& db, Kind kind)
{
    QMap<QString, Values> rows;
    // An empty map when the kind's table does not exist yet.
    if (!ledgerschema::hasTable(db, tableOf(kind)))
        return rows;
    const QStringList& fields = fieldsOf(kind);
    // Entries and rules are keyed by their row number 编号; budgets and members, by their key
    // column.
    const QString key = (kind == Kind::Entry || kind == Kind::Rule) ? platform::quoteIdentifier(QStringLiteral("编号"))
                                                                    : platform::quoteIdentifier(keyColumn(kind));
    platform::Statement statement(db, QStringLiteral("SELECT ") + key + QStringLiteral(", ") + quotedList(fields)
                                          + QStringLiteral(" FROM ") + quotedTable(kind));
    while (statement.step()) {
        Values values;
        for (int i = 0; i < fields.size(); ++i)
            values.insert(fields.at(i), statement.columnText(i + 1));
        // Rows are keyed by the key's text; when two rows share a key, the later one read replaces
        // the earlier.
        rows.insert(statement.columnText(0), values);
    }
    return rows;
}

Values readEntry(platform::StatementCache& sql, qint64 id)
{
    const QStringList& fields = fieldsOf(Kind::Entry);
    platform::Statement& statement = sql(QStringLiteral("SELECT ") + quotedList(fields) + QStringLiteral(" FROM data WHERE \"编号\" = ?"));
    statement.bind(1, std::int64_t(id));
    Values values;
    // No row with that number gives empty Values, which merge.cpp's materializeEntry takes as no
    // row here.
    if (statement.step()) {
        for (int i = 0; i < fields.size(); ++i)
            values.insert(fields.at(i), statement.columnText(i));
    }
    statement.reset();
    return values;
}

qint64 writeEntry(platform::StatementCache& sql, qint64 local, const Values& values)
{
    // A local of 0 means no row yet, so the entry is inserted and gets a new number.
    return upsert(sql, Kind::Entry, fieldsOf(Kind::Entry), values, local != 0, QStringLiteral("\"编号\" = ?"),
                  QString::number(local));
}

qint64 insertEntry(platform::StatementCache& sql, const QStringList& values)
{
    const QStringList& columns = fieldsOf(Kind::Entry);
    // The same insert text as writeEntry, because writesOf receives the same columns and
    // condition.
    platform::Statement& insert = sql(writesOf(Kind::Entry, columns, QStringLiteral("\"编号\" = ?")).insert);
    for (int i = 0; i < columns.size(); ++i)
        insert.bind(i + 1, values.value(i));
    insert.step();
    return sql.database().lastInsertRowid();
}

qint64 writeRule(platform::StatementCache& sql, qint64 local, const Values& values)
{
    // The recurring table is created if needed before the first rule is written into it.
    ledgerschema::ensureTable(sql.database(), Table::Recurring);
    return upsert(sql, Kind::Rule, fieldsOf(Kind::Rule), values, local != 0, QStringLiteral("\"编号\" = ?"),
                  QString::number(local));
}

void writeKeyed(platform::StatementCache& sql, Kind kind, const QString& key, const Values& values)
{
    ledgerschema::ensureTable(sql.database(), tableOf(kind));
    Values all = values;
    // The key is put first among the columns and into the values, so an insert carries it. An
    // update sets the key column to the same key.
    all.insert(keyColumn(kind), key);
    upsert(sql, kind, QStringList{keyColumn(kind)} + fieldsOf(kind), all, true,
           platform::quoteIdentifier(keyColumn(kind)) + QStringLiteral(" = ?"), key);
}

void removeRow(const platform::Database& db, Kind kind, const QString& key)
{
    // Removing from a table that does not exist does nothing.
    if (!ledgerschema::hasTable(db, tableOf(kind)))
        return;
    // Rules are removed by their row number 编号 given as text; other kinds, by their key column.
    const QString column = kind == Kind::Rule ? QStringLiteral("编号") : keyColumn(kind);
    platform::Statement remove(db, QStringLiteral("DELETE FROM ") + quotedTable(kind) + QStringLiteral(" WHERE ")
                                       + platform::quoteIdentifier(column) + QStringLiteral(" = ?"));
    remove.bind(1, key);
    remove.step();
}

} // namespace syncing::sharedtables
