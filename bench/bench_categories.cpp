// Times filing a 10,000-row bill under the family's categories against a ledger of 200,000
// entries: the ledger read (name, category, date, kind, remark) and gathered, the classifier
// trained on it, and every row ranked. The ledger is a family that has imported bills for years: a few thousand
// counterparties, each under its own habit, named as the import names them, and typed entries
// between. Four rows in ten of the bill come from counterparties the ledger has never seen.
// The goal is under 300 ms for the whole.
//
// Usage: bench_categories [--reps N] [LEDGER_ROWS]   (default: 5 repetitions of 200000 entries)
#include "benchsupport.h"

#include "import/billcategories.h"
#include "import/importrows.h"

#include "platform/core/sqlite.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

const QStringList kCategories{QStringLiteral("餐饮"), QStringLiteral("交通"),     QStringLiteral("日用"),
                              QStringLiteral("通讯"), QStringLiteral("水电燃气"), QStringLiteral("教育"),
                              QStringLiteral("医疗"), QStringLiteral("服装"),     QStringLiteral("娱乐"),
                              QStringLiteral("红包礼金"), QStringLiteral("工资"), QStringLiteral("房租")};

// A made-up shop name from a fixed seed: two to four syllables and a kind of shop.
QString shopName(std::mt19937& random)
{
    static const QString syllables = QStringLiteral("金华鑫源隆盛福瑞祥和兴安康乐美佳宏达泰丰嘉禾永信诚");
    static const QStringList kinds{QStringLiteral("小吃"),   QStringLiteral("商行"),   QStringLiteral("超市"),
                                   QStringLiteral("五金店"), QStringLiteral("面馆"),   QStringLiteral("水果店"),
                                   QStringLiteral("药房"),   QStringLiteral("服饰"),   QStringLiteral("工作室"),
                                   QStringLiteral("烟酒店"), QStringLiteral("理发店"), QStringLiteral("书店")};
    std::uniform_int_distribution<int> syllable(0, int(syllables.size()) - 1);
    QString name;
    const int length = std::uniform_int_distribution<int>(2, 4)(random);
    for (int i = 0; i < length; ++i)
        name.append(syllables.at(syllable(random)));
    return name + kinds.at(std::uniform_int_distribution<int>(0, int(kinds.size()) - 1)(random));
}

const QStringList kGoods{QStringLiteral("购物"), QStringLiteral("午饭"), QStringLiteral("纸巾"), QStringLiteral("话费充值"),
                         QStringLiteral("快车"), QStringLiteral("/"),    QStringLiteral("电费"), QStringLiteral("T恤")};

struct Ledger {
    QStringList seen;
};

// `rows` entries from 3,000 counterparties and typed entries, each counterparty with its category.
Ledger fillLedger(const QString& path, int rows)
{
    bench::createLedger(path);
    bench::LedgerRows ledger(path);
    std::mt19937 random(20260301u);
    Ledger made;
    std::vector<int> habit;
    for (int i = 0; i < 3000; ++i) {
        made.seen.append(shopName(random));
        habit.push_back(std::uniform_int_distribution<int>(0, int(kCategories.size()) - 1)(random));
    }
    const QStringList typed{QStringLiteral("午饭"), QStringLiteral("买菜"), QStringLiteral("房租"),
                            QStringLiteral("工资"), QStringLiteral("打车"), QStringLiteral("水果")};
    for (int i = 0; i < rows; ++i) {
        const QString date = QStringLiteral("%1/%2/%3").arg(2020 + i % 6).arg(i % 12 + 1).arg(i % 28 + 1);
        const int pick = std::uniform_int_distribution<int>(0, 9)(random);
        Entry entry;
        if (pick < 2) {
            const int t = i % int(typed.size());
            entry = {typed.at(t) + QString::number(i), kCategories.at(t * 2 % int(kCategories.size())), date,
                     QStringLiteral("支出"), QStringLiteral("25"), QString()};
        } else {
            const int shop = std::uniform_int_distribution<int>(0, int(made.seen.size()) - 1)(random);
            entry = {made.seen.at(shop) + u' ' + date + QStringLiteral(" 12:%1:00").arg(i % 60, 2, 10, QChar(u'0')),
                     kCategories.at(habit[std::size_t(shop)]), date, QStringLiteral("支出"), QStringLiteral("25"),
                     kGoods.at(shop % int(kGoods.size())) + QStringLiteral("; 零钱; 42000") + QString::number(i)};
        }
        ledger.add(entry);
    }
    ledger.commit();
    return made;
}

// The processor time this thread has used: on a machine other jobs keep busy, the part of the
// wall time that is the work itself.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

std::vector<importrows::Row> billOf(const Ledger& ledger, int rows)
{
    std::mt19937 random(20260401u);
    std::vector<importrows::Row> bill;
    for (int i = 0; i < rows; ++i) {
        importrows::Row row;
        row.billRow = true;
        row.counterparty = std::uniform_int_distribution<int>(0, 9)(random) < 6
                               ? ledger.seen.at(std::uniform_int_distribution<int>(0, int(ledger.seen.size()) - 1)(random))
                               : shopName(random);
        row.goods = kGoods.at(i % int(kGoods.size()));
        row.billType = i % 7 == 0 ? QStringLiteral("转账") : QStringLiteral("商户消费");
        row.kind = i % 9 == 0 ? QStringLiteral("收入") : QStringLiteral("支出");
        row.itemName = row.counterparty + QStringLiteral(" 2026/4/1 12:00:00");
        bill.push_back(row);
    }
    return bill;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Application app(argc, argv);
    return bench::runBenchmark("bench_categories [--reps N] [LEDGER_ROWS]", {5, {200000}}, 1, 1000,
                               [](const bench::RunSize& size) {
        const int ledgerRows = size.rows.front();
        const int billRows = 10000;
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString path = dir.filePath(QStringLiteral("data.mdb"));
        const Ledger ledger = fillLedger(path, ledgerRows);
        const std::vector<importrows::Row> bill = billOf(ledger, billRows);

        platform::Database db;
        db.openExisting(path);
        // The proposals of the one pass must be those of the entries read whole.
        std::vector<importrows::Row> expected = bill;
        billcategories::propose(expected, kCategories, billcategories::readLedger(db));
        std::vector<double> whole;
        std::vector<double> processor;
        int byDefault = 0;
        for (int r = 0; r < size.repetitions; ++r) {
            std::vector<importrows::Row> rows = bill;
            const double processorStart = threadMilliseconds();
            const auto start = bench::Clock::now();
            billcategories::propose(rows, kCategories, db);
            whole.push_back(bench::millisecondsSince(start));
            processor.push_back(threadMilliseconds() - processorStart);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].category != expected[i].category || rows[i].categoryBasis != expected[i].categoryBasis)
                    throw std::runtime_error("the one pass filed a row otherwise than the entries read whole");
            }
            byDefault = int(std::count_if(rows.begin(), rows.end(),
                                          [](const importrows::Row& row) { return row.categoryBasis == u"待定"; }));
        }
        const bench::Summary wholeTime = bench::summarise(whole);
        const bench::Summary processorTime = bench::summarise(processor);
        // The floor beside it: one plain scan of the same table.
        bench::PlainScan scan(path);
        std::vector<double> scans;
        for (int r = 0; r < size.repetitions; ++r)
            scans.push_back(scan.timed(ledgerRows));
        const bench::Summary scanTime = bench::summarise(scans);
        std::printf("%d bill rows against %d entries, %d repetitions (ms)\n", billRows, ledgerRows, size.repetitions);
        std::printf("%-40s  %8s  %8s\n", "", "best", "median");
        std::printf("%-40s  %8.1f  %8.1f\n", "whole", wholeTime.best, wholeTime.median);
        std::printf("%-40s  %8.1f  %8.1f\n", "whole, processor time of the thread", processorTime.best,
                    processorTime.median);
        std::printf("%-40s  %8.1f  %8.1f\n", "plain scan of the table", scanTime.best, scanTime.median);
        std::printf("rows marked 待定: %d of %d\n", byDefault, billRows);
        std::printf("figure category_propose_ms_%d_%d %.1f\n", billRows, ledgerRows, wholeTime.median);
    });
}
