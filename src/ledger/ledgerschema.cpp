#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

namespace ledgerschema {

namespace {

// Quotes each name with platform::quoteIdentifier and keeps their order, so a joined list lines up
// with the value marks or expressions built beside it.
QStringList quoted(const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result.append(platform::quoteIdentifier(name));
    return result;
}

} // namespace

// Gives the names that createSql's statements create; the empty text after the switch is reached
// only by a value outside the enum.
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
    case Table::Account:
        return QStringLiteral("account");
    case Table::AmountFen:
        return QStringLiteral("amount_fen");
    case Table::Reconciled:
        return QStringLiteral("reconciled");
    }
    return {};
}

// One static string shared by reference: the entry, rule, member and account lists all take 成员
// from here, so it is spelled in one place.
const QString& memberColumn()
{
    static const QString column = QStringLiteral("成员");
    return column;
}

const QString& accountColumn()
{
    static const QString column = QStringLiteral("账户");
    return column;
}

const QString& toAccountColumn()
{
    static const QString column = QStringLiteral("对方账户");
    return column;
}

// The order is positional. The service pairs it index by index with Entry::values() and takes
// index 2 as 时间日期, so inserting or moving a name shifts what every index means.
const QStringList& entryColumns()
{
    static const QStringList columns{QStringLiteral("项目名称"), QStringLiteral("项目类别"), QStringLiteral("时间日期"),
                                     QStringLiteral("支出或收入"), QStringLiteral("金额"), QStringLiteral("项目备注"),
                                     memberColumn(), accountColumn(), toAccountColumn()};
    return columns;
}

const QStringList& dataColumns()
{
    // 编号 must stay first: the service finds the key as dataColumns().front(). The list holds ten
    // names.
    static const QStringList columns = QStringList{QStringLiteral("编号")} + entryColumns();
    return columns;
}

const QStringList& designDataColumns()
{
    // The first seven names are 编号 and 项目名称 through 项目备注, everything before 成员.
    static const QStringList columns = dataColumns().mid(0, 7);
    return columns;
}

QList<QStringList> olderDataColumns()
{
    // Built on each call and returned by value. mid(0, 8) adds 成员 only: the columns of a version 2
    // ledger, before 账户 and 对方账户.
    return {designDataColumns(), dataColumns().mid(0, 8)};
}

const QStringList& budgetColumns()
{
    static const QStringList columns{QStringLiteral("项目类别"), QStringLiteral("每月预算")};
    return columns;
}

// Thirteen names: 编号 and 已记到 of the table are left to the database and to the code that enters
// occurrences.
const QStringList& ruleColumns()
{
    static const QStringList columns{QStringLiteral("项目名称"), QStringLiteral("项目类别"),
                                     QStringLiteral("支出或收入"), QStringLiteral("金额"),
                                     QStringLiteral("项目备注"), QStringLiteral("周期"),
                                     QStringLiteral("日"), QStringLiteral("月"),
                                     QStringLiteral("起始"), QStringLiteral("截止"),
                                     memberColumn(), accountColumn(), toAccountColumn()};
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

const QStringList& accountColumns()
{
    // Same order as the account statement in createSql.
    static const QStringList columns{accountColumn(),        QStringLiteral("类型"),     memberColumn(),
                                     QStringLiteral("尾号"), QStringLiteral("账单名称"), QStringLiteral("期初余额分"),
                                     QStringLiteral("期初日期"), QStringLiteral("已关闭"), QStringLiteral("顺序")};
    return columns;
}

const QStringList& amountFenColumns()
{
    // The name at index 1, 金额分, is the one that columnSql, migrate and the service look up to
    // treat the exact amount apart from text columns.
    static const QStringList columns{QStringLiteral("编号"), QStringLiteral("金额分")};
    return columns;
}

const QStringList& reconciledColumns()
{
    static const QStringList columns{QStringLiteral("编号"), accountColumn(), QStringLiteral("对账日期")};
    return columns;
}

// Every statement says IF NOT EXISTS, so running one against an existing table leaves its columns
// and rows untouched. Columns that a table gained later therefore come from migrate, never from
// here.
QString createSql(Table table)
{
    switch (table) {
    case Table::Data:
        // 编号 is the rowid alias that the database fills; every other value is text as typed.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS data ("
                              "\"编号\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "\"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
                              "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT, \"成员\" TEXT, "
                              "\"账户\" TEXT, \"对方账户\" TEXT)");
    case Table::Budget:
        // The CHECK keeps a budget of zero or less out; removing a budget must delete its row
        // instead.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS budget ("
                              "\"项目类别\" TEXT PRIMARY KEY, "
                              "\"每月预算\" INTEGER NOT NULL CHECK (\"每月预算\" > 0))");
    case Table::Recurring:
        // 周期 takes only the three listed periods, and 月, 截止 and 已记到 may be NULL.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS recurring ("
                              "\"编号\" INTEGER PRIMARY KEY, "
                              "\"项目名称\" TEXT NOT NULL, \"项目类别\" TEXT NOT NULL, "
                              "\"支出或收入\" TEXT NOT NULL, \"金额\" TEXT NOT NULL, "
                              "\"项目备注\" TEXT NOT NULL DEFAULT '', "
                              "\"周期\" TEXT NOT NULL CHECK (\"周期\" IN ('每月','每周','每年')), "
                              "\"日\" INTEGER NOT NULL, \"月\" INTEGER, "
                              "\"起始\" TEXT NOT NULL, \"截止\" TEXT, \"已记到\" TEXT, "
                              "\"成员\" TEXT NOT NULL DEFAULT '', "
                              "\"账户\" TEXT NOT NULL DEFAULT '', \"对方账户\" TEXT NOT NULL DEFAULT '')");
    case Table::Deleted:
        // A deleted row keeps its 编号 as a value: the table's own rowid tells its rows apart. A
        // table made before 成员 has the newer columns after 删除时间: every statement names its
        // columns. The entry's fen go with it, so that a 还原 brings them back.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS deleted ("
                              "\"编号\" INTEGER NOT NULL, "
                              "\"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
                              "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT, \"成员\" TEXT, "
                              "\"账户\" TEXT, \"对方账户\" TEXT, "
                              "\"删除时间\" TEXT NOT NULL, \"金额分\" INTEGER)");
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
    case Table::Account:
        // The bill names are one a line; an empty 成员 is the family's own account.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS account ("
                              "\"账户\" TEXT PRIMARY KEY NOT NULL CHECK (\"账户\" <> ''), "
                              "\"类型\" TEXT NOT NULL CHECK (\"类型\" IN ('现金','储蓄卡','信用卡','电子钱包','理财')), "
                              "\"成员\" TEXT NOT NULL DEFAULT '', "
                              "\"尾号\" TEXT NOT NULL DEFAULT '', "
                              "\"账单名称\" TEXT NOT NULL DEFAULT '', "
                              "\"期初余额分\" INTEGER NOT NULL DEFAULT 0, "
                              "\"期初日期\" TEXT NOT NULL DEFAULT '', "
                              "\"已关闭\" INTEGER NOT NULL DEFAULT 0, "
                              "\"顺序\" INTEGER NOT NULL)");
    case Table::AmountFen:
        // One row per entry, keyed by the entry's 编号; an entry without a row has no exact amount.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS amount_fen ("
                              "\"编号\" INTEGER PRIMARY KEY, \"金额分\" INTEGER NOT NULL)");
    case Table::Reconciled:
        // Keyed by 编号, so an entry carries at most one reconciliation.
        return QStringLiteral("CREATE TABLE IF NOT EXISTS reconciled ("
                              "\"编号\" INTEGER PRIMARY KEY, \"账户\" TEXT NOT NULL, \"对账日期\" TEXT NOT NULL)");
    }
    return {};
}

void ensureTable(const platform::Database& db, Table table)
{
    // A no-op when the table already exists, which lets every write call it before it writes.
    db.exec(createSql(table));
}

bool hasColumn(const platform::Database& db, Table table, const QString& column)
{
    // table_info gives one row per column with its name in result column 1. A missing table gives
    // no rows, so the answer is false.
    platform::Statement info(db, QStringLiteral("PRAGMA table_info(") + platform::quoteIdentifier(tableName(table)) + u')');
    while (info.step()) {
        const std::string_view name = info.columnUtf8(1);
        // The names are compared exactly, as QString text.
        if (QString::fromUtf8(name.data(), qsizetype(name.size())) == column)
            return true;
    }
    return false;
}

bool hasTable(const platform::Database& db, Table table)
{
    // The table name is bound as a value rather than quoted into the text; one matching row is
    // enough.
    platform::Statement statement(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    statement.bind(1, tableName(table));
    return statement.step();
}

QString insertSql(Table table, const QStringList& columns)
{
    // One mark per column, in the same order, so the caller binds values 1 to n in the order of
    // columns; two columns give "VALUES (?, ?)".
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO ") + platform::quoteIdentifier(tableName(table)) + QStringLiteral(" (")
        + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", "))
        + u')';
}

QString selectSql(Table table, const QStringList& columns)
{
    // Names the columns as given, with no check that the table has them; the overload below
    // handles ledgers that may lack one.
    return QStringLiteral("SELECT ") + quoted(columns).join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + platform::quoteIdentifier(tableName(table));
}

QString columnSql(const platform::Database& db, Table table, const QString& column)
{
    // A column added by a later version: an exact amount reads as none, any other as empty text.
    if (!hasColumn(db, table, column))
        return column == amountFenColumns().at(1) ? QStringLiteral("NULL") : QStringLiteral("''");
    // A column the table has is read as it is. For a version 1 `data` that lacks 账户, that slot
    // reads '' instead, so the result still has one value per requested column.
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
    // A file that never set user_version reads 0, which migrate treats as a ledger from before
    // versions were recorded.
    return statement.step() ? int(statement.columnInt64(0)) : 0;
}

// Only `data` and `amount_fen` are made here; the other tables appear when a write first calls
// ensureTable. Both tables are made with every column, so the version is set straight to kVersion.
void create(const platform::Database& db)
{
    platform::Transaction transaction(db);
    ensureTable(db, Table::Data);
    ensureTable(db, Table::AmountFen);
    db.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(kVersion));
    transaction.commit();
}

void migrate(const platform::Database& db)
{
    // A file without table `data` is no ledger: it is never written to.
    if (db.isReadOnly() || !hasTable(db, Table::Data))
        return;
    // The version is read only after the read-only and no-`data` cases have returned, so neither
    // ever reaches a write.
    const int from = version(db);
    if (from > kVersion) {
        // A newer program's ledger may hold what this one would write wrongly: nothing is written.
        db.exec(QStringLiteral("PRAGMA query_only = 1"));
        throw platform::Error(QStringLiteral("数据库版本 ") + QString::number(from) + QStringLiteral(" 比本程序新 (本程序为版本 ")
                              + QString::number(kVersion) + QStringLiteral("), 账本只能查看, 不会写入任何内容"));
    }
    // Already current: no transaction is opened and nothing is written.
    if (from == kVersion)
        return;
    // Every ALTER and the version stamp share this transaction, so they commit together.
    platform::Transaction transaction(db);
    // Version 0 is every ledger written before versions were recorded: table `data` as it is.
    // Up to version 1 no entry had a member, up to version 2 none had an account: the columns
    // come empty, so every entry shows as "(未指定)" and counts as before. Each column is added
    // only where it is missing, so a ledger of any earlier version comes up the same way.
    for (const Table table : {Table::Data, Table::Deleted, Table::Recurring}) {
        if (!hasTable(db, table))
            continue;
        // `recurring` declares these columns NOT NULL DEFAULT '' in createSql, and SQLite accepts
        // ADD COLUMN NOT NULL only with a non-null default, which this gives. `data` and `deleted`
        // take plain TEXT, so their older rows read NULL there.
        const QString type = table == Table::Recurring ? QStringLiteral(" TEXT NOT NULL DEFAULT ''") : QStringLiteral(" TEXT");
        for (const QString& column : {memberColumn(), accountColumn(), toAccountColumn()}) {
            if (!hasColumn(db, table, column))
                db.exec(QStringLiteral("ALTER TABLE ") + platform::quoteIdentifier(tableName(table))
                        + QStringLiteral(" ADD COLUMN ") + platform::quoteIdentifier(column) + type);
        }
        // An older `deleted` lacks 金额分. It comes as a nullable INTEGER, so rows deleted before
        // have no exact amount and a 还原 brings back only their 金额.
        if (table == Table::Deleted && !hasColumn(db, table, amountFenColumns().at(1)))
            db.exec(QStringLiteral("ALTER TABLE deleted ADD COLUMN ") + platform::quoteIdentifier(amountFenColumns().at(1))
                    + QStringLiteral(" INTEGER"));
    }
    // `amount_fen` is a table of version 3, so it is created, not altered.
    ensureTable(db, Table::AmountFen);
    // The version is written last, inside the transaction. A failure before the commit leaves the
    // stored version unchanged, and the next open runs the whole migration again.
    db.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(kVersion));
    transaction.commit();
}

} // namespace ledgerschema
