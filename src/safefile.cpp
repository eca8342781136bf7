#include "safefile.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void cannotWrite(const QString& path, const QString& reason)
{
    throw platform::Error(QStringLiteral("不能写入文件“%1”: %2").arg(path, reason));
}

} // namespace

void writeFileSafely(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        cannotWrite(path, QStringLiteral("这是一个文件夹"));
    // The rename would replace a read-only file, so it is refused first; root passes every access
    // check, hence also the test for write bits.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & writeBits)))
        cannotWrite(path, QStringLiteral("文件是只读的"));

    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        cannotWrite(path, temporary.errorString());
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = temporary.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            cannotWrite(path, temporary.errorString());
        done += qsizetype(written);
    }
    if (!temporary.flush())
        cannotWrite(path, temporary.errorString());

    QFile check(temporary.fileName());
    if (!check.open(QIODevice::ReadOnly) || check.readAll() != bytes)
        cannotWrite(path, QStringLiteral("写入的内容与要保存的不一致"));
    check.close();

    // A temporary file is private to its owner; the saved file is readable like any other.
    temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    temporary.setAutoRemove(false);
}
