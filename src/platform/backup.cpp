#include "backup.h"

#include "errors.h"
#include "sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// One run of SQLite's online backup, finished when it goes out of scope.
class OnlineBackup {
public:
    OnlineBackup(const Database& target, const Database& source)
        : m_target(target)
        , m_backup(sqlite3_backup_init(target.handle(), "main", source.handle(), "main"))
    {
        if (!m_backup)
            throw Error(target.errorText());
    }
    ~OnlineBackup() { sqlite3_backup_finish(m_backup); }
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;

    // Copies all pages in one step, so the whole copy comes from a single read transaction
    // on the source and cannot mix states from before and after another connection's commit.
    void copyAll()
    {
        const int stepped = sqlite3_backup_step(m_backup, -1);
        const int finished = sqlite3_backup_finish(std::exchange(m_backup, nullptr));
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            throw Error(m_target.errorText());
    }

private:
    const Database& m_target;
    sqlite3_backup* m_backup;
};

// rename() would replace even a read-only file, and root passes every access check, so an
// earlier file with no write bits at all is refused for everyone, not only for its owner.
bool canReplace(const QFileInfo& target)
{
    if (!target.exists())
        return true;
    if (!target.isFile())
        return false;
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return target.isWritable() && target.permissions().testAnyFlags(anyWrite);
}

// Fills the empty database file at path with the source; on return the copy is committed,
// synced and closed.
void copyInto(const Database& source, const QString& path)
{
    Database target;
    target.openExisting(path);
    target.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    OnlineBackup(target, source).copyAll();

    // The copy takes the source's header, so a WAL ledger would give a WAL backup that needs
    // side files; the backup must be a single self-contained file.
    Statement mode(target, QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (!mode.step() || mode.columnUtf8(0) != "delete")
        throw Error(QStringLiteral("cannot leave WAL mode: ") + target.errorText());
}

} // namespace

QString backupFileName(const QString& nameText)
{
    QString name = nameText;
    name.replace(u'/', u'-').replace(u'\\', u'-');
    return name + QStringLiteral(".mdb");
}

bool backupDatabase(const QString& sourcePath, const QString& targetPath) noexcept
{
    try {
        const QFileInfo target(targetPath);
        if (!canReplace(target))
            return false;

        Database source;
        // Waits, like every connection, for another program's lock on the ledger to go.
        source.openReadOnly(sourcePath);

        // The new copy is written beside the target, so the final rename stays on one file
        // system and replaces the earlier backup in one step, never leaving it half-written.
        QTemporaryFile temp(target.absolutePath() + u'/' + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!temp.open())
            return false;
        const QString tempPath = temp.fileName();
        // SQLite's POSIX locks would be dropped if another descriptor of the file closed later.
        temp.close();

        copyInto(source, tempPath);

        std::error_code error;
        std::filesystem::rename(QFile::encodeName(tempPath).toStdString(),
                                QFile::encodeName(targetPath).toStdString(), error);
        if (error)
            return false;
        temp.setAutoRemove(false);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
