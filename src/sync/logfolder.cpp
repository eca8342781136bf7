/*
 * Keeps this computer's log inside a subfolder of the shared folder and reads the logs of the
 * other computers there. The constructor fixes the folder and file name; `otherLogs` lists the
 * folder and maps each file name to a computer through `machineOfFile`, skipping the own file by
 * its exact name. `readLog` and `readFile` only read, while `append` and `replace` write only the
 * own log, and both create the folder through `makeDir` first. Writes are made durable with fsync
 * of the file and, for a new file or folder, of the folder holding it.
 */
#include "sync/logfolder.h"

#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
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
    // O_DIRECTORY makes the call fail when a folder is asked for and the path is not one;
    // read-only access is enough for fsync, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

LogFolder::LogFolder(const QString& sharedFolder, QString fileName)
    : m_dir(QDir(sharedFolder).filePath(subfolderName())), m_fileName(std::move(fileName))
{
}

QString LogFolder::ownLogPath() const
{
    return QDir(m_dir).filePath(m_fileName + logSuffix);
}

QString LogFolder::machineOfFile(const QString& fileName)
{
    // Hidden files are the sync tools' own (".syncthing.x.log.tmp", ".stfolder").
    if (fileName.startsWith(QLatin1Char('.')))
        return {};
    // The conflict note is removed before the suffix test, so a note placed after ".log" still
    // leaves a name ending in ".log".
    QString name = fileName;
    // Cloud drives: "笔记本(冲突副本 2026-12-17).log", "笔记本 （冲突 1）.log", also after the suffix.
    static const QRegularExpression conflictNote(QStringLiteral("\\s*[(（]冲突[^)）]*[)）]"));
    name.remove(conflictNote);
    if (!name.endsWith(logSuffix))
        return {};
    name.chop(logSuffix.size());
    // Syncthing: "<name>.sync-conflict-<date>-<time>-<device>" before the suffix.
    static const QRegularExpression syncthing(QStringLiteral("\\.sync-conflict-[0-9]{8}-[0-9]{6}(-[A-Z0-9]+)?$"));
    // Removals run in this order on the name without its suffix: "a (1).log" becomes "a (1)", and
    // then "a".
    name.remove(syncthing);
    // Copies numbered by a NAS or a file manager: "笔记本 (1)".
    static const QRegularExpression numbered(QStringLiteral(" \\([0-9]+\\)$"));
    name.remove(numbered);
    // Spaces left around the name are dropped; a name that ends up empty gives empty, so the file
    // is not taken for a log.
    return name.trimmed();
}

QList<LogFile> LogFolder::otherLogs() const
{
    QList<LogFile> logs;
    const QDir dir(m_dir);
    const QString own = m_fileName + logSuffix;
    // Hidden files are listed but then dropped by `machineOfFile`; sorting by name keeps the order
    // of the result stable between calls.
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
    // A log that shrank or was replaced is read from its start rather than failing the seek.
    if (offset > file.size())
        offset = 0;
    if (!file.seek(offset))
        throw platform::Error(QStringLiteral("无法读取同步记录 \"%1\"。%2").arg(path, file.errorString()));
    RecordRead read = readRecords(file.readAll(), 0, open);
    // The bytes were read from `offset`, so `stoppedAt` is moved back to file positions: offset
    // 100 and a stop 40 bytes into the tail give 140.
    read.stoppedAt += offset;
    return read;
}

QByteArray LogFolder::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("无法读取同步记录 \"%1\"。%2").arg(path, file.errorString()));
    return file.readAll();
}

void LogFolder::makeDir() const
{
    // Checked before `mkpath`, since the folder always exists afterwards.
    const bool folderIsNew = !QFileInfo::exists(m_dir);
    if (!QDir().mkpath(m_dir))
        throw writeError(ownLogPath(), QStringLiteral("无法创建文件夹 \"%1\"").arg(m_dir));
    // The parent's entry for a new folder is made durable, as is done for a new file in the
    // folder.
    if (folderIsNew && !syncPath(QFileInfo(m_dir).absolutePath(), true))
        throw writeError(ownLogPath(), QStringLiteral("无法同步文件夹到磁盘"));
}

qint64 LogFolder::append(const QByteArray& bytes)
{
    const QString path = ownLogPath();
    makeDir();
    const bool isNew = !QFile::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw writeError(path, file.errorString());
    // The size before writing is both where the frames go and the length to cut back to on
    // failure.
    const qint64 start = file.size();
    if (!file.seek(start) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.resize(start);
        throw writeError(path, reason);
    }
    // `flush` only hands Qt's buffer to the system; fsync puts the bytes on disk, and on failure
    // the file is cut back too.
    if (::fsync(file.handle()) != 0) {
        file.resize(start);
        throw writeError(path, QStringLiteral("无法同步到磁盘"));
    }
    file.close();
    if (isNew && !syncPath(m_dir, true))
        throw writeError(path, QStringLiteral("无法同步文件夹到磁盘"));
    // The caller gets the offset at which these frames begin.
    return start;
}

void LogFolder::replace(const QByteArray& bytes)
{
    makeDir();
    try {
        platform::writeFileSafely(ownLogPath(), bytes, {false});
    } catch (const platform::Error& e) {
        // The error is given again under the own log's path, keeping the message of the failed
        // write.
        throw writeError(ownLogPath(), e.message());
    }
}

} // namespace syncing
