#pragma once

#include <QString>

namespace ledgerfile {

// The statement that makes table `data`: 编号 is the rowid alias that the database fills.
QString createTableSql();

// Creates an empty ledger at `path`; a file that is already there is left alone.
// Returns false (with the reason in `error`) when no ledger could be made.
bool createIfMissing(const QString& path, QString* error = nullptr);

} // namespace ledgerfile
