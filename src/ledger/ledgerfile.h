#pragma once

#include <QString>

namespace ledgerfile {

// Creates an empty ledger at `path`, of this program's schema version; a file that is already
// there is left alone, and a ledger that could not be made whole is not left behind.
// Returns false (with the reason in `error`) when no ledger could be made.
bool createIfMissing(const QString& path, QString* error = nullptr);

} // namespace ledgerfile
