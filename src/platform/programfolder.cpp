/*
 * Keeps one process-wide folder override in a function-local static. programFolder returns it, or
 * the executable's folder when it is empty, and always ends the result with a slash.
 */
#include "programfolder.h"

#include <QCoreApplication>

namespace platform {

namespace {

QString& overriddenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString programFolder()
{
    const QString& folder = overriddenFolder();
    QString path = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

void setProgramFolder(const QString& folder)
{
    overriddenFolder() = folder;
}

} // namespace platform
