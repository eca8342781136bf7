// Times what the 回收站 adds to a delete: the program's delete of one entry (its copy into table
// `deleted` and the delete, in one transaction) beside the same delete without the copy, on the
// same ledger and the same disk, alternated so that neither always runs right after the other.
// Both are the bare write with its commit; the delete through the confirmation does more around
// it, so the ratio here is the most the copy can add to that.
//
// Usage: bench_trash [--reps N] [ROWS]   (default: 200 repetitions at 20000 rows)
#include "benchsupport.h"

#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

qint64 count(const platform::Database& db, const char* table)
{
    platform::Statement statement(db, QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table));
    statement.step();
    return statement.columnInt64(0);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);

    return bench::runBenchmark("bench_trash [--reps N] [ROWS]", {200, {20000}}, 1, 1000,
                               [](const bench::RunSize& size) {
        const int rows = size.rows.front();
        const int repetitions = size.repetitions;
        if (2 * repetitions >= rows)
            throw std::runtime_error("more repetitions than the ledger has rows to delete");
        const bench::LedgerFolder folder(rows);
        platform::Database db;
        db.openExisting(folder.ledgerPath());
        LedgerService service;
        service.setDatabase(&db);
        // The first delete makes the table: not part of what is timed.
        service.deleteEntry(rows);

        const QString data = ledgerschema::tableName(ledgerschema::Table::Data);
        std::vector<double> plain;
        std::vector<double> copied;
        qint64 id = 1;
        const auto deletePlain = [&] {
            const bench::Clock::time_point start = bench::Clock::now();
            platform::Transaction transaction(db);
            platform::rowstatements::remove(db, data, id++);
            transaction.commit();
            plain.push_back(bench::millisecondsSince(start));
        };
        const auto deleteCopied = [&] {
            const bench::Clock::time_point start = bench::Clock::now();
            service.deleteEntry(id++);
            copied.push_back(bench::millisecondsSince(start));
        };
        for (int rep = 0; rep < repetitions; ++rep) {
            if (rep % 2) {
                deletePlain();
                deleteCopied();
            } else {
                deleteCopied();
                deletePlain();
            }
        }
        if (count(db, "deleted") != repetitions + 1 || count(db, "data") != rows - 2 * repetitions - 1)
            throw std::runtime_error("the deletes did not leave the tables as expected");

        const bench::Summary p = bench::summarise(plain);
        const bench::Summary c = bench::summarise(copied);
        std::printf("one delete at %d rows, %d repetitions each, median (best) in ms\n", rows, repetitions);
        std::printf("without the copy: %.3f (%.3f); with the copy into deleted: %.3f (%.3f)\n", p.median, p.best,
                    c.median, c.best);
        std::printf("figure delete_copy_ratio_%d %.3f\n", rows, c.median / p.median);
    });
}
