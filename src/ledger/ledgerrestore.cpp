#include "ledger/ledgerrestore.h"

#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/backup.h"
#include "platform/core/convert.h"
#include "platform/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>

namespace ledgerrestore {

namespace {

// The reason shown for an engine error while reading a backup: the common ones in the program's
// words, any other one in the engine's.
QString engineProblem(const platform::Database& db, const platform::Error& error)
{
    if (!db.isOpen())
        return error.message();
    switch (db.lastFailure()) {
    case platform::Database::Failure::NotADatabase:
        return QStringLiteral("不是数据库文件");
    case platform::Database::Failure::Corrupt:
        return QStringLiteral("数据库文件已损坏");
    case platform::Database::Failure::Other:
        break;
    }
    return error.message();
}

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Why the database open on `db` is not a ledger; empty when it is one. Throws engine errors.
QString ledgerProblem(const platform::Database& db)
{
    {
        platform::Statement table(db, QStringLiteral("SELECT count(*) FROM sqlite_master "
                                                     "WHERE type = 'table' AND name = 'data' COLLATE NOCASE"));
        if (!table.step() || table.columnInt64(0) == 0)
            return QStringLiteral("没有 data 表");
    }
    {
        platform::Statement info(db, QStringLiteral("PRAGMA table_info(data)"));
        QStringList columns;
        while (info.step())
            columns.append(textOf(info.columnUtf8(1)));
        // A backup of an older version lacks the newer columns: the restore adds them.
        if (columns != ledgerschema::dataColumns() && !ledgerschema::olderDataColumns().contains(columns))
            return QStringLiteral("data 表的列不对: ") + columns.join(u',');
    }
    // Any older version is brought up to date when restored; a newer one is not understood.
    const int version = ledgerschema::version(db);
    if (version > ledgerschema::kVersion)
        return QStringLiteral("数据库版本 %1 比本程序新").arg(version);
    platform::Statement check(db, QStringLiteral("PRAGMA integrity_check"));
    const QString verdict = check.step() ? textOf(check.columnUtf8(0)) : QString();
    if (verdict == QStringLiteral("ok"))
        return {};
    // The first finding, without the engine's "*** in database main ***" heading line.
    QStringList lines = verdict.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("***")); });
    return QStringLiteral("完整性检查未通过: ") + lines.value(0, verdict).trimmed();
}

// Counts the rows and the totals of a ledger that passed the checks.
void countLedger(const platform::Database& db, BackupInfo& info)
{
    // The kind and the amount, in that order.
    const QStringList& columns = ledgerschema::entryColumns();
    platform::Statement rows(db, ledgerschema::selectSql(ledgerschema::Table::Data, {columns.at(3), columns.at(4)}));
    qint64 records = 0;
    ledgerrules::Totals totals(ledgerrules::Totals::Policy::Checked32);
    while (rows.step()) {
        ++records;
        totals.add(ledgerrules::kindOf(rows.columnUtf8(0)), rows.columnUtf8(1));
    }
    info.records = records;
    info.totalsProblem = totals.problem();
    if (info.totalsProblem.isEmpty()) {
        info.income = int(totals.income());
        info.expense = int(totals.expense());
        info.net = int(totals.net());
    }
}

// Runs `read` inside one read transaction of a read-only connection to `path`, so that the checks
// and what follows them see the same file. Gives the reason when the file is not a ledger.
template <typename Read>
QString readLedger(const QString& path, Read read)
{
    platform::Database db;
    try {
        db.openReadOnly(path);
        db.exec(QStringLiteral("BEGIN"));
        const QString problem = ledgerProblem(db);
        if (!problem.isEmpty())
            return problem;
        read(db);
        db.exec(QStringLiteral("COMMIT"));
        return {};
    } catch (const platform::Error& e) {
        return engineProblem(db, e);
    }
}

FileStamp stampOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    const auto ns = [](const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return {qint64(status.st_ino), qint64(status.st_size), ns(status.st_mtim), ns(status.st_ctim)};
}

// A backup as the list first shows it: its name, time and stamp, not read yet.
BackupInfo listedFile(const QFileInfo& file)
{
    BackupInfo info;
    info.fileName = file.fileName();
    info.path = file.absoluteFilePath();
    info.modified = file.lastModified();
    info.stamp = stampOf(info.path);
    return info;
}

} // namespace

bool isBackupFileName(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral("_BAK_.mdb"));
}

BackupInfo readBackup(const QString& path)
{
    BackupInfo info = listedFile(QFileInfo(path));
    info.problem = readLedger(path, [&info](const platform::Database& db) { countLedger(db, info); });
    info.checked = true;
    return info;
}

QList<BackupInfo> listBackupFiles(const QString& folder)
{
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const QFileInfo& file) { return !isBackupFileName(file.fileName()); }),
                files.end());
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aTime = a.lastModified();
        const QDateTime bTime = b.lastModified();
        return aTime != bTime ? aTime > bTime : a.fileName() > b.fileName();
    });
    QList<BackupInfo> backups;
    for (const QFileInfo& file : files)
        backups.append(listedFile(file));
    return backups;
}

QList<BackupInfo> listBackups(const QString& folder, const QList<BackupInfo>& known)
{
    QList<BackupInfo> backups = listBackupFiles(folder);
    for (BackupInfo& backup : backups) {
        const auto same = std::find_if(known.begin(), known.end(), [&](const BackupInfo& info) {
            return info.path == backup.path && info.stamp == backup.stamp;
        });
        backup = same != known.end() ? *same : readBackup(backup.path);
    }
    return backups;
}

QString beforeRestoreName(const QDateTime& now, int attempt)
{
    QString time = now.time().toString(QStringLiteral("HHmmss"));
    if (attempt > 1)
        time += u'-' + QString::number(attempt);
    return platform::backupFileName(platform::dateText(now.date()) + QStringLiteral("_恢复前_") + time
                                    + QStringLiteral("_BAK_"));
}

QString backUpBeforeRestore(const QString& ledgerPath, const QString& folder, const QDateTime& now)
{
    // Far more restores than anyone makes in one second; the names run out only in a folder
    // filled on purpose.
    constexpr int kAttempts = 100;
    QString name;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        name = beforeRestoreName(now, attempt);
        const platform::NewBackup result = platform::backupDatabaseAsNew(ledgerPath, folder + name);
        if (result == platform::NewBackup::Written)
            return name;
        if (result == platform::NewBackup::Failed)
            break;
    }
    throw platform::Error(QStringLiteral("恢复前备份当前数据库到 %1 失败,没有恢复任何数据").arg(name));
}

BackupCopy::BackupCopy(const QString& path)
{
    m_memory.openExisting(QStringLiteral(":memory:"));
    const QString problem =
        readLedger(path, [this](const platform::Database& db) { platform::OnlineBackup(m_memory, db).copyAll(); });
    if (!problem.isEmpty())
        throw platform::Error(QStringLiteral("无法读取: ") + problem);
}

void BackupCopy::restoreInto(LedgerService& ledger)
{
    try {
        // The copy is brought up to this program's version first, so that the ledger is replaced
        // in one step by a ledger of today's version, or not at all.
        ledgerschema::migrate(m_memory);
        ledger.replaceWith(m_memory);
    } catch (const platform::Error& e) {
        throw platform::Error(QStringLiteral("恢复数据库失败,当前数据库没有改变: ") + e.message());
    }
}

} // namespace ledgerrestore
