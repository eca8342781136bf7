#pragma once

#include "sync/syncstate.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {
class Database;
class StatementCache;
}

// The ledger's own tables as the sync sees them: each shared thing's row as field names and values
// (the text stored, NULL as empty), read and written. Rules and entries are found by their 编号,
// budgets by their category, members by their name.
namespace syncing::sharedtables {

using Values = QMap<QString, QString>;

// The fields a record of the kind may set, besides LogRecord::deletedField.
const QStringList& fieldsOf(Kind kind);

// Every row of the kind's table: by 编号 (as text) for entries and rules, else by their key.
QMap<QString, Values> readAll(const platform::Database& db, Kind kind);
// One entry's row; empty when there is none.
Values readEntry(platform::StatementCache& sql, qint64 id);

// Writes the row; `local` is its 编号 for entries and rules (0: a new row) and its key for the
// others. Returns the row's 编号 (entries, rules). Throws platform::Error when the table refuses it.
qint64 writeEntry(platform::StatementCache& sql, qint64 local, const Values& values);
// Inserts an entry of these values, in the order of fieldsOf(Kind::Entry); returns its 编号.
qint64 insertEntry(platform::StatementCache& sql, const QStringList& values);
qint64 writeRule(platform::StatementCache& sql, qint64 local, const Values& values);
void writeKeyed(platform::StatementCache& sql, Kind kind, const QString& key, const Values& values);
// Deletes a rule's, a budget's or a member's row (an entry goes to the 回收站 instead).
void removeRow(const platform::Database& db, Kind kind, const QString& key);

} // namespace syncing::sharedtables
