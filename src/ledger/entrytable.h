#pragma once

#include "ledger/entry.h"

#include <QtGlobal>

#include <optional>

namespace platform {
class Database;
}

// The statements that read and write one row of table `data` as an Entry, with its fen in
// `amount_fen`, inside a write command of the ledger service (or a read). The only place that
// spells a write of `data`'s columns.
namespace entrytable {

// Inserts the entry (and its fen) and returns its 编号.
qint64 insert(const platform::Database& db, const Entry& entry);
// Sets every column of row `id` to the entry's values, and its fen (none: removed); false when
// there is no such row.
bool write(const platform::Database& db, qint64 id, const Entry& entry);
// Row `id` with its fen; none when there is no such row.
std::optional<Entry> read(const platform::Database& db, qint64 id);

// The fen of row `id`; none when it has none (or the ledger has no table `amount_fen`).
std::optional<qint64> readFen(const platform::Database& db, qint64 id);
// Sets or, without a value, removes the fen of row `id`; makes the table when it is missing.
void writeFen(const platform::Database& db, qint64 id, std::optional<qint64> fen);

} // namespace entrytable
