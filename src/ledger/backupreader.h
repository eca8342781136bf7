#pragma once

#include "ledger/ledgerrestore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>

// Reads the program folder's backups away from the window's thread, one file at a time, and keeps
// what each version of a file held: a file is read once until it changes. No widgets.
class BackupReader : public QObject {
    Q_OBJECT
public:
    using Read = std::function<ledgerrestore::BackupInfo(const QString& path)>;

    // `read` runs on the reader's own thread; it must open whatever it reads itself.
    explicit BackupReader(Read read = &ledgerrestore::readBackup, QObject* parent = nullptr);
    // Drops the reads not yet begun and waits for the one under way.
    ~BackupReader() override;

    // What this version of the file (its path and stamp) held, when it has been read.
    std::optional<ledgerrestore::BackupInfo> known(const ledgerrestore::BackupInfo& file) const;

    // Reads, in the given order, every listed file whose version is neither known nor being read.
    // Forgets the files that are no longer listed.
    void request(const QList<ledgerrestore::BackupInfo>& files);

signals:
    // A file was read (on the reader's owner's thread); `info.stamp` is the version read.
    void read(const ledgerrestore::BackupInfo& info);

private:
    void finished(const ledgerrestore::BackupInfo& listed, const ledgerrestore::BackupInfo& info);

    Read m_read;
    // By path: the last version read of each file, and the versions queued for reading.
    QHash<QString, ledgerrestore::BackupInfo> m_known;
    QHash<QString, ledgerrestore::FileStamp> m_queued;
    QThreadPool m_pool;
};
