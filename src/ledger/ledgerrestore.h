#pragma once

#include "platform/core/sqlite.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The backups of the program folder: finding them, reading what each holds, and putting one back
// into the open ledger.
class LedgerService;

namespace ledgerrestore {

// What tells one version of a file from another without reading it: a file replaced or written
// to gets a new inode, size or change time.
struct FileStamp {
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    qint64 changedNs = -1;

    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
            && changedNs == other.changedNs;
    }
};

// What one backup file holds, as the restore table lists it.
struct BackupInfo {
    QString fileName;
    QString path;
    QDateTime modified;
    FileStamp stamp;
    // Why the file cannot be restored; empty for a ledger that passed every check.
    QString problem;
    qint64 records = 0;
    // The totals as the main window counts them; empty when an amount cannot be counted, with the
    // reason in totalsProblem.
    std::optional<int> income;
    std::optional<int> expense;
    std::optional<int> net;
    QString totalsProblem;
    // False for a file only listed, whose checks and counts are not known yet.
    bool checked = false;

    bool restorable() const { return checked && problem.isEmpty(); }
};

// True for a backup's file name: one that ends in "_BAK_.mdb".
bool isBackupFileName(const QString& fileName);

// Every backup file in `folder`, newest first, with its name, time and stamp but not yet read:
// what the list can show at once.
QList<BackupInfo> listBackupFiles(const QString& folder);

// Every backup file in `folder`, newest first, each read through its own read-only connection. A
// file whose stamp is still that of its entry in `known` is taken from there, not read again: a
// year of daily backups would otherwise be read in full each time the list is shown.
QList<BackupInfo> listBackups(const QString& folder, const QList<BackupInfo>& known = {});

// Reads one backup: its checks, its record count and its totals. Never throws. Safe on any thread:
// it opens a connection of its own.
BackupInfo readBackup(const QString& path);

// The name of the copy of the ledger taken before a restore at `now`: the date text as the day's
// backup's name has it, "_恢复前_", the time as HHmmss, and "_BAK_.mdb"
// ("2026-12-17_恢复前_141205_BAK_.mdb"). A further try in the same second (`attempt` 2, 3, …) gets
// "-2", "-3", … after the time.
QString beforeRestoreName(const QDateTime& now, int attempt = 1);

// Copies the ledger at `ledgerPath` into `folder` (ending in "/") under the first name of
// beforeRestoreName that no file or folder holds yet: it never lands on an existing file, so no
// backup, the one about to be restored least of all, is ever replaced. Gives the name written;
// throws platform::Error when no copy could be written.
QString backUpBeforeRestore(const QString& ledgerPath, const QString& folder, const QDateTime& now);

// A checked copy of a backup, held in memory: what is restored is exactly what was checked, even
// when another program replaces the file afterwards.
class BackupCopy {
public:
    // Reads and checks the backup; throws platform::Error "无法读取: <reason>" when it is not a ledger.
    explicit BackupCopy(const QString& path);

    // Replaces the whole content of the service's ledger with the copy (every table it holds),
    // brought up to this program's schema version, in one transaction: on failure (thrown as
    // platform::Error) the ledger is left as it was. Then the service announces the replacement.
    void restoreInto(LedgerService& ledger);

private:
    platform::Database m_memory;
};

} // namespace ledgerrestore
