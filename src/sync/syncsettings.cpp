/*
 * Reads and writes the [sync] group of the sync.ini beside the ledger, and judges whether a folder
 * and a computer name may be used. writeSyncSettings runs both checks before it opens the file, so
 * a refused value is never written. readSyncSettings does no checking, and it falls back to
 * defaultMachineName when the name is empty. The folder check compares resolved paths, so a link
 * to the ledger's folder is caught like the folder itself.
 */
#include "sync/syncsettings.h"

#include "platform/core/errors.h"
#include "sync/logfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace syncing {

namespace {

const QString group = QStringLiteral("sync");
const QString folderKey = QStringLiteral("folder");
const QString machineKey = QStringLiteral("machine");

// The path with links resolved, so that a link to the ledger's folder is seen for what it is.
QString realPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath gives an empty string for a path that does not exist, so such a path is
    // compared in its absolute, cleaned form instead.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// Adding the slash before the prefix test keeps sibling names apart: "/a/books" is not inside
// "/a/book", because it does not start with "/a/book/".
bool isSameOrInside(const QString& inner, const QString& outer)
{
    if (inner == outer)
        return true;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

} // namespace

QString syncSettingsPath(const QString& ledgerPath)
{
    return QFileInfo(ledgerPath).absoluteDir().filePath(QStringLiteral("sync.ini"));
}

QString defaultMachineName()
{
    const QString host = QSysInfo::machineHostName().trimmed();
    // A host name that refusalOfMachine would refuse, such as one starting with ".", also gives
    // the fallback name, so the default can always be written back.
    return host.isEmpty() || !refusalOfMachine(host).isEmpty() ? QStringLiteral("电脑") : host;
}

SyncSettings readSyncSettings(const QString& ledgerPath)
{
    QSettings file(syncSettingsPath(ledgerPath), QSettings::IniFormat);
    file.beginGroup(group);
    SyncSettings settings;
    // QSettings splits an unquoted value at commas: a hand-written path with a comma comes back as a
    // list, put together again here rather than read as no folder (write such a path in quotes).
    settings.folder = file.value(folderKey).toStringList().join(QStringLiteral(", ")).trimmed();
    settings.machine = file.value(machineKey).toString().trimmed();
    // A file or key that is missing reads as an empty name, which is why the host name takes its
    // place here.
    if (settings.machine.isEmpty())
        settings.machine = defaultMachineName();
    return settings;
}

void writeSyncSettings(const QString& ledgerPath, const SyncSettings& settings)
{
    const QString folder = settings.folder.trimmed();
    const QString machine = settings.machine.trimmed();
    // The folder is checked first, so when both values are refused only the folder's reason is
    // thrown.
    QString refusal = refusalOfFolder(folder, ledgerPath);
    if (refusal.isEmpty())
        refusal = refusalOfMachine(machine);
    if (!refusal.isEmpty())
        throw platform::Error(refusal);

    const QString path = syncSettingsPath(ledgerPath);
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(group);
    file.setValue(folderKey, folder);
    file.setValue(machineKey, machine);
    file.endGroup();
    // sync() flushes the file now, so status() reports a failed write before this function
    // returns.
    file.sync();
    if (file.status() != QSettings::NoError)
        throw platform::Error(QStringLiteral("无法写入 \"%1\"").arg(path));
}

QString refusalOfFolder(const QString& folder, const QString& ledgerPath)
{
    // An empty folder means not shared, so it is always accepted.
    if (folder.trimmed().isEmpty())
        return {};
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("同步文件夹 \"%1\" 不存在").arg(folder);
    const QString shared = realPath(folder);
    const QString ledgerFolder = realPath(QFileInfo(ledgerPath).absolutePath());
    // Only a shared folder that equals or contains the ledger's folder is refused; a shared folder
    // lying inside the ledger's folder passes this test.
    if (isSameOrInside(ledgerFolder, shared))
        return QStringLiteral("同步文件夹不能包含账本文件 data.mdb: 同步工具会在写入时复制它, 账本会损坏或丢失记录。请选择另一个文件夹");
    return {};
}

QString refusalOfMachine(const QString& machine)
{
    const QString name = machine.trimmed();
    if (name.isEmpty())
        return QStringLiteral("请填写这台电脑的名称");
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("电脑名称不能以 \".\" 开头");
    // Refuses control characters and every character in the listed set.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            return QStringLiteral("电脑名称不能含有 / \\ : * ? \" < > | 等字符");
    // size() counts UTF-16 units, so a name of characters outside the basic plane reaches the
    // limit sooner.
    if (name.size() > 64)
        return QStringLiteral("电脑名称最多 64 个字");
    // Its log would be read as a sync tool's copy of another computer's log.
    if (LogFolder::machineOfFile(name + QStringLiteral(".log")) != name)
        return QStringLiteral("电脑名称不能像同步工具的冲突副本那样结尾");
    return {};
}

} // namespace syncing
