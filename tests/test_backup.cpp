/*
 * Tests the ledger backup routines against real SQLite files in temporary folders. A Connection
 * stays open on the source for the whole test, sometimes holding a read transaction or an
 * uncommitted write, while backupDatabase, backupDatabaseAsNew or
 * ledgerrestore::backUpBeforeRestore makes the copy. Each copy is then checked through a separate
 * read-only query. Folder listings taken before and after the call prove that no temporary or
 * journal file is left behind and that a failed call changed nothing. The data-driven cases pick
 * the holder, the kind of failure or what already sits at the target from the three enums.
 */
#include "testcore.h"

#include "ledger/ledgerrestore.h"
#include "platform/core/backup.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::backupDatabase;
using platform::backupFileName;

namespace {

// A connection made with the C API, the way any other part of the program might hold the ledger.
class Connection {
public:
    // Reopens a file that exists or creates a new one. In the failure tests this creates the
    // source before the backup runs.
    explicit Connection(const QString& path)
    {
        if (QFile::exists(path))
            m_db.openExisting(path);
        else
            m_db.createNew(path);
    }

    // Errors are caught and logged with the SQL, and false is returned, so QVERIFY reports the
    // failing script instead of the test aborting on an exception.
    bool exec(const char* sql)
    {
        try {
            m_db.execScript(QString::fromUtf8(sql));
            return true;
        } catch (const platform::Error& e) {
            qWarning("%s: %s", sql, qPrintable(e.message()));
            return false;
        }
    }

private:
    // The database stays open as long as the Connection does. A BEGIN run through exec therefore
    // keeps its transaction open across the backup call.
    platform::Database m_db;
};

const char* const createLedger =
    "CREATE TABLE data(id INTEGER PRIMARY KEY, item TEXT, amount INTEGER);"
    "INSERT INTO data VALUES(1, 'rent', -1200), (2, 'food', -345), (3, '工资', 5000);";
// The expected rows in the "id|item|amount" form that query produces for the three rows of
// createLedger.
const QStringList ledgerRows = {"1|rent|-1200", "2|food|-345", "3|工资|5000"};

// Runs one query on a file opened read-only and gives its rows as "a|b|c" texts.
QStringList query(const QString& path, const QString& sql)
{
    // The copy is opened read-only, so checking it cannot change it. Rows are stepped until step
    // returns false, and every column is read as UTF-8 text.
    platform::Database db;
    db.openReadOnly(path);
    platform::Statement statement(db, sql);
    QStringList rows;
    while (statement.step()) {
        QStringList values;
        for (int column = 0; column < statement.columnCount(); ++column) {
            const std::string_view text = statement.columnUtf8(column);
            values << QString::fromUtf8(text.data(), qsizetype(text.size()));
        }
        rows << values.join(u'|');
    }
    return rows;
}

QStringList rowsOf(const QString& path)
{
    // Ordered by id so the comparison does not depend on storage order.
    return query(path, QStringLiteral("SELECT id, item, amount FROM data ORDER BY id"));
}

// Every entry of a folder, hidden ones included, so a stray temporary or journal file shows.
QStringList listing(const QString& folder)
{
    // Sorted by name, so a listing can be compared with a list sorted by QStringList::sort.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A path that cannot be opened gives an empty array, which never equals the non-empty earlier
    // contents these tests compare with.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Who else holds the source during the backup: nobody, an open read transaction, or an uncommitted
// write in rollback-journal or WAL mode.
enum class Holder { None, ReadTransaction, PendingWrite, WalPendingWrite };
enum class AtTarget { Nothing, File, Folder, DanglingLink };
enum class Failure { MissingSource, MissingSourceEarlierBackup, NotADatabase, ReadOnlyEarlier, FolderAtTarget };

} // namespace

// The enums must be declared as metatypes before QTest::addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Holder)
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(AtTarget)

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fixture::initApplication(); }
    void fileName_data();
    void fileName();
    void copiesCommittedLedgerWhileHeldOpen_data();
    void copiesCommittedLedgerWhileHeldOpen();
    void secondBackupReplacesFirst();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void newBackupNeverReplacesAnything_data();
    void newBackupNeverReplacesAnything();
    void backupBeforeRestoreTakesANameOfItsOwn();
    void backupBeforeRestoreFailsWithItsName();
};

void TestBackup::fileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Slashes and backslashes both become '-', and ".mdb" is appended. "../x" therefore becomes
    // "..-x.mdb", and an empty text gives just ".mdb".
    QTest::newRow("date text with slashes") << "2026/12/16_BAK_" << "2026-12-16_BAK_.mdb";
    QTest::newRow("date text with backslashes") << "2026\\12\\16_BAK_" << "2026-12-16_BAK_.mdb";
    QTest::newRow("typed parent folder") << "../x" << "..-x.mdb";
    QTest::newRow("empty") << "" << ".mdb";
    QTest::newRow("plain") << "2013-02-04_BAK_" << "2013-02-04_BAK_.mdb";
}

void TestBackup::fileName()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(backupFileName(text), expected);
}

void TestBackup::copiesCommittedLedgerWhileHeldOpen_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::newRow("no other connection") << Holder::None;
    QTest::newRow("open read transaction") << Holder::ReadTransaction;
    QTest::newRow("pending write") << Holder::PendingWrite;
    // The committed rows live only in the -wal file here, so a plain file copy would lose them.
    QTest::newRow("WAL ledger, pending write") << Holder::WalPendingWrite;
}

void TestBackup::copiesCommittedLedgerWhileHeldOpen()
{
    QFETCH(Holder, holder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("data.mdb");

    Connection program(source);
    // WAL must be switched on before createLedger, so that the committed rows go to the -wal file.
    if (holder == Holder::WalPendingWrite)
        QVERIFY(program.exec("PRAGMA journal_mode=WAL"));
    QVERIFY(program.exec(createLedger));
    if (holder == Holder::ReadTransaction)
        QVERIFY(program.exec("BEGIN; SELECT count(*) FROM data;"));
    // BEGIN IMMEDIATE takes the write lock, and the INSERT and UPDATE are never committed. The
    // copy must still hold only the three committed rows: no id 4, and rent still -1200.
    if (holder == Holder::PendingWrite || holder == Holder::WalPendingWrite)
        QVERIFY(program.exec("BEGIN IMMEDIATE; INSERT INTO data VALUES(4, 'pending', 1);"
                             "UPDATE data SET amount = 0 WHERE id = 1;"));

    // The listing before the backup may already hold -wal or -shm files from the open connection.
    // Afterwards only the backup name may be added.
    QStringList expected = listing(dir.path()) << "2026-12-16_BAK_.mdb";
    expected.sort();
    const QString target = dir.filePath(backupFileName("2026/12/16_BAK_"));
    QVERIFY(backupDatabase(source, target));

    QCOMPARE(listing(dir.path()), expected);
    QCOMPARE(query(target, "PRAGMA integrity_check"), QStringList("ok"));
    // The copy is in delete journal mode even when the source uses WAL, so it stands alone without
    // a -wal file.
    QCOMPARE(query(target, "PRAGMA journal_mode"), QStringList("delete"));
    QCOMPARE(rowsOf(target), ledgerRows);
}

void TestBackup::secondBackupReplacesFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("data.mdb");
    const QString target = dir.filePath("2026-12-16_BAK_.mdb");
    Connection program(source);
    QVERIFY(program.exec(createLedger));

    QVERIFY(backupDatabase(source, target));
    QCOMPARE(rowsOf(target), ledgerRows);

    // Changes the ledger between the two backups, so the second copy can be told apart from the
    // first.
    QVERIFY(program.exec("DELETE FROM data WHERE id = 1; INSERT INTO data VALUES(4, '水电', -80);"));
    QVERIFY(backupDatabase(source, target));
    QCOMPARE(rowsOf(target), QStringList({"2|food|-345", "3|工资|5000", "4|水电|-80"}));
    // The earlier copy is overwritten in place, and no second file appears.
    QCOMPARE(listing(dir.path()), QStringList({"2026-12-16_BAK_.mdb", "data.mdb"}));
}

void TestBackup::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::newRow("missing source") << Failure::MissingSource;
    QTest::newRow("missing source, earlier backup") << Failure::MissingSourceEarlierBackup;
    // Fails only after the temporary copy was begun.
    QTest::newRow("source not a database") << Failure::NotADatabase;
    // No write bits at all: must be refused even when the tests run as root.
    QTest::newRow("read-only earlier backup") << Failure::ReadOnlyEarlier;
    QTest::newRow("folder at target") << Failure::FolderAtTarget;
}

void TestBackup::failureLeavesEverythingAsItWas()
{
    QFETCH(Failure, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("data.mdb");
    const QString target = dir.filePath("2026-12-16_BAK_.mdb");
    const QByteArray earlier = "the earlier backup of the day";

    auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The MissingSource cases make no source at all. NotADatabase writes 4096 bytes of 'x', which
    // is not a database.
    if (failure != Failure::MissingSource && failure != Failure::MissingSourceEarlierBackup) {
        if (failure == Failure::NotADatabase) {
            QVERIFY(writeFile(source, QByteArray(4096, 'x')));
        } else {
            Connection program(source);
            QVERIFY(program.exec(createLedger));
        }
    }
    // A folder with a file inside stands at the target. Every other case except MissingSource puts
    // an earlier backup file there.
    if (failure == Failure::FolderAtTarget) {
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(target).fileName()));
        QVERIFY(writeFile(target + "/inside.txt", earlier));
    } else if (failure != Failure::MissingSource) {
        QVERIFY(writeFile(target, earlier));
    }
    if (failure == Failure::ReadOnlyEarlier)
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Taken after any permission change, so every case checks that the failed backup left the
    // target's mode as it found it.
    const QFile::Permissions earlierPermissions = QFile::permissions(target);
    const QStringList before = listing(dir.path());

    QVERIFY(!backupDatabase(source, target));

    // Nothing was added or removed, and the earlier backup or folder content is byte for byte the
    // same.
    QCOMPARE(listing(dir.path()), before);
    QCOMPARE(QFile::permissions(target), earlierPermissions);
    if (failure == Failure::FolderAtTarget) {
        QCOMPARE(listing(target), QStringList("inside.txt"));
        QCOMPARE(contentOf(target + "/inside.txt"), earlier);
    } else if (failure != Failure::MissingSource) {
        QCOMPARE(contentOf(target), earlier);
    }
}

void TestBackup::newBackupNeverReplacesAnything_data()
{
    QTest::addColumn<AtTarget>("atTarget");
    QTest::newRow("nothing there") << AtTarget::Nothing;
    QTest::newRow("a file") << AtTarget::File;
    QTest::newRow("a folder") << AtTarget::Folder;
    QTest::newRow("a link to nothing") << AtTarget::DanglingLink;
}

void TestBackup::newBackupNeverReplacesAnything()
{
    QFETCH(AtTarget, atTarget);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("data.mdb");
    const QString target = dir.filePath("2026-12-16_BAK_.mdb");
    Connection program(source);
    QVERIFY(program.exec(createLedger));
    const QByteArray earlier = "the backup to keep";
    switch (atTarget) {
    case AtTarget::Nothing:
        break;
    case AtTarget::File: {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        break;
    }
    case AtTarget::Folder:
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(target).fileName()));
        break;
    case AtTarget::DanglingLink:
        // The link points to gone.mdb, which does not exist.
        QVERIFY(QFile::link(dir.filePath("gone.mdb"), target));
        break;
    }
    const QStringList before = listing(dir.path());

    const platform::NewBackup result = platform::backupDatabaseAsNew(source, target);

    // Only an empty target is written. A second call then reports Exists and leaves the first
    // copy's rows unchanged.
    if (atTarget == AtTarget::Nothing) {
        QCOMPARE(result, platform::NewBackup::Written);
        QCOMPARE(rowsOf(target), ledgerRows);
        QCOMPARE(query(target, "PRAGMA journal_mode"), QStringList("delete"));
        QCOMPARE(listing(dir.path()), QStringList({"2026-12-16_BAK_.mdb", "data.mdb"}));
        // A second one finds the first there.
        QCOMPARE(platform::backupDatabaseAsNew(source, target), platform::NewBackup::Exists);
        QCOMPARE(rowsOf(target), ledgerRows);
        return;
    }
    // Anything at the target, even a link to nothing, gives Exists, and the folder stays as it
    // was. For the link, gone.mdb must not have been created through it.
    QCOMPARE(result, platform::NewBackup::Exists);
    QCOMPARE(listing(dir.path()), before);
    if (atTarget == AtTarget::File)
        QCOMPARE(contentOf(target), earlier);
    if (atTarget == AtTarget::Folder)
        QVERIFY(QFileInfo(target).isDir());
    if (atTarget == AtTarget::DanglingLink)
        QVERIFY(!QFile::exists(dir.filePath("gone.mdb")));
}

void TestBackup::backupBeforeRestoreTakesANameOfItsOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + u'/';
    Connection program(folder + "data.mdb");
    QVERIFY(program.exec(createLedger));
    // A fixed time makes the name predictable: the date, 恢复前, and the time as 141205.
    const QDateTime now(QDate(2026, 12, 17), QTime(14, 12, 5));
    QCOMPARE(ledgerrestore::beforeRestoreName(now), QStringLiteral("2026-12-17_恢复前_141205_BAK_.mdb"));
    QVERIFY(ledgerrestore::isBackupFileName(ledgerrestore::beforeRestoreName(now)));

    // The first restore of that second gets the plain name.
    QCOMPARE(ledgerrestore::backUpBeforeRestore(folder + "data.mdb", folder, now),
             QStringLiteral("2026-12-17_恢复前_141205_BAK_.mdb"));
    QCOMPARE(rowsOf(folder + "2026-12-17_恢复前_141205_BAK_.mdb"), ledgerRows);
    const QByteArray first = contentOf(folder + "2026-12-17_恢复前_141205_BAK_.mdb");

    // The next ones in the same second pass over every name something holds.
    QVERIFY(QDir(dir.path()).mkdir("2026-12-17_恢复前_141205-2_BAK_.mdb"));
    QVERIFY(program.exec("DELETE FROM data WHERE id = 1;"));
    QCOMPARE(ledgerrestore::backUpBeforeRestore(folder + "data.mdb", folder, now),
             QStringLiteral("2026-12-17_恢复前_141205-3_BAK_.mdb"));
    QCOMPARE(rowsOf(folder + "2026-12-17_恢复前_141205-3_BAK_.mdb"), ledgerRows.mid(1));
    QCOMPARE(contentOf(folder + "2026-12-17_恢复前_141205_BAK_.mdb"), first);
    QCOMPARE(listing(folder), QStringList({"2026-12-17_恢复前_141205-2_BAK_.mdb", "2026-12-17_恢复前_141205-3_BAK_.mdb",
                                           "2026-12-17_恢复前_141205_BAK_.mdb", "data.mdb"}));
}

void TestBackup::backupBeforeRestoreFailsWithItsName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + u'/';
    try {
        // No ledger to copy.
        ledgerrestore::backUpBeforeRestore(folder + "data.mdb", folder, QDateTime(QDate(2026, 3, 2), QTime(9, 5, 0)));
        QFAIL("no failure");
    } catch (const platform::Error& e) {
        QCOMPARE(e.message(), QStringLiteral("恢复前备份当前数据库到 2026-3-2_恢复前_090500_BAK_.mdb 失败,没有恢复任何数据"));
    }
    QCOMPARE(listing(folder), QStringList());
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
