#pragma once

#include "ledger/entry.h"
#include "ledger/ledgerservice.h"

#include "platform/core/sqlite.h"

#include "sync/syncengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One computer of the family for the tests of sharing a ledger: its own program folder with its
// ledger and sync.ini, its ledger service and its sync engine. Throws fixture::SetupFailed when it
// cannot be made.
namespace synctest {

// Logs and ledgers are synced to disk after every write; in memory when the machine offers it, so
// that thousands of rounds take seconds.
QString temporaryTemplate();

struct Computer {
    QTemporaryDir dir{temporaryTemplate()};
    QString name;
    QString folder;
    qint64 wallOffsetMs = 0;
    platform::Database db;
    LedgerService service;
    std::unique_ptr<syncing::SyncEngine> engine;

    // An empty `sharedFolder`: a ledger kept alone, not shared (yet). `offsetMs` sets this
    // computer's clock off the real one.
    Computer(const QString& machine, const QString& sharedFolder, qint64 offsetMs = 0);

    QString ledgerPath() const { return dir.filePath(QStringLiteral("data.mdb")); }
    // The program started again: a new engine on the same ledger and settings.
    void restart();
    // 立即同步: what panel 4 would say.
    QString sync() { return engine->syncNow(); }

    // Every row of `sql`, each value as text.
    QList<QStringList> rows(const QString& sql) const;
    // The ledger's entries as the family sees them, without the numbers each computer gives them.
    QList<QStringList> entries() const;
    // The budgets, members and rules, likewise.
    QList<QStringList> others() const;
    // 编号 of the entry of this name; 0 when there is none.
    qint64 idOf(const QString& itemName) const;
};

// An expense of 2026/12/1 whose remark tells it apart.
Entry entry(const QString& name, const QString& amount, const QString& tag, const QString& category = QStringLiteral("餐饮"));

} // namespace synctest
