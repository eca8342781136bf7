// Two computers sharing a ledger through two real Syncthing instances on 127.0.0.1: each writes
// through its ledger service and its own log, Syncthing carries the logs, and both ledgers are
// equal within 30 s, then again after both edited the same entry at once.
#include "synccomputer.h"
#include "syncthingpair.h"
#include "testcore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using synctest::Computer;
using synctest::entry;

namespace {

// Both computers' 立即同步, as the program's periodic check does it, until `done` holds or the time
// runs out; the last state is returned for the message.
bool syncUntil(Computer& a, Computer& b, const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        a.sync();
        b.sync();
        if (done())
            return true;
        QTest::qWait(250);
    }
    return false;
}

} // namespace

class TestSyncthingLedger : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fixture::initApplication(); }

    void twoComputersThroughSyncthing()
    {
        QTemporaryDir shares;
        QVERIFY(shares.isValid());
        std::unique_ptr<SyncthingPair> pair;
        try {
            pair = std::make_unique<SyncthingPair>(shares.filePath(QStringLiteral("share-a")),
                                                   shares.filePath(QStringLiteral("share-b")));
            pair->waitConnected(30000);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        Computer livingRoom(QStringLiteral("客厅"), pair->folderA());
        Computer laptop(QStringLiteral("笔记本"), pair->folderB());

        livingRoom.service.addEntry(entry(QStringLiteral("早饭"), QStringLiteral("12"), QStringLiteral("客厅 1")));
        livingRoom.service.addEntries({entry(QStringLiteral("超市"), QStringLiteral("230"), QStringLiteral("账单"))},
                                      {QStringLiteral("bill:alipay:2026121722001")});
        laptop.service.addEntry(entry(QStringLiteral("打车"), QStringLiteral("35"), QStringLiteral("笔记本 1")));
        laptop.service.addEntries({entry(QStringLiteral("超市"), QStringLiteral("230"), QStringLiteral("账单"))},
                                  {QStringLiteral("bill:alipay:2026121722001")});
        const bool equal = syncUntil(
            livingRoom, laptop, [&] { return livingRoom.entries().size() == 3 && livingRoom.entries() == laptop.entries(); },
            30000);
        QVERIFY2(equal, qPrintable(pair->output().right(3000)));

        // Both edit the same entry at once: the later stamp wins the amount, each field on its own.
        livingRoom.service.updateEntry(livingRoom.idOf(QStringLiteral("早饭")),
                                       entry(QStringLiteral("早饭"), QStringLiteral("15"), QStringLiteral("客厅 1")));
        QTest::qWait(5); // the laptop's edit is the later one
        laptop.service.updateEntry(laptop.idOf(QStringLiteral("早饭")),
                                   entry(QStringLiteral("早饭"), QStringLiteral("18"), QStringLiteral("客厅 1"), QStringLiteral("日用")));
        const bool again = syncUntil(
            livingRoom, laptop,
            [&] {
                const QList<QStringList> rows = livingRoom.entries();
                return rows == laptop.entries() && rows.contains(entry(QStringLiteral("早饭"), QStringLiteral("18"), QStringLiteral("客厅 1"), QStringLiteral("日用")).values());
            },
            30000);
        QVERIFY2(again, qPrintable(pair->output().right(3000)));
    }
};

QTEST_GUILESS_MAIN(TestSyncthingLedger)
#include "test_syncthingledger.moc"
