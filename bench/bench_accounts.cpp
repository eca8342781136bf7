// Times the 账户 page's balances over a ledger of 200,000 entries spread over six accounts, most
// with fen, a tenth of them transfers: the first count of every balance to the fen beside a plain
// scan of the same table, then the page's balances after each write (one entry added), which the
// kept balances follow row by row. The balances are checked against the sums the generator kept.
//
// Usage: bench_accounts [--reps N] [ROWS]   (default: 20 repetitions at 200000 rows)
#include "benchsupport.h"

#include "ledger/accounts.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/sqlite.h"

#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);

    return bench::runBenchmark("bench_accounts [--reps N] [ROWS]", {20, {200000}}, 1, 1000,
                               [](const bench::RunSize& size) {
        const int rows = size.rows.front();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.mdb"));
        bench::createLedger(path);
        platform::Database db;
        db.openExisting(path);
        ledgerschema::migrate(db);
        LedgerService service;
        service.setDatabase(&db);

        const QStringList names{QStringLiteral("现金"), QStringLiteral("微信零钱"), QStringLiteral("余额宝"),
                                QStringLiteral("招行信用卡"), QStringLiteral("中行储蓄卡"), QStringLiteral("支付宝")};
        for (const QString& name : names) {
            accounts::Account account;
            account.name = name;
            account.kind = name == QStringLiteral("招行信用卡") ? QStringLiteral("信用卡") : QStringLiteral("储蓄卡");
            service.addAccount(account);
        }
        // Fixed seed, so every run builds the same ledger and the same expected sums.
        std::mt19937 random(200000);
        QHash<QString, qint64> expected;
        std::vector<Entry> entries;
        entries.reserve(std::size_t(rows));
        for (int i = 0; i < rows; ++i) {
            const qint64 fen = std::uniform_int_distribution<qint64>(1, 200000)(random);
            // pick 0 (one row in ten) makes a transfer, 1 or 2 income, and 3 to 9 an expense.
            const int pick = int(random() % 10);
            const QString& from = names.at(qsizetype(random() % std::uint32_t(names.size())));
            Entry entry{QStringLiteral("记录%1").arg(i), QStringLiteral("其他"), QStringLiteral("2026/6/15"),
                        pick == 0 ? QStringLiteral("转账") : pick < 3 ? QStringLiteral("收入") : QStringLiteral("支出"),
                        QString::number(ledgerrules::yuanOfFen(fen)), QString(), QString(), from};
            // Four rows in five carry their fen; the rest count their whole yuan.
            const bool exact = random() % 5 != 0;
            if (exact)
                entry.fen = fen;
            // What the balance must count for this row: the exact fen when the entry carries them,
            // otherwise its yuan text (yuanOfFen of fen) times 100 in fen.
            const qint64 counted = exact ? fen : ledgerrules::yuanOfFen(fen) * 100;
            if (pick == 0) {
                // The transfer goes to the next account in the list and wraps around, so one from
                // 支付宝 (index 5) lands in 现金 (index 0), and no transfer goes to its own source.
                entry.toAccount = names.at((names.indexOf(from) + 1) % names.size());
                // A transfer moves the counted amount between the two accounts, so the total over
                // all six accounts is unchanged by it.
                expected[from] -= counted;
                expected[entry.toAccount] += counted;
            } else {
                // Income adds to the source account and an expense subtracts from it.
                expected[from] += pick < 3 ? counted : -counted;
            }
            entries.push_back(std::move(entry));
        }
        // All rows are written in one call before anything is timed, so the generation and the
        // write stay outside every figure.
        service.addEntries(entries);

        // Compares every account with the generator's sums; an account that never appeared reads 0
        // through QHash::value.
        const auto check = [&](const accounts::Balances& balances) {
            for (const QString& name : names) {
                if (balances.of(name) != expected.value(name))
                    throw std::runtime_error(("the balance of " + name + " is wrong").toStdString());
            }
        };
        bench::PlainScan scan(path);
        // The scan of the whole table gives the yardstick printed beside the first count.
        const double scanMs = scan.timed(rows);
        accounts::KeptBalances kept;
        // Connected before the first count, so each later write through the service reaches the
        // kept balances as a change.
        QObject::connect(&service, &LedgerService::changed, [&](const LedgerChange& change) { kept.follow(db, change); });
        bench::Clock::time_point start = bench::Clock::now();
        // The first call counts every balance from the table, and the timed span also includes the
        // check.
        check(kept.balances(db));
        const double firstMs = bench::millisecondsSince(start);

        std::vector<double> refreshes;
        for (int rep = 0; rep < size.repetitions; ++rep) {
            Entry spent{QStringLiteral("新记录%1").arg(rep), QStringLiteral("其他"), QStringLiteral("2026/6/16"),
                        QStringLiteral("支出"), QStringLiteral("3"), QString(), QString(), names.front()};
            // The amount text reads 3 yuan, but the entry carries its fen, so the balance must
            // drop by exactly 250 fen, as the expected sum does on the next line.
            spent.fen = 250;
            expected[names.front()] -= 250;
            start = bench::Clock::now();
            // The timed span covers the write and the changed signal it raises, then the kept
            // balances read back on the next line.
            service.addEntry(spent);
            const accounts::Balances balances = kept.balances(db);
            refreshes.push_back(bench::millisecondsSince(start));
            check(balances);
        }
        const bench::Summary r = bench::summarise(refreshes);
        std::printf("every account's balance at %d rows, %d writes, in ms\n", rows, size.repetitions);
        std::printf("plain scan: %.3f; first count: %.3f; after a write (the write included): %.3f median (%.3f best)\n",
                    scanMs, firstMs, r.median, r.best);
        // Machine-readable lines, one per figure, keyed by the row count.
        std::printf("figure account_balances_first_ms_%d %.3f\n", rows, firstMs);
        std::printf("figure account_balances_ms_%d %.3f\n", rows, r.median);
    });
}
