// Several ledgers kept in step through their logs, without windows: every computer ends with the
// same ledger whatever order, repetition or cuts the logs arrive with, bills and rule dates made on
// two computers are one entry, a crash between commit and send loses nothing, a clock a year ahead
// freezes nobody, and an encrypted folder opens only with its password.
#include "synccomputer.h"
#include "testcore.h"

#include "ledger/ledgerchange.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgertrash.h"
#include "ledger/members.h"
#include "ledger/recurring.h"
#include "ledger/recurringstore.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include "sync/logfolder.h"
#include "sync/logformat.h"
#include "sync/sharedtables.h"
#include "sync/syncengine.h"
#include "sync/syncsettings.h"
#include "sync/syncstate.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using fixture::require;
using synctest::Computer;
using synctest::entry;
using synctest::temporaryTemplate;

namespace {

recurring::Rule rentRule()
{
    recurring::Rule rule;
    rule.entry.itemName = QStringLiteral("房租");
    rule.entry.category = QStringLiteral("房租");
    rule.entry.kind = QStringLiteral("支出");
    rule.entry.amount = QStringLiteral("3000");
    rule.period = recurring::Period::Monthly;
    rule.day = 1;
    rule.start = QDate(2026, 10, 1);
    return rule;
}

// Copies a log between the shared folders of two computers as a sync tool would: the whole file,
// a part of it cut anywhere, or a conflict copy beside it.
QString logIn(const Computer& computer, const QString& folder, const QString& suffix = QStringLiteral(".log"))
{
    return QDir(folder).filePath(QStringLiteral("kestrilan/") + QFileInfo(computer.engine->ownLogPath()).completeBaseName() + suffix);
}

void carry(const Computer& from, const Computer& to, QRandomGenerator& random)
{
    if (&from == &to)
        return; // a computer's own log is never written by anyone else
    QFile in(from.engine->ownLogPath());
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = in.readAll();
    const int how = random.bounded(10);
    if (how < 3 && !bytes.isEmpty())
        bytes.truncate(random.bounded(bytes.size()));
    QString target = logIn(from, to.folder);
    if (how == 9)
        target = logIn(from, to.folder, QStringLiteral(".sync-conflict-20261217-101500-ABCDEFG.log"));
    QDir().mkpath(QFileInfo(target).path());
    QFile out(target);
    require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("cannot write ") + target);
    out.write(bytes);
}

// Every log everywhere, whole: the sync tool has caught up.
void carryAll(const std::vector<std::unique_ptr<Computer>>& family)
{
    for (const auto& from : family) {
        for (const auto& to : family) {
            if (from == to || from->folder == to->folder)
                continue;
            QFile::remove(logIn(*from, to->folder));
            require(QFile::copy(from->engine->ownLogPath(), logIn(*from, to->folder)), QStringLiteral("cannot copy a log"));
        }
    }
}


// What the family entered, as an oracle: every thing's fields, each the value of the latest stamp
// that set it. Fed from each computer's outbox, read after every step it takes.
struct Oracle {
    QMap<QString, QMap<QString, syncing::FieldState>> things;
    QMap<const Computer*, qint64> seen;

    void take(const Computer& computer)
    {
        qint64& last = seen[&computer];
        for (const syncing::Pending& pending : syncing::outbox(computer.db)) {
            if (pending.seq <= last)
                continue;
            last = pending.seq;
            const std::optional<syncing::LogRecord> record = syncing::decodeRecord(pending.payload);
            require(record.has_value(), QStringLiteral("an outbox record that does not decode"));
            for (auto it = record->fields.cbegin(); it != record->fields.cend(); ++it) {
                syncing::FieldState& field = things[record->entryId][it.key()];
                if (!field.stamp.isNull() && !(field.stamp < record->stamp))
                    continue;
                field.stamp = record->stamp;
                field.value = it.key() == syncing::LogRecord::deletedField ? QString(it.value().toBool() ? u'1' : u'0')
                                                                           : it.value().toString();
            }
        }
    }

    // The live entries, by id, their fields in the order of the ledger's columns.
    QMap<QString, QStringList> entries() const
    {
        QMap<QString, QStringList> live;
        const QStringList& fields = syncing::sharedtables::fieldsOf(syncing::Kind::Entry);
        for (auto it = things.cbegin(); it != things.cend(); ++it) {
            if (syncing::kindOfId(it.key()) != syncing::Kind::Entry || it->value(syncing::LogRecord::deletedField).value == QLatin1String("1"))
                continue;
            QStringList values;
            for (const QString& field : fields)
                values.append(it->value(field).value);
            live.insert(it.key(), values);
        }
        return live;
    }
};

// A computer's entries by their family-wide id; a name that shows " (2)" here is given without it.
QMap<QString, QStringList> entriesById(const Computer& computer)
{
    QMap<QString, QStringList> byId;
    const QStringList& fields = syncing::sharedtables::fieldsOf(syncing::Kind::Entry);
    const QMap<QString, syncing::sharedtables::Values> rows = syncing::sharedtables::readAll(computer.db, syncing::Kind::Entry);
    for (const QStringList& link : computer.rows(QStringLiteral("SELECT id, local FROM sync_object WHERE kind = 'e' AND local IS NOT NULL"))) {
        const auto row = rows.constFind(link.at(1));
        if (row == rows.cend())
            continue;
        QStringList values;
        for (const QString& field : fields)
            values.append(row->value(field));
        static const QRegularExpression numbered(QStringLiteral(" \\([0-9]+\\)$"));
        values[0].remove(numbered);
        byId.insert(link.at(0), values);
    }
    return byId;
}

// A sync tool as it misbehaves: it keeps every version of each computer's log it has seen and puts
// one in a folder late, cut, damaged, older than the last, or as a conflict copy; and a NAS that
// puts an older copy back into the owner's own folder.
struct Carrier {
    QMap<const Computer*, QList<QByteArray>> versions;
    int damagedDelivered = 0;

    static QByteArray readLog(const Computer& computer)
    {
        QFile file(computer.engine->ownLogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void keep(const Computer& computer)
    {
        const QByteArray now = readLog(computer);
        QList<QByteArray>& kept = versions[&computer];
        if (!now.isEmpty() && (kept.isEmpty() || kept.back() != now))
            kept.append(now);
    }
    static void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("cannot write ") + path);
        out.write(bytes);
    }
    void carry(const Computer& from, const Computer& to, QRandomGenerator& random)
    {
        const QList<QByteArray>& kept = versions.value(&from);
        if (kept.isEmpty())
            return;
        QByteArray bytes = kept.back();
        QString target = logIn(from, to.folder);
        switch (random.bounded(10)) {
        case 0:
            bytes.truncate(random.bounded(bytes.size()));
            break;
        case 1: {
            const int at = random.bounded(bytes.size());
            bytes[at] = char(bytes.at(at) ^ (1 << random.bounded(8)));
            ++damagedDelivered;
            break;
        }
        case 2:
            bytes = kept.at(random.bounded(kept.size()));
            break;
        case 3:
            target = logIn(from, to.folder, QStringLiteral(".sync-conflict-20261217-101500-ABCDEFG.log"));
            break;
        case 4:
            return; // late: another round
        case 5:
            if (&from == &to) {
                // An older copy put back in the owner's own folder, which the owner then writes on.
                put(from.engine->ownLogPath(), kept.at(random.bounded(kept.size())));
                return;
            }
            break;
        default:
            break;
        }
        if (&from == &to || from.folder == to.folder)
            return;
        put(target, bytes);
    }
    // The tool has caught up: every log whole in every other folder.
    void catchUp(const std::vector<std::unique_ptr<Computer>>& family)
    {
        for (const auto& from : family) {
            keep(*from);
            for (const auto& to : family) {
                if (from != to && from->folder != to->folder)
                    put(logIn(*from, to->folder), readLog(*from));
            }
        }
    }
};

// One random command of any kind on a computer; the tags of the entries it adds and deletes go to
// `addedTags` and `deletedTags`.
void randomCommand(Computer& computer, QRandomGenerator& random, int round, QStringList& addedTags, QStringList& deletedTags)
{
    LedgerService& service = computer.service;
    const QList<QStringList> present =
        computer.rows(QStringLiteral("SELECT \"编号\", \"项目名称\", \"项目备注\", \"时间日期\" FROM data"));
    const QString unique = computer.name + QString::number(round);
    auto pick = [&]() -> const QStringList& { return present.at(random.bounded(present.size())); };
    try {
        switch (random.bounded(12)) {
        case 0:
        case 1:
            service.addEntry(entry(QStringLiteral("项") + unique, QString::number(random.bounded(1, 500)), QStringLiteral("tag ") + unique));
            addedTags.append(QStringLiteral("tag ") + unique);
            break;
        case 2:
        case 3:
            if (!present.isEmpty()) {
                const QStringList& row = pick();
                Entry changed = entry(row.at(1), QString::number(random.bounded(1, 500)), row.at(2),
                                      random.bounded(2) ? QStringLiteral("交通") : QStringLiteral("日用"));
                changed.dateText = row.at(3);
                if (random.bounded(3) == 0)
                    changed.itemName = QStringLiteral("改") + unique;
                service.updateEntry(row.at(0).toLongLong(), changed);
            }
            break;
        case 4:
            if (!present.isEmpty()) {
                const QStringList& row = pick();
                service.deleteEntry(row.at(0).toLongLong());
                deletedTags.append(row.at(2));
            }
            break;
        case 5: {
            const std::vector<ledgertrash::DeletedEntry> trash = ledgertrash::list(computer.db);
            if (!trash.empty())
                service.restoreFromTrash({trash.front().trashId});
            break;
        }
        case 6: {
            // A bill that may be imported on several computers: its rows' keys are shared.
            const int bill = random.bounded(4);
            std::vector<Entry> rows;
            QStringList keys;
            for (int i = 0; i < 2; ++i) {
                const QString name = QStringLiteral("账单%1-%2").arg(bill).arg(i);
                // The import's own rule: a bill row already in the ledger is not imported again. One
                // in the 回收站 neither: put back beside its new import, it would be a second copy.
                const QString tag = QStringLiteral("bill %1-%2").arg(bill).arg(i);
                if (!computer.rows(QStringLiteral("SELECT 1 FROM data WHERE \"项目备注\" = '%1'").arg(tag)).isEmpty()
                    || (ledgerschema::hasTable(computer.db, ledgerschema::Table::Deleted)
                        && !computer.rows(QStringLiteral("SELECT 1 FROM deleted WHERE \"项目备注\" = '%1'").arg(tag)).isEmpty()))
                    continue;
                rows.push_back(entry(name, QString::number(10 + i), QStringLiteral("bill %1-%2").arg(bill).arg(i)));
                keys.append(QStringLiteral("bill:wechat:42000%1%2").arg(bill).arg(i));
            }
            if (!rows.empty())
                service.addEntries(rows, keys);
            break;
        }
        case 7:
            service.setBudget(random.bounded(2) ? QStringLiteral("餐饮") : QStringLiteral("交通"),
                              random.bounded(4) ? std::optional<qint64>(random.bounded(100, 900)) : std::nullopt);
            break;
        case 8: {
            const std::vector<recurring::Rule> rules = recurring::readRules(computer.db);
            if (rules.empty() || random.bounded(4) == 0) {
                recurring::Rule rule = rentRule();
                rule.entry.itemName = QStringLiteral("规则") + unique;
                rule.entry.remark = QStringLiteral("rule ") + unique;
                service.addRule(rule);
            } else if (random.bounded(3) == 0) {
                service.deleteRule(rules.front().id);
            } else {
                recurring::Rule rule = rules.at(random.bounded(int(rules.size())));
                rule.entry.amount = QString::number(random.bounded(1000, 5000));
                service.updateRule(rule);
            }
            break;
        }
        case 9:
            service.enterOccurrences(recurring::dueOccurrences(computer.db, QDate(2026, 12, 17)));
            break;
        case 10:
            if (random.bounded(2))
                service.addMember(QStringLiteral("成员") + QString::number(random.bounded(3)));
            else
                service.setHolderNames(QStringLiteral("成员0"), {QStringLiteral("户名") + unique});
            break;
        default:
            if (!present.isEmpty()) {
                const QStringList& row = pick();
                Entry changed = entry(row.at(1), QStringLiteral("1"), row.at(2));
                changed.dateText = row.at(3);
                const LedgerChange change = service.updateEntry(row.at(0).toLongLong(), changed);
                if (change.undo && random.bounded(2))
                    service.undo(*change.undo);
            }
            break;
        }
    } catch (const platform::Error&) {
        // A command this ledger refuses (a member that exists, an undo overtaken) writes nothing.
    }
}

} // namespace

class TestSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fixture::initApplication(); }

    void randomInterleavingsEndEqual_data()
    {
        QTest::addColumn<quint32>("seed");
        // More seeds for a long local run: SYNC_SEEDS=200.
        const quint32 seeds = quint32(qEnvironmentVariableIntValue("SYNC_SEEDS"));
        for (quint32 seed = 1; seed <= qMax(8u, seeds); ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    // Three computers, each with its own copy of the shared folder that a sync tool fills at random
    // moments with whole, cut, repeated and conflict-copied logs.
    void randomInterleavingsEndEqual()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        QTemporaryDir shared(temporaryTemplate());
        std::vector<std::unique_ptr<Computer>> family;
        for (const QString& name : {QStringLiteral("客厅"), QStringLiteral("笔记本"), QStringLiteral("书房")}) {
            const QString folder = shared.filePath(name);
            QDir().mkpath(folder);
            family.push_back(std::make_unique<Computer>(name, folder));
        }
        QStringList deletedTags;
        QStringList addedTags;
        for (int round = 0; round < 500; ++round) {
            Computer& computer = *family.at(random.bounded(int(family.size())));
            randomCommand(computer, random, round, addedTags, deletedTags);
            if (random.bounded(3) == 0)
                carry(*family.at(random.bounded(3)), *family.at(random.bounded(3)), random);
            if (random.bounded(3) == 0)
                computer.sync();
            if (random.bounded(50) == 0)
                computer.restart();
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& computer : family)
                computer->sync();
            carryAll(family);
        }
        for (const auto& computer : family)
            computer->sync();

        const QList<QStringList> first = family.front()->entries();
        QVERIFY(!first.isEmpty());
        for (const auto& computer : family) {
            QCOMPARE(computer->entries(), first);
            QCOMPARE(computer->others(), family.front()->others());
        }
        // No entry doubled (each tag once; a rule's entries by their dates), and none lost that
        // no computer deleted.
        QSet<QString> tags;
        for (const QStringList& row : first) {
            const QString tag = row.at(5).startsWith(QStringLiteral("rule")) ? row.at(5) + row.at(2) : row.at(5);
            QVERIFY2(!tags.contains(tag), qPrintable(QStringLiteral("doubled: ") + row.join(u',')));
            tags.insert(tag);
        }
        for (const QString& tag : std::as_const(addedTags)) {
            if (!deletedTags.contains(tag))
                QVERIFY2(tags.contains(tag), qPrintable(QStringLiteral("lost: ") + tag));
        }
    }

    // The family against an oracle of what was entered, its logs carried by a sync tool that
    // delivers late, repeats, cuts, damages, puts back older copies and makes conflict copies; two
    // of the computers share a host name, one clock is a year ahead, and one computer moves to a
    // new folder halfway. After the tool catches up, every computer holds exactly the oracle's entries.
    void familyAgainstTheOracle_data()
    {
        QTest::addColumn<quint32>("seed");
        // A long local run: SYNC_MODEL_SEEDS=50 SYNC_MODEL_ROUNDS=5000.
        const quint32 seeds = quint32(qEnvironmentVariableIntValue("SYNC_MODEL_SEEDS"));
        for (quint32 seed = 1; seed <= qMax(3u, seeds); ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void familyAgainstTheOracle()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        const int rounds = qMax(400, qEnvironmentVariableIntValue("SYNC_MODEL_ROUNDS"));
        QTemporaryDir shared(temporaryTemplate());
        std::vector<std::unique_ptr<Computer>> family;
        const QList<QPair<QString, qint64>> computers{{QStringLiteral("debian"), 0},
                                                      {QStringLiteral("debian"), 0},
                                                      {QStringLiteral("书房"), 365LL * 24 * 3600 * 1000}};
        for (int i = 0; i < computers.size(); ++i) {
            const QString folder = shared.filePath(QString::number(i));
            QDir().mkpath(folder);
            family.push_back(std::make_unique<Computer>(computers.at(i).first, folder, computers.at(i).second));
        }
        Oracle oracle;
        Carrier carrier;
        QStringList addedTags, deletedTags;
        for (int round = 0; round < rounds; ++round) {
            Computer& computer = *family.at(random.bounded(int(family.size())));
            randomCommand(computer, random, round, addedTags, deletedTags);
            oracle.take(computer);
            if (random.bounded(2) == 0) {
                computer.sync();
                oracle.take(computer);
                carrier.keep(computer);
            }
            if (random.bounded(2) == 0)
                carrier.carry(*family.at(random.bounded(3)), *family.at(random.bounded(3)), random);
            if (random.bounded(60) == 0) {
                computer.restart();
                oracle.take(computer);
            }
            if (round == rounds / 2) {
                // The third computer is pointed at a new folder, which the tool then fills.
                Computer& mover = *family.back();
                mover.folder = shared.filePath(QStringLiteral("moved"));
                QDir().mkpath(mover.folder);
                mover.engine->changeSettings({mover.folder, mover.name});
                oracle.take(mover);
            }
        }
        for (int pass = 0; pass < 3; ++pass) {
            for (const auto& computer : family) {
                computer->sync();
                oracle.take(*computer);
            }
            carrier.catchUp(family);
        }
        const QMap<QString, QStringList> expected = oracle.entries();
        QVERIFY(!expected.isEmpty());
        for (const auto& computer : family) {
            const QMap<QString, QStringList> actual = entriesById(*computer);
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                QVERIFY2(actual.value(it.key()) == it.value(),
                         qPrintable(computer->name + QStringLiteral(" lacks or differs: ") + it.key() + u' ' + it.value().join(u',')
                                    + QStringLiteral(" / ") + actual.value(it.key()).join(u',')));
            QCOMPARE(actual.size(), expected.size());
            QCOMPARE(computer->rows(QStringLiteral("SELECT count(*) FROM data")).front().front().toInt(), int(expected.size()));
            QCOMPARE(computer->others(), family.front()->others());
        }
        QVERIFY(carrier.damagedDelivered > 0);

        // A damaged copy read afresh is counted with its computer's name.
        Computer& reader = *family.front();
        Computer& owner = *family.at(2);
        QByteArray damaged = Carrier::readLog(owner);
        const syncing::FrameScan frames = syncing::scanFrames(damaged);
        QVERIFY(frames.frames.size() > 3);
        const qint64 at = frames.frames.at(frames.frames.size() / 2).at + 25;
        damaged[at] = char(damaged.at(at) ^ 0x10);
        Carrier::put(logIn(owner, reader.folder, QStringLiteral(" (1).log")), damaged);
        reader.sync();
        int counted = 0;
        for (const syncing::ComputerSeen& seen : reader.engine->computers()) {
            if (seen.machine == owner.name)
                counted += seen.damaged;
        }
        QCOMPARE(counted, 1);
    }

    // Two entries of one name made on two computers: each computer keeps its own entry's name, a
    // third shows " (2)" on the later one.
    void oneNameOnTwoComputers()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        livingRoom.service.addEntry(entry(QStringLiteral("午饭"), QStringLiteral("30"), QStringLiteral("客厅的")));
        QTest::qWait(5);
        laptop.service.addEntry(entry(QStringLiteral("午饭"), QStringLiteral("45"), QStringLiteral("笔记本的")));
        Computer study(QStringLiteral("书房"), shared.path());
        for (int pass = 0; pass < 2; ++pass) {
            for (Computer* computer : {&livingRoom, &laptop, &study})
                computer->sync();
        }
        auto names = [](const Computer& computer) {
            QStringList result;
            for (const QStringList& row : computer.entries())
                result.append(row.at(5) + u'=' + row.at(0));
            return result;
        };
        QCOMPARE(names(livingRoom), (QStringList{QStringLiteral("客厅的=午饭"), QStringLiteral("笔记本的=午饭 (2)")}));
        QCOMPARE(names(laptop), (QStringList{QStringLiteral("客厅的=午饭 (2)"), QStringLiteral("笔记本的=午饭")}));
        QCOMPARE(names(study), (QStringList{QStringLiteral("客厅的=午饭"), QStringLiteral("笔记本的=午饭 (2)")}));

        // Once the living room's is deleted, the laptop's is 午饭 everywhere.
        livingRoom.service.deleteEntry(livingRoom.idOf(QStringLiteral("午饭")));
        for (int pass = 0; pass < 2; ++pass) {
            for (Computer* computer : {&livingRoom, &laptop, &study})
                computer->sync();
        }
        for (Computer* computer : {&livingRoom, &laptop, &study})
            QCOMPARE(names(*computer), QStringList{QStringLiteral("笔记本的=午饭")});
        QCOMPARE(ledgertrash::list(laptop.db).size(), size_t(1)); // in every computer's 回收站
    }

    // Two computers of one host name: each its own id and log, each sees the other's entries, and
    // every computer lists them as "debian" and "debian (2)" in the order of their ids.
    void twoComputersOfOneName()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer first(QStringLiteral("debian"), shared.path());
        Computer second(QStringLiteral("debian"), shared.path());
        first.service.addEntry(entry(QStringLiteral("午饭"), QStringLiteral("30"), QStringLiteral("一号")));
        second.service.addEntry(entry(QStringLiteral("晚饭"), QStringLiteral("50"), QStringLiteral("二号")));
        for (int pass = 0; pass < 2; ++pass) {
            first.sync();
            second.sync();
        }
        QVERIFY(first.engine->computerId() != second.engine->computerId());
        QCOMPARE(first.entries().size(), 2);
        QCOMPARE(first.entries(), second.entries());

        Computer study(QStringLiteral("书房"), shared.path());
        study.sync();
        first.sync();
        QCOMPARE(study.entries(), first.entries());
        const bool firstIsFirst = first.engine->computerId() < second.engine->computerId();
        QStringList listed;
        for (const syncing::ComputerSeen& seen : study.engine->computers())
            listed << seen.machine;
        QCOMPARE(listed, (QStringList{QStringLiteral("debian"), QStringLiteral("debian (2)")}));
        const std::vector<syncing::ComputerSeen> fromFirst = first.engine->computers();
        QCOMPARE(fromFirst.size(), size_t(2)); // the second and the study
        QCOMPARE(fromFirst.front().machine, firstIsFirst ? QStringLiteral("debian (2)") : QStringLiteral("debian"));
    }

    // A sync tool or a NAS puts back an older copy of a log, and its owner writes on: the owner
    // notices, writes its log again from its ledger, and every reader gets what the copy lost.
    void ownLogPutBackByAnOlderCopy()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        for (const QString& name : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")})
            livingRoom.service.addEntry(entry(name, QStringLiteral("10"), name));
        livingRoom.sync();
        laptop.sync();
        QFile log(livingRoom.engine->ownLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray older = log.readAll();
        log.close();
        for (const QString& name : {QStringLiteral("四"), QStringLiteral("五")})
            livingRoom.service.addEntry(entry(name, QStringLiteral("10"), name));
        livingRoom.sync();

        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(older);
        log.close();
        livingRoom.service.addEntry(entry(QStringLiteral("六"), QStringLiteral("10"), QStringLiteral("六")));
        livingRoom.sync();
        laptop.sync();
        QCOMPARE(livingRoom.entries().size(), 6);
        QCOMPARE(laptop.entries(), livingRoom.entries());

        // The same after a restart, with the copy put back while the program was closed.
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(older);
        log.close();
        livingRoom.restart();
        livingRoom.service.addEntry(entry(QStringLiteral("七"), QStringLiteral("10"), QStringLiteral("七")));
        livingRoom.sync();
        Computer study(QStringLiteral("书房"), shared.path());
        for (Computer* computer : {&laptop, &study})
            computer->sync();
        QCOMPARE(laptop.entries().size(), 7);
        QCOMPARE(laptop.entries(), livingRoom.entries());
        QCOMPARE(study.entries(), livingRoom.entries());
    }

    // A log whose copy here has a damaged record, and one with a record of a newer program: the rest
    // is read, the tab's list says so, and the whole copy mends it.
    void damagedAndNewerRecords()
    {
        QTemporaryDir shared(temporaryTemplate());
        const QString here = shared.filePath(QStringLiteral("客厅")), there = shared.filePath(QStringLiteral("笔记本"));
        QDir().mkpath(here);
        QDir().mkpath(there);
        Computer livingRoom(QStringLiteral("客厅"), here);
        Computer laptop(QStringLiteral("笔记本"), there);
        for (const QString& name : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")})
            livingRoom.service.addEntry(entry(name, QStringLiteral("10"), name));
        livingRoom.sync();
        QFile log(livingRoom.engine->ownLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray whole = log.readAll();
        const syncing::FrameScan frames = syncing::scanFrames(whole);
        QCOMPARE(frames.frames.size(), 4); // the header and three entries
        const QString copy = logIn(livingRoom, there);
        QDir().mkpath(QFileInfo(copy).path());
        auto put = [&copy](const QByteArray& bytes) {
            QFile out(copy);
            require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("cannot write ") + copy);
            out.write(bytes);
        };
        QByteArray damaged = whole;
        damaged[frames.frames.at(2).at + 30] = char(damaged.at(frames.frames.at(2).at + 30) ^ 0x40);
        put(damaged);
        laptop.sync();
        QCOMPARE(laptop.entries().size(), 2);
        QCOMPARE(laptop.engine->computers().front().damaged, 1);

        // A record of a newer program after the three: reading stops there, and says so.
        syncing::SequencedPayload newer;
        newer.format = syncing::logFormat + 1;
        newer.seq = 4;
        newer.body = "a newer program's record";
        put(whole + syncing::frame(syncing::encodeSequenced(newer)));
        laptop.sync();
        QCOMPARE(laptop.entries(), livingRoom.entries());
        const syncing::ComputerSeen seen = laptop.engine->computers().front();
        QVERIFY(seen.newer);
        QCOMPARE(seen.damaged, 0);
        QCOMPARE(seen.records, qint64(3));
    }

    // A log of the first form (no header, named by the host name) is still read.
    void logOfTheFirstFormIsRead()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        syncing::LogRecord old;
        old.entryId = QStringLiteral("e:old-form-entry");
        const QStringList values{QStringLiteral("旧的午饭"), QStringLiteral("餐饮"), QStringLiteral("2026/11/30"), QStringLiteral("支出"),
                                 QStringLiteral("25"), QStringLiteral("旧日志")};
        const QStringList& fields = syncing::sharedtables::fieldsOf(syncing::Kind::Entry);
        for (int i = 0; i < fields.size(); ++i)
            old.fields.insert(fields.at(i), i < values.size() ? values.at(i) : QString());
        old.fields.insert(syncing::LogRecord::deletedField, false);
        old.stamp = {1797465600000LL, 0, QStringLiteral("客厅")};
        syncing::LogFolder(shared.path(), QStringLiteral("客厅")).append(syncing::frame(syncing::encodeRecord(old)));
        QCOMPARE(laptop.sync(), QStringLiteral("已同步: 来自 客厅 1 条"));
        QVERIFY(laptop.idOf(QStringLiteral("旧的午饭")) > 0);
    }

    // An entry put into the ledger while the program was closed (another tool, a file put back):
    // the next start logs it, and the family gets it.
    void changedWhileClosedIsShared()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        livingRoom.service.addEntry(entry(QStringLiteral("电费"), QStringLiteral("120"), QStringLiteral("十二月")));
        livingRoom.sync();
        livingRoom.engine.reset();
        livingRoom.db.exec(QStringLiteral("INSERT INTO data (\"项目名称\", \"项目类别\", \"时间日期\", \"支出或收入\", \"金额\", "
                                          "\"项目备注\") VALUES ('别的程序记的', '餐饮', '2026/12/2', '支出', '15', '外来')"));
        livingRoom.db.exec(QStringLiteral("UPDATE data SET \"金额\" = '130' WHERE \"项目名称\" = '电费'"));
        livingRoom.restart();
        livingRoom.sync();
        laptop.sync();
        QCOMPARE(laptop.entries().size(), 2);
        QCOMPARE(laptop.entries(), livingRoom.entries());
        QCOMPARE(laptop.rows(QStringLiteral("SELECT \"金额\" FROM data WHERE \"项目名称\" = '电费'")),
                 QList<QStringList>{{QStringLiteral("130")}});
    }

    // The shared folder is gone at a start (a NAS not mounted): the ledger works, every round says
    // so, and once the folder is back what was entered meanwhile goes out.
    void missingFolderIsWaitedFor()
    {
        QTemporaryDir base(temporaryTemplate());
        const QString folder = base.filePath(QStringLiteral("nas"));
        QDir().mkpath(folder);
        Computer livingRoom(QStringLiteral("客厅"), folder);
        livingRoom.engine.reset();
        QVERIFY(QDir(folder).removeRecursively());
        livingRoom.restart();
        QVERIFY(livingRoom.engine->isShared());
        QVERIFY(livingRoom.engine->folderAbsent());
        livingRoom.service.addEntry(entry(QStringLiteral("网费"), QStringLiteral("100"), QStringLiteral("宽带")));
        try {
            livingRoom.sync();
            QFAIL("a round with the folder gone said nothing");
        } catch (const platform::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("同步文件夹暂时不在: ") + folder);
        }
        QDir().mkpath(folder);
        livingRoom.sync();
        Computer laptop(QStringLiteral("笔记本"), folder);
        laptop.sync();
        QCOMPARE(laptop.entries(), livingRoom.entries());
        QCOMPARE(laptop.entries().size(), 1);
    }

    // A folder knows its family: a ledger that shared with one family is warned before it is
    // pointed at another's folder; a new computer, or the family moving to a new folder, is not.
    void folderOfAnotherFamily()
    {
        QTemporaryDir base(temporaryTemplate());
        const QString ours = base.filePath(QStringLiteral("ours")), theirs = base.filePath(QStringLiteral("theirs")),
                      moved = base.filePath(QStringLiteral("moved"));
        for (const QString& folder : {ours, theirs, moved})
            QDir().mkpath(folder);
        Computer livingRoom(QStringLiteral("客厅"), ours);
        Computer laptop(QStringLiteral("笔记本"), ours);
        Computer neighbour(QStringLiteral("邻居"), theirs);
        for (Computer* computer : {&livingRoom, &laptop, &neighbour})
            computer->sync();
        QVERIFY(livingRoom.engine->otherFamilyWarning(ours).isEmpty());
        const QString warning = livingRoom.engine->otherFamilyWarning(theirs);
        QVERIFY2(warning.contains(QStringLiteral("另一个家庭账本")), qPrintable(warning));
        QVERIFY(neighbour.engine->otherFamilyWarning(theirs).isEmpty());

        Computer newcomer(QStringLiteral("书房"), QString());
        QVERIFY(newcomer.engine->otherFamilyWarning(theirs).isEmpty());

        // The family moves: the first computer takes the family's mark along.
        livingRoom.engine->changeSettings({moved, livingRoom.name});
        livingRoom.sync();
        QVERIFY(laptop.engine->otherFamilyWarning(moved).isEmpty());
        QVERIFY(!neighbour.engine->otherFamilyWarning(moved).isEmpty());
    }

    // A crash after the commit and before the send, or after the log was written and before the
    // outbox was emptied: nothing is lost, and records sent twice count once.
    void crashBetweenCommitAndSend()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        livingRoom.service.addEntry(entry(QStringLiteral("电费"), QStringLiteral("120"), QStringLiteral("十二月")));
        livingRoom.restart(); // the program stopped before it sent anything
        QCOMPARE(syncing::outbox(livingRoom.db).size(), size_t(1));

        // The log is written, the program stops before it marks the records sent.
        livingRoom.sync();
        syncing::LogFolder own(shared.path(), livingRoom.engine->computerId());
        livingRoom.service.addEntry(entry(QStringLiteral("水费"), QStringLiteral("80"), QStringLiteral("十二月")));
        const std::vector<syncing::Pending> pending = syncing::outbox(livingRoom.db);
        QCOMPARE(pending.size(), size_t(1));
        own.append(syncing::recordFrame(pending.front().payload, syncing::meta(livingRoom.db, QStringLiteral("log_seq")).toULongLong() + 1,
                                        livingRoom.engine->computerId(), syncing::meta(livingRoom.db, QStringLiteral("log_epoch")),
                                        nullptr));
        livingRoom.restart();
        livingRoom.sync(); // sends the same records again
        QVERIFY(syncing::outbox(livingRoom.db).empty());

        QCOMPARE(laptop.sync(), QStringLiteral("已同步: 来自 客厅 2 条"));
        QCOMPARE(laptop.entries(), livingRoom.entries());
        QCOMPARE(laptop.entries().size(), 2);
        QCOMPARE(laptop.sync(), QString()); // nothing new
    }

    // A computer whose clock is a year ahead does not make the others' later edits lose.
    void clockAYearAhead()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer ahead(QStringLiteral("笔记本"), shared.path(), 365LL * 24 * 3600 * 1000);
        ahead.service.addEntry(entry(QStringLiteral("水费"), QStringLiteral("80"), QStringLiteral("水")));
        ahead.sync();
        livingRoom.sync();
        livingRoom.service.updateEntry(livingRoom.idOf(QStringLiteral("水费")),
                                       entry(QStringLiteral("水费"), QStringLiteral("85"), QStringLiteral("水")));
        livingRoom.sync();
        ahead.sync();
        QCOMPARE(ahead.entries().front().at(4), QStringLiteral("85"));
        // The tab names the computer whose clock is ahead, not the one that carried on from it.
        QCOMPARE(livingRoom.engine->computers().front().daysAhead, 365);
        QCOMPARE(ahead.engine->computers().front().daysAhead, 0);
        // And the computer ahead can still change it after that.
        ahead.service.updateEntry(ahead.idOf(QStringLiteral("水费")), entry(QStringLiteral("水费"), QStringLiteral("90"), QStringLiteral("水")));
        ahead.sync();
        livingRoom.sync();
        QCOMPARE(livingRoom.entries(), ahead.entries());
        QCOMPARE(livingRoom.entries().front().at(4), QStringLiteral("90"));
    }

    // An encrypted folder: without the password nothing is read, a wrong one is refused before
    // anything is applied, and the logs hold no entry in the clear.
    void syncPassword()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        livingRoom.engine->setPassword(QStringLiteral("家里的同步密码"));
        livingRoom.service.addEntry(entry(QStringLiteral("体检费"), QStringLiteral("680"), QStringLiteral("医院")));
        livingRoom.sync();
        QFile log(livingRoom.engine->ownLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(QStringLiteral("体检费").toUtf8()));

        Computer laptop(QStringLiteral("笔记本"), shared.path());
        QVERIFY(laptop.engine->needsPassword());
        QVERIFY_THROWS_EXCEPTION(platform::Error, laptop.sync());
        try {
            laptop.engine->setPassword(QStringLiteral("猜的密码"));
            QFAIL("a wrong password was taken");
        } catch (const platform::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("同步密码不对")), qPrintable(e.message()));
        }
        QVERIFY(laptop.engine->needsPassword());
        QVERIFY(laptop.entries().isEmpty());
        laptop.engine->setPassword(QStringLiteral("家里的同步密码"));
        laptop.sync();
        QCOMPARE(laptop.entries(), livingRoom.entries());
    }

    // A password set late, on a family that shared in the clear: each computer's log is written
    // again under it once the computer has the password, and nothing stays in the clear.
    void passwordSetLate()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        livingRoom.service.addEntry(entry(QStringLiteral("体检费"), QStringLiteral("680"), QStringLiteral("医院")));
        laptop.service.addEntry(entry(QStringLiteral("学费"), QStringLiteral("900"), QStringLiteral("学校")));
        for (Computer* computer : {&livingRoom, &laptop, &livingRoom})
            computer->sync();
        auto inTheClear = [](const Computer& computer) {
            QFile log(computer.engine->ownLogPath());
            require(log.open(QIODevice::ReadOnly), QStringLiteral("no log"));
            const QByteArray bytes = log.readAll();
            return bytes.contains(QStringLiteral("体检费").toUtf8()) || bytes.contains(QStringLiteral("学费").toUtf8());
        };
        QVERIFY(inTheClear(livingRoom));

        livingRoom.engine->setPassword(QStringLiteral("家里的同步密码"));
        QVERIFY(!inTheClear(livingRoom));
        QVERIFY(laptop.engine->needsPassword());
        laptop.engine->setPassword(QStringLiteral("家里的同步密码"));
        QVERIFY(!inTheClear(laptop));

        laptop.service.addEntry(entry(QStringLiteral("书费"), QStringLiteral("60"), QStringLiteral("书店")));
        laptop.sync();
        livingRoom.sync();
        QCOMPARE(livingRoom.entries().size(), 3);
        QCOMPARE(livingRoom.entries(), laptop.entries());

        // Pointed at a new folder without a password, the ledger does not write in the clear there.
        QTemporaryDir other(temporaryTemplate());
        livingRoom.engine->changeSettings({other.path(), livingRoom.name});
        QVERIFY(!livingRoom.engine->needsPassword());
        livingRoom.service.addEntry(entry(QStringLiteral("药费"), QStringLiteral("45"), QStringLiteral("药店")));
        QVERIFY_THROWS_EXCEPTION(platform::Error, livingRoom.sync());
        QVERIFY(!QFile::exists(livingRoom.engine->ownLogPath()));
    }

    // A computer that joins: an empty ledger is built from the logs; one with entries of its own
    // adds them, and a bill both imported is one entry.
    void joining()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        livingRoom.service.addEntries({entry(QStringLiteral("超市"), QStringLiteral("230"), QStringLiteral("周末")),
                                       entry(QStringLiteral("地铁"), QStringLiteral("4"), QStringLiteral("上班"))},
                                      {QStringLiteral("bill:alipay:2026120122001"), QString()});
        livingRoom.service.setBudget(QStringLiteral("餐饮"), 1500);
        livingRoom.service.addMember(QStringLiteral("妈妈"));
        livingRoom.sync();

        // A ledger kept alone before it is shared: its settings name no folder yet.
        Computer laptop(QStringLiteral("笔记本"), QString());
        laptop.service.addEntries({entry(QStringLiteral("超市"), QStringLiteral("230"), QStringLiteral("周末"))},
                                  {QStringLiteral("bill:alipay:2026120122001")});
        laptop.service.addEntry(entry(QStringLiteral("话费"), QStringLiteral("50"), QStringLiteral("手机")));
        QVERIFY(syncing::outbox(laptop.db).empty()); // not shared: nothing logged
        laptop.engine->changeSettings(syncing::SyncSettings{shared.path(), QStringLiteral("笔记本")});
        laptop.sync();
        livingRoom.sync();
        Computer newcomer(QStringLiteral("书房"), shared.path());
        newcomer.sync();
        QCOMPARE(livingRoom.entries().size(), 3);
        for (Computer* computer : {&laptop, &newcomer}) {
            QCOMPARE(computer->entries(), livingRoom.entries());
            QCOMPARE(computer->others(), livingRoom.others());
        }
        // The tab's list: each other computer, how far it was read.
        const std::vector<syncing::ComputerSeen> seen = newcomer.engine->computers();
        QCOMPARE(seen.size(), size_t(2));
        for (const syncing::ComputerSeen& computer : seen) {
            QVERIFY(!computer.lastRecord.isEmpty());
            QCOMPARE(computer.readBytes, computer.logBytes);
        }
    }

    // A restored backup is logged as the changes it makes: what it lacks is deleted everywhere,
    // what it brings back comes back everywhere.
    void restoreIsLogged()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        livingRoom.service.addEntry(entry(QStringLiteral("早饭"), QStringLiteral("12"), QStringLiteral("一")));
        const QString backup = livingRoom.dir.filePath(QStringLiteral("backup.mdb"));
        QVERIFY(QFile::copy(livingRoom.ledgerPath(), backup));
        livingRoom.service.deleteEntry(livingRoom.idOf(QStringLiteral("早饭")));
        livingRoom.service.addEntry(entry(QStringLiteral("晚饭"), QStringLiteral("60"), QStringLiteral("二")));
        livingRoom.sync();
        laptop.sync();
        QCOMPARE(laptop.entries().size(), 1);

        platform::Database copy;
        copy.openExisting(backup);
        livingRoom.service.replaceWith(copy);
        QCOMPARE(livingRoom.entries().size(), 1);
        QCOMPARE(livingRoom.entries().front().at(0), QStringLiteral("早饭"));
        livingRoom.sync();
        laptop.sync();
        QCOMPARE(laptop.entries(), livingRoom.entries());
    }

    // The category list (XMLB.txt beside each ledger): categories added on either computer reach
    // the other; one removed is removed everywhere.
    void categoryList()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        auto list = [](const Computer& computer) { return platform::readTextLines(computer.dir.filePath(QStringLiteral("XMLB.txt"))).lines; };
        auto write = [](const Computer& computer, const QStringList& lines) {
            platform::writeTextLines(computer.dir.filePath(QStringLiteral("XMLB.txt")), lines, platform::TextEncoding::Utf8);
        };
        write(livingRoom, {QStringLiteral("餐饮"), QStringLiteral("交通")});
        write(laptop, {QStringLiteral("餐饮"), QStringLiteral("日用"), QStringLiteral("医疗")});
        QSignalSpy changed(laptop.engine.get(), &syncing::SyncEngine::categoriesChanged);
        for (int pass = 0; pass < 2; ++pass) {
            livingRoom.sync();
            laptop.sync();
        }
        // Both show the same list: the later one, with the other's new category after it.
        QCOMPARE(list(laptop), list(livingRoom));
        QStringList sorted = list(laptop);
        sorted.sort();
        QCOMPARE(sorted, (QStringList{QStringLiteral("交通"), QStringLiteral("医疗"), QStringLiteral("日用"), QStringLiteral("餐饮")}));
        QCOMPARE(changed.count(), 1);

        write(laptop, {QStringLiteral("餐饮"), QStringLiteral("日用"), QStringLiteral("交通")}); // 医疗 removed
        for (int pass = 0; pass < 2; ++pass) {
            laptop.sync();
            livingRoom.sync();
        }
        QCOMPARE(list(livingRoom), (QStringList{QStringLiteral("餐饮"), QStringLiteral("日用"), QStringLiteral("交通")}));
        // Kept in the file's own encoding.
        QCOMPARE(platform::readTextLines(livingRoom.dir.filePath(QStringLiteral("XMLB.txt"))).encoding, platform::TextEncoding::Utf8);
    }

    // A computer joining a family of thousands of entries merges them in parts and settles the
    // shared names in one pass: the result is the same as for a few.
    void largeJoin()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        laptop.service.addEntry(entry(QStringLiteral("项4400"), QStringLiteral("1"), QStringLiteral("笔记本的")));
        laptop.sync();
        QTest::qWait(5);
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        std::vector<Entry> many;
        for (int i = 1; i <= 4500; ++i)
            many.push_back(entry(QStringLiteral("项%1").arg(i), QString::number(i), QStringLiteral("客厅的")));
        livingRoom.service.addEntries(many);
        livingRoom.sync();
        Computer study(QStringLiteral("书房"), shared.path());
        study.sync();
        QCOMPARE(study.entries().size(), 4501);
        const QList<QStringList> named = study.rows(QStringLiteral(
            "SELECT \"项目名称\", \"项目备注\" FROM data WHERE \"项目名称\" LIKE '项4400%' ORDER BY 1"));
        QCOMPARE(named, (QList<QStringList>{{QStringLiteral("项4400"), QStringLiteral("笔记本的")},
                                            {QStringLiteral("项4400 (2)"), QStringLiteral("客厅的")}}));
        laptop.sync();
        livingRoom.sync();
        QCOMPARE(laptop.rows(QStringLiteral("SELECT \"项目名称\" FROM data WHERE \"项目备注\" = '客厅的' AND \"项目名称\" LIKE '项4400%'")),
                 QList<QStringList>{{QStringLiteral("项4400 (2)")}});
        QCOMPARE(livingRoom.rows(QStringLiteral("SELECT \"项目名称\" FROM data WHERE \"项目备注\" = '笔记本的'")),
                 QList<QStringList>{{QStringLiteral("项4400 (2)")}});
    }

    // A bill imported on both computers, and a rule's dates entered on both, are one entry each.
    void sameBillAndRuleDateAreOneEntry()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        livingRoom.service.addRule(rentRule());
        livingRoom.sync();
        laptop.sync();
        QCOMPARE(recurring::readRules(laptop.db).size(), size_t(1));

        const std::vector<Entry> bill{entry(QStringLiteral("滴滴出行"), QStringLiteral("23"), QStringLiteral("打车")),
                                      entry(QStringLiteral("罗森"), QStringLiteral("12"), QStringLiteral("早饭"))};
        const QStringList keys{QStringLiteral("bill:wechat:4200001"), QStringLiteral("bill:wechat:4200002")};
        for (Computer* computer : {&livingRoom, &laptop}) {
            computer->service.addEntries(bill, keys);
            QCOMPARE(computer->service.enterOccurrences(recurring::dueOccurrences(computer->db, QDate(2026, 12, 17))), 3);
        }
        for (int pass = 0; pass < 2; ++pass) {
            livingRoom.sync();
            laptop.sync();
        }
        for (Computer* computer : {&livingRoom, &laptop}) {
            QCOMPARE(computer->entries().size(), 5);
            QCOMPARE(computer->rows(QStringLiteral("SELECT count(*) FROM sync_object WHERE id LIKE 'e:occ:%' OR id LIKE 'e:bill:%'")),
                     QList<QStringList>{{QStringLiteral("5")}});
        }
        QCOMPARE(laptop.entries(), livingRoom.entries());
    }
};

QTEST_GUILESS_MAIN(TestSync)
#include "test_sync.moc"
