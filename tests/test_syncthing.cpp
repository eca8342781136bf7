// Two real Syncthing instances on loopback keep one folder in step: the ground the end-to-end test
// of a shared ledger stands on. Files are written the way the ledger writes its logs (each computer
// its own file under kestrilan/, appended to), and read back byte for byte on the other side.

#include "syncthingpair.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>

namespace {

constexpr int arrivalMs = 30000;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

bool holds(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == content;
}

void writeFile(const QString& path, const QByteArray& content, QIODevice::OpenMode mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(mode) || file.write(content) != content.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray randomBytes(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Every file under `folder` but Syncthing's marker, by relative path, with its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (!relative.startsWith(QLatin1String(".stfolder")))
            files.insert(relative, readFile(path));
    }
    return files;
}

bool isConflictCopy(const QString& name)
{
    return name.contains(QLatin1String(".sync-conflict-"));
}

} // namespace

class TestSyncthing : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<SyncthingPair> m_pair;

    QString folder(bool a) const { return a ? m_pair->folderA() : m_pair->folderB(); }
    QString logPath(bool a, const QString& name) const { return folder(a) + QStringLiteral("/kestrilan/") + name; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QElapsedTimer clock;
        clock.start();
        try {
            m_pair = std::make_unique<SyncthingPair>(m_tmp.filePath(QStringLiteral("客厅 share")),
                                                     m_tmp.filePath(QStringLiteral("笔记本 share")));
            m_pair->waitConnected(arrivalMs);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        qInfo("both instances started and connected in %lld ms", clock.elapsed());
        QVERIFY(m_pair->deviceIdA() != m_pair->deviceIdB());
    }

    void newFileArrivesWhole_data()
    {
        QTest::addColumn<bool>("fromA");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("A to B, a short log") << true << QStringLiteral("客厅.log") << QByteArray("KLOG\x00\x01\xff\r\n", 9);
        // Larger than Syncthing's block, so it travels in several blocks.
        QTest::newRow("B to A, several blocks") << false << QStringLiteral("笔记本.log") << randomBytes(7, 300 * 1024);
        QTest::newRow("A to B, empty") << true << QStringLiteral("empty.log") << QByteArray();
    }

    void newFileArrivesWhole()
    {
        QFETCH(bool, fromA);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString target = logPath(!fromA, name);
        QVERIFY(!QFile::exists(target));
        QElapsedTimer clock;
        clock.start();
        writeFile(logPath(fromA, name), content, QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target) && holds(target, content), arrivalMs);
        qInfo("arrived in %lld ms", clock.elapsed());
        QCOMPARE(readFile(target), content);
    }

    void appendArrivesAppended_data()
    {
        QTest::addColumn<bool>("fromA");
        QTest::newRow("A to B") << true;
        QTest::newRow("B to A") << false;
    }

    // The ledger adds records to the end of its log: each append must arrive, and the file on the
    // other side must be the whole file, not a stale part of it.
    void appendArrivesAppended()
    {
        QFETCH(bool, fromA);
        const QString name = fromA ? QStringLiteral("append-a.log") : QStringLiteral("append-b.log");
        const QString source = logPath(fromA, name);
        const QString target = logPath(!fromA, name);
        QByteArray expected = "first record\n";
        writeFile(source, expected, QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(holds(target, expected), arrivalMs);
        for (int round = 1; round <= 3; ++round) {
            // Rounds of different sizes: a same-size change must not be mistaken for no change.
            const QByteArray record = QByteArray::number(round) + ": " + randomBytes(round, 40 * round) + '\n';
            QElapsedTimer clock;
            clock.start();
            writeFile(source, record, QIODevice::WriteOnly | QIODevice::Append);
            expected += record;
            QTRY_VERIFY_WITH_TIMEOUT(holds(target, expected), arrivalMs);
            qInfo("append %d arrived in %lld ms", round, clock.elapsed());
        }
        QCOMPARE(readFile(target), readFile(source));
    }

    // Both computers write their own logs at the same time, as two ledgers do: each file arrives on
    // the other side and no conflict copy is made.
    void bothWaysAtOnce()
    {
        const QString ownA = QStringLiteral("both-a.log"), ownB = QStringLiteral("both-b.log");
        QByteArray expectedA, expectedB;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 5; ++round) {
            const QByteArray recordA = "a" + QByteArray::number(round) + randomBytes(100 + round, 500) + '\n';
            const QByteArray recordB = "b" + QByteArray::number(round) + randomBytes(200 + round, 700) + '\n';
            writeFile(logPath(true, ownA), recordA, QIODevice::WriteOnly | QIODevice::Append);
            writeFile(logPath(false, ownB), recordB, QIODevice::WriteOnly | QIODevice::Append);
            expectedA += recordA;
            expectedB += recordB;
            // Spread the writes so that some arrive while others are being written.
            QTest::qWait(150);
        }
        QTRY_VERIFY_WITH_TIMEOUT(holds(logPath(false, ownA), expectedA) && holds(logPath(true, ownB), expectedB),
                                 arrivalMs);
        qInfo("both ways arrived in %lld ms", clock.elapsed());
        QCOMPARE(readFile(logPath(true, ownA)), expectedA);
        QCOMPARE(readFile(logPath(false, ownB)), expectedB);
        for (const bool a : {true, false})
            for (const QString& path : snapshot(folder(a)).keys())
                QVERIFY2(!isConflictCopy(path), qPrintable(path));
    }

    // What the ledger test relies on: once waitInSync returns, both folders hold the same files,
    // read at once, with no polling.
    void waitInSyncLeavesBothFoldersEqual()
    {
        writeFile(logPath(true, QStringLiteral("sync-a.log")), randomBytes(11, 2000), QIODevice::WriteOnly);
        writeFile(logPath(false, QStringLiteral("sync-b.log")), randomBytes(12, 3000), QIODevice::WriteOnly);
        writeFile(logPath(true, QStringLiteral("append-a.log")), "late record\n", QIODevice::WriteOnly | QIODevice::Append);
        QElapsedTimer clock;
        clock.start();
        try {
            m_pair->waitInSync(arrivalMs);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        qInfo("in sync after %lld ms", clock.elapsed());
        const QMap<QString, QByteArray> a = snapshot(m_pair->folderA());
        const QMap<QString, QByteArray> b = snapshot(m_pair->folderB());
        QCOMPARE(a.keys(), b.keys());
        QVERIFY(a.contains(QStringLiteral("kestrilan/sync-b.log")));
        QVERIFY(b.contains(QStringLiteral("kestrilan/sync-a.log")));
        QVERIFY(a == b);
    }

    // The pair leaves no instance behind.
    void cleanupTestCase()
    {
        if (!m_pair)
            return;
        const qint64 pids[] = {m_pair->pidA(), m_pair->pidB()};
        QElapsedTimer clock;
        clock.start();
        m_pair.reset();
        qInfo("both instances stopped in %lld ms", clock.elapsed());
        for (const qint64 pid : pids) {
            QVERIFY(pid > 0);
            QVERIFY2(::kill(pid_t(pid), 0) == -1 && errno == ESRCH, "a syncthing process outlived the pair");
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncthing)
#include "test_syncthing.moc"
