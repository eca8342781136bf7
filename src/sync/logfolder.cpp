#include "sync/logfolder.h"

#include "platform/core/errors.h"
#include "sync/logrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace syncing {

namespace {

const QString logSuffix = QStringLiteral(".log");

platform::Error writeError(const QString& path, const QString& reason)
{
    return platform::Error(QStringLiteral("无法写入同步记录 \"%1\"。%2").arg(path, reason));
}

// fsync of a file or a folder by its path: a folder's entry for a new file survives a power cut only
// once the folder is synced.
bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

LogFolder::LogFolder(const QString& sharedFolder, QString machine)
    : m_dir(QDir(sharedFolder).filePath(subfolderName())), m_machine(std::move(machine))
{
}

QString LogFolder::ownLogPath() const
{
    return QDir(m_dir).filePath(m_machine + logSuffix);
}

QString LogFolder::machineOfFile(const QString& fileName)
{
    // Hidden files are the sync tools' own (".syncthing.x.log.tmp", ".stfolder").
    if (fileName.startsWith(QLatin1Char('.')))
        return {};
    QString name = fileName;
    // Cloud drives: "笔记本(冲突副本 2026-12-17).log", "笔记本 （冲突 1）.log", also after the suffix.
    static const QRegularExpression conflictNote(QStringLiteral("\\s*[(（]冲突[^)）]*[)）]"));
    name.remove(conflictNote);
    if (!name.endsWith(logSuffix))
        return {};
    name.chop(logSuffix.size());
    // Syncthing: "<name>.sync-conflict-<date>-<time>-<device>" before the suffix.
    static const QRegularExpression syncthing(QStringLiteral("\\.sync-conflict-[0-9]{8}-[0-9]{6}(-[A-Z0-9]+)?$"));
    name.remove(syncthing);
    // Copies numbered by a NAS or a file manager: "笔记本 (1)".
    static const QRegularExpression numbered(QStringLiteral(" \\([0-9]+\\)$"));
    name.remove(numbered);
    return name.trimmed();
}

QList<LogFile> LogFolder::otherLogs() const
{
    QList<LogFile> logs;
    const QDir dir(m_dir);
    const QString own = m_machine + logSuffix;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name == own)
            continue;
        const QString machine = machineOfFile(name);
        if (!machine.isEmpty())
            logs.append({dir.filePath(name), machine});
    }
    return logs;
}

RecordRead LogFolder::readLog(const QString& path, qint64 offset, const PayloadOpener& open)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("无法读取同步记录 \"%1\"。%2").arg(path, file.errorString()));
    if (offset > file.size())
        offset = 0;
    if (!file.seek(offset))
        throw platform::Error(QStringLiteral("无法读取同步记录 \"%1\"。%2").arg(path, file.errorString()));
    RecordRead read = readRecords(file.readAll(), 0, open);
    read.stoppedAt += offset;
    return read;
}

void LogFolder::append(const QList<QByteArray>& payloads)
{
    const QString path = ownLogPath();
    const bool folderIsNew = !QFileInfo::exists(m_dir);
    if (!QDir().mkpath(m_dir))
        throw writeError(path, QStringLiteral("无法创建文件夹 \"%1\"").arg(m_dir));
    if (folderIsNew && !syncPath(QFileInfo(m_dir).absolutePath(), true))
        throw writeError(path, QStringLiteral("无法同步文件夹到磁盘"));
    const bool isNew = !QFile::exists(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw writeError(path, file.errorString());
    if (!m_tailChecked) {
        // Only this computer writes here, so a frame cut short at the end is what a crash of this
        // program left, unsent, and no other computer has read past it. A damaged frame is something
        // else's doing and may be followed by records already sent: it is not cut, and nothing is
        // written behind it where no reader would reach.
        const FrameRead read = readFrames(file.readAll());
        if (read.tail == LogTail::Damaged)
            throw writeError(path, QStringLiteral("本机的同步记录已损坏"));
        if (read.tail == LogTail::Torn && !file.resize(read.stoppedAt))
            throw writeError(path, file.errorString());
        m_tailChecked = true;
    }
    QByteArray bytes;
    for (const QByteArray& payload : payloads)
        bytes.append(frame(payload));
    const qint64 start = file.size();
    if (!file.seek(start) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.resize(start);
        throw writeError(path, reason);
    }
    if (::fsync(file.handle()) != 0) {
        file.resize(start);
        throw writeError(path, QStringLiteral("无法同步到磁盘"));
    }
    file.close();
    if (isNew && !syncPath(m_dir, true))
        throw writeError(path, QStringLiteral("无法同步文件夹到磁盘"));
}

} // namespace syncing
