#include "platform/core/filewrite.h"

#include "platform/core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// A descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now; false (errno set) when the close reports a failed write.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The new file beside the target, removed when it goes out of scope unless it took the target's place.
class NewFile {
public:
    explicit NewFile(const QString& target)
    {
        // Made with 0666, so the umask gives a new target the user's default mode.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString candidate = target + u'.' + QString::number(QRandomGenerator::global()->generate(), 36);
            const QByteArray name = QFile::encodeName(candidate);
            Descriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.get() < 0 && errno == EEXIST)
                continue;
            if (fd.get() < 0)
                throw cannotCreate(target, systemText(errno));
            m_path = candidate;
            m_name = name;
            keepMode(target, fd.get());
            // Closed before it is filled: another writer (SQLite) must not lose its locks to a
            // descriptor of ours closing later.
            if (!fd.close())
                throw cannotCreate(target, systemText(errno));
            return;
        }
        throw cannotCreate(target, systemText(EEXIST));
    }
    ~NewFile()
    {
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    const QString& path() const { return m_path; }
    const QByteArray& name() const { return m_name; }
    void release() { m_name.clear(); }

private:
    // An existing target's mode carries over: replacing a private file must not widen who may read it.
    void keepMode(const QString& target, int fd)
    {
        struct stat status {};
        if (::stat(QFile::encodeName(target).constData(), &status) == 0 && ::fchmod(fd, status.st_mode & 07777) != 0)
            throw cannotCreate(target, systemText(errno));
    }

    QString m_path;
    QByteArray m_name;
};

void syncFile(const QString& target, const QByteArray& name)
{
    Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw cannotCreate(target, systemText(errno));
}

void syncFolder(const QString& target)
{
    Descriptor fd(::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A file system that cannot sync a folder (EINVAL) has nothing more to make durable.
    if (fd.get() < 0 || (::fsync(fd.get()) != 0 && errno != EINVAL))
        throw cannotCreate(target, systemText(errno));
}

void writeAll(const QString& target, const QByteArray& name, const QByteArray& bytes, const SafeWriteOptions& options)
{
    Descriptor fd(::open(name.constData(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0)
        throw cannotCreate(target, systemText(errno));
    for (qsizetype done = 0; done < bytes.size();) {
        // A short write is no error yet; the next one brings up the system's reason.
        const ssize_t written = ::write(fd.get(), bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw cannotCreate(target, systemText(written < 0 ? errno : EIO));
        done += qsizetype(written);
    }
    if (options.readBack) {
        // What is on disk must be what was meant, before it takes the target's place.
        QByteArray back(bytes.size(), Qt::Uninitialized);
        qsizetype read = 0;
        while (read < back.size()) {
            const ssize_t got = ::pread(fd.get(), back.data() + read, std::size_t(back.size() - read), read);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            read += qsizetype(got);
        }
        char extra = 0;
        if (read != bytes.size() || back != bytes || ::pread(fd.get(), &extra, 1, read) != 0)
            throw cannotCreate(target, QStringLiteral("the written file does not read back the same"));
    }
    if (!fd.close())
        throw cannotCreate(target, systemText(errno));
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

void replaceFileSafely(const QString& path, const std::function<void(const QString& newPath)>& fill)
{
    checkReplaceable(path);
    NewFile file(path);
    fill(file.path());
    syncFile(path, file.name());
    if (std::rename(file.name().constData(), QFile::encodeName(path).constData()) != 0)
        throw cannotCreate(path, systemText(errno));
    file.release();
    syncFolder(path);
}

bool createFileSafely(const QString& path, const std::function<void(const QString& newPath)>& fill)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat status {};
    // Something there already: not even the new file is made.
    if (::lstat(target.constData(), &status) == 0)
        return false;
    NewFile file(path);
    fill(file.path());
    syncFile(path, file.name());
    if (::renameat2(AT_FDCWD, file.name().constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            throw cannotCreate(path, systemText(errno));
        // A file system that cannot rename without replacing (NFS): a second name made by a link
        // fails on an existing one just the same. The new file's own name goes when `file` does.
        if (::link(file.name().constData(), target.constData()) != 0) {
            if (errno == EEXIST)
                return false;
            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
                throw cannotCreate(path, systemText(errno));
            // Neither (some FUSE mounts): a last look is then the only guard.
            if (::lstat(target.constData(), &status) == 0)
                return false;
            if (std::rename(file.name().constData(), target.constData()) != 0)
                throw cannotCreate(path, systemText(errno));
            file.release();
        }
    } else {
        file.release();
    }
    syncFolder(path);
    return true;
}

void writeFileSafely(const QString& path, const QByteArray& bytes, const SafeWriteOptions& options)
{
    replaceFileSafely(path, [&](const QString& newPath) {
        writeAll(path, QFile::encodeName(newPath), bytes, options);
    });
}

} // namespace platform
