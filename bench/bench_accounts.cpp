// Times the 账户 page's balances: one count of every account's balance to the fen over a ledger of
// 200,000 entries spread over six accounts, most with fen, a tenth of them transfers; beside a plain
// scan of the same table. The balances are checked against the sums the generator kept.
//
// Usage: bench_accounts [--reps N] [ROWS]   (default: 20 repetitions at 200000 rows)
#include "benchsupport.h"

#include "ledger/accounts.h"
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
        std::mt19937 random(200000);
        QHash<QString, qint64> expected;
        std::vector<Entry> entries;
        entries.reserve(std::size_t(rows));
        for (int i = 0; i < rows; ++i) {
            const qint64 fen = std::uniform_int_distribution<qint64>(1, 200000)(random);
            const int pick = int(random() % 10);
            const QString& from = names.at(qsizetype(random() % std::uint32_t(names.size())));
            Entry entry{QStringLiteral("记录%1").arg(i), QStringLiteral("其他"), QStringLiteral("2026/6/15"),
                        pick == 0 ? QStringLiteral("转账") : pick < 3 ? QStringLiteral("收入") : QStringLiteral("支出"),
                        QString::number(ledgerrules::yuanOfFen(fen)), QString(), QString(), from};
            // Four rows in five carry their fen; the rest count their whole yuan.
            const bool exact = random() % 5 != 0;
            if (exact)
                entry.fen = fen;
            const qint64 counted = exact ? fen : ledgerrules::yuanOfFen(fen) * 100;
            if (pick == 0) {
                entry.toAccount = names.at((names.indexOf(from) + 1) % names.size());
                expected[from] -= counted;
                expected[entry.toAccount] += counted;
            } else {
                expected[from] += pick < 3 ? counted : -counted;
            }
            entries.push_back(std::move(entry));
        }
        service.addEntries(entries);

        bench::PlainScan scan(path);
        std::vector<double> scans;
        std::vector<double> counts;
        for (int rep = 0; rep < size.repetitions; ++rep) {
            scans.push_back(scan.timed(rows));
            const bench::Clock::time_point start = bench::Clock::now();
            const accounts::Balances balances = accounts::balances(db);
            counts.push_back(bench::millisecondsSince(start));
            for (const QString& name : names) {
                if (balances.of(name) != expected.value(name))
                    throw std::runtime_error(("the balance of " + name + " is wrong").toStdString());
            }
        }
        const bench::Summary s = bench::summarise(scans);
        const bench::Summary c = bench::summarise(counts);
        std::printf("every account's balance at %d rows, %d repetitions, median (best) in ms\n", rows, size.repetitions);
        std::printf("plain scan: %.3f (%.3f); balances: %.3f (%.3f)\n", s.median, s.best, c.median, c.best);
        std::printf("figure account_balances_ms_%d %.3f\n", rows, c.median);
    });
}
