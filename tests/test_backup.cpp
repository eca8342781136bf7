#include "platform/backup.h"
#include "platform/errors.h"
#include "platform/sqlite.h"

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
    explicit Connection(const QString& path)
    {
        if (QFile::exists(path))
            m_db.openExisting(path);
        else
            m_db.createNew(path);
    }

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
    platform::Database m_db;
};

const char* const createLedger =
    "CREATE TABLE data(id INTEGER PRIMARY KEY, item TEXT, amount INTEGER);"
    "INSERT INTO data VALUES(1, 'rent', -1200), (2, 'food', -345), (3, '工资', 5000);";
const QStringList ledgerRows = {"1|rent|-1200", "2|food|-345", "3|工资|5000"};

// Runs one query on a file opened read-only and gives its rows as "a|b|c" texts.
QStringList query(const QString& path, const QString& sql)
{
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
    return query(path, QStringLiteral("SELECT id, item, amount FROM data ORDER BY id"));
}

// Every entry of a folder, hidden ones included, so a stray temporary or journal file shows.
QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Holder { None, ReadTransaction, PendingWrite, WalPendingWrite };
enum class Failure { MissingSource, MissingSourceEarlierBackup, NotADatabase, ReadOnlyEarlier, FolderAtTarget };

} // namespace

Q_DECLARE_METATYPE(Holder)
Q_DECLARE_METATYPE(Failure)

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void copiesCommittedLedgerWhileHeldOpen_data();
    void copiesCommittedLedgerWhileHeldOpen();
    void secondBackupReplacesFirst();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
};

void TestBackup::fileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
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
    if (holder == Holder::WalPendingWrite)
        QVERIFY(program.exec("PRAGMA journal_mode=WAL"));
    QVERIFY(program.exec(createLedger));
    if (holder == Holder::ReadTransaction)
        QVERIFY(program.exec("BEGIN; SELECT count(*) FROM data;"));
    if (holder == Holder::PendingWrite || holder == Holder::WalPendingWrite)
        QVERIFY(program.exec("BEGIN IMMEDIATE; INSERT INTO data VALUES(4, 'pending', 1);"
                             "UPDATE data SET amount = 0 WHERE id = 1;"));

    QStringList expected = listing(dir.path()) << "2026-12-16_BAK_.mdb";
    expected.sort();
    const QString target = dir.filePath(backupFileName("2026/12/16_BAK_"));
    QVERIFY(backupDatabase(source, target));

    QCOMPARE(listing(dir.path()), expected);
    QCOMPARE(query(target, "PRAGMA integrity_check"), QStringList("ok"));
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

    QVERIFY(program.exec("DELETE FROM data WHERE id = 1; INSERT INTO data VALUES(4, '水电', -80);"));
    QVERIFY(backupDatabase(source, target));
    QCOMPARE(rowsOf(target), QStringList({"2|food|-345", "3|工资|5000", "4|水电|-80"}));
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
    if (failure != Failure::MissingSource && failure != Failure::MissingSourceEarlierBackup) {
        if (failure == Failure::NotADatabase) {
            QVERIFY(writeFile(source, QByteArray(4096, 'x')));
        } else {
            Connection program(source);
            QVERIFY(program.exec(createLedger));
        }
    }
    if (failure == Failure::FolderAtTarget) {
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(target).fileName()));
        QVERIFY(writeFile(target + "/inside.txt", earlier));
    } else if (failure != Failure::MissingSource) {
        QVERIFY(writeFile(target, earlier));
    }
    if (failure == Failure::ReadOnlyEarlier)
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions earlierPermissions = QFile::permissions(target);
    const QStringList before = listing(dir.path());

    QVERIFY(!backupDatabase(source, target));

    QCOMPARE(listing(dir.path()), before);
    QCOMPARE(QFile::permissions(target), earlierPermissions);
    if (failure == Failure::FolderAtTarget) {
        QCOMPARE(listing(target), QStringList("inside.txt"));
        QCOMPARE(contentOf(target + "/inside.txt"), earlier);
    } else if (failure != Failure::MissingSource) {
        QCOMPARE(contentOf(target), earlier);
    }
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
