// Sharing a ledger between computers: what a merge costs the window, what a new computer takes to
// build a large ledger from the logs, and how large the log grows per entry.
//
//   sync_apply_ms_1000        one 立即同步 on a 20,000-entry ledger that brings 1,000 new records
//                             from another computer (read, merged, committed, announced), median
//   sync_join_s_200000        a new computer with an empty ledger building a 200,000-entry ledger
//                             from the logs: its start and its first 立即同步
//   sync_log_bytes_per_entry  the log of a 200,000-entry ledger, per entry
//   sync_share_s_200000       a computer with 200,000 entries starting to share: its start and its
//                             first 立即同步, until its log is whole
//   sync_resync_s_200000      a reader's 立即同步 after the owner's log was put back by an older copy
//                             and written again by its owner
//
// Usage: bench_sync [--reps N] [ROWS]   (default: 5 repetitions, 200000 rows to join)
#include "benchsupport.h"

#include "ledger/ledgerservice.h"

#include "sync/syncengine.h"
#include "sync/syncsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

qint64 count(const platform::Database& db)
{
    platform::Statement statement(db, QStringLiteral("SELECT count(*) FROM data"));
    statement.step();
    return statement.columnInt64(0);
}

// One computer: a program folder with its ledger, its service and its engine, sharing `folder`.
struct Computer {
    QTemporaryDir dir;
    platform::Database db;
    LedgerService service;
    std::unique_ptr<syncing::SyncEngine> engine;

    Computer(const QString& machine, const QString& folder, int rows)
    {
        bench::createLedger(ledgerPath());
        if (rows > 0)
            bench::fillLedger(ledgerPath(), rows);
        db.openExisting(ledgerPath());
        service.setDatabase(&db);
        syncing::writeSyncSettings(ledgerPath(), {folder, machine});
        engine = std::make_unique<syncing::SyncEngine>(service, ledgerPath());
    }
    QString ledgerPath() const { return dir.filePath(QStringLiteral("data.mdb")); }
};

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);

    return bench::runBenchmark("bench_sync [--reps N] [ROWS]", {5, {200000}}, 1, 1000, [](const bench::RunSize& size) {
        const int rows = size.rows.front();

        // A new computer joins a family whose ledger has `rows` entries.
        {
            QTemporaryDir shared;
            Computer livingRoom(QStringLiteral("客厅"), shared.path(), rows);
            bench::Clock::time_point start = bench::Clock::now();
            livingRoom.engine->start(); // logs every entry the ledger had before it was shared
            livingRoom.engine->syncNow();
            const double logged = bench::millisecondsSince(start) / 1000;
            const qint64 logBytes = QFileInfo(livingRoom.engine->ownLogPath()).size();

            Computer newcomer(QStringLiteral("书房"), shared.path(), 0);
            start = bench::Clock::now();
            newcomer.engine->start();
            newcomer.engine->syncNow();
            const double joined = bench::millisecondsSince(start) / 1000;
            if (count(newcomer.db) != rows)
                throw std::runtime_error("the new computer's ledger does not have every entry");
            std::printf("%d entries: logged on the first computer in %.2f s; a new computer built them in %.2f s\n", rows,
                        logged, joined);
            std::printf("figure sync_join_s_%d %.2f\n", rows, joined);
            std::printf("figure sync_share_s_%d %.2f\n", rows, logged);

            // A NAS puts back an older copy of the first computer's log; its owner writes it again,
            // and the new computer reads it afresh.
            {
                QFile log(livingRoom.engine->ownLogPath());
                if (!log.open(QIODevice::ReadWrite) || !log.resize(log.size() / 2))
                    throw std::runtime_error("cannot cut the log");
            }
            livingRoom.engine->syncNow();
            start = bench::Clock::now();
            newcomer.engine->syncNow();
            const double resynced = bench::millisecondsSince(start) / 1000;
            if (count(newcomer.db) != rows)
                throw std::runtime_error("the new computer lost entries in the catch-up");
            std::printf("the owner's log put back and written again: the new computer caught up in %.2f s\n", resynced);
            std::printf("figure sync_resync_s_%d %.2f\n", rows, resynced);
            std::printf("figure sync_log_bytes_per_entry %.1f\n", double(logBytes) / rows);
        }

        // 1,000 records from another computer, merged into a ledger of 20,000 entries.
        {
            QTemporaryDir shared;
            Computer laptop(QStringLiteral("笔记本"), shared.path(), 20000);
            Computer livingRoom(QStringLiteral("客厅"), shared.path(), 0);
            laptop.engine->start();
            livingRoom.engine->start();
            laptop.engine->syncNow();
            livingRoom.engine->syncNow();
            std::vector<double> times;
            std::vector<double> floors;
            bench::CommitFloor floor(laptop.dir.path());
            for (int rep = 0; rep < size.repetitions; ++rep) {
                floors.push_back(floor.timed());
                std::vector<Entry> entries;
                for (int i = 0; i < 1000; ++i)
                    entries.push_back(Entry{QStringLiteral("新记录 %1-%2").arg(rep).arg(i), QStringLiteral("餐饮"),
                                            QStringLiteral("2026/12/17"), QStringLiteral("支出"), QString::number(10 + i),
                                            QString()});
                livingRoom.service.addEntries(entries);
                livingRoom.engine->syncNow();
                const bench::Clock::time_point start = bench::Clock::now();
                const QString panel = laptop.engine->syncNow();
                times.push_back(bench::millisecondsSince(start));
                if (panel != QStringLiteral("已同步: 来自 客厅 1000 条"))
                    throw std::runtime_error("the merge did not bring 1,000 records: " + panel.toStdString());
            }
            const bench::Summary summary = bench::summarise(times);
            std::printf("1,000 records merged into 20,000 entries: median %.1f ms (best %.1f); one commit of the disk: %.1f ms\n",
                        summary.median, summary.best, bench::summarise(floors).median);
            std::printf("figure sync_apply_ms_1000 %.1f\n", summary.median);
        }
    });
}
