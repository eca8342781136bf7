#pragma once

#include "ledger/entry.h"

#include <QtGlobal>

#include <optional>

namespace platform {
class Database;
}

// The statements that read and write one row of table `data` as an Entry, inside a write command
// of the ledger service (or a read). The only place that spells a write of `data`'s columns.
namespace entrytable {

// Inserts the entry and returns its 编号.
qint64 insert(const platform::Database& db, const Entry& entry);
// Sets every column of row `id` to the entry's values; false when there is no such row.
bool write(const platform::Database& db, qint64 id, const Entry& entry);
// Row `id`; none when there is no such row.
std::optional<Entry> read(const platform::Database& db, qint64 id);

} // namespace entrytable
