/*
 * Builds the state the windows share. The preload starts reading the ledger file in the first
 * initializer. The service and both datasets are then bound to the one connection, and each
 * dataset writes through the service's row writer.
 */
#include "ledgersession.h"

#include "Unit_mokuai.h"

#include "platform/core/programfolder.h"

LedgerSession::LedgerSession()
    : m_preload(std::make_unique<LedgerPreload>(platform::programFolder() + QStringLiteral("data.mdb")))
    , connection(std::make_unique<platform::Database>())
    , sync(ledger, platform::programFolder() + QStringLiteral("data.mdb"))
{
    ledger.setDatabase(connection.get());
    listQuery.setDatabase(connection.get());
    lookupQuery.setDatabase(connection.get());
    listQuery.setWriter(&ledger.rowWriter());
    lookupQuery.setWriter(&ledger.rowWriter());
    QObject::connect(&ledger, &LedgerService::changed, &ledger, &FollowLedgerChange);
}

LedgerSession::~LedgerSession() = default;

bool LedgerSession::takePreloadedLedger()
{
    // Moved out first, so any later call finds no preload and returns false.
    const std::unique_ptr<LedgerPreload> preload = std::move(m_preload);
    return preload && preload->takeInto(*connection, listQuery);
}

void LedgerSession::dropLedger()
{
    listQuery.close();
    lookupQuery.close();
    listQuery.setDatabase(nullptr);
    lookupQuery.setDatabase(nullptr);
    ledger.setDatabase(nullptr);
    connection.reset();
}
