#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

// Every table of the ledger file, its columns and its statement of creation: the one place that
// spells them. Table `data` is the design's; the others are made when first written.
namespace ledgerschema {

// The schema version that this program writes into PRAGMA user_version. Version 1 is the ledger
// of table `data`, with the tables below made on demand.
constexpr int kVersion = 1;

enum class Table { Data, Budget, Recurring, Deleted };

QString tableName(Table table);

// An entry's six columns, in the order of Entry::values().
const QStringList& entryColumns();
// Table `data`'s seven columns: 编号 first, then the entry's six.
const QStringList& dataColumns();
// Table `budget`'s columns: the category (the whole expense is "(全部支出)") and its monthly budget.
const QStringList& budgetColumns();
// The columns of table `recurring` that a rule's window writes: the entry it makes (without a
// date), then its schedule; 编号 and 已记到 are not among them.
const QStringList& ruleColumns();
// Table `deleted`'s columns: those of `data`, then 删除时间.
const QStringList& deletedColumns();

// The statement that makes the table when it is missing.
QString createSql(Table table);
// Makes the table when it is missing; for use inside a write that needs it.
void ensureTable(const platform::Database& db, Table table);
bool hasTable(const platform::Database& db, Table table);

// "INSERT INTO <table> (<columns>) VALUES (?, …)" with the names quoted.
QString insertSql(Table table, const QStringList& columns);
// "SELECT <columns> FROM <table>" with the names quoted.
QString selectSql(Table table, const QStringList& columns);

// The ledger's schema version (PRAGMA user_version).
int version(const platform::Database& db);
// Makes an empty ledger of this version in a new, empty database.
void create(const platform::Database& db);
// Brings an older ledger up to this program's version; a read-only one, or a file without table
// `data`, is left as it is. A newer one is left as it is too, and the connection made read-only
// (`PRAGMA query_only`): throws Error naming both versions.
void migrate(const platform::Database& db);

} // namespace ledgerschema
