/*
 * Implements what the benchmarks share: the command line, exit codes, a generated ledger, timing
 * and medians, two floors to measure against, and the program's windows under a message-box
 * handler. runBenchmark reads the run size and then runs the measurement. Any throw inside that
 * measurement becomes exit code 1, and a bad command line becomes 2. A QApplication must not exist
 * before preferOffscreen runs, which Application ensures from its member initializer. LedgerFolder
 * makes its ledger and then fills it, keeping the totals that expectTotals later compares with the
 * status panels. RunningProgram points the program at the folder before making its windows, and
 * its BoxWatch is declared first, so boxes shown during start-up are already caught.
 */
#include "benchsupport.h"

#include "ledger/ledgerfile.h"
#include "ledger/ledgerschema.h"
#include "Unit1.h"
#include "windowset.h"

#include "platform/core/programfolder.h"
#include "platform/widgets/dialogs.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace bench {

void preferOffscreen()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

namespace {

// Reads left to right and stops at the first bad argument. "--reps" takes the next argument as a
// count of at least 1, and every other argument is a row count. For example, "--reps 3 5000" gives
// 3 repetitions of 5000 rows. With maxRowCounts 1, "100 200" fails on the second count. A trailing
// "--reps" is read as a row count and fails.
std::optional<RunSize> readRunSize(const QStringList& arguments, RunSize defaults, int maxRowCounts, int minRows,
                                   const char* usage)
{
    RunSize size{defaults.repetitions, {}};
    bool ok = true;
    for (int i = 0; ok && i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--reps") && i + 1 < arguments.size()) {
            size.repetitions = arguments.at(++i).toInt(&ok);
            ok = ok && size.repetitions >= 1;
        } else {
            size.rows.push_back(arguments.at(i).toInt(&ok));
            // The count is checked after the push, so the first row count beyond maxRowCounts is
            // the one that fails.
            ok = ok && size.rows.back() >= minRows && int(size.rows.size()) <= maxRowCounts;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    // Default rows are used only when no row count was given. The default repetitions were already
    // taken at the start.
    if (size.rows.empty())
        size.rows = std::move(defaults.rows);
    return size;
}

// Runs before the application is made, which reads the platform.
int& offscreenFirst(int& argc)
{
    preferOffscreen();
    return argc;
}

} // namespace

Application::Application(int& argc, char** argv)
    : m_app(offscreenFirst(argc), argv)
{
    QApplication::setApplicationName(QStringLiteral("Kestrilan"));
}

int runBenchmark(const char* usage, RunSize defaults, int maxRowCounts, int minRows,
                 const std::function<void(const RunSize&)>& measure)
{
    // mid(1) drops the program's own path from the arguments.
    const std::optional<RunSize> size =
        readRunSize(QCoreApplication::arguments().mid(1), std::move(defaults), maxRowCounts, minRows, usage);
    if (!size)
        return 2;
    try {
        measure(*size);
    } catch (const std::exception& e) {
        // The program's name is the usage up to its first space, so "bench_trash [--reps N]
        // [ROWS]" gives "bench_trash".
        const std::string program(usage, std::strcspn(usage, " "));
        std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
        return 1;
    }
    return 0;
}

void createLedger(const QString& path)
{
    QString error;
    if (!ledgerfile::createIfMissing(path, &error))
        throw std::runtime_error(error.toStdString());
}

LedgerRows::LedgerRows(const QString& path)
{
    m_db.openExisting(path);
    // The transaction is begun before the insert is prepared.
    m_transaction.emplace(m_db);
    m_insert.emplace(m_db, ledgerschema::insertSql(ledgerschema::Table::Data, ledgerschema::entryColumns()));
}

void LedgerRows::add(const Entry& entry)
{
    m_insert->bindAll(entry.values());
    m_insert->step();
    // Resetting lets the same prepared insert serve the next entry.
    m_insert->reset();
}

void LedgerRows::commit()
{
    // The statement is released before the commit, the reverse of the order in which the
    // constructor made them.
    m_insert.reset();
    m_transaction->commit();
}

QString generatedRemark(std::mt19937& random, const QString& characters)
{
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QString remark;
    // Each draw here, including the length and every character, advances the shared generator. A
    // remark's length therefore shifts every later draw of fillLedger.
    if (uniform(0, 9) < 3) {
        const int length = uniform(10, 40);
        for (int c = 0; c < length; ++c)
            remark.append(characters.at(uniform(0, int(characters.size()) - 1)));
    }
    return remark;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy. For example, {3, 1, 2, 4} gives best 1 and median (2 + 3) / 2 = 2.5, while
// an odd count takes the middle value.
Summary summarise(std::vector<double> times)
{
    if (times.empty())
        throw std::runtime_error("nothing was measured");
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {times.front(), median};
}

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
    // Draws index 0 to 3 of kinds with weights 60, 25, 10 and 5 out of 100.
    std::discrete_distribution<int> kindOf{60, 25, 10, 5};
    static const QString remarkCharacters = QStringLiteral(
        "今天超市打折买了一些生活用品给孩子交学费和书本费月底结算房租水电燃气周末全家去公园玩"
        "朋友结婚随礼单位发放季度奖金还信用卡分期付款网购退货退款到账医院看病买药0123456789，。、");

    std::mt19937 random(20260314u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto pick = [&uniform](const auto& list) { return std::string(list[uniform(0, int(std::size(list)) - 1)]); };

    static const QString familyMembers[] = {QStringLiteral("妈妈"), QStringLiteral("爸爸"), QStringLiteral("小明")};

    LedgerRows ledger(path);
    ExpectedTotals totals;
    for (int i = 0; i < rows; ++i) {
        const int kind = kindOf(random);
        // Only index 0 (支出) and index 1 (收入) add to the totals. The one-off kinds are written but
        // are not counted.
        const bool income = kind == 1 || kind == 3;
        const int amount = income ? uniform(100, 9000) : uniform(1, 2000);
        if (kind == 0)
            totals.expense += amount;
        else if (kind == 1)
            totals.income += amount;

        const QString remark = generatedRemark(random, remarkCharacters);
        // The date is written as year/month/day without padding, and the day stays at 28 or below,
        // so every drawn date exists in every month.
        const std::string date = std::to_string(uniform(2024, 2026)) + '/' + std::to_string(uniform(1, 12)) + '/'
            + std::to_string(uniform(1, 28));
        // One after the other: the order of the draws fixes the generated ledger.
        const std::string name = pick(names);
        const std::string category = pick(categories);
        // Every entry has its member, taken in turn so that the draws, and the ledger, stay as before.
        ledger.add({QString::fromStdString(name), QString::fromStdString(category), QString::fromStdString(date),
                    QString::fromUtf8(kinds[kind]), QString::number(amount), remark, familyMembers[i % 3]});
    }
    ledger.commit();

    // The program sums in 32 bits: a generator past that range would measure an error path.
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    if (totals.expense > intMax || totals.income > intMax)
        throw std::runtime_error("generated sums leave the 32-bit range");
    return totals;
}

PlainScan::PlainScan(const QString& path)
{
    m_db.openReadOnly(path);
}

double PlainScan::timed(int rows)
{
    // The timing covers preparing the statement as well as stepping through it.
    const Clock::time_point start = Clock::now();
    platform::Statement statement(m_db, QStringLiteral("SELECT * FROM data"));
    const int columns = statement.columnCount();
    std::size_t bytes = 0;
    int scanned = 0;
    while (statement.step()) {
        ++scanned;
        for (int c = 0; c < columns; ++c)
            bytes += statement.columnUtf8(c).size();
    }
    // Timing stops before the row check, so the check is not measured. m_bytes changes only after
    // a scan that passes the check.
    const double ms = millisecondsSince(start);
    if (scanned != rows)
        throw std::runtime_error("the plain scan read a different table");
    m_bytes = bytes;
    return ms;
}

CommitFloor::CommitFloor(const QString& folder)
{
    m_db.createNew(folder + QStringLiteral("/commit-floor.db"));
    m_db.exec(QStringLiteral("CREATE TABLE t (x TEXT)"));
}

double CommitFloor::timed()
{
    const Clock::time_point start = Clock::now();
    // A single statement outside any explicit transaction, so each call is one insert with its own
    // commit. The table grows by one row per call.
    m_db.exec(QStringLiteral("INSERT INTO t VALUES ('x')"));
    return millisecondsSince(start);
}

LedgerFolder::LedgerFolder(int rows)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // m_dir is already made when the body runs. Its ledger is created empty, then filled, and the
    // totals are kept for expectTotals.
    createLedger(ledgerPath());
    m_totals = fillLedger(ledgerPath(), rows);
}

BoxWatch::BoxWatch()
{
    // Any box during the run is a failure of the run, never a wait for a person.
    platform::setBoxHandler([this](const platform::BoxRequest& request) {
        m_boxes.append(request.text);
        // A box with only Ok is answered Ok, and any other set of buttons is answered Yes, so a
        // confirmation goes ahead as if a person agreed.
        return request.buttons == platform::BoxRequest::Buttons::Ok ? platform::BoxAnswer::Ok
                                                                    : platform::BoxAnswer::Yes;
    });
}

BoxWatch::~BoxWatch()
{
    // Removes the handler, whose lambda captures this object and must not outlive it.
    platform::setBoxHandler({});
}

void BoxWatch::checkNoBoxes(const char* when) const
{
    if (!m_boxes.isEmpty())
        throw std::runtime_error(std::string(when) + ": " + texts().toStdString());
}

RunningProgram::RunningProgram(const LedgerFolder& folder)
{
    // Set before WindowSet is made, so the windows open the temporary ledger.
    platform::setProgramFolder(folder.path());
    m_windows = std::make_unique<WindowSet>();
    // A start-up that asks to end throws with the box texts. Otherwise any box that was still
    // shown fails the run through checkNoBoxes.
    if (m_windows->terminateRequested())
        throw std::runtime_error("start-up failed: " + m_boxes.texts().toStdString());
    checkNoBoxes("start-up");
    m_windows->mainWindow().show();
    // Lets the show take effect before anything is timed.
    QCoreApplication::processEvents();
}

RunningProgram::~RunningProgram()
{
    // A grid still shown when the windows go would ask the query it outlives for its titles.
    m_windows->mainWindow().hide();
    m_windows.reset();
    // Cleared only after the windows are gone.
    platform::setProgramFolder({});
}

void expectTotals(const QString& countText, const ExpectedTotals& totals)
{
    const QStringList expected{countText, QStringLiteral("支出金额共:%1元").arg(totals.expense),
                               QStringLiteral("收入金额共:%1元").arg(totals.income),
                               QStringLiteral("收入-支出=%1元").arg(totals.income - totals.expense)};
    // Panel n is compared with expected entry n - 1. For example, expense 100 and income 250 make
    // panel 4 read "收入-支出=150元".
    for (int panel = 1; panel <= 4; ++panel) {
        const QString actual = Form1->panelText(panel);
        if (actual != expected.at(panel - 1))
            throw std::runtime_error(QStringLiteral("panel %1 shows \"%2\", expected \"%3\"")
                                         .arg(panel).arg(actual, expected.at(panel - 1)).toStdString());
    }
}

} // namespace bench
