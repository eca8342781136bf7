#include "benchsupport.h"

#include "Unit1.h"
#include "ledgerfile.h"
#include "windowset.h"

#include "platform/dialogs.h"
#include "platform/programfolder.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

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

} // namespace

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

PlainScan::PlainScan(const QString& path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_close_v2(m_db);
        throw std::runtime_error("open: " + message);
    }
}

PlainScan::~PlainScan()
{
    sqlite3_close_v2(m_db);
}

double PlainScan::timed(int rows)
{
    const Clock::time_point start = Clock::now();
    const StatementHandle statement = prepare(m_db, "SELECT * FROM data");
    sqlite3_stmt* const s = statement.get();
    const int columns = sqlite3_column_count(s);
    std::size_t bytes = 0;
    int scanned = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++scanned;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_text(s, c))
                bytes += std::size_t(sqlite3_column_bytes(s, c));
        }
    }
    check(m_db, rc, "scan");
    const double ms = millisecondsSince(start);
    if (scanned != rows)
        throw std::runtime_error("the plain scan read a different table");
    m_bytes = bytes;
    return ms;
}

CommitFloor::CommitFloor(const QString& folder)
{
    const QString path = folder + QStringLiteral("/commit-floor.db");
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_close_v2(m_db);
        throw std::runtime_error("open: " + message);
    }
    check(m_db, sqlite3_exec(m_db, "CREATE TABLE IF NOT EXISTS t (x TEXT)", nullptr, nullptr, nullptr), "create");
}

CommitFloor::~CommitFloor()
{
    sqlite3_close_v2(m_db);
}

double CommitFloor::timed()
{
    const Clock::time_point start = Clock::now();
    check(m_db, sqlite3_exec(m_db, "INSERT INTO t VALUES ('x')", nullptr, nullptr, nullptr), "insert");
    return millisecondsSince(start);
}

LedgerFolder::LedgerFolder(int rows)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    QString error;
    if (!ledgerfile::createIfMissing(ledgerPath(), &error))
        throw std::runtime_error(error.toStdString());
    m_totals = fillLedger(ledgerPath(), rows);
}

RunningProgram::RunningProgram(const LedgerFolder& folder)
    : m_boxes(std::make_shared<QStringList>())
{
    platform::setProgramFolder(folder.path());
    // Any box during the run is a failure of the run, never a wait for a person.
    platform::setBoxHandler([boxes = m_boxes](const platform::BoxRequest& request) {
        boxes->append(request.text);
        return request.buttons == platform::BoxRequest::Buttons::Ok ? platform::BoxAnswer::Ok
                                                                    : platform::BoxAnswer::Yes;
    });
    m_windows = std::make_unique<WindowSet>();
    if (m_windows->terminateRequested())
        throw std::runtime_error("start-up failed: " + m_boxes->join(u' ').toStdString());
    checkNoBoxes("start-up");
    m_windows->mainWindow().show();
    QCoreApplication::processEvents();
}

RunningProgram::~RunningProgram()
{
    // A grid still shown when the windows go would ask the query it outlives for its titles.
    m_windows->mainWindow().hide();
    m_windows.reset();
    platform::setBoxHandler({});
    platform::setProgramFolder({});
}

void RunningProgram::checkNoBoxes(const char* when) const
{
    if (!m_boxes->isEmpty())
        throw std::runtime_error(std::string(when) + ": " + m_boxes->join(u' ').toStdString());
}

void expectTotals(const QString& countText, const ExpectedTotals& totals)
{
    const QStringList expected{countText, QStringLiteral("支出金额共:%1元").arg(totals.expense),
                               QStringLiteral("收入金额共:%1元").arg(totals.income),
                               QStringLiteral("收入-支出=%1元").arg(totals.income - totals.expense)};
    for (int panel = 1; panel <= 4; ++panel) {
        const QString actual = Form1->panelText(panel);
        if (actual != expected.at(panel - 1))
            throw std::runtime_error(QStringLiteral("panel %1 shows \"%2\", expected \"%3\"")
                                         .arg(panel).arg(actual, expected.at(panel - 1)).toStdString());
    }
}

} // namespace bench
