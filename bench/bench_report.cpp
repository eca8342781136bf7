// Times the reports page: computing every view's figures in one pass over the ledger against one
// plain SQLite scan of the same table (alternating, same run), and switching the year or the view
// on the shown page, which redraws from the computed figures without reading the ledger again.
//
// Usage: bench_report [--reps N]   (default: 7 repetitions; 100,000 rows for the pass, 20,000 for switching)
#include "benchsupport.h"

#include "gui/reportpage.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerservice.h"
#include "ui_reportpage.h"

#include "platform/core/sqlite.h"

#include <QLocale>
#include <QTemporaryDir>

#include <ctime>
#include <cstdio>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::millisecondsSince;

constexpr int kFirstYear = 2017;
constexpr int kYears = 10;

// What the report must find in the generated ledger.
struct Expected {
    IncomeExpense total;
    int unreadableDates = 0;
};

// Fills data.mdb with `rows` entries across ten years, from a fixed seed, in one transaction. A
// few rows carry kinds that do not count, and one in a thousand a date that cannot be read.
Expected fillLedger(const QString& path, int rows)
{
    static const char* const names[] = {"大米", "蔬菜", "电费", "房租", "公交卡", "药品", "学费", "红包",
                                        "工资", "奖金", "店铺流水", "利息", "外卖", "旅游", "保险"};
    static const char* const categories[] = {"家庭支出", "日常开销", "交通出行", "医疗保健", "教育培训",
                                              "人情往来", "工资收入", "店铺收入", "投资理财", "其他", ""};
    static const char* const kinds[] = {"支出", "收入", "支出一次", "[*]"};
    std::discrete_distribution<int> kindOf{65, 25, 7, 3};
    static const QString remarkCharacters = QStringLiteral(
        "今天超市打折买了一些生活用品给孩子交学费和书本费月底结算房租水电燃气周末全家去公园玩0123456789，。");

    std::mt19937 random(20261217u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto pick = [&uniform](const auto& list) { return std::string(list[uniform(0, int(std::size(list)) - 1)]); };

    bench::LedgerRows ledger(path);
    Expected expected;
    for (int i = 0; i < rows; ++i) {
        const int kind = kindOf(random);
        const int amount = kind == 1 ? uniform(100, 9000) : uniform(1, 2000);
        std::string date = std::to_string(kFirstYear + uniform(0, kYears - 1)) + '/' + std::to_string(uniform(1, 12))
            + '/' + std::to_string(uniform(1, 28));
        const bool unreadable = uniform(0, 999) == 0;
        if (unreadable)
            date = "上个月";
        if (kind <= 1) {
            if (unreadable)
                ++expected.unreadableDates;
            else if (kind == 0)
                expected.total.expense += amount;
            else
                expected.total.income += amount;
        }
        const QString remark = bench::generatedRemark(random, remarkCharacters);
        // One after the other: the order of the draws fixes the generated ledger.
        const std::string name = pick(names);
        const std::string category = pick(categories);
        ledger.add({QString::fromStdString(name), QString::fromStdString(category), QString::fromStdString(date),
                    QString::fromUtf8(kinds[kind]), QString::number(amount), remark});
    }
    ledger.commit();
    return expected;
}

// The processor time of this thread: on a shared machine the wall clock also counts other work.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

QString makeLedger(const QTemporaryDir& folder, int rows, Expected* expected)
{
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    const QString ledger = folder.filePath(QStringLiteral("data.mdb"));
    bench::createLedger(ledger);
    *expected = fillLedger(ledger, rows);
    return ledger;
}

void expectFigures(const LedgerReport& report, const Expected& expected)
{
    if (report.total().income != expected.total.income || report.total().expense != expected.total.expense
        || report.unreadableDates() != expected.unreadableDates || report.years().size() != kYears)
        throw std::runtime_error("the report disagrees with the generated ledger");
}

struct PassResult {
    double report = 0;
    double scan = 0;
};

// The report's one pass against the plain scan, alternating which goes first.
PassResult timePass(int rows, int repetitions)
{
    const QTemporaryDir folder;
    Expected expected;
    const QString ledger = makeLedger(folder, rows, &expected);
    platform::Database database;
    database.openExisting(ledger);
    bench::PlainScan scan(ledger);

    std::vector<double> reportTimes;
    std::vector<double> scanTimes;
    const auto timeReport = [&] {
        const Clock::time_point start = Clock::now();
        const LedgerReport report = LedgerReport::read(database);
        reportTimes.push_back(millisecondsSince(start));
        expectFigures(report, expected);
    };
    const auto timeScan = [&] { scanTimes.push_back(scan.timed(rows)); };
    // A first round of each warms the caches.
    timeReport();
    timeScan();
    reportTimes.clear();
    scanTimes.clear();
    for (int rep = 0; rep < repetitions; ++rep) {
        if (rep % 2 == 0) {
            timeReport();
            timeScan();
        } else {
            timeScan();
            timeReport();
        }
    }
    return {bench::summarise(reportTimes).median, bench::summarise(scanTimes).median};
}

// Twenty switches on the shown page, alternating the year and the view, each timed until the page
// is painted again.
double timeSwitches(int rows)
{
    const QTemporaryDir folder;
    Expected expected;
    const QString ledger = makeLedger(folder, rows, &expected);
    platform::Database database;
    database.openExisting(ledger);

    LedgerService service;
    service.setDatabase(&database);
    ReportPage page(service);
    page.resize(761, 482);
    page.show();
    QCoreApplication::processEvents();
    expectFigures(page.report(), expected);

    QComboBox* years = page.ui->yearBox;
    QComboBox* views = page.ui->viewBox;
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int i = 0; i < 20; ++i) {
        const double cpuStart = threadCpuMilliseconds();
        const Clock::time_point start = Clock::now();
        if (i % 2 == 0)
            years->setCurrentIndex((years->currentIndex() + 1) % years->count());
        else
            views->setCurrentIndex((views->currentIndex() + 1) % views->count());
        QCoreApplication::processEvents();
        page.repaint();
        times.push_back(millisecondsSince(start));
        cpuTimes.push_back(threadCpuMilliseconds() - cpuStart);
    }
    page.hide();
    const double median = bench::summarise(times).median;
    std::fprintf(stderr, "switch: median %.1f ms, of it %.1f ms on the processor\n", median,
                 bench::summarise(cpuTimes).median);
    return median;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    return bench::runBenchmark("bench_report [--reps N]", {7, {}}, 0, 1, [](const bench::RunSize& size) {
        const int repetitions = size.repetitions;
        const bench::BoxWatch boxes;
        const PassResult pass = timePass(100000, repetitions);
        const double switchMs = timeSwitches(20000);
        boxes.checkNoBoxes("the page failed");
        const double scans = pass.report / pass.scan;
        std::printf("report at 100000 rows: %.1f ms, plain scan %.1f ms (medians of %d)\n", pass.report, pass.scan,
                    repetitions);
        std::printf("goal: report <= 1.5 scans; %.2f: %s\n", scans, scans <= 1.5 ? "met" : "over");
        std::printf("goal: switch < 16 ms at 20000 rows; median %.1f ms: %s\n", switchMs,
                    switchMs < 16 ? "met" : "over");
        std::printf("figure report_scans_100000 %.2f\n", scans);
        std::printf("figure report_switch_ms_20000 %.1f\n", switchMs);
    });
}
