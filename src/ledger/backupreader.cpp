#include "ledger/backupreader.h"

#include <QSet>

using ledgerrestore::BackupInfo;

BackupReader::BackupReader(Read read, QObject* parent) : QObject(parent), m_read(std::move(read))
{
    // One file at a time, below the window's priority: the reads share the machine with the window,
    // which must answer every click within a frame meanwhile.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

BackupReader::~BackupReader()
{
    m_pool.clear();
    m_pool.waitForDone();
}

std::optional<BackupInfo> BackupReader::known(const BackupInfo& file) const
{
    const auto found = m_known.constFind(file.path);
    if (found == m_known.cend() || !(found->stamp == file.stamp))
        return std::nullopt;
    return *found;
}

void BackupReader::request(const QList<BackupInfo>& files)
{
    QSet<QString> listed;
    for (const BackupInfo& file : files)
        listed.insert(file.path);
    m_known.removeIf([&listed](const auto& entry) { return !listed.contains(entry.key()); });

    for (const BackupInfo& file : files) {
        if (known(file))
            continue;
        const auto queued = m_queued.constFind(file.path);
        if (queued != m_queued.cend() && *queued == file.stamp)
            continue;
        m_queued.insert(file.path, file.stamp);
        m_pool.start([this, file] {
            const BackupInfo info = m_read(file.path);
            // Delivered on this object's thread; dropped with the object if it is gone by then.
            QMetaObject::invokeMethod(this, [this, file, info] { finished(file, info); }, Qt::QueuedConnection);
        });
    }
}

void BackupReader::finished(const BackupInfo& listed, const BackupInfo& info)
{
    const auto queued = m_queued.constFind(listed.path);
    if (queued != m_queued.cend() && *queued == listed.stamp)
        m_queued.erase(queued);
    m_known.insert(info.path, info);
    emit read(info);
}
