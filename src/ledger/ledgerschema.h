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
// of table `data`, with the tables below made on demand; version 2 adds the column 成员 to the
// tables of entries (`data`, `deleted`, `recurring`); version 3 adds 账户 and 对方账户 to them, and
// the tables `amount_fen` (an entry's exact fen) and `account`.
constexpr int kVersion = 3;

enum class Table { Data, Budget, Recurring, Deleted, Member, PhoneEntry, Account, AmountFen, Reconciled };

QString tableName(Table table);

// An entry's columns, in the order of Entry::values(): the design's six, then 成员, 账户, 对方账户.
const QStringList& entryColumns();
// The column of the family member whose entry it is: "成员".
const QString& memberColumn();
// The columns of the account an entry was paid from or into, and of a 转账's other account.
const QString& accountColumn();
const QString& toAccountColumn();
// Table `data`'s columns: 编号 first, then the entry's.
const QStringList& dataColumns();
// Table `data`'s columns before 成员 was added: the design's seven. A ledger or backup of an
// older version has these.
const QStringList& designDataColumns();
// Table `data`'s columns at each earlier version that a ledger or backup may still have: the
// design's seven, then with 成员.
QList<QStringList> olderDataColumns();
// Table `budget`'s columns: the category (the whole expense is "(全部支出)") and its monthly budget.
const QStringList& budgetColumns();
// The columns of table `recurring` that a rule's window writes: the entry it makes (without a
// date), then its schedule, then the member whose entries it makes; 编号 and 已记到 are not among
// them.
const QStringList& ruleColumns();
// Table `deleted`'s columns: those of `data`, then 删除时间.
const QStringList& deletedColumns();
// Table `member`'s columns: the member's name, its place in the family's order and its bill
// holder names (one a line).
const QStringList& memberColumns();
// Table `phone_entry`'s columns: the id a phone gave its entry, the entry's 编号, the paired phone,
// when it was recorded (ISO text) and the amount in fen as typed.
const QStringList& phoneEntryColumns();
// Table `account`'s columns: its name, kind, the member who holds it (empty: the family), the
// card's last four digits, the names bills give it (one a line), the opening balance in fen and
// its date, closed (0 or 1) and its place in the family's order.
const QStringList& accountColumns();
// Table `amount_fen`'s columns: the entry's 编号 and its exact amount in fen.
const QStringList& amountFenColumns();
// Table `reconciled`'s columns: the entry's 编号, the account and the date of the statement it
// was reconciled against.
const QStringList& reconciledColumns();

// The statement that makes the table when it is missing.
QString createSql(Table table);
// Makes the table when it is missing; for use inside a write that needs it.
void ensureTable(const platform::Database& db, Table table);
bool hasTable(const platform::Database& db, Table table);
// Whether the table has the column (a ledger of an older version may lack a newer one).
bool hasColumn(const platform::Database& db, Table table, const QString& column);

// "INSERT INTO <table> (<columns>) VALUES (?, …)" with the names quoted.
QString insertSql(Table table, const QStringList& columns);
// "SELECT <columns> FROM <table>" with the names quoted.
QString selectSql(Table table, const QStringList& columns);
// The same for this ledger's table as it is: 成员, which the tables of a ledger of an older version
// lack while it is open read-only (it was never migrated), reads as empty text there. Every read
// that names 成员 goes through it, so that every view works on every version it may meet.
QString selectSql(const platform::Database& db, Table table, const QStringList& columns);
// One column as an expression for this ledger's table: the column quoted, or, where an older
// ledger's table lacks it, '' (NULL for the exact amount).
QString columnSql(const platform::Database& db, Table table, const QString& column);

// The ledger's schema version (PRAGMA user_version).
int version(const platform::Database& db);
// Makes an empty ledger of this version in a new, empty database.
void create(const platform::Database& db);
// Brings an older ledger up to this program's version; a read-only one, or a file without table
// `data`, is left as it is. A newer one is left as it is too, and the connection made read-only
// (`PRAGMA query_only`): throws Error naming both versions.
void migrate(const platform::Database& db);

} // namespace ledgerschema
