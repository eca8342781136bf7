// Times the reports page: computing every view's figures in one pass over the ledger against one
// plain SQLite scan of the same table (alternating, same run), and switching the year or the view
// on the shown page, which redraws from the computed figures without reading the ledger again.
//
// Usage: bench_report [--reps N]   (default: 7 repetitions; 100,000 rows for the pass, 20,000 for switching)
#include "ledgerfile.h"
#include "ledgerreport.h"
#include "reportpage.h"
#include "ui_reportpage.h"

#include "platform/dialogs.h"
#include "platform/sqlite.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

void check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

DatabaseHandle openDatabase(const QString& path, int flags)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    DatabaseHandle db(raw);
    check(db.get(), rc, "open");
    return db;
}

StatementHandle prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &raw, nullptr), "prepare");
    return StatementHandle(raw);
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    check(sqlite3_db_handle(statement),
          sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT), "bind");
}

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

    const DatabaseHandle db = openDatabase(path, SQLITE_OPEN_READWRITE);
    check(db.get(), sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), "begin");
    const StatementHandle insert = prepare(db.get(),
        "INSERT INTO data (项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注) VALUES (?, ?, ?, ?, ?, ?)");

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
        QString remark;
        if (uniform(0, 9) < 3) {
            const int length = uniform(10, 40);
            for (int c = 0; c < length; ++c)
                remark.append(remarkCharacters.at(uniform(0, int(remarkCharacters.size()) - 1)));
        }
        sqlite3_stmt* const s = insert.get();
        bindText(s, 1, pick(names));
        bindText(s, 2, pick(categories));
        bindText(s, 3, date);
        bindText(s, 4, kinds[kind]);
        bindText(s, 5, std::to_string(amount));
        bindText(s, 6, remark.toStdString());
        check(db.get(), sqlite3_step(s), "insert");
        sqlite3_reset(s);
    }
    check(db.get(), sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), "commit");
    return expected;
}

// One plain pass over every row and column; the byte count keeps the reads from being dropped.
std::size_t plainScan(sqlite3* db)
{
    const StatementHandle statement = prepare(db, "SELECT * FROM data");
    sqlite3_stmt* const s = statement.get();
    const int columns = sqlite3_column_count(s);
    std::size_t bytes = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_text(s, c))
                bytes += std::size_t(sqlite3_column_bytes(s, c));
        }
    }
    check(db, rc, "scan");
    return bytes;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of this thread: on a shared machine the wall clock also counts other work.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

QString makeLedger(const QTemporaryDir& folder, int rows, Expected* expected)
{
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    const QString ledger = folder.filePath(QStringLiteral("data.mdb"));
    QString error;
    if (!ledgerfile::createIfMissing(ledger, &error))
        throw std::runtime_error(error.toStdString());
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
    const DatabaseHandle scanDb = openDatabase(ledger, SQLITE_OPEN_READONLY);

    std::vector<double> reportTimes;
    std::vector<double> scanTimes;
    const auto timeReport = [&] {
        const Clock::time_point start = Clock::now();
        const LedgerReport report = LedgerReport::read(database);
        reportTimes.push_back(millisecondsSince(start));
        expectFigures(report, expected);
    };
    const auto timeScan = [&] {
        const Clock::time_point start = Clock::now();
        plainScan(scanDb.get());
        scanTimes.push_back(millisecondsSince(start));
    };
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
    return {median(reportTimes), median(scanTimes)};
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

    ReportPage page(&database);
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
    std::fprintf(stderr, "switch: median %.1f ms, of it %.1f ms on the processor\n", median(times), median(cpuTimes));
    return median(times);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrilan"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    int repetitions = 7;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QStringLiteral("--reps"))
        repetitions = arguments.at(1).toInt();
    if ((!arguments.isEmpty() && arguments.size() != 2) || repetitions < 1) {
        std::fprintf(stderr, "usage: bench_report [--reps N]\n");
        return 2;
    }

    // Any box during the run is a failure of the run, never a wait for a person.
    QStringList boxes;
    platform::setBoxHandler([&boxes](const platform::BoxRequest& request) {
        boxes.append(request.text);
        return platform::BoxAnswer::Ok;
    });
    try {
        const PassResult pass = timePass(100000, repetitions);
        const double switchMs = timeSwitches(20000);
        if (!boxes.isEmpty())
            throw std::runtime_error("the page failed: " + boxes.join(u' ').toStdString());
        const double scans = pass.report / pass.scan;
        std::printf("report at 100000 rows: %.1f ms, plain scan %.1f ms (medians of %d)\n", pass.report, pass.scan,
                    repetitions);
        std::printf("goal: report <= 1.5 scans; %.2f: %s\n", scans, scans <= 1.5 ? "met" : "over");
        std::printf("goal: switch < 16 ms at 20000 rows; median %.1f ms: %s\n", switchMs,
                    switchMs < 16 ? "met" : "over");
        std::printf("figure report_scans_100000 %.2f\n", scans);
        std::printf("figure report_switch_ms_20000 %.1f\n", switchMs);
    } catch (const std::exception& e) {
        platform::setBoxHandler({});
        std::fprintf(stderr, "bench_report: %s\n", e.what());
        return 1;
    }
    platform::setBoxHandler({});
    return 0;
}
