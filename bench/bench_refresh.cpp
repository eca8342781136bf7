// Times the full refresh (RefreshListAndTotals: the grid, the hidden list boxes and the totals)
// against one plain SQLite scan of table `data`, alternating the two in the same run, in two
// states of the ledger: just written by another connection (the refresh has to read it), and
// unchanged since the last refresh (the rows read then are used again).
//
// Usage: bench_refresh [--reps N] [ROWS...]   (default: 5 repetitions of 10000 and 100000 rows)
#include "benchsupport.h"

#include "Unit1.h"
#include "Unit_mokuai.h"

#include "platform/core/sqlite.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

using bench::Clock;

struct Result {
    int rows = 0;
    bench::Summary changed;
    bench::Summary unchanged;
    bench::Summary scan;
    std::size_t textBytes = 0;
};

Result measure(int rows, int repetitions)
{
    const bench::LedgerFolder folder(rows);
    const bench::RunningProgram program(folder);
    const QString countText = QStringLiteral("共 %1 个记录").arg(rows);
    bench::expectTotals(countText, folder.totals());

    bench::PlainScan scan(folder.ledgerPath());
    platform::Database other;
    other.openExisting(folder.ledgerPath());

    std::vector<double> changed;
    std::vector<double> unchanged;
    std::vector<double> scans;
    const auto timeRefresh = [&](std::vector<double>& times) {
        const Clock::time_point start = Clock::now();
        RefreshListAndTotals();
        times.push_back(bench::millisecondsSince(start));
        // The repaint the event loop would do next is not part of the refresh.
        QCoreApplication::processEvents();
        bench::expectTotals(countText, folder.totals());
    };
    // Alternate which goes first, so neither always runs right after the other.
    for (int rep = 0; rep < repetitions; ++rep) {
        if (rep % 2)
            scans.push_back(scan.timed(rows));
        // Two commits of another program that end where they began still make the refresh read.
        other.exec(QStringLiteral("UPDATE data SET 项目备注 = 'x' || 项目备注 WHERE rowid = 1"));
        other.exec(QStringLiteral("UPDATE data SET 项目备注 = substr(项目备注, 2) WHERE rowid = 1"));
        timeRefresh(changed);
        timeRefresh(unchanged);
        if (rep % 2 == 0)
            scans.push_back(scan.timed(rows));
    }
    program.checkNoBoxes("refresh");
    return {rows, bench::summarise(changed), bench::summarise(unchanged), bench::summarise(scans), scan.textBytes()};
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);

    return bench::runBenchmark("bench_refresh [--reps N] [ROWS...]", {5, {10000, 100000}},
                               std::numeric_limits<int>::max(), 1, [](const bench::RunSize& size) {
        const int repetitions = size.repetitions;
        std::vector<Result> results;
        for (const int rows : size.rows)
            results.push_back(measure(rows, repetitions));

        std::printf("full refresh vs. one plain scan, %d repetitions, median (best) in ms\n", repetitions);
        std::printf("%8s  %11s  %17s  %17s  %17s  %9s  %9s\n", "rows", "text bytes", "scan",
                    "refresh, changed", "refresh, same", "changed", "same");
        std::printf("%8s  %11s  %17s  %17s  %17s  %9s  %9s\n", "", "", "", "", "", "in scans", "in scans");
        for (const Result& r : results) {
            std::printf("%8d  %11zu  %8.2f (%6.2f)  %8.2f (%6.2f)  %8.2f (%6.2f)  %9.2f  %9.2f\n", r.rows, r.textBytes,
                        r.scan.median, r.scan.best, r.changed.median, r.changed.best, r.unchanged.median,
                        r.unchanged.best, r.changed.median / r.scan.median, r.unchanged.median / r.scan.median);
        }
        for (const Result& r : results) {
            const double goal = r.rows >= 100000 ? 1.5 : 2.0;
            const double ratio = r.changed.median / r.scan.median;
            std::printf("goal at %d rows: a refresh that reads within %.1f scans; %.2f: %s\n", r.rows, goal, ratio,
                        ratio <= goal ? "met" : "over");
        }
        for (const Result& r : results) {
            std::printf("figure refresh_scans_%d %.3f\n", r.rows, r.changed.median / r.scan.median);
            std::printf("figure refresh_unchanged_scans_%d %.3f\n", r.rows, r.unchanged.median / r.scan.median);
        }
    });
}
