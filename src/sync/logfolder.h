#pragma once

#include "sync/logrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace syncing {

// A log file of the shared folder and the computer whose records it holds.
struct LogFile {
    QString path;
    QString machine;
};

// The program's files inside the shared folder: `<folder>/kestrilan/`. This computer writes only
// `<computer id>.log` there; every other log, and every copy a sync tool made of one, is only read.
class LogFolder {
public:
    LogFolder(const QString& sharedFolder, QString fileName);

    static QString subfolderName() { return QStringLiteral("kestrilan"); }

    const QString& dir() const { return m_dir; }
    QString ownLogPath() const;

    // The computer a file of the folder belongs to, as its file is named: "笔记本.log" and the
    // conflict copies sync tools make of it ("笔记本.sync-conflict-20261217-101500-ABCDEFG.log",
    // "笔记本(冲突副本).log", "笔记本 (1).log") all give "笔记本". Empty for a file that is not a log.
    static QString machineOfFile(const QString& fileName);

    // Every log of the folder except this computer's own file, sorted by name. Conflict copies of
    // this computer's log are listed too: reading records again changes nothing, and such a copy may
    // hold records this computer lost.
    QList<LogFile> otherLogs() const;

    // The records of a log of the first form (no header) from `offset` on, as readRecords reads
    // them, with `stoppedAt` counted from the file's start. A log now shorter than `offset` is read
    // from its start; its records are known already and change nothing. Throws platform::Error when
    // it cannot be read.
    static RecordRead readLog(const QString& path, qint64 offset, const PayloadOpener& open = {});
    // A whole file of the folder. Throws platform::Error when it cannot be read.
    static QByteArray readFile(const QString& path);

    // Adds `frames` to the end of this computer's log and syncs the file (and the folder when the
    // file is new) before returning; gives where they start. Throws platform::Error on failure,
    // with the file cut back to where it was; the records are then not to be marked sent.
    qint64 append(const QByteArray& frames);
    // Puts `bytes` in place of this computer's log in one step (a new file, synced, renamed over
    // it). Throws platform::Error on failure, with the log as it was.
    void replace(const QByteArray& bytes);

private:
    void makeDir() const;

    QString m_dir;
    QString m_fileName;
};

} // namespace syncing
