// The one safe replacement of a file: the mode a file keeps or gets, and nothing left behind.
#include "platform/core/errors.h"
#include "platform/core/filewrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Keeps only the permission bits, setuid, setgid and sticky included, so the result compares
// directly with the mode given to chmod. A failed stat throws, so a missing file fails the test
// instead of yielding a mode.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw std::runtime_error("cannot stat " + path.toStdString());
    return status.st_mode & 07777;
}

// Sets the process's umask while it lives.
class Umask {
public:
    // ::umask returns the mask it replaces; that value is kept so the destructor can put it back.
    // Copying is deleted so the old mask is restored exactly once.
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_saved;
};

} // namespace

class TestFileWrite : public QObject {
    Q_OBJECT
private slots:
    // Modes a user may have set by hand on an existing file, each of which must survive the
    // replacement.
    void replacedFileKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("private") << 0600;
        QTest::newRow("group may read") << 0640;
        QTest::newRow("everyone may write") << 0666;
    }
    void replacedFileKeepsItsMode()
    {
        QFETCH(int, mode);
        // With umask 022 a freshly created file would get 0644, so the 0666 row only passes if the
        // old file's mode is carried over rather than made anew.
        const Umask mask(022);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A name outside ASCII checks that the path reaches the file system encoded the same way
        // on both writes.
        const QString path = dir.filePath(QStringLiteral("导出.csv"));
        platform::writeFileSafely(path, "old");
        // The mode is set between the two writes, so the second write has to take it from the file
        // it replaces.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        platform::writeFileSafely(path, "new");
        QCOMPARE(int(modeOf(path)), mode);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        // Hidden entries are listed too, so a temporary file left beside the target, dotted or
        // not, would show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("导出.csv")});
    }

    void newFileGetsTheUsersDefault_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
        QTest::newRow("umask 002") << 002;
    }
    void newFileGetsTheUsersDefault()
    {
        QFETCH(int, mask);
        const Umask umask(mode_t(mask & 0777));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("new.csv"));
        platform::writeFileSafely(path, "x");
        // Worked example: umask 077 gives 0666 & ~077 = 0600, and umask 002 gives 0664.
        QCOMPARE(int(modeOf(path)), 0666 & ~mask);
    }

    void contentFromAnotherWriterReplacesTheTargetOrNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("copy.mdb"));
        platform::writeFileSafely(path, "earlier");
        // The writer puts part of its content into the new path and then throws; the error must
        // reach the caller while the target keeps its earlier bytes.
        QVERIFY_THROWS_EXCEPTION(platform::Error, platform::replaceFileSafely(path, [](const QString& newPath) {
            QFile file(newPath);
            if (file.open(QIODevice::WriteOnly))
                file.write("half");
            throw platform::Error(QStringLiteral("stopped"));
        }));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier"));
        // Only the target remains in the folder: the half-written file is removed when the writer
        // throws.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.mdb")});
    }
};

QTEST_GUILESS_MAIN(TestFileWrite)
#include "test_filewrite.moc"
