#include "ledger/ledgerpreload.h"

#include "ledger/ledgerschema.h"

#include <exception>

LedgerPreload::LedgerPreload(const QString& ledgerPath)
    : m_path(ledgerPath)
{
    try {
        m_opened = std::async(std::launch::async, [path = ledgerPath] {
            Opened opened{std::make_unique<platform::Database>(), {}};
            opened.connection->openExisting(path);
            opened.rows = platform::Dataset::readAhead(*opened.connection,
                                                       ledgerschema::tableName(ledgerschema::Table::Data));
            return opened;
        });
    } catch (const std::exception&) {
        // No thread to be had: the ledger is opened as usual when it is needed.
    }
}

LedgerPreload::~LedgerPreload()
{
    wait();
}

void LedgerPreload::wait() const
{
    if (m_opened.valid())
        m_opened.wait();
}

bool LedgerPreload::takeInto(platform::Database& connection, platform::Dataset& dataset)
{
    if (!m_opened.valid())
        return false;
    try {
        Opened opened = m_opened.get();
        connection.takeOver(*opened.connection);
        dataset.keepReadAhead(std::move(opened.rows));
        return true;
    } catch (const std::exception&) {
        // Whatever failed there fails again, with its own message, when the ledger is opened.
        return false;
    }
}
