// Times the full refresh (RefreshListAndTotals: the grid, the hidden list boxes and the totals)
// against one plain SQLite scan of table `data`, alternating the two in the same run. The refresh
// reads the table three times by design; the team's goal is at most 3.5 scans at 100,000 rows.
//
// Usage: bench_refresh [--reps N] [ROWS...]   (default: 5 repetitions of 10000 and 100000 rows)
#include "Unit1.h"
#include "Unit_mokuai.h"
#include "ui_Unit1.h"
#include "ledgerfile.h"
#include "windowset.h"

#include "platform/dialogs.h"
#include "platform/programfolder.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <limits>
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

// The sums the status bar must show: only the kinds "支出" and "收入" count.
struct ExpectedTotals {
    qint64 expense = 0;
    qint64 income = 0;
};

// Fills data.mdb with `rows` generated entries in one transaction, from a fixed seed.
ExpectedTotals fillLedger(const QString& path, int rows)
{
    static const char* const names[] = {
        "大米", "面粉", "食用油", "蔬菜", "水果", "猪肉", "牛奶", "鸡蛋", "电费", "水费", "燃气费",
        "话费", "宽带", "房租", "物业费", "公交卡", "加油", "停车费", "药品", "衣服", "鞋子",
        "学费", "书本", "文具", "红包", "礼金", "工资", "奖金", "店铺流水", "利息", "退款", "报销",
        "兼职收入", "理财收益", "外卖", "聚餐", "电影票", "旅游", "家电维修", "保险"};
    static const char* const categories[] = {"家庭支出", "日常开销", "交通出行", "医疗保健", "教育培训",
                                              "人情往来", "工资收入", "店铺收入", "投资理财", "其他"};
    // Weights of 支出, 收入, 支出一次, 收入一次.
    static const char* const kinds[] = {"支出", "收入", "支出一次", "收入一次"};
    std::discrete_distribution<int> kindOf{60, 25, 10, 5};
    static const QString remarkCharacters = QStringLiteral(
        "今天超市打折买了一些生活用品给孩子交学费和书本费月底结算房租水电燃气周末全家去公园玩"
        "朋友结婚随礼单位发放季度奖金还信用卡分期付款网购退货退款到账医院看病买药0123456789，。、");

    std::mt19937 random(20260314u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto pick = [&uniform](const auto& list) { return std::string(list[uniform(0, int(std::size(list)) - 1)]); };

    const DatabaseHandle db = openDatabase(path, SQLITE_OPEN_READWRITE);
    check(db.get(), sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), "begin");
    const StatementHandle insert = prepare(db.get(),
        "INSERT INTO data (项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注) VALUES (?, ?, ?, ?, ?, ?)");

    ExpectedTotals totals;
    for (int i = 0; i < rows; ++i) {
        const int kind = kindOf(random);
        const bool income = kind == 1 || kind == 3;
        const int amount = income ? uniform(100, 9000) : uniform(1, 2000);
        if (kind == 0)
            totals.expense += amount;
        else if (kind == 1)
            totals.income += amount;

        QString remark;
        if (uniform(0, 9) < 3) {
            const int length = uniform(10, 40);
            for (int c = 0; c < length; ++c)
                remark.append(remarkCharacters.at(uniform(0, int(remarkCharacters.size()) - 1)));
        }
        const std::string date = std::to_string(uniform(2024, 2026)) + '/' + std::to_string(uniform(1, 12)) + '/'
            + std::to_string(uniform(1, 28));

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

    // The program sums in 32 bits: a generator past that range would measure an error path.
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    if (totals.expense > intMax || totals.income > intMax)
        throw std::runtime_error("generated sums leave the 32-bit range");
    return totals;
}

// One plain pass over every row and column; the byte count keeps the reads from being dropped.
std::size_t plainScan(sqlite3* db, int* rowCount)
{
    const StatementHandle statement = prepare(db, "SELECT * FROM data");
    sqlite3_stmt* const s = statement.get();
    const int columns = sqlite3_column_count(s);
    std::size_t bytes = 0;
    int rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_text(s, c))
                bytes += std::size_t(sqlite3_column_bytes(s, c));
        }
    }
    check(db, rc, "scan");
    *rowCount = rows;
    return bytes;
}

// Gives the program back its own folder and real message boxes at the end of a measurement.
struct ProgramRedirected {
    ProgramRedirected() = default;
    ~ProgramRedirected()
    {
        platform::setBoxHandler({});
        platform::setProgramFolder({});
    }
    ProgramRedirected(const ProgramRedirected&) = delete;
    ProgramRedirected& operator=(const ProgramRedirected&) = delete;
};

// Shows the main window for one scope, as the program does, and hides it again on the way out,
// as closing it does: a grid still shown when the windows go would ask the query it outlives
// for its column titles.
class ShownWindow {
public:
    explicit ShownWindow(QWidget& window) : m_window(window) { m_window.show(); }
    ~ShownWindow() { m_window.hide(); }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

private:
    QWidget& m_window;
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary {
    double best = 0;
    double median = 0;
};

Summary summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {times.front(), median};
}

// The refresh taken apart: its five steps in their order, then the parts a step is made of.
struct Breakdown {
    double reload = 0;         // ReloadAllRecords: the grid's load
    double collectExpense = 0; // a load, one pass over the rows, the list box
    double sumExpense = 0;
    double collectIncome = 0;
    double sumIncome = 0;
    double bareLoad = 0;       // Dataset::open on the same connection with no view attached
    double listBox = 0;        // clearing and refilling the expense list box with its own items
};

struct Result {
    int rows = 0;
    Summary refresh;
    Summary scan;
    Breakdown parts;
};

void expectPanel(int panel, const QString& expected)
{
    const QString actual = Form1->panelText(panel);
    if (actual != expected)
        throw std::runtime_error(QStringLiteral("panel %1 shows \"%2\", expected \"%3\"")
                                     .arg(panel).arg(actual, expected).toStdString());
}

void expectTotals(int rows, const ExpectedTotals& totals)
{
    expectPanel(1, QStringLiteral("共 %1 个记录").arg(rows));
    expectPanel(2, QStringLiteral("支出金额共:%1元").arg(totals.expense));
    expectPanel(3, QStringLiteral("收入金额共:%1元").arg(totals.income));
    expectPanel(4, QStringLiteral("收入-支出=%1元").arg(totals.income - totals.expense));
}

Breakdown breakDown(int rows, const ExpectedTotals& totals, int repetitions)
{
    std::array<std::vector<double>, 7> steps;
    const auto timed = [](std::vector<double>& times, const auto& work) {
        const Clock::time_point start = Clock::now();
        work();
        times.push_back(millisecondsSince(start));
    };
    platform::Dataset bare(QStringLiteral("bench"));
    bare.setDatabase(Form1->ADOConnection1.get());
    bare.setSelect(QStringLiteral("data"));
    platform::ListBox* const expenseList = Form1->ui->ListBoxtjzhichu;
    for (int rep = 0; rep < repetitions; ++rep) {
        timed(steps[0], ReloadAllRecords);
        timed(steps[1], CollectExpenseAmounts);
        timed(steps[2], SumExpenseAmounts);
        timed(steps[3], CollectIncomeAmounts);
        timed(steps[4], SumIncomeAmountsAndNet);
        QCoreApplication::processEvents();
        expectTotals(rows, totals);

        timed(steps[5], [&bare] { bare.open(); });
        if (bare.recordCount() != rows)
            throw std::runtime_error("the bare load read a different table");
        const QStringList items = expenseList->items();
        timed(steps[6], [expenseList, &items] {
            expenseList->clear();
            expenseList->setItems(items);
        });
    }
    const auto median = [&steps](std::size_t i) { return summarise(steps[i]).median; };
    return {median(0), median(1), median(2), median(3), median(4), median(5), median(6)};
}

Result measure(int rows, int repetitions)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    const QString ledger = folder.filePath(QStringLiteral("data.mdb"));
    QString error;
    if (!ledgerfile::createIfMissing(ledger, &error))
        throw std::runtime_error(error.toStdString());
    const ExpectedTotals totals = fillLedger(ledger, rows);

    platform::setProgramFolder(folder.path());
    // Any box during the run is a failure of the run, never a wait for a person.
    QStringList boxes;
    platform::setBoxHandler([&boxes](const platform::BoxRequest& request) {
        boxes.append(request.text);
        return request.buttons == platform::BoxRequest::Buttons::Ok ? platform::BoxAnswer::Ok
                                                                    : platform::BoxAnswer::No;
    });
    const ProgramRedirected redirected{};

    Result result;
    result.rows = rows;
    {
        // Start-up runs one full load and the totals, which warms the caches.
        const WindowSet windows;
        if (windows.terminateRequested() || !boxes.isEmpty())
            throw std::runtime_error("start-up failed: " + boxes.join(u' ').toStdString());
        const ShownWindow shown(windows.mainWindow());
        QCoreApplication::processEvents();
        expectTotals(rows, totals);

        const DatabaseHandle scanDb = openDatabase(ledger, SQLITE_OPEN_READONLY);
        std::size_t scannedBytes = 0;
        std::vector<double> refreshTimes;
        std::vector<double> scanTimes;

        const auto timeRefresh = [&] {
            const Clock::time_point start = Clock::now();
            RefreshListAndTotals();
            refreshTimes.push_back(millisecondsSince(start));
            // The repaint the event loop would do next is not part of the refresh.
            QCoreApplication::processEvents();
            expectTotals(rows, totals);
        };
        const auto timeScan = [&] {
            int scannedRows = 0;
            const Clock::time_point start = Clock::now();
            const std::size_t bytes = plainScan(scanDb.get(), &scannedRows);
            scanTimes.push_back(millisecondsSince(start));
            if (scannedRows != rows || (scannedBytes != 0 && bytes != scannedBytes))
                throw std::runtime_error("the plain scan read a different table");
            scannedBytes = bytes;
        };
        // Alternate which goes first, so neither always runs right after the other.
        for (int rep = 0; rep < repetitions; ++rep) {
            if (rep % 2 == 0) {
                timeRefresh();
                timeScan();
            } else {
                timeScan();
                timeRefresh();
            }
        }
        if (!boxes.isEmpty())
            throw std::runtime_error("refresh failed: " + boxes.join(u' ').toStdString());
        result.refresh = summarise(refreshTimes);
        result.scan = summarise(scanTimes);
        result.parts = breakDown(rows, totals, repetitions);
        std::fprintf(stderr, "%d rows: %zu bytes of text per scan\n", rows, scannedBytes);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrilan"));

    int repetitions = 5;
    std::vector<int> sizes;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        bool ok = false;
        if (arguments.at(i) == QStringLiteral("--reps") && i + 1 < arguments.size()) {
            repetitions = arguments.at(++i).toInt(&ok);
        } else {
            sizes.push_back(arguments.at(i).toInt(&ok));
            ok = ok && sizes.back() > 0;
        }
        if (!ok || repetitions < 1) {
            std::fprintf(stderr, "usage: bench_refresh [--reps N] [ROWS...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {10000, 100000};

    std::vector<Result> results;
    try {
        for (const int rows : sizes)
            results.push_back(measure(rows, repetitions));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_refresh: %s\n", e.what());
        return 1;
    }

    std::printf("full refresh vs. one plain scan, %d repetitions, best and median (ms)\n", repetitions);
    std::printf("%8s  %13s  %13s  %12s  %12s  %9s  %9s\n", "rows", "refresh best", "refresh med",
                "scan best", "scan med", "ratio med", "ratio best");
    for (const Result& r : results) {
        std::printf("%8d  %13.1f  %13.1f  %12.2f  %12.2f  %9.2f  %9.2f\n", r.rows, r.refresh.best,
                    r.refresh.median, r.scan.best, r.scan.median, r.refresh.median / r.scan.median,
                    r.refresh.best / r.scan.best);
    }
    std::printf("\nthe refresh step by step, median ms (a collect step is a load, a pass over the rows and a list box)\n");
    std::printf("%8s  %8s  %11s  %8s  %11s  %8s  %9s  %9s\n", "rows", "reload", "collect exp", "sum exp",
                "collect inc", "sum inc", "bare load", "list box");
    for (const Result& r : results) {
        const Breakdown& b = r.parts;
        std::printf("%8d  %8.1f  %11.1f  %8.1f  %11.1f  %8.1f  %9.1f  %9.1f\n", r.rows, b.reload, b.collectExpense,
                    b.sumExpense, b.collectIncome, b.sumIncome, b.bareLoad, b.listBox);
    }
    for (const Result& r : results) {
        if (r.rows == 100000) {
            const double ratio = r.refresh.median / r.scan.median;
            std::printf("goal at 100000 rows: refresh <= 3.5 scans; median ratio %.2f: %s\n", ratio,
                        ratio <= 3.5 ? "met" : "over");
        }
    }
    return 0;
}
