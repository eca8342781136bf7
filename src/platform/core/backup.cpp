#include "platform/core/backup.h"

#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "platform/core/sqlite.h"

namespace platform {

namespace {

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
        Database source;
        // Waits, like every connection, for another program's lock on the ledger to go.
        source.openReadOnly(sourcePath);
        // The new copy is written beside the target and replaces the earlier backup in one step,
        // never leaving it half-written.
        replaceFileSafely(targetPath, [&source](const QString& newPath) { copyInto(source, newPath); });
        return true;
    } catch (...) {
        return false;
    }
}

NewBackup backupDatabaseAsNew(const QString& sourcePath, const QString& targetPath) noexcept
{
    try {
        Database source;
        source.openReadOnly(sourcePath);
        const bool written =
            createFileSafely(targetPath, [&source](const QString& newPath) { copyInto(source, newPath); });
        return written ? NewBackup::Written : NewBackup::Exists;
    } catch (...) {
        return NewBackup::Failed;
    }
}

} // namespace platform
