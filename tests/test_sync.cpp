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
#include "sync/syncengine.h"
#include "sync/syncsettings.h"
#include "sync/syncstate.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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
void carry(const Computer& from, const Computer& to, QRandomGenerator& random)
{
    if (&from == &to)
        return; // a computer's own log is never written by anyone else
    const QString source = QDir(from.folder).filePath(QStringLiteral("kestrilan/") + from.name + QStringLiteral(".log"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = in.readAll();
    const int how = random.bounded(10);
    if (how < 3 && !bytes.isEmpty())
        bytes.truncate(random.bounded(bytes.size()));
    QString target = QDir(to.folder).filePath(QStringLiteral("kestrilan/") + from.name + QStringLiteral(".log"));
    if (how == 9)
        target = QDir(to.folder).filePath(QStringLiteral("kestrilan/") + from.name + QStringLiteral(".sync-conflict-20261217-101500-ABCDEFG.log"));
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
            QFile::remove(QDir(to->folder).filePath(QStringLiteral("kestrilan/") + from->name + QStringLiteral(".log")));
            require(QFile::copy(QDir(from->folder).filePath(QStringLiteral("kestrilan/") + from->name + QStringLiteral(".log")),
                                QDir(to->folder).filePath(QStringLiteral("kestrilan/") + from->name + QStringLiteral(".log"))),
                    QStringLiteral("cannot copy a log"));
        }
    }
}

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
        QList<QByteArray> payloads;
        for (const syncing::Pending& pending : syncing::outbox(livingRoom.db))
            payloads.append(pending.payload);
        syncing::LogFolder(shared.path(), QStringLiteral("客厅")).append(payloads);
        livingRoom.restart();
        livingRoom.sync(); // sends the same records again
        QVERIFY(syncing::outbox(livingRoom.db).empty());

        QCOMPARE(laptop.sync(), QStringLiteral("已同步: 来自 客厅 1 条"));
        QCOMPARE(laptop.entries(), livingRoom.entries());
        QCOMPARE(laptop.entries().size(), 1);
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
        QFile log(QDir(shared.path()).filePath(QStringLiteral("kestrilan/客厅.log")));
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
