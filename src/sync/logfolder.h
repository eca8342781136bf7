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
// `<machine>.log` there; every other log, and every copy a sync tool made of one, is only read.
class LogFolder {
public:
    LogFolder(const QString& sharedFolder, QString machine);

    static QString subfolderName() { return QStringLiteral("kestrilan"); }

    const QString& dir() const { return m_dir; }
    const QString& machine() const { return m_machine; }
    QString ownLogPath() const;

    // The computer a file of the folder belongs to: "笔记本.log" and the conflict copies sync tools
    // make of it ("笔记本.sync-conflict-20261217-101500-ABCDEFG.log", "笔记本(冲突副本).log",
    // "笔记本 (1).log") all give "笔记本". Empty for a file that is not a log.
    static QString machineOfFile(const QString& fileName);

    // Every log of the folder except this computer's own file, sorted by name. Conflict copies of
    // this computer's log are listed too: reading records again changes nothing, and such a copy may
    // hold records this computer lost.
    QList<LogFile> otherLogs() const;

    // The records of a log from `offset` on, as readRecords reads them, with `stoppedAt` counted from
    // the file's start: a log that grows is read from where the last read stopped, not from its
    // start. A log now shorter than `offset` (a copy put back by a sync tool) is read from its start;
    // its records are known already and change nothing. Throws platform::Error when it cannot be read.
    static RecordRead readLog(const QString& path, qint64 offset, const PayloadOpener& open = {});

    // Adds the frames of `payloads` to the end of this computer's log and syncs the file (and the
    // folder when the file is new) before returning. A frame that an earlier crash left cut short at
    // the end is cut off first, so that the new records do not sit behind bytes no reader gets past;
    // a damaged frame is refused instead, with nothing written. Throws platform::Error on failure;
    // the records are then not to be marked sent.
    void append(const QList<QByteArray>& payloads);

private:
    QString m_dir;
    QString m_machine;
    bool m_tailChecked = false;
};

} // namespace syncing
