#pragma once

#include "ledger/ledgerpreload.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgertotals.h"
#include "ledger/ledgerundo.h"

#include "platform/core/dataset.h"
#include "platform/core/sqlite.h"

#include "sync/syncengine.h"

#include <memory>

// What the windows share of the open ledger, wired once: the one connection, the design's two
// datasets writing through the ledger service, the totals' kept amounts and the undo history, each
// following every committed write, and the sync with the family's other computers. The window set owns it; the main window reaches its parts under
// the design's names.
class LedgerSession {
public:
    // Starts reading data.mdb of the program folder at once, while the windows are built.
    LedgerSession();
    ~LedgerSession();
    LedgerSession(const LedgerSession&) = delete;
    LedgerSession& operator=(const LedgerSession&) = delete;

    // Once, at the start: the ledger's connection and rows as the preload found them, when it
    // could open and read the file; false when the ledger is to be opened as usual.
    bool takePreloadedLedger();
    // After a failed start: nothing is bound to a ledger any more.
    void dropLedger();

private:
    // First, so that it starts before the rest and is waited for after it.
    std::unique_ptr<LedgerPreload> m_preload;

public:
    // The one connection of the ledger; gone after a failed start.
    std::unique_ptr<platform::Database> connection;
    platform::Dataset listQuery{QStringLiteral("ADOQuery1")};
    platform::Dataset lookupQuery{QStringLiteral("ADOQuery2")};
    platform::DataSource listSource{&listQuery};
    // Every write of the program goes through the service, which announces it when committed.
    LedgerService ledger;
    // The totals' amounts as the last pass over the rows found them, kept in step with the writes.
    AmountLists amountLists;
    // The changes made since the start, for Ctrl+Z.
    UndoHistory history{ledger};
    // The ledger kept in step with the family's other computers, when sync.ini names a folder.
    syncing::SyncEngine sync;
};
