#pragma once

#include "sync/hlc.h"
#include "sync/syncstate.h"

#include "ledger/ledgerjournal.h"

#include "platform/core/sqlite.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>


// Turns each committed command of this computer into records for the other computers: what the
// command changed, field by field, against what the shared state last knew, stamped by this
// computer's clock and put in the outbox in the command's own transaction.
namespace syncing {

class SyncJournal : public LedgerJournal {
public:
    explicit SyncJournal(HybridClock& clock) : m_clock(clock) {}

    // Not logging (the ledger is not shared): only the ids of bill rows are kept, so that a bill
    // imported before the ledger was shared is still one entry with its import on another computer.
    void setLogging(bool logging) { m_logging = logging; }

    void record(const platform::Database& db, LedgerChange& change) override;
    void beforeReplace(const platform::Database& db) override;
    void afterReplace(const platform::Database& db, LedgerChange& change) override;

    // Compares the whole ledger with the shared state and records every difference: a ledger that
    // was kept before it was shared (or changed by a program that does not log) is logged whole.
    void reconcile(const platform::Database& db, LedgerChange& change);
    // Whether every change of the ledger since its last reconcile was logged (none was made while
    // it was not shared): then a start need not compare the whole ledger again.
    static bool wholeLedgerLogged(const platform::Database& db);
    // Logs what the category list `file` changed since the last round (see categorylist.h).
    void logCategories(const platform::Database& db, const QString& file);

private:
    static QString loggedKey();
    void keepKeys(const platform::Database& db, const LedgerChange& change);
    void stampAndSend(platform::StatementCache& sql, SharedObject& object, const QMap<QString, QVariant>& fields);

    HybridClock& m_clock;
    bool m_logging = true;
};

// Recomputes the names `data` shows for the live entries named `names`: of the entries sharing
// one name, the one made on this computer keeps it (else the earliest made), and the others show
// " (2)", " (3)" in the order they were made.
void settleNames(platform::StatementCache& sql, const QStringList& names, const QString& machine, LedgerChange& change);

} // namespace syncing
