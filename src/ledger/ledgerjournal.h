#pragma once

namespace platform {
class Database;
}

struct LedgerChange;

// Whoever keeps a record of the ledger's writes beside it (the log another computer reads). The
// service calls it inside each command's transaction, after the command's own steps, so that the
// record and the write commit together or not at all; a throw rolls the command back. It may write
// rows of its own in that transaction, which it adds to the change.
class LedgerJournal {
public:
    virtual ~LedgerJournal() = default;

    virtual void record(const platform::Database& db, LedgerChange& change) = 0;

    // A restore replaces the whole file, the journal's own tables with it: what the journal must
    // keep is read before the copy, and put back and recorded (as the changes the restore made) in
    // the transaction right after it.
    virtual void beforeReplace(const platform::Database& db) = 0;
    virtual void afterReplace(const platform::Database& db, LedgerChange& change) = 0;
};
