#pragma once

#include "platform/core/dataset.h"
#include "platform/core/sqlite.h"

#include <QString>

#include <future>
#include <memory>

// The ledger opened and its rows read on a thread of their own, started while the main window is
// still being built, so that the start reads the table once and beside the window's own work.
// Nothing is written, and a file that is not there is not made.
class LedgerPreload {
public:
    explicit LedgerPreload(const QString& ledgerPath);
    // Waits for the thread when nothing took its work.
    ~LedgerPreload();
    LedgerPreload(const LedgerPreload&) = delete;
    LedgerPreload& operator=(const LedgerPreload&) = delete;

    // Waits until the thread has opened and read the ledger, or failed to.
    void wait() const;
    // Waits for the read. When `ledgerPath` opened and its table of entries read, `connection` takes
    // over the opened connection and `dataset` keeps the rows for its next open of that table, and
    // the answer is true; otherwise nothing changes and the ledger is to be opened as usual. Once
    // only: later calls answer false.
    bool takeInto(platform::Database& connection, platform::Dataset& dataset);

private:
    struct Opened {
        std::unique_ptr<platform::Database> connection;
        platform::Dataset::ReadAhead rows;
    };
    QString m_path;
    std::future<Opened> m_opened;
};
