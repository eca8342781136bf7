// The reports' counting without a window: what counts, how dates and amounts are read, the three
// tables, the donut's slices and the note.
#include "testcore.h"

#include "ledger/ledgerreport.h"

#include "platform/core/sqlite.h"

#include <QTest>

#include <algorithm>

using fixture::reportOf;

namespace {

// One row as stored: category, date, kind, amount.
using Row = QStringList;

// Every month with figures, as "year/month income expense", oldest first.
QStringList monthsWithFigures(const LedgerReport& report)
{
    // Years come newest first from years(), so reversing them makes the list run oldest first.
    // Within a year, months are printed one-based. A month is listed only if its income or its
    // expense is nonzero.
    QStringList found;
    QList<int> years = report.years();
    std::reverse(years.begin(), years.end());
    for (const int year : years) {
        const std::array<IncomeExpense, 12> months = report.months(year);
        for (int m = 0; m < 12; ++m) {
            const IncomeExpense& f = months[std::size_t(m)];
            // A month whose rows all read as zero is left out, just like a month with no rows at
            // all.
            if (f.income || f.expense)
                found.append(QStringLiteral("%1/%2 %3 %4").arg(year).arg(m + 1).arg(f.income).arg(f.expense));
        }
    }
    return found;
}

// These two exact kinds are the only ones counted. The data below shows that kinds with a suffix
// or an inner space are ignored, while whitespace around a kind is trimmed off.
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

// Builds fields in stored order (category, date, kind, amount) to match Row. The category has a
// default so that cases which don't look at categories can skip it.
Row row(const QString& date, const QString& kind, const QString& amount, const QString& category = QStringLiteral("日常"))
{
    return {category, date, kind, amount};
}

} // namespace

class TestLedgerReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void countsRowsAsTheTotalsDo_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<int>("unreadableDates");
        QTest::addColumn<int>("unreadableAmounts");

        // Only the exact trimmed kinds count. The last row shows that when a row's kind doesn't
        // count, its amount is never read: "abc" adds nothing to unreadableAmounts.
        QTest::newRow("kinds that do not count")
            << QList<Row>{row("2026/3/1", "支出一次", "10"), row("2026/3/1", "收入一次", "10"),
                          row("2026/3/1", "[*]", "10"), row("2026/3/1", "", "10"), row("2026/3/1", "支 出", "10"),
                          row("2026/3/1", "支出一次", "abc")}
            << QStringList{} << 0 << 0;
        // Tabs, spaces and newlines around a kind or an amount are trimmed before reading.
        QTest::newRow("trimmed kinds and amounts")
            << QList<Row>{row("2026/3/1", "\t支出 ", " 215 "), row("2026/3/2", " 收入\n", "\t8000")}
            << QStringList{"2026/3 8000 215"} << 0 << 0;
        // Income is 7 plus "$A" read as hexadecimal 10, giving 17. Expense is -5 plus "0x10" read
        // as 16, giving 11. A leading sign is accepted, and a negative expense lowers the expense
        // sum.
        QTest::newRow("signs and the whole-number conversion")
            << QList<Row>{row("2026/3/1", kExpense, "-5"), row("2026/3/1", kIncome, "+7"), row("2026/3/1", kIncome, "$A"),
                          row("2026/3/1", kExpense, "0x10")}
            << QStringList{"2026/3 17 11"} << 0 << 0;
        // A blank amount counts as zero and is not unreadable. The row with the bad date and empty
        // amount isn't counted as an unreadable date, so its date is never judged.
        QTest::newRow("empty amount counts as nothing")
            << QList<Row>{row("2026/3/1", kExpense, "   "), row("坏日期", kExpense, ""), row("2026/3/1", kExpense, "1")}
            << QStringList{"2026/3 0 1"} << 0 << 0;
        // "abc", the non-whole "1.5" and the too-large "3000000000" make 3 unreadable amounts.
        // Only the expense of 4 remains in the month.
        QTest::newRow("unreadable amounts")
            << QList<Row>{row("2026/3/1", kExpense, "abc"), row("2026/3/1", kIncome, "1.5"),
                          row("2026/3/1", kIncome, "3000000000"), row("2026/3/1", kExpense, "4")}
            << QStringList{"2026/3 0 4"} << 0 << 3;
        // When both the date and the amount are unreadable, the row is counted once, under
        // amounts.
        QTest::newRow("a row with neither readable is left out once")
            << QList<Row>{row("昨天", kExpense, "abc")} << QStringList{} << 0 << 1;
        // The amounts are distinct powers of two, so the sum 127 (1+2+4+...+64) proves each of the
        // seven forms was read. The forms include leading zeros, surrounding whitespace, and the
        // character form without its final day character.
        QTest::newRow("every accepted date form")
            << QList<Row>{row("2026/3/5", kExpense, "1"), row("2026-3-5", kExpense, "2"), row("2026.3.5", kExpense, "4"),
                          row("2026年3月5日", kExpense, "8"), row("2026-03-05", kExpense, "16"),
                          row(" 2026/3/5\t", kExpense, "32"), row("2026年3月5", kExpense, "64")}
            << QStringList{"2026/3 0 127"} << 0 << 0;
        // Only 128 survives here, so the other seven rows are unreadable dates: month 13, no day,
        // mixed separators, a time part, empty text, full-width digits without a year, and April
        // 31.
        QTest::newRow("unreadable dates")
            << QList<Row>{row("2026/13/1", kExpense, "1"), row("2026/3", kExpense, "2"), row("2026/3-5", kExpense, "4"),
                          row("2026/3/5 10:00", kExpense, "8"), row("", kExpense, "16"), row("３月５日", kExpense, "32"),
                          row("2026/4/31", kExpense, "64"), row("2026/3/5", kExpense, "128")}
            << QStringList{"2026/3 0 128"} << 7 << 0;
        // Gregorian leap rule: 2024 and 2000 have Feb 29, but 2025 and 1900 do not. That gives 2
        // unreadable dates and no rows for 2025 or 1900.
        QTest::newRow("leap day")
            << QList<Row>{row("2024/2/29", kExpense, "1"), row("2025/2/29", kExpense, "2"), row("2000/2/29", kIncome, "4"),
                          row("1900/2/29", kIncome, "8")}
            << QStringList{"2000/2 4 0", "2024/2 0 1"} << 2 << 0;
        // Rows on the first or last day of a month or year land in that month and never in a
        // neighbouring one.
        QTest::newRow("month and year boundaries")
            << QList<Row>{row("2025/12/31", kExpense, "1"), row("2026/1/1", kExpense, "2"), row("2026/1/31", kIncome, "4"),
                          row("2026/2/1", kIncome, "8"), row("2026/12/31", kExpense, "16")}
            << QStringList{"2025/12 0 1", "2026/1 4 2", "2026/2 8 0", "2026/12 0 16"} << 0 << 0;
        // Each amount fits in 32 bits, but the sums do not. Income is 3 × 2147483647 = 6442450941
        // and expense is 2 × -2147483648 = -4294967296, so the totals are kept in 64 bits.
        QTest::newRow("sums past 32 bits")
            << QList<Row>{row("2026/3/1", kIncome, "2147483647"), row("2026/3/2", kIncome, "2147483647"),
                          row("2026/3/3", kIncome, "2147483647"), row("2026/3/4", kExpense, "-2147483648"),
                          row("2026/3/5", kExpense, "-2147483648")}
            << QStringList{"2026/3 6442450941 -4294967296"} << 0 << 0;
    }
    void countsRowsAsTheTotalsDo()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, months);
        QFETCH(int, unreadableDates);
        QFETCH(int, unreadableAmounts);
        // reportOf builds the report straight from the rows, with no ledger file involved.
        const LedgerReport report = reportOf(rows);
        QCOMPARE(monthsWithFigures(report), months);
        QCOMPARE(report.unreadableDates(), unreadableDates);
        QCOMPARE(report.unreadableAmounts(), unreadableAmounts);
        // The whole equals its months: nothing is counted outside a month.
        IncomeExpense sum;
        for (const int year : report.years()) {
            sum.income += report.yearTotal(year).income;
            sum.expense += report.yearTotal(year).expense;
        }
        QCOMPARE(report.total().income, sum.income);
        QCOMPARE(report.total().expense, sum.expense);
    }

    void localeShortFormatIsReadFirst()
    {
        // "3/5/26" is also year 3, May 26 in the year/month/day form; the locale's reading wins.
        const LedgerDateReader american{QLocale(QLocale::English, QLocale::UnitedStates)};
        // The year that "26" becomes is not checked here; only the month and day are checked.
        const std::optional<QDate> date = american.read(QStringLiteral("3/5/26"));
        QVERIFY(date);
        QCOMPARE(date->month(), 3);
        QCOMPARE(date->day(), 5);
        // A reader given a locale still accepts the year-first forms when the locale's short form
        // doesn't fit.
        const std::optional<QDate> other = american.read(QStringLiteral("2026-12-31"));
        QVERIFY(other);
        QCOMPARE(*other, QDate(2026, 12, 31));
        // The default reader rejects a non-leap Feb 29 rather than moving it to another day.
        QVERIFY(!LedgerDateReader().read(QStringLiteral("2026/2/29")));
    }

    void yearsAreNewestFirstAndTheDefaultYearFollowsToday()
    {
        // A row that counts in neither total still puts its year in the list; an unreadable date does not.
        const LedgerReport report = reportOf({row("2019/5/1", kExpense, "1"), row("2024/5/1", "[*]", "abc"),
                                              row("2022/5/1", kIncome, "1"), row("0/5/1", kIncome, "1")});
        QCOMPARE(report.years(), (QList<int>{2024, 2022, 2019}));
        // The default year is today's year when it has rows; otherwise it is the newest year. An
        // empty report falls back to today's year.
        QCOMPARE(report.defaultYear(QDate(2022, 6, 1)), 2022);
        QCOMPARE(report.defaultYear(QDate(2030, 6, 1)), 2024);
        QCOMPARE(LedgerReport().defaultYear(QDate(2030, 6, 1)), 2030);
        QVERIFY(LedgerReport().years().isEmpty());
    }

    void categoriesAreListedLargestFirstAndSmallOnesMergedInTheDonut()
    {
        const LedgerReport report = reportOf({
            row("2026/1/1", kExpense, "500", "家庭支出"), row("2026/2/1", kExpense, "200", " 家庭支出 "),
            row("2026/1/2", kExpense, "160", "交通"), row("2026/1/3", kExpense, "29", "医疗"),
            row("2026/1/4", kExpense, "20", ""), row("2026/1/4", kExpense, "10", "  "),
            row("2026/1/5", kExpense, "50", "其他"), row("2026/1/6", kExpense, "41", "人情"),
            row("2026/1/7", kExpense, "-10", "退款"), row("2026/1/8", kIncome, "999", "工资"),
            row("2025/1/8", kExpense, "999", "交通")});
        // Total 1000: 29 is under 3%, 30 is exactly 3% and not under; a category named "其他" joins
        // the merged slice, and a negative category is no slice.
        const ReportTable table = report.table(ReportView::Categories, 2026);
        QCOMPARE(table.headers, (QStringList{"项目类别", "支出", "占比"}));
        // Rows run from largest to smallest expense. A negative category keeps its row with a
        // negative share, and the closing 合计 row is always 100.0% of the total.
        QCOMPARE(table.rows, (QList<QStringList>{{"家庭支出", "700", "70.0%"},
                                                 {"交通", "160", "16.0%"},
                                                 {"其他", "50", "5.0%"},
                                                 {"人情", "41", "4.1%"},
                                                 {"(未分类)", "30", "3.0%"},
                                                 {"医疗", "29", "2.9%"},
                                                 {"退款", "-10", "-1.0%"},
                                                 {"合计", "1000", "100.0%"}}));
        // Each slice is printed as category=expense so the whole donut can be compared in order.
        QStringList slices;
        for (const CategoryExpense& slice : report.expenseSlices(2026))
            slices.append(slice.category + u'=' + QString::number(slice.expense));
        // 医疗 at 29 is under 3%, so it is folded into 其他, which already held 50: 50 + 29 = 79. The
        // merged slice comes last even though it is larger than 人情. 退款, at -10, gets no slice.
        QCOMPARE(slices, (QStringList{"家庭支出=700", "交通=160", "人情=41", "(未分类)=30", "其他=79"}));
        // A year with no rows has no slices.
        QVERIFY(report.expenseSlices(2027).isEmpty());
    }

    void sharesHaveOneDecimal_data()
    {
        QTest::addColumn<qint64>("part");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<QString>("text");
        // shareText gives part/whole as a percentage rounded to one decimal: 1/8 is 12.5, and 2/3
        // = 66.66… becomes 66.7.
        QTest::newRow("eighth") << qint64(1) << qint64(8) << "12.5%";
        QTest::newRow("third") << qint64(1) << qint64(3) << "33.3%";
        QTest::newRow("two thirds") << qint64(2) << qint64(3) << "66.7%";
        // Values past 32 bits are accepted. The 0/0 case gives "0.0%" rather than a failed
        // division.
        QTest::newRow("whole") << qint64(6442450941) << qint64(6442450941) << "100.0%";
        QTest::newRow("nothing spent") << qint64(0) << qint64(0) << "0.0%";
    }
    void sharesHaveOneDecimal()
    {
        QFETCH(qint64, part);
        QFETCH(qint64, whole);
        QFETCH(QString, text);
        QCOMPARE(shareText(part, whole), text);
    }

    void tablesOfTheMonthsAndTheYears()
    {
        const LedgerReport report = reportOf({row("2024/3/1", kIncome, "100"), row("2026/3/1", kExpense, "30"),
                                              row("2026/12/9", kIncome, "50"), row("2026/12/9", kExpense, "80")});
        const ReportTable months = report.table(ReportView::Monthly, 2026);
        QCOMPARE(months.headers, (QStringList{"月份", "收入", "支出", "结余"}));
        // Twelve month rows, then 合计. Each row holds income, expense and the balance, income minus
        // expense. For December that is 50 − 80 = −30; for the year it is 50 − 110 = −60.
        QCOMPARE(months.rows.size(), 13);
        QCOMPARE(months.rows.at(0), (QStringList{"1月", "0", "0", "0"}));
        QCOMPARE(months.rows.at(2), (QStringList{"3月", "0", "30", "-30"}));
        // Month rows with no figures still appear, filled with zeros.
        QCOMPARE(months.rows.at(11), (QStringList{"12月", "50", "80", "-30"}));
        QCOMPARE(months.rows.at(12), (QStringList{"合计", "50", "110", "-60"}));

        // The years table runs oldest first, unlike years(), and lists only years that have rows,
        // so there is no 2025. The total is 150 − 110 = 40.
        const ReportTable years = report.table(ReportView::Years, 2026);
        QCOMPARE(years.headers, (QStringList{"年份", "收入", "支出", "结余"}));
        QCOMPARE(years.rows, (QList<QStringList>{{"2024", "100", "0", "100"},
                                                 {"2026", "50", "110", "-60"},
                                                 {"合计", "150", "110", "40"}}));
    }

    void emptyLedgerGivesZeros()
    {
        // A default-constructed report has no rows.
        const LedgerReport report;
        const ReportTable months = report.table(ReportView::Monthly, 2026);
        QCOMPARE(months.rows.size(), 13);
        for (const QStringList& cells : months.rows)
            QCOMPARE(cells.mid(1), (QStringList{"0", "0", "0"}));
        // With nothing spent, the categories table is just the 合计 row, and its share uses the 0/0
        // case of shareText.
        QCOMPARE(report.table(ReportView::Categories, 2026).rows, (QList<QStringList>{{"合计", "0", "0.0%"}}));
        QCOMPARE(report.table(ReportView::Years, 2026).rows, (QList<QStringList>{{"合计", "0", "0", "0"}}));
        QVERIFY(report.expenseSlices(2026).isEmpty());
        // No rows were left out, so there is no note.
        QCOMPARE(report.noteText(), QString());
    }

    void noteSaysWhatWasLeftOut_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("note");
        // "x" and "2026/2/30" are unreadable dates and "x" is an unreadable amount: 3 rows in all,
        // split 2 and 1. A part with a zero count is left out of the note, as the next two cases
        // show.
        QTest::newRow("both") << QList<Row>{row("x", kExpense, "1"), row("2026/2/30", kIncome, "1"), row("2026/1/1", kIncome, "x")}
                              << "3 条记录未计入: 2 条日期无法识别, 1 条金额无法识别";
        QTest::newRow("dates only") << QList<Row>{row("x", kExpense, "1")} << "1 条记录未计入: 1 条日期无法识别";
        QTest::newRow("amounts only") << QList<Row>{row("2026/1/1", kIncome, "x")} << "1 条记录未计入: 1 条金额无法识别";
        // A row whose kind counts nowhere leaves no note, even with a bad date and a bad amount.
        QTest::newRow("nothing") << QList<Row>{row("x", "[*]", "x")} << QString();
    }
    void noteSaysWhatWasLeftOut()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QString, note);
        QCOMPARE(reportOf(rows).noteText(), note);
    }

    void readsTheLedgerFile()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        platform::Database db;
        // The report reads the rows straight from a read-only connection.
        db.openReadOnly(folder.ledgerPath());
        const LedgerReport report = LedgerReport::read(db);
        // The same sums as the status panels of this ledger: 支出 415, 收入 9507.
        QCOMPARE(report.total().expense, qint64(415));
        QCOMPARE(report.total().income, qint64(9507));
        QCOMPARE(monthsWithFigures(report), (QStringList{"2026/11 1500 35", "2026/12 8007 380"}));
        // 2025 is listed even though none of its months has figures, so its rows add nothing to
        // either sum.
        QCOMPARE(report.years(), (QList<int>{2026, 2025}));
        QCOMPARE(report.noteText(), QString());
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestLedgerReport)
#include "test_ledgerreport.moc"
