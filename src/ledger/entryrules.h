#pragma once

#include "ledger/entry.h"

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

// What keeps an entry out of the ledger's totals, in the order it is checked; each writer words
// it in its own message.
enum class EntryProblem {
    None,
    NoName,           // 项目名称 empty
    NoCategory,       // 项目类别 empty
    NoKind,           // 支出或收入 none of "支出", "收入" and "转账"
    NoAmount,         // 金额 empty
    UnreadableAmount, // 金额 not a whole number the totals can read
};
EntryProblem entryProblem(const Entry& entry);

} // namespace entryrules
