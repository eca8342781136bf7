// The groundwork of sharing a ledger: the hybrid clock, the framing of a log and its torn or damaged
// tail, the names of logs and their conflict copies, the settings file and the sync password.
#include "platform/core/errors.h"
#include "sync/hlc.h"
#include "sync/logfolder.h"
#include "sync/logrecord.h"
#include "sync/synccrypto.h"
#include "sync/syncsettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace syncing;

namespace {

constexpr qint64 day = 24LL * 3600 * 1000;
constexpr qint64 dec2026 = 1797465600000LL; // 2026-12-17 00:00 UTC

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

LogRecord record(int n, const QString& machine)
{
    LogRecord r;
    r.entryId = QStringLiteral("e-%1").arg(n);
    r.fields.insert(QStringLiteral("项目名称"), QStringLiteral("午饭 %1").arg(n));
    r.fields.insert(QStringLiteral("金额"), QString::number(n * 7));
    if (n % 3 == 0)
        r.fields.insert(LogRecord::deletedField, true);
    r.stamp = {dec2026 + n, quint32(n % 2), machine};
    return r;
}

// The entry id of a payload, or a text no id has: a payload that is no record fails a comparison
// instead of crashing the test through an empty optional.
QString idOf(const QByteArray& payload)
{
    const auto decoded = decodeRecord(payload);
    return decoded ? decoded->entryId : QStringLiteral("(no record)");
}

// Five records of varied sizes and the offsets where each one's frame ends.
QByteArray fiveFrames(QList<qint64>* ends)
{
    QByteArray bytes;
    for (int n = 1; n <= 5; ++n) {
        LogRecord r = record(n, QStringLiteral("客厅"));
        r.fields.insert(QStringLiteral("项目备注"), QString(n * 9, QChar(u'备')));
        bytes.append(frame(encodeRecord(r)));
        ends->append(bytes.size());
    }
    return bytes;
}

} // namespace

class TestSyncPrimitives : public QObject {
    Q_OBJECT

private slots:
    void clockOrdersItsStamps();
    void clockCarriesOnFromAStampAYearAhead();
    void clockStampText();
    void recordRoundTrip();
    void cutAtEveryByteReadsOnlyWholeRecords();
    void flippedByteStopsReadingAtItsRecord();
    void readerReadsOnWhenTheTailArrives();
    void recordsStopAtAPayloadThatIsNoRecord();
    void logIsReadOnFromWhereItStopped();
    void logNamesToComputers_data();
    void logNamesToComputers();
    void appendWritesOnlyTheOwnLog();
    void settingsRoundTripAndDefaults();
    void folderHoldingTheLedgerIsRefused();
    void machineNamesRefused();
    void encryptionRoundTripAndDamage();
    void wrongPasswordRefusedBeforeReading();
};

void TestSyncPrimitives::clockOrdersItsStamps()
{
    qint64 wall = dec2026;
    HybridClock clock(QStringLiteral("客厅"), [&] { return wall; });
    const HlcStamp a = clock.now();
    const HlcStamp b = clock.now(); // same millisecond: the counter orders them
    wall -= 5000;                   // the clock is set back: stamps still go forward
    const HlcStamp c = clock.now();
    wall += 10000;
    const HlcStamp d = clock.now();
    QVERIFY(a < b && b < c && c < d);
    QCOMPARE(b.wallMs, a.wallMs);
    QCOMPARE(c.wallMs, a.wallMs);
    QCOMPARE(d.wallMs, wall);
    QCOMPARE(d.counter, 0u);

    // Equal wall and counter: the computer's name decides by its characters' code points, the same
    // way on every computer whatever its language (by pinyin, 笔 would come before 书).
    const HlcStamp x{dec2026, 4, QStringLiteral("书房")};   // U+4E66
    const HlcStamp y{dec2026, 4, QStringLiteral("笔记本")}; // U+7B14
    QVERIFY(x < y);
    QVERIFY(!(y < x));
    QVERIFY(x != y);
}

void TestSyncPrimitives::clockCarriesOnFromAStampAYearAhead()
{
    qint64 wall = dec2026;
    HybridClock laptop(QStringLiteral("笔记本"), [&] { return wall; });
    const HlcStamp ahead{dec2026 + 365 * day, 7, QStringLiteral("客厅")};
    laptop.now();
    laptop.receive(ahead);
    const HlcStamp edit = laptop.now();
    // An edit made here after reading the year-ahead stamp wins over it, not a year later.
    QVERIFY(ahead < edit);
    QCOMPARE(edit.wallMs, ahead.wallMs);
    QCOMPARE(edit.counter, 9u);
    QCOMPARE(edit.machine, QStringLiteral("笔记本"));

    // When the real time passes it, the wall part follows the wall clock again.
    wall = dec2026 + 366 * day;
    const HlcStamp later = laptop.now();
    QCOMPARE(later.wallMs, wall);
    QCOMPARE(later.counter, 0u);

    // An older stamp received does not move the clock back.
    laptop.receive({dec2026, 99, QStringLiteral("书房")});
    QVERIFY(later < laptop.now());

    // Same wall part here and received: the larger counter is carried on.
    HybridClock study(QStringLiteral("书房"), [] { return dec2026; });
    study.now();
    study.receive({dec2026, 40, QStringLiteral("客厅")});
    QCOMPARE(study.now().counter, 42u);
}

void TestSyncPrimitives::clockStampText()
{
    const HlcStamp stamp{dec2026 + 123, 45, QStringLiteral("张-三 的电脑")};
    const QString text = stamp.toText();
    QCOMPARE(HlcStamp::fromText(text), std::optional<HlcStamp>(stamp));
    // The text sorts as the stamps do.
    const HlcStamp bigger{dec2026 + 123, 1000, stamp.machine};
    QVERIFY(text < bigger.toText());
    for (const QString& bad : {QString(), QStringLiteral("12-3-x"), text.left(29),
                               QString(text).replace(3, 1, QLatin1Char('x')), text.left(29) + QLatin1Char('-')})
        QVERIFY2(!HlcStamp::fromText(bad), qPrintable(bad));
}

void TestSyncPrimitives::recordRoundTrip()
{
    LogRecord r = record(3, QStringLiteral("笔记本"));
    r.fields.insert(QStringLiteral("项目备注"), QVariant()); // a cleared field stays a field
    r.fields.insert(QStringLiteral("金额"), QStringLiteral("007.50")); // text that a number would lose
    const auto back = decodeRecord(encodeRecord(r));
    QVERIFY(back);
    QCOMPARE(*back, r);
    // QVariant compares a bool and a number by value: the kinds must come back as they went.
    QCOMPARE(back->fields.value(LogRecord::deletedField).userType(), int(QMetaType::Bool));
    QCOMPARE(back->fields.value(QStringLiteral("金额")).userType(), int(QMetaType::QString));
    QVERIFY(!decodeRecord(QByteArray("not cbor")));
    QVERIFY(!decodeRecord(QByteArray()));
}

void TestSyncPrimitives::cutAtEveryByteReadsOnlyWholeRecords()
{
    QList<qint64> ends;
    const QByteArray bytes = fiveFrames(&ends);
    for (qint64 cut = 0; cut <= bytes.size(); ++cut) {
        const FrameRead read = readFrames(bytes.left(cut));
        const int whole = int(std::count_if(ends.cbegin(), ends.cend(), [&](qint64 end) { return end <= cut; }));
        QCOMPARE(read.payloads.size(), whole);
        const qint64 lastEnd = whole ? ends.at(whole - 1) : 0;
        QCOMPARE(read.stoppedAt, lastEnd);
        QCOMPARE(read.tail, cut == lastEnd ? LogTail::Whole : LogTail::Torn);
        for (int i = 0; i < whole; ++i)
            QCOMPARE(idOf(read.payloads.at(i)), QStringLiteral("e-%1").arg(i + 1));
    }
}

void TestSyncPrimitives::flippedByteStopsReadingAtItsRecord()
{
    QList<qint64> ends;
    const QByteArray bytes = fiveFrames(&ends);
    QRandomGenerator random(20261217);
    for (qint64 at = 0; at < bytes.size(); ++at) {
        QByteArray damaged = bytes;
        damaged[at] = char(damaged.at(at) ^ (1 + random.bounded(255)));
        const FrameRead read = readFrames(damaged);
        const int before = int(std::count_if(ends.cbegin(), ends.cend(), [&](qint64 end) { return end <= at; }));
        QCOMPARE(read.payloads.size(), before);
        QCOMPARE(read.stoppedAt, before ? ends.at(before - 1) : 0);
        QVERIFY(read.tail != LogTail::Whole);
    }
}

void TestSyncPrimitives::readerReadsOnWhenTheTailArrives()
{
    QList<qint64> ends;
    const QByteArray bytes = fiveFrames(&ends);
    const qint64 cut = ends.at(2) + 7;
    const FrameRead first = readFrames(bytes.left(cut));
    QCOMPARE(first.payloads.size(), 3);
    // The rest of the file arrives: reading on from where it stopped gives the other two, once.
    const FrameRead rest = readFrames(bytes, first.stoppedAt);
    QCOMPARE(rest.payloads.size(), 2);
    QCOMPARE(rest.tail, LogTail::Whole);
    QCOMPARE(rest.stoppedAt, qint64(bytes.size()));
    QCOMPARE(idOf(rest.payloads.at(0)), QStringLiteral("e-4"));

    // A length past the largest payload is damage, not a record still to come.
    QByteArray huge = bytes.left(ends.at(0));
    huge.append(QByteArray::fromHex("ffffff7f") + QByteArray(16, '\0'));
    const FrameRead hugeRead = readFrames(huge);
    QCOMPARE(hugeRead.payloads.size(), 1);
    QCOMPARE(hugeRead.tail, LogTail::Damaged);
}

void TestSyncPrimitives::recordsStopAtAPayloadThatIsNoRecord()
{
    const QByteArray first = frame(encodeRecord(record(1, QStringLiteral("客厅"))));
    const QByteArray bytes = first + frame("not a record") + frame(encodeRecord(record(2, QStringLiteral("客厅"))));
    const RecordRead read = readRecords(bytes);
    QCOMPARE(read.records.size(), 1);
    QCOMPARE(read.records.at(0), record(1, QStringLiteral("客厅")));
    QCOMPARE(read.stoppedAt, qint64(first.size()));
    QCOMPARE(read.tail, LogTail::Damaged);

    // A payload the opener refuses stops reading the same way.
    int opened = 0;
    const RecordRead refused = readRecords(first + first, 0, [&](const QByteArray& payload) {
        return ++opened == 1 ? std::optional<QByteArray>(payload) : std::nullopt;
    });
    QCOMPARE(refused.records.size(), 1);
    QCOMPARE(refused.stoppedAt, qint64(first.size()));
    QCOMPARE(refused.tail, LogTail::Damaged);
}

void TestSyncPrimitives::logIsReadOnFromWhereItStopped()
{
    QTemporaryDir shared;
    LogFolder folder(shared.path(), QStringLiteral("客厅"));
    folder.append(frame(encodeRecord(record(1, QStringLiteral("客厅")))) + frame(encodeRecord(record(2, QStringLiteral("客厅")))));
    const RecordRead first = LogFolder::readLog(folder.ownLogPath(), 0);
    QCOMPARE(first.records.size(), 2);
    QCOMPARE(first.stoppedAt, QFileInfo(folder.ownLogPath()).size());

    folder.append(frame(encodeRecord(record(3, QStringLiteral("客厅")))));
    const RecordRead next = LogFolder::readLog(folder.ownLogPath(), first.stoppedAt);
    QCOMPARE(next.records.size(), 1);
    QCOMPARE(next.records.at(0).entryId, QStringLiteral("e-3"));
    QCOMPARE(next.stoppedAt, QFileInfo(folder.ownLogPath()).size());
    QCOMPARE(next.tail, LogTail::Whole);

    // The file was put back shorter than where reading stopped: it is read again from its start.
    const RecordRead anew = LogFolder::readLog(folder.ownLogPath(), next.stoppedAt + 100);
    QCOMPARE(anew.records.size(), 3);
    QVERIFY_THROWS_EXCEPTION(platform::Error, LogFolder::readLog(shared.filePath(QStringLiteral("none.log")), 0));
}

void TestSyncPrimitives::logNamesToComputers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("machine");
    QTest::newRow("own") << "笔记本.log" << "笔记本";
    QTest::newRow("ascii") << "desk-01.log" << "desk-01";
    QTest::newRow("syncthing") << "笔记本.sync-conflict-20261217-101500-ABCDEFG.log" << "笔记本";
    QTest::newRow("syncthing, dotted name") << "a.b.sync-conflict-20261217-101500-XYZ1234.log" << "a.b";
    QTest::newRow("cloud, before suffix") << "笔记本(冲突副本 2026-12-17 10.15).log" << "笔记本";
    QTest::newRow("cloud, full-width") << "笔记本 （冲突 1）.log" << "笔记本";
    QTest::newRow("cloud, after suffix") << "客厅.log(冲突)" << "客厅";
    QTest::newRow("numbered") << "客厅 (1).log" << "客厅";
    QTest::newRow("numbered twice") << "客厅 (12).log" << "客厅";
    QTest::newRow("name with space") << "妈妈 的电脑.log" << "妈妈 的电脑";
    QTest::newRow("salt") << "salt" << "";
    QTest::newRow("check") << "check" << "";
    QTest::newRow("syncthing temp") << ".syncthing.笔记本.log.tmp" << "";
    QTest::newRow("other suffix") << "笔记本.log.bak" << "";
    QTest::newRow("only suffix") << ".log" << "";
}

void TestSyncPrimitives::logNamesToComputers()
{
    QFETCH(QString, file);
    QFETCH(QString, machine);
    QCOMPARE(LogFolder::machineOfFile(file), machine);
}

void TestSyncPrimitives::appendWritesOnlyTheOwnLog()
{
    QTemporaryDir shared;
    LogFolder folder(shared.path(), QStringLiteral("笔记本"));
    QCOMPARE(folder.dir(), shared.filePath(QStringLiteral("kestrilan")));
    const QByteArray first = frame(encodeRecord(record(1, QStringLiteral("笔记本"))));
    QCOMPARE(folder.append(first), qint64(0));
    // Another computer's log and a conflict copy of it, as the sync tool left them.
    const QByteArray theirs = frame(encodeRecord(record(2, QStringLiteral("客厅"))));
    writeAll(QDir(folder.dir()).filePath(QStringLiteral("客厅.log")), theirs);
    writeAll(QDir(folder.dir()).filePath(QStringLiteral("客厅 (1).log")), theirs);
    writeAll(QDir(folder.dir()).filePath(QStringLiteral("笔记本.sync-conflict-20261217-101500-ABCDEFG.log")), theirs);

    const QByteArray more = frame(encodeRecord(record(4, QStringLiteral("笔记本"))));
    QCOMPARE(folder.append(more), qint64(first.size()));
    QCOMPARE(readAll(folder.ownLogPath()), first + more);
    QCOMPARE(readAll(QDir(folder.dir()).filePath(QStringLiteral("客厅.log"))), theirs);

    // Written again whole: nothing of the old file stays.
    folder.replace(more);
    QCOMPARE(readAll(folder.ownLogPath()), more);
    QStringList listed;
    for (const LogFile& log : folder.otherLogs())
        listed << QFileInfo(log.path).fileName() + QLatin1Char('=') + log.machine;
    QCOMPARE(listed, (QStringList{"客厅 (1).log=客厅", "客厅.log=客厅",
                                  "笔记本.sync-conflict-20261217-101500-ABCDEFG.log=笔记本"}));
}

void TestSyncPrimitives::settingsRoundTripAndDefaults()
{
    QTemporaryDir program;
    QTemporaryDir shared;
    const QString ledger = program.filePath(QStringLiteral("data.mdb"));
    QCOMPARE(syncSettingsPath(ledger), program.filePath(QStringLiteral("sync.ini")));

    // No file: not shared, named after the host where that is a name a log can carry.
    const SyncSettings none = readSyncSettings(ledger);
    QVERIFY(none.folder.isEmpty());
    QVERIFY2(refusalOfMachine(none.machine).isEmpty(), qPrintable(none.machine));
    const QString host = QSysInfo::machineHostName().trimmed();
    if (refusalOfMachine(host).isEmpty())
        QCOMPARE(none.machine, host);

    const QString folder = shared.filePath(QStringLiteral("家庭, 账本;#1"));
    QVERIFY(QDir().mkpath(folder));
    writeSyncSettings(ledger, {folder, QStringLiteral("笔记本")});
    const SyncSettings back = readSyncSettings(ledger);
    QCOMPARE(back.folder, folder);
    QCOMPARE(back.machine, QStringLiteral("笔记本"));
    QVERIFY(readAll(syncSettingsPath(ledger)).contains("[sync]"));

    // A file an administrator wrote by hand, in UTF-8.
    writeAll(syncSettingsPath(ledger), ("[sync]\nfolder=\"" + folder + "\"\nmachine=妈妈的电脑\n").toUtf8());
    const SyncSettings byHand = readSyncSettings(ledger);
    QCOMPARE(byHand.folder, folder);
    QCOMPARE(byHand.machine, QStringLiteral("妈妈的电脑"));
    // Unquoted, the comma would split it into a list.
    const QString plain = shared.filePath(QStringLiteral("a, b"));
    writeAll(syncSettingsPath(ledger), ("[sync]\nfolder=" + plain + "\n").toUtf8());
    QCOMPARE(readSyncSettings(ledger).folder, plain);

    // A refused value leaves the file as it was.
    const QByteArray before = readAll(syncSettingsPath(ledger));
    QVERIFY_THROWS_EXCEPTION(platform::Error, writeSyncSettings(ledger, {program.path(), QStringLiteral("x")}));
    QCOMPARE(readAll(syncSettingsPath(ledger)), before);
}

void TestSyncPrimitives::folderHoldingTheLedgerIsRefused()
{
    QTemporaryDir top;
    const QString programDir = top.filePath(QStringLiteral("程序/kestrilan"));
    const QString beside = top.filePath(QStringLiteral("同步"));
    QVERIFY(QDir().mkpath(programDir + QStringLiteral("/inner")) && QDir().mkpath(beside));
    const QString ledger = programDir + QStringLiteral("/data.mdb");
    writeAll(ledger, "ledger");
    QVERIFY(QFile::link(programDir, top.filePath(QStringLiteral("link"))));

    struct Case { QString folder; bool refused; };
    const QList<Case> cases{
        {programDir, true},                                // the ledger's own folder
        {programDir + QStringLiteral("/"), true},
        {top.filePath(QStringLiteral("程序")), true},      // holds it one level down
        {top.path(), true},
        {top.filePath(QStringLiteral("link")), true},      // a link to the ledger's folder
        {top.filePath(QStringLiteral("程序/kestrilan/../kestrilan")), true},
        {programDir + QStringLiteral("/inner"), false},    // inside the program folder, without the ledger
        {beside, false},
        {QString(), false},                                // not shared
        {top.filePath(QStringLiteral("没有")), true},      // does not exist
    };
    for (const Case& c : cases) {
        const QString reason = refusalOfFolder(c.folder, ledger);
        QVERIFY2(reason.isEmpty() != c.refused, qPrintable(c.folder + QStringLiteral(": ") + reason));
    }
    QVERIFY(refusalOfFolder(top.path(), ledger).contains(QStringLiteral("data.mdb")));
    QVERIFY(refusalOfFolder(top.filePath(QStringLiteral("没有")), ledger).contains(QStringLiteral("不存在")));
}

void TestSyncPrimitives::machineNamesRefused()
{
    for (const QString& good : {QStringLiteral("笔记本"), QStringLiteral("desk-01"), QStringLiteral("妈妈 的电脑")})
        QVERIFY2(refusalOfMachine(good).isEmpty(), qPrintable(good));
    for (const QString& bad : {QString(), QStringLiteral("  "), QStringLiteral("a/b"), QStringLiteral(".hidden"),
                               QStringLiteral("客厅 (1)"), QStringLiteral("x\ty"), QString(65, QLatin1Char('a'))})
        QVERIFY2(!refusalOfMachine(bad).isEmpty(), qPrintable(bad));
}

void TestSyncPrimitives::encryptionRoundTripAndDamage()
{
    QTemporaryDir shared;
    const QString dir = shared.filePath(QStringLiteral("kestrilan"));
    QVERIFY(!folderIsEncrypted(dir));
    QElapsedTimer timer;
    timer.start();
    const SyncKey key = setUpPassword(dir, QStringLiteral("家里的密码"));
    qInfo("Argon2id key derivation: %lld ms", timer.elapsed());
    QVERIFY(folderIsEncrypted(dir));
    const QByteArray salt = readAll(QDir(dir).filePath(QStringLiteral("salt")));

    const QByteArray payload = encodeRecord(record(1, QStringLiteral("笔记本")));
    const QByteArray sealed = seal(key, payload);
    QVERIFY(!sealed.contains(QStringLiteral("午饭").toUtf8()));
    QVERIFY(sealed != seal(key, payload)); // a fresh nonce each time
    QCOMPARE(unseal(key, sealed), std::optional<QByteArray>(payload));

    // The same password on another computer gives the same key; the salt is made once.
    const SyncKey other = setUpPassword(dir, QStringLiteral("家里的密码"));
    QCOMPARE(readAll(QDir(dir).filePath(QStringLiteral("salt"))), salt);
    QCOMPARE(unseal(other, sealed), std::optional<QByteArray>(payload));

    // Any changed byte, or a cut, is refused.
    for (int at = 0; at < sealed.size(); at += 5) {
        QByteArray damaged = sealed;
        damaged[at] = char(damaged.at(at) ^ 0x20);
        QVERIFY(!unseal(key, damaged));
    }
    QVERIFY(!unseal(key, sealed.left(sealed.size() - 1)));
    QVERIFY(!unseal(key, QByteArray()));

    // A log of sealed records reads back through the key; under another folder's key nothing is read.
    const QByteArray log = frame(sealed) + frame(seal(key, encodeRecord(record(2, QStringLiteral("笔记本")))));
    const auto opener = [](const SyncKey& k) { return [&k](const QByteArray& p) { return unseal(k, p); }; };
    const RecordRead read = readRecords(log, 0, opener(key));
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records.at(0), record(1, QStringLiteral("笔记本")));
    QTemporaryDir elsewhere;
    const SyncKey stranger = setUpPassword(elsewhere.path(), QStringLiteral("家里的密码"));
    const RecordRead unread = readRecords(log, 0, opener(stranger));
    QVERIFY(unread.records.isEmpty());
    QCOMPARE(unread.stoppedAt, 0);
    QCOMPARE(unread.tail, LogTail::Damaged);
}

void TestSyncPrimitives::wrongPasswordRefusedBeforeReading()
{
    QTemporaryDir shared;
    const QString dir = shared.filePath(QStringLiteral("kestrilan"));
    QVERIFY_THROWS_EXCEPTION(platform::Error, openFolder(dir, QStringLiteral("x"))); // no password set
    const QByteArray sealed = seal(setUpPassword(dir, QStringLiteral("right")), "record");
    const QByteArray check = readAll(QDir(dir).filePath(QStringLiteral("check")));
    for (const QString& wrong : {QStringLiteral("wrong"), QStringLiteral("Right"), QStringLiteral("right ")}) {
        try {
            openFolder(dir, wrong);
            QFAIL("a wrong password was accepted");
        } catch (const platform::Error& error) {
            QVERIFY(error.message().contains(QStringLiteral("同步密码不对")));
        }
        // Setting a password again does not replace the folder's own.
        QVERIFY_THROWS_EXCEPTION(platform::Error, setUpPassword(dir, wrong));
    }
    QCOMPARE(readAll(QDir(dir).filePath(QStringLiteral("check"))), check);
    QVERIFY_THROWS_EXCEPTION(platform::Error, openFolder(dir, QString()));
    QCOMPARE(unseal(openFolder(dir, QStringLiteral("right")), sealed), std::optional<QByteArray>("record"));
}

QTEST_GUILESS_MAIN(TestSyncPrimitives)
#include "test_syncprimitives.moc"
