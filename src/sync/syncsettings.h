#pragma once

#include <QString>

namespace syncing {

// This computer's sharing, kept in `sync.ini` beside the ledger ([sync] folder=, machine=) so that an
// administrator or a test can set it up without the window. An empty folder means not shared.
struct SyncSettings {
    QString folder;
    QString machine;
};

QString syncSettingsPath(const QString& ledgerPath);
// The host name, or "电脑" when the system gives none.
QString defaultMachineName();

// The settings beside `ledgerPath`; a missing file or key gives no folder and the host name.
SyncSettings readSyncSettings(const QString& ledgerPath);
// Checks both values (refusalOfFolder, refusalOfMachine) and writes them. Throws platform::Error with
// the reason when a value is refused or the file cannot be written.
void writeSyncSettings(const QString& ledgerPath, const SyncSettings& settings);

// Why `folder` cannot be the shared folder of the ledger at `ledgerPath`, in the user's words; empty
// when it can. The ledger itself must never be synced: a folder that is the ledger's own folder or
// holds it at any depth is refused, as is one that does not exist.
QString refusalOfFolder(const QString& folder, const QString& ledgerPath);
// Why `machine` cannot name this computer: its name is the name of its log file.
QString refusalOfMachine(const QString& machine);

} // namespace syncing
