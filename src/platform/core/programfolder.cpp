#include "platform/core/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

namespace platform {

namespace {

const QString kLedgerName = QStringLiteral("data.mdb");

QString& overriddenFolder()
{
    static QString folder;
    return folder;
}

// Decided on first use: the first start of an installed copy makes the user's ledger here.
const QString& runningProgramFolder()
{
    static const QString folder = locateProgramFolder(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kestrilan"));
    return folder;
}

QByteArray readWhole(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    const QByteArray bytes = file.readAll();
    ok = file.error() == QFileDevice::NoError;
    return bytes;
}

// The user's own folder is private: the ledger is the household's accounts.
bool makePrivateFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QFileInfo info(folder);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return QDir(info.absolutePath()).mkdir(info.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Copies the template to a temporary file beside the target, checks it byte for byte, then
// renames it to the target; a target that appeared meanwhile is left as it is.
bool copyTemplate(const QString& templatePath, const QString& target)
{
    bool readOk = false;
    const QByteArray bytes = readWhole(templatePath, readOk);
    if (!readOk || bytes.isEmpty())
        return false;

    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return false;
    bool checkOk = false;
    if (readWhole(temp.fileName(), checkOk) != bytes || !checkOk)
        return false;
    temp.close();
    // QFile's rename refuses an existing target, so a ledger is never replaced. The renamed
    // file would still be removed with the temporary file object.
    if (!temp.rename(target))
        return false;
    temp.setAutoRemove(false);
    return true;
}

} // namespace

QString ledgerTemplatePath(const QString& executableFolder)
{
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/kestrilan/") + kLedgerName);
}

QString locateProgramFolder(const QString& executableFolder, const QString& userDataFolder)
{
    const QString ownFolder = QDir::cleanPath(executableFolder);
    if (QFileInfo::exists(ownFolder + u'/' + kLedgerName))
        return ownFolder;

    const QString templatePath = ledgerTemplatePath(ownFolder);
    if (userDataFolder.isEmpty() || !QFileInfo(templatePath).isFile())
        return ownFolder;

    const QString userFolder = QDir::cleanPath(userDataFolder);
    const QString ledger = userFolder + u'/' + kLedgerName;
    if (!QFileInfo::exists(ledger) && makePrivateFolder(userFolder))
        copyTemplate(templatePath, ledger);
    return userFolder;
}

QString programFolder()
{
    const QString& folder = overriddenFolder();
    QString path = folder.isEmpty() ? runningProgramFolder() : folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

void setProgramFolder(const QString& folder)
{
    overriddenFolder() = folder;
}

} // namespace platform
