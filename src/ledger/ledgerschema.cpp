#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

namespace ledgerschema {

namespace {

QStringList quoted(const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result.append(platform::quoteIdentifier(name));
    return result;
}

} // namespace

QString tableName(Table table)
{
    switch (table) {
    case Table::Data:
        return QStringLiteral("data");
    case Table::Budget:
        return QStringLiteral("budget");
    case Table::Recurring:
        return QStringLiteral("recurring");
    case Table::Deleted:
        return QStringLiteral("deleted");
    case Table::Member:
        return QStringLiteral("member");
    case Table::PhoneEntry:
        return QStringLiteral("phone_entry");
    }
    return {};
}

const QString& memberColumn()
{
    static const QString column = QStringLiteral("成员");
    return column;
}

const QStringList& entryColumns()
{
    static const QStringList columns{QStringLiteral("项目名称"), QStringLiteral("项目类别"), QStringLiteral("时间日期"),
                                     QStringLiteral("支出或收入"), QStringLiteral("金额"), QStringLiteral("项目备注"),
                                     memberColumn()};
    return columns;
}

const QStringList& dataColumns()
{
    static const QStringList columns = QStringList{QStringLiteral("编号")} + entryColumns();
    return columns;
}

const QStringList& designDataColumns()
{
    static const QStringList columns = dataColumns().mid(0, 7);
    return columns;
}

const QStringList& budgetColumns()
{
    static const QStringList columns{QStringLiteral("项目类别"), QStringLiteral("每月预算")};
    return columns;
}

const QStringList& ruleColumns()
{
    static const QStringList columns{QStringLiteral("项目名称"), QStringLiteral("项目类别"),
                                     QStringLiteral("支出或收入"), QStringLiteral("金额"),
                                     QStringLiteral("项目备注"), QStringLiteral("周期"),
                                     QStringLiteral("日"), QStringLiteral("月"),
                                     QStringLiteral("起始"), QStringLiteral("截止"),
                                     memberColumn()};
    return columns;
}

const QStringList& deletedColumns()
{
    static const QStringList columns = dataColumns() + QStringList{QStringLiteral("删除时间")};
    return columns;
}

const QStringList& memberColumns()
{
    static const QStringList columns{memberColumn(), QStringLiteral("顺序"), QStringLiteral("账单户名")};
    return columns;
}

const QStringList& phoneEntryColumns()
{
    static const QStringList columns{QStringLiteral("手机记录编号"), QStringLiteral("编号"), QStringLiteral("手机"),
                                     QStringLiteral("记入时间"), QStringLiteral("分")};
    return columns;
}

QString createSql(Table table)
{
    switch (table) {
    case Table::Data:
        // 编号 is the rowid alias that the database fills; every other value is text as typed.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS data ("
                              "\"编号\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "\"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
                              "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT, \"成员\" TEXT)");
    case Table::Budget:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS budget ("
                              "\"项目类别\" TEXT PRIMARY KEY, "
                              "\"每月预算\" INTEGER NOT NULL CHECK (\"每月预算\" > 0))");
    case Table::Recurring:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS recurring ("
                              "\"编号\" INTEGER PRIMARY KEY, "
                              "\"项目名称\" TEXT NOT NULL, \"项目类别\" TEXT NOT NULL, "
                              "\"支出或收入\" TEXT NOT NULL, \"金额\" TEXT NOT NULL, "
                              "\"项目备注\" TEXT NOT NULL DEFAULT '', "
                              "\"周期\" TEXT NOT NULL CHECK (\"周期\" IN ('每月','每周','每年')), "
                              "\"日\" INTEGER NOT NULL, \"月\" INTEGER, "
                              "\"起始\" TEXT NOT NULL, \"截止\" TEXT, \"已记到\" TEXT, "
                              "\"成员\" TEXT NOT NULL DEFAULT '')");
    case Table::Deleted:
        // A deleted row keeps its 编号 as a value: the table's own rowid tells its rows apart. A
        // table made before 成员 has it last, after 删除时间: every statement names its columns.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS deleted ("
                              "\"编号\" INTEGER NOT NULL, "
                              "\"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
                              "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT, \"成员\" TEXT, "
                              "\"删除时间\" TEXT NOT NULL)");
    case Table::Member:
        // The order is the family's own; the holder names are one a line.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS member ("
                              "\"成员\" TEXT PRIMARY KEY NOT NULL CHECK (\"成员\" <> ''), "
                              "\"顺序\" INTEGER NOT NULL, "
                              "\"账单户名\" TEXT NOT NULL DEFAULT '')");
    case Table::PhoneEntry:
        // The phone's own id keeps a resent entry from being stored twice.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS phone_entry ("
                              "\"手机记录编号\" TEXT PRIMARY KEY NOT NULL, "
                              "\"编号\" INTEGER NOT NULL, "
                              "\"手机\" TEXT NOT NULL, "
                              "\"记入时间\" TEXT NOT NULL, "
                              "\"分\" INTEGER NOT NULL)");
    }
    return {};
}

void ensureTable(const platform::Database& db, Table table)
{
    db.exec(createSql(table));
}

bool hasColumn(const platform::Database& db, Table table, const QString& column)
{
    platform::Statement info(db, QStringLiteral("PRAGMA table_info(") + platform::quoteIdentifier(tableName(table)) + u')');
    while (info.step()) {
        const std::string_view name = info.columnUtf8(1);
        if (QString::fromUtf8(name.data(), qsizetype(name.size())) == column)
            return true;
    }
    return false;
}

bool hasTable(const platform::Database& db, Table table)
{
    platform::Statement statement(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    statement.bind(1, tableName(table));
    return statement.step();
}

QString insertSql(Table table, const QStringList& columns)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO ") + platform::quoteIdentifier(tableName(table)) + QStringLiteral(" (")
        + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
        + u')';
}

QString selectSql(Table table, const QStringList& columns)
{
    return QStringLiteral("SELECT ") + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + platform::quoteIdentifier(tableName(table));
}

QString columnSql(const platform::Database& db, Table table, const QString& column)
{
    if (column == memberColumn() && !hasColumn(db, table, column))
        return QStringLiteral("''");
    return platform::quoteIdentifier(column);
}

QString selectSql(const platform::Database& db, Table table, const QStringList& columns)
{
    QStringList expressions;
    for (const QString& column : columns)
        expressions.append(columnSql(db, table, column));
    return QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + platform::quoteIdentifier(tableName(table));
}

int version(const platform::Database& db)
{
    platform::Statement statement(db, QStringLiteral("PRAGMA user_version"));
    return statement.step() ? int(statement.columnInt64(0)) : 0;
}

void create(const platform::Database& db)
{
    platform::Transaction transaction(db);
    ensureTable(db, Table::Data);
    db.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(kVersion));
    transaction.commit();
}

void migrate(const platform::Database& db)
{
    // A file without table `data` is no ledger: it is never written to.
    if (db.isReadOnly() || !hasTable(db, Table::Data))
        return;
    const int from = version(db);
    if (from > kVersion) {
        // A newer program's ledger may hold what this one would write wrongly: nothing is written.
        db.exec(QStringLiteral("PRAGMA query_only = 1"));
        throw platform::Error(QStringLiteral("数据库版本 ") + QString::number(from) + QStringLiteral(" 比本程序新 (本程序为版本 ")
                              + QString::number(kVersion) + QStringLiteral("), 账本只能查看, 不会写入任何内容"));
    }
    if (from == kVersion)
        return;
    platform::Transaction transaction(db);
    // Version 0 is every ledger written before versions were recorded: table `data` as it is.
    // Up to version 1 no entry had a member: the column comes empty, so every entry shows as
    // "(未指定)" and counts as before.
    for (const Table table : {Table::Data, Table::Deleted, Table::Recurring}) {
        if (!hasTable(db, table) || hasColumn(db, table, memberColumn()))
            continue;
        const QString type = table == Table::Recurring ? QStringLiteral(" TEXT NOT NULL DEFAULT ''") : QStringLiteral(" TEXT");
        db.exec(QStringLiteral("ALTER TABLE ") + platform::quoteIdentifier(tableName(table)) + QStringLiteral(" ADD COLUMN ")
                + platform::quoteIdentifier(memberColumn()) + type);
    }
    db.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(kVersion));
    transaction.commit();
}

} // namespace ledgerschema
