// Budgets without a window: the rows of the budget view counted by the reports' rules, what a
// budget cell takes, the editor's line, the month's sums kept through the ledger service's
// changes, and table `budget` in the ledger file.
#include "testcore.h"

#include "ledger/budget.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QRandomGenerator>
#include <QTest>

using fixture::reportOf;

namespace {

// One row as stored: category, date, kind, amount.
using Row = QStringList;

// The household ledger, open for writing through a ledger service of its own.
struct OpenLedger {
    fixture::ProgramFolder folder;
    platform::Database db;
    LedgerService ledger;

    // Creates the household ledger file, opens it, and only then hands the open database to the
    // service.
    OpenLedger()
    {
        folder.createLedger(fixture::householdEntries());
        db.openExisting(folder.ledgerPath());
        ledger.setDatabase(&db);
    }
};

Row expense(const QString& category, const QString& date, const QString& amount)
{
    return {category, date, QStringLiteral("支出"), amount};
}

// The category names of the rows over their budget.
QStringList overRows(const QList<budget::Row>& rows)
{
    QStringList over;
    for (const budget::Row& row : rows) {
        if (row.over())
            over.append(row.category);
    }
    return over;
}

// 店铺收入 is on the list but never has an expense. Every case using this list shows it gets no row
// without spending or a budget.
const QStringList kFamilyList{QStringLiteral("家庭支出"), QStringLiteral("交通"), QStringLiteral("店铺收入")};

} // namespace

using Budgets = budget::Budgets;
using Table = QList<QStringList>;

class TestBudget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // All cases count month 3 of 2026. Each table row holds category, budget, spent, remaining and
    // the share used, and over lists the categories whose spending passes their budget.
    void monthRowsCountAsTheReportsDo_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<Budgets>("budgets");
        QTest::addColumn<Table>("table");
        QTest::addColumn<QStringList>("over");

        // Without budgets, only categories with spending appear. 合计 sums budgeted categories only,
        // so it is 0.
        QTest::newRow("no budget")
            << QList<Row>{expense("家庭支出", "2026/3/2", "120")} << kFamilyList << Budgets{}
            << Table{{"家庭支出", "", "120", "", ""}, {"合计(有预算的类别)", "", "0", "", ""}, {"(全部支出)", "", "120", "", ""}}
            << QStringList{};
        // 300 + 200 = 500, exactly the budget: remaining 0 and 100.0%, which does not count as
        // over.
        QTest::newRow("exactly at budget")
            << QList<Row>{expense("家庭支出", "2026/3/2", "300"), expense("家庭支出", "2026/3/31", "200")} << kFamilyList
            << Budgets{{"家庭支出", 500}}
            << Table{{"家庭支出", "500", "500", "0", "100.0%"},
                     {"合计(有预算的类别)", "500", "500", "0", "100.0%"},
                     {"(全部支出)", "", "500", "", ""}}
            << QStringList{};
        // 508 against 400 leaves −108 and uses 508 / 400 = 127.0%. Both the category and 合计 are
        // over.
        QTest::newRow("over")
            << QList<Row>{expense("家庭支出", "2026/3/2", "508")} << kFamilyList << Budgets{{"家庭支出", 400}}
            << Table{{"家庭支出", "400", "508", "-108", "127.0%"},
                     {"合计(有预算的类别)", "400", "508", "-108", "127.0%"},
                     {"(全部支出)", "", "508", "", ""}}
            << QStringList{"家庭支出", "合计(有预算的类别)"};
        // A budgeted category with no spending still gets a row: 0 spent, the full 200 remaining,
        // 0.0%.
        QTest::newRow("a budget but no spending")
            << QList<Row>{expense("家庭支出", "2026/3/2", "127")} << kFamilyList << Budgets{{"交通", 200}}
            << Table{{"家庭支出", "", "127", "", ""},
                     {"交通", "200", "0", "200", "0.0%"},
                     {"合计(有预算的类别)", "200", "0", "200", "0.0%"},
                     {"(全部支出)", "", "127", "", ""}}
            << QStringList{};
        // The whole-expense budget counts 600 + 500 = 1100 against 1000, giving 110.0%. That
        // includes 餐饮美食, which is not on the list and so gets no row of its own.
        QTest::newRow("whole expense, with a category off the list")
            << QList<Row>{expense("家庭支出", "2026/3/2", "600"), expense("餐饮美食", "2026/3/3", "500")} << kFamilyList
            << Budgets{{"(全部支出)", 1000}}
            << Table{{"家庭支出", "", "600", "", ""},
                     {"合计(有预算的类别)", "", "0", "", ""},
                     {"(全部支出)", "1000", "1100", "-100", "110.0%"}}
            << QStringList{"(全部支出)"};
        // Only the kind 支出 counts, also when padded with blanks: 80 + 20 = 100. 100 / 90 = 111.1%.
        QTest::newRow("income and other kinds ignored")
            << QList<Row>{expense("家庭支出", "2026/3/2", "80"), {"家庭支出", "2026/3/3", "收入", "500"},
                          {"店铺收入", "2026/3/3", "收入", "900"}, {"家庭支出", "2026/3/4", "支出一次", "70"},
                          {"交通", "2026/3/4", "[*]", "70"}, {"家庭支出", "2026/3/5", " 支出\t", "20"}}
            << kFamilyList << Budgets{{"家庭支出", 90}}
            << Table{{"家庭支出", "90", "100", "-10", "111.1%"},
                     {"合计(有预算的类别)", "90", "100", "-10", "111.1%"},
                     {"(全部支出)", "", "100", "", ""}}
            << QStringList{"家庭支出", "合计(有预算的类别)"};
        // Of these rows only the 80 is read. The dates 上周 and day 32 are unreadable, and so are
        // the amounts 五十, 12.5 and blanks. 80 / 100 = 80.0%.
        QTest::newRow("unreadable dates and amounts left out")
            << QList<Row>{expense("家庭支出", "2026/3/2", "80"), expense("家庭支出", "上周", "50"),
                          expense("家庭支出", "2026/3/32", "50"), expense("家庭支出", "2026/3/9", "五十"),
                          expense("家庭支出", "2026/3/9", "12.5"), expense("家庭支出", "2026/3/9", "  ")}
            << kFamilyList << Budgets{{"家庭支出", 100}}
            << Table{{"家庭支出", "100", "80", "20", "80.0%"},
                     {"合计(有预算的类别)", "100", "80", "20", "80.0%"},
                     {"(全部支出)", "", "80", "", ""}}
            << QStringList{};
        // February, April and the year before are left out. The dash form and the 年月日 form are
        // both read as this March: 8 + 16 = 24 for 交通.
        QTest::newRow("other months and years")
            << QList<Row>{expense("家庭支出", "2026/2/28", "1"), expense("家庭支出", "2026/4/1", "2"),
                          expense("家庭支出", "2025/3/9", "4"), expense("交通", "2026-03-09", "8"),
                          expense("交通", "2026年3月10日", "16")}
            << kFamilyList << Budgets{}
            << Table{{"交通", "", "24", "", ""}, {"合计(有预算的类别)", "", "0", "", ""}, {"(全部支出)", "", "24", "", ""}}
            << QStringList{};
        // Rows are ordered by spending: 70, 30, 0, −5. Listed names are trimmed, and the
        // duplicate, the empty name and (全部支出) add no rows. 旅游 is off the list but counts in the
        // total: 30 + 70 − 5 + 400 = 495. 合计: 300 + 50 = 350 against −5, leaving 355, and −5 / 350
        // = −1.4%.
        QTest::newRow("largest spending first, list trimmed, budgets off the list kept in sight")
            << QList<Row>{expense("交通", "2026/3/1", "30"), expense(" 家庭支出 ", "2026/3/1", "70"),
                          expense("医疗", "2026/3/1", "-5"), expense("旅游", "2026/3/1", "400")}
            << QStringList{"交通", " 家庭支出", "交通", "", "医疗", "(全部支出)"}
            << Budgets{{"人情往来", 300}, {"医疗", 50}}
            << Table{{"家庭支出", "", "70", "", ""},
                     {"交通", "", "30", "", ""},
                     {"人情往来", "300", "0", "300", "0.0%"},
                     {"医疗", "50", "-5", "55", "-10.0%"},
                     {"合计(有预算的类别)", "350", "-5", "355", "-1.4%"},
                     {"(全部支出)", "", "495", "", ""}}
            << QStringList{};
        // With no rows, only the two summary rows remain, both at 0.
        QTest::newRow("empty month")
            << QList<Row>{} << kFamilyList << Budgets{}
            << Table{{"合计(有预算的类别)", "", "0", "", ""}, {"(全部支出)", "", "0", "", ""}} << QStringList{};
    }
    void monthRowsCountAsTheReportsDo()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, list);
        QFETCH(Budgets, budgets);
        QFETCH(Table, table);
        QFETCH(QStringList, over);
        const LedgerReport report = reportOf(rows);
        // budget::rows counts the report for the month against the list and budgets. budget::table
        // then turns the result into the shown texts.
        const QList<budget::Row> counted = budget::rows(report, 2026, 3, list, budgets);
        const ReportTable shown = budget::table(counted);
        QCOMPARE(shown.headers, (QStringList{"项目类别", "每月预算", "已支出", "剩余", "已用"}));
        QCOMPARE(shown.rows, table);
        QCOMPARE(overRows(counted), over);
        // Every row but 合计 takes a budget.
        for (const budget::Row& row : counted)
            QCOMPARE(row.editable(), row.category != QStringLiteral("合计(有预算的类别)"));
        // The whole expense is the month's expense of the monthly report.
        QCOMPARE(counted.last().spent, report.months(2026)[2].expense);
    }

    void unreadableRowsAreNamedInTheNote()
    {
        // The third row has another kind, so it is not named in the note even though its date and
        // amount are both unreadable. Only the two expense rows are counted as left out.
        const LedgerReport report = reportOf({expense("家庭支出", "上周", "50"), expense("家庭支出", "2026/3/9", "五十"),
                                              {"家庭支出", "昨天", "支出一次", "x"}});
        QCOMPARE(report.noteText(), QStringLiteral("2 条记录未计入: 1 条日期无法识别, 1 条金额无法识别"));
    }

    // Blanks around the number are dropped, and an empty or blank entry is accepted as removing
    // the budget. 2147483647, the largest 32-bit value, is accepted and one more is refused.
    // Signs, fractions, grouping, the "$" hex form and full-width digits are all refused.
    void budgetCellTakesPositiveWholeYuan_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("monthly"); // 0: the budget is removed
        QTest::newRow("whole yuan") << "1500" << true << qint64(1500);
        QTest::newRow("blanks around") << " 1500\t" << true << qint64(1500);
        QTest::newRow("leading zeros") << "0080" << true << qint64(80);
        QTest::newRow("largest amount") << "2147483647" << true << qint64(2147483647);
        QTest::newRow("empty removes") << "" << true << qint64(0);
        QTest::newRow("blanks remove") << "  " << true << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("zero") << "0" << false << qint64(0);
        QTest::newRow("negative") << "-5" << false << qint64(0);
        QTest::newRow("plus sign") << "+5" << false << qint64(0);
        QTest::newRow("fraction") << "12.5" << false << qint64(0);
        QTest::newRow("grouped") << "1,500" << false << qint64(0);
        QTest::newRow("hexadecimal") << "$1F" << false << qint64(0);
        QTest::newRow("beyond an amount") << "2147483648" << false << qint64(0);
        QTest::newRow("far beyond") << "99999999999999999999" << false << qint64(0);
        QTest::newRow("full-width digits") << "１５００" << false << qint64(0);
    }
    void budgetCellTakesPositiveWholeYuan()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(qint64, monthly);
        const budget::Input input = budget::readInput(typed);
        QCOMPARE(input.accepted, accepted);
        // Refused input and removal both compare as 0 here; the accepted flag tells them apart.
        QCOMPARE(input.monthly.value_or(0), monthly);
    }

    void editorLineTexts_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<qint64>("spent");
        QTest::addColumn<qint64>("monthly"); // 0: no budget
        QTest::addColumn<QString>("text");
        const QDate today(2026, 3, 15);
        // With today in month 3 of 2026, that month is named 本月 and other months by year and
        // month. Thousands are grouped with commas. Over budget, 1620 − 1500 = 120 is shown as 超出.
        QTest::newRow("under") << today << qint64(1200) << qint64(1500)
                               << "本月家庭支出: 已用 1,200 元 / 预算 1,500 元, 剩余 300 元";
        QTest::newRow("exactly at") << today << qint64(1500) << qint64(1500)
                                    << "本月家庭支出: 已用 1,500 元 / 预算 1,500 元, 剩余 0 元";
        QTest::newRow("over") << today << qint64(1620) << qint64(1500)
                              << "本月家庭支出: 已用 1,620 元 / 预算 1,500 元, 超出 120 元";
        QTest::newRow("nothing spent yet") << today << qint64(0) << qint64(1500)
                                           << "本月家庭支出: 已用 0 元 / 预算 1,500 元, 剩余 1,500 元";
        QTest::newRow("no budget") << today << qint64(1234567) << qint64(0) << "本月家庭支出: 已用 1,234,567 元";
        QTest::newRow("refunds outweigh") << today << qint64(-1000) << qint64(0) << "本月家庭支出: 已用 -1,000 元";
        // With no budget and nothing spent there is nothing to say, so the line is empty.
        QTest::newRow("neither") << today << qint64(0) << qint64(0) << "";
        QTest::newRow("another month") << QDate(2026, 2, 1) << qint64(999) << qint64(99)
                                       << "2026年2月家庭支出: 已用 999 元 / 预算 99 元, 超出 900 元";
        QTest::newRow("same month last year") << QDate(2025, 3, 1) << qint64(10) << qint64(0)
                                              << "2025年3月家庭支出: 已用 10 元";
    }
    void editorLineTexts()
    {
        QFETCH(QDate, month);
        QFETCH(qint64, spent);
        QFETCH(qint64, monthly);
        QFETCH(QString, text);
        // A monthly value of 0 in the data stands for no budget and is passed as nullopt.
        QCOMPARE(budget::lineText({month.year(), month.month()}, QDate(2026, 3, 15), QStringLiteral("家庭支出"), spent,
                                  monthly ? std::optional<qint64>(monthly) : std::nullopt),
                 text);
    }

    void budgetTableIsMadeWhenFirstWritten()
    {
        OpenLedger open;
        platform::Database& db = open.db;
        const auto write = [&](const QString& category, std::optional<qint64> monthly) {
            open.ledger.setBudget(category, monthly);
        };

        // A ledger from before budgets has none, and removing one makes no table.
        QVERIFY(budget::read(db).isEmpty());
        write(QStringLiteral("家庭支出"), std::nullopt);
        QVERIFY(!ledgerschema::hasTable(db, ledgerschema::Table::Budget));

        write(QStringLiteral("家庭支出"), 1500);
        write(QStringLiteral("(全部支出)"), 3000);
        write(QStringLiteral("家庭支出"), 1200);
        QCOMPARE(budget::read(db), (Budgets{{"家庭支出", 1200}, {"(全部支出)", 3000}}));
        QCOMPARE(open.folder.query(QStringLiteral("SELECT name, type, pk, \"notnull\" FROM pragma_table_info('budget')")),
                 (QList<QStringList>{{"项目类别", "TEXT", "1", "0"}, {"每月预算", "INTEGER", "0", "1"}}));
        // Each stored budget has the SQLite type integer, not text.
        QCOMPARE(open.folder.query(QStringLiteral("SELECT typeof(每月预算) FROM budget")),
                 (QList<QStringList>{{"integer"}, {"integer"}}));
        // nullopt removes the category's row from the table.
        write(QStringLiteral("家庭支出"), std::nullopt);
        QCOMPARE(budget::read(db), (Budgets{{"(全部支出)", 3000}}));
        // The entries are untouched.
        QCOMPARE(open.folder.entries(), fixture::rowsOf(fixture::householdEntries()));

        // The table's own check refuses what the view refuses, and the write is then undone whole.
        QVERIFY_THROWS_EXCEPTION(platform::Error, write(QStringLiteral("交通"), 0));
        QCOMPARE(budget::read(db), (Budgets{{"(全部支出)", 3000}}));
    }

    // The month's sums kept through every kind of write equal a fresh count by the reports.
    void keptSumsFollowEveryWrite()
    {
        OpenLedger open;
        platform::Database& db = open.db;
        LedgerService& ledger = open.ledger;
        budget::MonthSpending kept;
        // The kept sums start from a full count of the file and then follow each change signal.
        // Using the service as the connection's context ties the connection to its lifetime.
        kept.recount(db);
        connect(&ledger, &LedgerService::changed, &ledger, [&](const LedgerChange& change) { kept.follow(db, change); });

        // The pools mix values the reports count with values they ignore: a padded category, an
        // impossible or unreadable date, other kinds, unreadable amounts, and the largest 32-bit
        // amount.
        const QStringList categories{"家庭支出", " 家庭支出", "交通", "", "其他"};
        const QStringList dates{"2026/12/1", "2026/12/31", "2026/11/3", "2026-12-05", "上周", "2026/2/30"};
        const QStringList kinds{"支出", " 支出\t", "收入", "支出一次", "[*]"};
        const QStringList amounts{"10", " 25 ", "-7", "abc", "", "2147483647", "12.5"};
        // A fixed seed makes the sequence of writes repeat from run to run, so a failure can be
        // replayed.
        QRandomGenerator random(18);
        const auto pick = [&random](const QStringList& list) { return list.at(random.bounded(int(list.size()))); };
        const auto entry = [&] {
            return Entry{QStringLiteral("项目%1").arg(random.generate()), pick(categories), pick(dates), pick(kinds),
                         pick(amounts), QString()};
        };
        // The household rows' ids are loaded too, so updates and deletes can hit existing entries
        // as well as new ones.
        std::vector<qint64> ids;
        platform::Statement existing(db, QStringLiteral("SELECT 编号 FROM data"));
        while (existing.step())
            ids.push_back(existing.columnInt64(0));

        for (int round = 0; round < 60; ++round) {
            switch (random.bounded(4)) {
            case 0:
                ids.push_back(ledger.addEntry(entry()));
                break;
            case 1:
                if (!ids.empty())
                    ledger.updateEntry(ids.at(random.bounded(int(ids.size()))), entry());
                break;
            case 2:
                if (!ids.empty()) {
                    // The chosen id is also erased from the list, so later rounds never update or
                    // delete an entry that is gone.
                    const std::size_t at = random.bounded(int(ids.size()));
                    ledger.deleteEntry(ids.at(at));
                    ids.erase(ids.begin() + qsizetype(at));
                }
                break;
            case 3: {
                const std::vector<qint64> added = ledger.addEntries({entry(), entry(), entry()});
                ids.insert(ids.end(), added.begin(), added.end());
                break;
            }
            }
            // After each write, a fresh report is the reference for months 2, 11 and 12 and for
            // three categories. counted stays 0 when the report lists no such category.
            const LedgerReport report = LedgerReport::read(db);
            for (const int month : {2, 11, 12}) {
                for (const QString& category : QStringList{"家庭支出", "交通", "其他"}) {
                    qint64 counted = 0;
                    for (const CategoryExpense& each : report.expenseByCategory(2026, month)) {
                        if (each.category == category)
                            counted = each.expense;
                    }
                    QCOMPARE(kept.spent({2026, month}, category), counted);
                }
            }
            if (QTest::currentTestFailed())
                return;
        }
        // At the end, a fresh recount must agree with the followed sums on how many rows were
        // counted.
        budget::MonthSpending fresh;
        fresh.recount(db);
        QCOMPARE(kept.countedRows(), fresh.countedRows());
    }

    void editorLineCountsTheTypedEntry_data()
    {
        QTest::addColumn<QStringList>("typed"); // category, date, kind, amount
        QTest::addColumn<bool>("editing");      // on the edit tab, of the row 电费 (215, 2026/12/6)
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("over");
        // 家庭支出 in 2026/12: 120 + 215 + 50 - 5 = 380, budget 500.
        QTest::newRow("nothing typed yet") << QStringList{"家庭支出", "2026/12/9", "请选择该选项", "0"} << false
                                           << "本月家庭支出: 已用 380 元 / 预算 500 元, 剩余 120 元" << false;
        // A typed expense of 12 adds to the stored 380, giving 392.
        QTest::newRow("an expense being typed") << QStringList{"家庭支出", "2026/12/9", "支出", "12"} << false
                                                << "本月家庭支出: 已用 392 元 / 预算 500 元, 剩余 108 元" << false;
        QTest::newRow("up to the budget") << QStringList{" 家庭支出 ", "2026/12/9", "支出", "120"} << false
                                          << "本月家庭支出: 已用 500 元 / 预算 500 元, 剩余 0 元" << false;
        // "1,000" is not read as an amount, so nothing is added.
        QTest::newRow("an amount not read yet") << QStringList{"家庭支出", "2026/12/9", "支出", "1,000"} << false
                                         << "本月家庭支出: 已用 380 元 / 预算 500 元, 剩余 120 元" << false;
        // 380 + 121 = 501 passes the 500 budget by 1, which sets over.
        QTest::newRow("over by one") << QStringList{"家庭支出", "2026/12/9", "支出", "121"} << false
                                     << "本月家庭支出: 已用 501 元 / 预算 500 元, 超出 1 元" << true;
        QTest::newRow("an income counts nothing") << QStringList{"家庭支出", "2026/12/9", "收入", "900"} << false
                                                  << "本月家庭支出: 已用 380 元 / 预算 500 元, 剩余 120 元" << false;
        QTest::newRow("another month") << QStringList{"家庭支出", "2026/11/1", "支出", "1"} << false
                                       << "2026年11月家庭支出: 已用 36 元 / 预算 500 元, 剩余 464 元" << false;
        QTest::newRow("no budget") << QStringList{"其他", "2026/12/9", "支出", "8"} << false << "本月其他: 已用 8 元"
                                   << false;
        // With no budget and nothing spent, no line is shown. The same holds when the date cannot
        // be read yet or no category is typed.
        QTest::newRow("no budget, no spending") << QStringList{"其他", "2026/12/9", "支出", "0"} << false << "" << false;
        QTest::newRow("date not readable yet") << QStringList{"家庭支出", "2026/12/", "支出", "8"} << false << ""
                                               << false;
        QTest::newRow("no category yet") << QStringList{"", "2026/12/9", "支出", "8"} << false << "" << false;
        QTest::newRow("edit replaces the stored amount") << QStringList{"家庭支出", "2026/12/6", "支出", "215"} << true
                                                         << "本月家庭支出: 已用 380 元 / 预算 500 元, 剩余 120 元" << false;
        // Editing replaces 电费's stored 215: 380 − 215 + 400 = 565, which is 65 over.
        QTest::newRow("edit raises it") << QStringList{"家庭支出", "2026/12/6", "支出", "400"} << true
                                        << "本月家庭支出: 已用 565 元 / 预算 500 元, 超出 65 元" << true;
        // As an income the row no longer counts: 380 − 215 = 165.
        QTest::newRow("edit to an income") << QStringList{"家庭支出", "2026/12/6", "收入", "215"} << true
                                           << "本月家庭支出: 已用 165 元 / 预算 500 元, 剩余 335 元" << false;
        QTest::newRow("edit moves it to another category") << QStringList{"其他", "2026/12/6", "支出", "215"} << true
                                                           << "本月其他: 已用 215 元" << false;
        // Moved to November, the row joins that month's 35: 250, leaving 250.
        QTest::newRow("edit moves it to another month") << QStringList{"家庭支出", "2026/11/6", "支出", "215"} << true
                                                        << "2026年11月家庭支出: 已用 250 元 / 预算 500 元, 剩余 250 元"
                                                        << false;
    }
    void editorLineCountsTheTypedEntry()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, editing);
        QFETCH(QString, line);
        QFETCH(bool, over);
        OpenLedger open;
        budget::MonthSpending kept;
        kept.recount(open.db);
        // Id 3 stands for the row being edited, whose stored amount is taken out before the typed
        // one is counted. nullopt means a new entry.
        const std::optional<qint64> stored = editing ? std::optional<qint64>(3) : std::nullopt;
        // "Today" falls in month 12 of 2026, so that month is 本月, and the 500 budget applies only
        // to 家庭支出.
        const budget::MonthSpending::Line shown = kept.line({typed.at(0), typed.at(1), typed.at(2), typed.at(3)}, stored,
                                                            Budgets{{"家庭支出", 500}}, QDate(2026, 12, 20));
        QCOMPARE(shown.text, line);
        QCOMPARE(shown.over, over);
    }
};

// Only a core application is made, because these tests open no windows.
QTEST_GUILESS_MAIN(TestBudget)
#include "test_budget.moc"
