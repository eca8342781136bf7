#include "ledgerrestore.h"

#include "ledgerrules.h"

#include "platform/convert.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace ledgerrestore {

namespace {

// The columns of table `data` in a ledger, in their order.
const QStringList kLedgerColumns{QStringLiteral("编号"), QStringLiteral("项目名称"), QStringLiteral("项目类别"),
                                 QStringLiteral("时间日期"), QStringLiteral("支出或收入"), QStringLiteral("金额"),
                                 QStringLiteral("项目备注")};

// The reason shown for an engine error while reading a backup: the common ones in the program's
// words, any other one in the engine's.
QString engineProblem(const platform::Database& db, const platform::Error& error)
{
    if (!db.isOpen())
        return error.message();
    switch (sqlite3_errcode(db.handle())) {
    case SQLITE_NOTADB:
        return QStringLiteral("不是数据库文件");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    default:
        return error.message();
    }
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
        if (columns != kLedgerColumns)
            return QStringLiteral("data 表的列不对: ") + columns.join(u',');
    }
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
    platform::Statement rows(db, QStringLiteral("SELECT \"支出或收入\", \"金额\" FROM data"));
    qint64 records = 0;
    int income = 0;
    int expense = 0;
    QString problem;
    while (rows.step()) {
        ++records;
        if (!problem.isEmpty())
            continue;
        try {
            const ledgerrules::Kind kind = ledgerrules::kindOf(rows.columnUtf8(0));
            if (kind == ledgerrules::Kind::Neither)
                continue;
            const std::optional<int> amount = ledgerrules::amountOf(rows.columnUtf8(1));
            if (!amount)
                continue;
            int& sum = kind == ledgerrules::Kind::Income ? income : expense;
            sum = platform::checkedAdd(sum, *amount);
        } catch (const platform::Error& e) {
            problem = e.message();
        }
    }
    info.records = records;
    if (problem.isEmpty()) {
        try {
            info.net = platform::checkedSubtract(income, expense);
            info.income = income;
            info.expense = expense;
        } catch (const platform::Error& e) {
            problem = e.message();
        }
    }
    info.totalsProblem = problem;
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

struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

// Copies the whole of `source` into `target` in one step: one read transaction on the source, one
// write transaction on the target, which the engine rolls back when the copy does not complete.
void copyDatabase(const platform::Database& target, const platform::Database& source)
{
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(target.handle(), "main", source.handle(), "main"));
    if (!backup)
        throw platform::Error(target.errorText());
    const int stepped = sqlite3_backup_step(backup.get(), -1);
    const int finished = sqlite3_backup_finish(backup.release());
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw platform::Error(target.errorText());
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

BackupCopy::BackupCopy(const QString& path)
{
    m_memory.openExisting(QStringLiteral(":memory:"));
    const QString problem =
        readLedger(path, [this](const platform::Database& db) { copyDatabase(m_memory, db); });
    if (!problem.isEmpty())
        throw platform::Error(QStringLiteral("无法读取: ") + problem);
}

void BackupCopy::restoreInto(const platform::Database& ledger) const
{
    try {
        copyDatabase(ledger, m_memory);
    } catch (const platform::Error& e) {
        throw platform::Error(QStringLiteral("恢复数据库失败,当前数据库没有改变: ") + e.message());
    }
}

} // namespace ledgerrestore
