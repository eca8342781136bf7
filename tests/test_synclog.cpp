// Reading a log of the current form as sync tools deliver it: grown, put back by an older copy,
// written again under a new epoch, cut, damaged, of a newer program or sealed under another password.
// The oracle is the list of records the owner wrote: a reader ends with each of them applied.
#include "sync/logformat.h"
#include "sync/logrecord.h"
#include "sync/synccrypto.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace syncing;

namespace {

const QString computer = QStringLiteral("0123456789abcdef0123456789abcdef");

LogRecord record(int n)
{
    LogRecord r;
    r.entryId = QStringLiteral("e:%1").arg(n);
    r.fields.insert(QStringLiteral("项目名称"), QStringLiteral("午饭 %1").arg(n));
    r.fields.insert(QStringLiteral("项目备注"), QString(n % 7 * 5, QChar(u'备')));
    r.stamp = {1797465600000LL + n, 0, computer};
    return r;
}

// An owner's log: its header, then records 1..count under `epoch`; where each record's frame starts.
struct OwnerLog {
    QString epoch;
    QByteArray bytes;
    qint64 headerEnd = 0;
    QList<qint64> starts;

    OwnerLog(const QString& epochId, int count, const SyncKey* key = nullptr) : epoch(epochId)
    {
        bytes = frame(encodeHeader({logFormat, computer, QStringLiteral("客厅"), epoch}));
        headerEnd = bytes.size();
        for (int n = 1; n <= count; ++n)
            add(n, key);
    }
    void add(int n, const SyncKey* key = nullptr)
    {
        starts.append(bytes.size());
        bytes.append(recordFrame(encodeRecord(record(n)), quint64(n), computer, epoch, key));
    }
    LogHeader header() const { return {logFormat, computer, QStringLiteral("客厅"), epoch}; }
};

// A reader of one computer's logs: what it applied, and its place in the one file it reads.
struct Reader {
    QSet<QString> applied;
    quint64 appliedSeq = 0;
    LogPlace place;
    QString appliedEpoch;

    LogRead read(const OwnerLog& log, const QByteArray& bytes, const SyncKey* key = nullptr)
    {
        if (appliedEpoch != log.epoch) {
            appliedEpoch = log.epoch;
            appliedSeq = 0;
        }
        const LogRead result = readCurrentLog(bytes, log.header(), log.headerEnd, place, appliedSeq, key);
        for (const LogRecord& r : result.records)
            applied.insert(r.entryId);
        appliedSeq = result.applied;
        place = result.place;
        return result;
    }
};

QSet<QString> idsUpTo(int count)
{
    QSet<QString> ids;
    for (int n = 1; n <= count; ++n)
        ids.insert(record(n).entryId);
    return ids;
}

SyncKey keyOf(const QString& password)
{
    QTemporaryDir dir;
    return setUpPassword(dir.path(), password);
}

} // namespace

class TestSyncLog : public QObject {
    Q_OBJECT

private slots:
    void headerAndPayloadRoundTrip()
    {
        const LogHeader header{logFormat, computer, QStringLiteral("debian"), randomIdentity()};
        const std::optional<LogHeader> back = decodeHeader(encodeHeader(header));
        QVERIFY(back);
        QCOMPARE(back->computer, computer);
        QCOMPARE(back->name, QStringLiteral("debian"));
        QCOMPARE(back->epoch, header.epoch);
        QVERIFY(startsWithHeaderMark(frame(encodeHeader(header))));
        QVERIFY(!decodeHeader(encodeRecord(record(1))));
        QVERIFY(!startsWithHeaderMark(frame(encodeRecord(record(1)))));
        QCOMPARE(randomIdentity().size(), 32);
        QVERIFY(randomIdentity() != randomIdentity());
    }

    // Grown, then read on from the place: only the new records, and no frame before the place read again.
    void readsOnWhereItStopped()
    {
        OwnerLog log(QStringLiteral("epoch-1"), 4);
        Reader reader;
        QCOMPARE(reader.read(log, log.bytes).records.size(), 4);
        log.add(5);
        log.add(6);
        const LogRead next = reader.read(log, log.bytes);
        QCOMPARE(next.records.size(), 2);
        QCOMPARE(next.records.front().entryId, record(5).entryId);
        QCOMPARE(next.applied, quint64(6));
        QCOMPARE(reader.applied, idsUpTo(6));
        QCOMPARE(reader.read(log, log.bytes).records.size(), 0);
    }

    // The ways a file stops being the one a reader's place was in: each time every record is applied
    // in the end, and none that was applied is given again while its epoch stays.
    void placeThatNoLongerFits()
    {
        // Shorter than last time (an older copy put back): read from the start, applied ones skipped.
        {
            OwnerLog log(QStringLiteral("epoch-1"), 6);
            Reader reader;
            reader.read(log, log.bytes);
            OwnerLog older(QStringLiteral("epoch-1"), 3);
            QCOMPARE(reader.read(older, older.bytes).records.size(), 0);
            QCOMPARE(reader.read(log, log.bytes).records.size(), 0);
        }
        // The same length and more, but another incarnation: everything is read again.
        {
            OwnerLog log(QStringLiteral("epoch-1"), 3);
            Reader reader;
            reader.read(log, log.bytes);
            OwnerLog again(QStringLiteral("epoch-2"), 5);
            QCOMPARE(reader.read(again, again.bytes).records.size(), 5);
            QCOMPARE(reader.applied, idsUpTo(5));
        }
        // A number missing after the place: a file of the same epoch that is not the one read
        // before (its frames were put together otherwise); read from the start.
        {
            OwnerLog log(QStringLiteral("epoch-1"), 3);
            Reader reader;
            reader.read(log, log.bytes);
            OwnerLog other(QStringLiteral("epoch-1"), 0);
            for (const int n : {1, 2, 3, 5, 6})
                other.bytes.append(recordFrame(encodeRecord(record(n)), quint64(n), computer, other.epoch, nullptr));
            other.bytes.append(QByteArray(40, 'x'));
            const LogRead read = reader.read(other, other.bytes);
            QCOMPARE(read.records.size(), 2);
            QCOMPARE(read.applied, quint64(3)); // 4 is still missing
        }
    }

    // A byte flipped anywhere in a record, or bytes inserted: that record is counted and skipped,
    // the others read. Once a whole copy comes, the lost record is applied too.
    void damageIsSteppedOverAndMendedByAWholeCopy()
    {
        OwnerLog log(QStringLiteral("epoch-1"), 8);
        for (int victim = 0; victim < log.starts.size(); ++victim) {
            const qint64 from = log.starts.at(victim);
            const qint64 to = victim + 1 < log.starts.size() ? log.starts.at(victim + 1) : log.bytes.size();
            for (qint64 at = from; at < to; at += 7) {
                QByteArray damaged = log.bytes;
                damaged[at] = char(damaged.at(at) ^ 0x20);
                Reader reader;
                const LogRead read = reader.read(log, damaged);
                const bool last = victim + 1 == log.starts.size();
                // The last record damaged looks like a write still under way: waited for, not counted.
                QCOMPARE(read.place.damaged, last ? 0 : 1);
                QCOMPARE(read.records.size(), 7);
                QCOMPARE(read.applied, quint64(victim));
                reader.read(log, log.bytes);
                QVERIFY2(reader.applied == idsUpTo(8), qPrintable(QStringLiteral("victim %1 at %2").arg(victim).arg(at)));
            }
        }
        // Garbage between two records.
        QByteArray inserted = log.bytes;
        inserted.insert(log.starts.at(3), QByteArray("\x05\x00\x00\x00garbage bytes", 17));
        Reader reader;
        const LogRead read = reader.read(log, inserted);
        QCOMPARE(read.place.damaged, 1);
        QCOMPARE(reader.applied, idsUpTo(8));
    }

    // Every cut of the file reads whole records only; the rest comes when the file is whole.
    void everyCutThenWhole()
    {
        OwnerLog log(QStringLiteral("epoch-1"), 5);
        for (qint64 cut = log.headerEnd; cut <= log.bytes.size(); ++cut) {
            Reader reader;
            const LogRead part = reader.read(log, log.bytes.left(cut));
            QCOMPARE(part.place.damaged, 0);
            for (const LogRecord& r : part.records)
                QVERIFY(idsUpTo(5).contains(r.entryId));
            reader.read(log, log.bytes);
            QCOMPARE(reader.applied, idsUpTo(5));
        }
    }

    // A record of a newer program stops the log there; nothing after it is read.
    void newerRecordStopsTheLog()
    {
        OwnerLog log(QStringLiteral("epoch-1"), 2);
        SequencedPayload newer;
        newer.format = logFormat + 1;
        newer.seq = 3;
        newer.body = "whatever a newer program writes";
        const qint64 newerAt = log.bytes.size();
        log.bytes.append(frame(encodeSequenced(newer)));
        log.add(4);
        Reader reader;
        const LogRead read = reader.read(log, log.bytes);
        QVERIFY(read.newer);
        QCOMPARE(read.records.size(), 2);
        QCOMPARE(read.place.offset, newerAt);
        QCOMPARE(read.place.damaged, 0);
        // And again next round: still stopped at the same record.
        const LogRead again = reader.read(log, log.bytes);
        QVERIFY(again.newer);
        QCOMPARE(again.records.size(), 0);
    }

    // Sealed records: read with the family's key; one under another password is counted, not
    // taken for damage; a record moved from another log does not open.
    void sealedRecords()
    {
        const SyncKey family = keyOf(QStringLiteral("家里的同步密码"));
        const SyncKey stranger = keyOf(QStringLiteral("别人的密码"));
        OwnerLog log(QStringLiteral("epoch-1"), 0);
        log.add(1, &family);
        log.add(2, &stranger);
        log.add(3, &family);
        QVERIFY(!log.bytes.contains(QStringLiteral("午饭").toUtf8()));
        Reader reader;
        const LogRead read = reader.read(log, log.bytes, &family);
        QCOMPARE(read.records.size(), 2);
        QCOMPARE(read.place.otherKey, 1);
        QCOMPARE(read.place.damaged, 0);

        // Record 1 of this log, framed into a log of another epoch at the same number.
        OwnerLog moved(QStringLiteral("epoch-2"), 0);
        moved.bytes.append(log.bytes.mid(log.starts.at(0), log.starts.at(1) - log.starts.at(0)));
        Reader other;
        const LogRead movedRead = other.read(moved, moved.bytes, &family);
        QCOMPARE(movedRead.records.size(), 0);
        QCOMPARE(movedRead.place.otherKey, 1);

        // Without a key the reader waits at the first sealed record.
        Reader locked;
        const LogRead waiting = locked.read(log, log.bytes, nullptr);
        QVERIFY(waiting.locked);
        QCOMPARE(waiting.records.size(), 0);
    }

    // Random damage, cuts and copies of one owner's log, read in any order by one reader: the
    // reader always ends with every record once the whole file comes.
    void randomCopiesEndWhole()
    {
        QRandomGenerator random(35);
        const int runs = qMax(200, qEnvironmentVariableIntValue("SYNC_LOG_RUNS"));
        for (int run = 0; run < runs; ++run) {
            OwnerLog log(QStringLiteral("epoch-1"), 0);
            Reader reader;
            int written = 0;
            for (int step = 0; step < 12; ++step) {
                for (int n = random.bounded(4); n > 0; --n)
                    log.add(++written);
                QByteArray copy = log.bytes;
                switch (random.bounded(4)) {
                case 0:
                    copy.truncate(log.headerEnd + random.bounded(qMax(1, int(copy.size() - log.headerEnd))));
                    break;
                case 1:
                    if (copy.size() > log.headerEnd) {
                        const int at = int(log.headerEnd + random.bounded(int(copy.size() - log.headerEnd)));
                        copy[at] = char(copy.at(at) ^ (1 << random.bounded(8)));
                    }
                    break;
                default:
                    break;
                }
                reader.read(log, copy);
            }
            reader.read(log, log.bytes);
            QVERIFY2(reader.applied == idsUpTo(written), qPrintable(QStringLiteral("run %1").arg(run)));
            QCOMPARE(reader.appliedSeq, quint64(written));
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncLog)
#include "test_synclog.moc"
