#pragma once

#include "sync/hlc.h"
#include "sync/logrecord.h"

#include <QList>
#include <QString>

namespace platform {
class Database;
}

struct LedgerChange;

namespace syncing {

// Merges records read from the other computers, inside the ledger service's merge command: per
// field the latest stamp wins, then the ledger's rows follow the shared state (an entry deleted
// there goes to this computer's 回收站 at `deletedAt`). A record read again changes nothing, and
// the result is the same whatever order the records come in. Returns how many records changed
// what this computer knew.
int applyRecords(const platform::Database& db, const QList<LogRecord>& records, HybridClock& clock,
                 const QString& deletedAt, LedgerChange& change);

} // namespace syncing
