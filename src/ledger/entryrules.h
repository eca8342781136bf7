#pragma once

#include <QSet>
#include <QString>

namespace platform {
class Database;
} // namespace platform

// What the ledger asks of an entry's name, in one place for every writer: the editor, the
// import, the recurring entries and the 回收站.
namespace entryrules {

// Every item name in the ledger, exactly as stored.
QSet<QString> ledgerNames(const platform::Database& ledger);

// True when an entry of `data` has this 项目名称, exactly as stored.
bool nameTaken(const platform::Database& ledger, const QString& itemName);

} // namespace entryrules
