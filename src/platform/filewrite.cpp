#include "filewrite.h"

#include "errors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

Error cannotCreate(const QString& path, const QString& reason)
{
    return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

void checkReplaceable(const QString& path)
{
    const QFileInfo target(path);
    if (target.isDir())
        throw cannotCreate(path, systemText(EISDIR));
    // The rename would put the new file over a read-only one, and root passes every access
    // check, so a file without any write bit is refused here.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & writeBits)))
        throw cannotCreate(path, systemText(EACCES));
}

void writeFileSafely(const QString& path, const QByteArray& bytes)
{
    checkReplaceable(path);
    const QFileInfo target(path);

    QTemporaryFile temp(target.absolutePath() + u'/' + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        throw cannotCreate(path, temp.errorString());
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = temp.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            throw cannotCreate(path, temp.errorString());
        done += qsizetype(written);
    }
    if (!temp.flush() || ::fsync(temp.handle()) != 0)
        throw cannotCreate(path, temp.errorString().isEmpty() ? systemText(errno) : temp.errorString());
    // What is on disk must be what was meant, before it takes the target's place.
    if (!temp.seek(0) || temp.readAll() != bytes)
        throw cannotCreate(path, QStringLiteral("the written file does not read back the same"));
    // A temporary file is private to its owner; the file it becomes is an ordinary one.
    temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    temp.close();

    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), QFile::encodeName(path).toStdString(),
                            error);
    if (error)
        throw cannotCreate(path, QString::fromStdString(error.message()));
    temp.setAutoRemove(false);
}

} // namespace platform
