// Recurring entries without a window: the dates a rule falls due on, the next date, the period in
// words, the checks of a rule, and the names of the entries it makes.
#include "fixture.h"

#include "recurring.h"

#include <QTest>

using recurring::Period;
using recurring::Rule;

Q_DECLARE_METATYPE(recurring::Rule)

namespace {

QDate day(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

Rule rule(Period period, int dayOfPeriod, int month, const char* start, const char* end = "",
          const char* enteredTo = "")
{
    Rule r;
    r.itemName = QStringLiteral("房租");
    r.category = QStringLiteral("住房");
    r.kind = QStringLiteral("支出");
    r.amount = QStringLiteral("2500");
    r.period = period;
    r.day = dayOfPeriod;
    r.month = month;
    r.start = day(start);
    r.end = day(end);
    r.enteredTo = day(enteredTo);
    return r;
}

QStringList isoDates(const QList<QDate>& dates)
{
    QStringList texts;
    for (const QDate& d : dates)
        texts.append(d.toString(Qt::ISODate));
    return texts;
}

QStringList isoDates(const char* text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

class TestRecurring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void dueDates_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("monthly, from the start through today")
            << rule(Period::Monthly, 1, 0, "2026-01-01") << day("2026-03-15")
            << isoDates("2026-01-01 2026-02-01 2026-03-01");
        QTest::newRow("monthly, today itself is due")
            << rule(Period::Monthly, 15, 0, "2026-03-15") << day("2026-03-15") << isoDates("2026-03-15");
        QTest::newRow("monthly, a start after the day waits for the next month")
            << rule(Period::Monthly, 10, 0, "2026-01-11") << day("2026-03-09") << isoDates("2026-02-10");
        QTest::newRow("the 31st in February and April")
            << rule(Period::Monthly, 31, 0, "2026-01-01") << day("2026-05-30")
            << isoDates("2026-01-31 2026-02-28 2026-03-31 2026-04-30");
        QTest::newRow("the 31st in a leap year's February")
            << rule(Period::Monthly, 31, 0, "2028-01-15") << day("2028-03-01") << isoDates("2028-01-31 2028-02-29");
        QTest::newRow("the 30th after a February that fell on its last day")
            << rule(Period::Monthly, 30, 0, "2026-01-01", "", "2026-02-28") << day("2026-04-30")
            << isoDates("2026-03-30 2026-04-30");
        QTest::newRow("after 已记到 only")
            << rule(Period::Monthly, 1, 0, "2026-01-01", "", "2026-02-01") << day("2026-04-01")
            << isoDates("2026-03-01 2026-04-01");
        QTest::newRow("已记到 today: nothing more today")
            << rule(Period::Monthly, 1, 0, "2026-01-01", "", "2026-04-01") << day("2026-04-01") << QStringList();
        QTest::newRow("a start moved after 已记到 counts from the start")
            << rule(Period::Monthly, 1, 0, "2026-06-01", "", "2026-02-01") << day("2026-07-15")
            << isoDates("2026-06-01 2026-07-01");
        QTest::newRow("weekly across a year's end (Friday)")
            << rule(Period::Weekly, 5, 0, "2025-12-20") << day("2026-01-10")
            << isoDates("2025-12-26 2026-01-02 2026-01-09");
        QTest::newRow("weekly on Sunday, 已记到 on one")
            << rule(Period::Weekly, 7, 0, "2025-12-01", "", "2025-12-28") << day("2026-01-11")
            << isoDates("2026-01-04 2026-01-11");
        QTest::newRow("weekly, a start on the weekday is due")
            << rule(Period::Weekly, 1, 0, "2026-03-02") << day("2026-03-08") << isoDates("2026-03-02");
        QTest::newRow("yearly on 3月15日")
            << rule(Period::Yearly, 15, 3, "2024-01-01") << day("2026-03-15")
            << isoDates("2024-03-15 2025-03-15 2026-03-15");
        QTest::newRow("yearly, the day before it is not due yet")
            << rule(Period::Yearly, 15, 3, "2026-01-01") << day("2026-03-14") << QStringList();
        QTest::newRow("2月29日 on 2月28日 in other years")
            << rule(Period::Yearly, 29, 2, "2024-01-01") << day("2028-03-01")
            << isoDates("2024-02-29 2025-02-28 2026-02-28 2027-02-28 2028-02-29");
        QTest::newRow("a start in the future")
            << rule(Period::Monthly, 1, 0, "2027-01-01") << day("2026-06-15") << QStringList();
        QTest::newRow("an end in the past")
            << rule(Period::Monthly, 1, 0, "2025-01-01", "2025-03-31") << day("2026-06-15")
            << isoDates("2025-01-01 2025-02-01 2025-03-01");
        QTest::newRow("an end in the past, all entered")
            << rule(Period::Monthly, 1, 0, "2025-01-01", "2025-03-31", "2025-03-01") << day("2026-06-15")
            << QStringList();
        QTest::newRow("the end day itself is due")
            << rule(Period::Weekly, 3, 0, "2026-01-01", "2026-01-14") << day("2026-02-01")
            << isoDates("2026-01-07 2026-01-14");
        QTest::newRow("not started for 14 months")
            << rule(Period::Monthly, 5, 0, "2024-06-01", "", "2025-01-05") << day("2026-03-10")
            << isoDates("2025-02-05 2025-03-05 2025-04-05 2025-05-05 2025-06-05 2025-07-05 2025-08-05 "
                        "2025-09-05 2025-10-05 2025-11-05 2025-12-05 2026-01-05 2026-02-05 2026-03-05");
        QTest::newRow("a rule without a start falls on nothing")
            << rule(Period::Monthly, 1, 0, "") << day("2026-03-10") << QStringList();
        QTest::newRow("a stored weekday out of range falls on nothing")
            << rule(Period::Weekly, 8, 0, "2026-01-01") << day("2026-03-10") << QStringList();
    }

    void dueDates()
    {
        QFETCH(Rule, rule);
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        QCOMPARE(isoDates(recurring::dueDates(rule, today)), expected);
    }

    void nextDate_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QDate>("expected");

        QTest::newRow("before the first: on the start")
            << rule(Period::Monthly, 1, 0, "2026-01-01") << day("2026-01-01");
        QTest::newRow("the month after 已记到") << rule(Period::Monthly, 31, 0, "2026-01-01", "", "2026-01-31")
                                              << day("2026-02-28");
        QTest::newRow("the week after 已记到") << rule(Period::Weekly, 2, 0, "2025-01-01", "", "2025-12-30")
                                             << day("2026-01-06");
        QTest::newRow("the year after 已记到") << rule(Period::Yearly, 29, 2, "2024-01-01", "", "2024-02-29")
                                             << day("2025-02-28");
        QTest::newRow("ended") << rule(Period::Monthly, 1, 0, "2025-01-01", "2025-03-31", "2025-03-01") << QDate();
        QTest::newRow("the end before the first date") << rule(Period::Monthly, 20, 0, "2026-01-01", "2026-01-10")
                                                       << QDate();
    }

    void nextDate()
    {
        QFETCH(Rule, rule);
        QFETCH(QDate, expected);
        QCOMPARE(recurring::nextDate(rule), expected);
    }

    void periodText_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("expected");

        QTest::newRow("monthly") << rule(Period::Monthly, 1, 0, "2026-01-01") << QStringLiteral("每月1日");
        QTest::newRow("monthly 31") << rule(Period::Monthly, 31, 0, "2026-01-01") << QStringLiteral("每月31日");
        QTest::newRow("Monday") << rule(Period::Weekly, 1, 0, "2026-01-01") << QStringLiteral("每周一");
        QTest::newRow("Sunday") << rule(Period::Weekly, 7, 0, "2026-01-01") << QStringLiteral("每周日");
        QTest::newRow("yearly") << rule(Period::Yearly, 15, 3, "2026-01-01") << QStringLiteral("每年3月15日");
    }

    void periodText()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, expected);
        QCOMPARE(recurring::periodText(rule), expected);
    }

    void periodNames()
    {
        for (const Period period : {Period::Monthly, Period::Weekly, Period::Yearly})
            QCOMPARE(recurring::periodFromName(recurring::periodName(period)), period);
        QCOMPARE(recurring::periodName(Period::Weekly), QStringLiteral("每周"));
        QVERIFY(!recurring::periodFromName(QStringLiteral("每天")));
    }

    void ruleProblem_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("expected");

        const Rule good = rule(Period::Monthly, 1, 0, "2026-01-01", "2026-12-31");
        QTest::newRow("a good rule") << good << QString();
        Rule r = good;
        r.itemName.clear();
        QTest::newRow("no name") << r << QStringLiteral("项目名称不能为空!");
        r = good;
        r.category.clear();
        QTest::newRow("no category") << r << QStringLiteral("项目类别不能为空!");
        r = good;
        r.kind = QStringLiteral("支出一次");
        QTest::newRow("a kind the totals skip") << r << QStringLiteral("请选择支出或收入!");
        r = good;
        r.kind = QStringLiteral("收入");
        r.amount = QStringLiteral(" -8 ");
        QTest::newRow("income, an amount the totals read") << r << QString();
        r = good;
        r.amount = QStringLiteral("12.5");
        QTest::newRow("a fraction") << r << QStringLiteral("金额必须是整数!");
        r = good;
        r.amount = QStringLiteral("  ");
        QTest::newRow("no amount") << r << QStringLiteral("金额不能为空!");
        QTest::newRow("day 0") << rule(Period::Monthly, 0, 0, "2026-01-01") << QStringLiteral("日必须在1到31之间!");
        QTest::newRow("day 32") << rule(Period::Yearly, 32, 1, "2026-01-01") << QStringLiteral("日必须在1到31之间!");
        QTest::newRow("weekday 8") << rule(Period::Weekly, 8, 0, "2026-01-01")
                                   << QStringLiteral("星期必须是1(星期一)到7(星期日)!");
        QTest::newRow("yearly without a month") << rule(Period::Yearly, 1, 0, "2026-01-01")
                                                << QStringLiteral("月必须在1到12之间!");
        QTest::newRow("month 13") << rule(Period::Yearly, 1, 13, "2026-01-01") << QStringLiteral("月必须在1到12之间!");
        QTest::newRow("no start") << rule(Period::Monthly, 1, 0, "") << QStringLiteral("请填写起始日期!");
        QTest::newRow("an end before the start") << rule(Period::Monthly, 1, 0, "2026-01-02", "2026-01-01")
                                                 << QStringLiteral("截止日期不能早于起始日期!");
        QTest::newRow("an end on the start") << rule(Period::Monthly, 1, 0, "2026-01-01", "2026-01-01") << QString();
    }

    void ruleProblem()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, expected);
        QCOMPARE(recurring::ruleProblem(rule), expected);
    }

    void namesAndStoredDates()
    {
        const Rule r = rule(Period::Monthly, 1, 0, "2026-01-01");
        QCOMPARE(recurring::entryName(r, day("2026-12-01")), QStringLiteral("房租 2026/12/1"));
        QCOMPARE(recurring::storedDate(day("2026-03-05")), QStringLiteral("2026-03-05"));
        QCOMPARE(recurring::storedDate(QDate()), QString());
        QCOMPARE(recurring::dateFromStored(QStringLiteral("2028-02-29")), QDate(2028, 2, 29));
        QVERIFY(!recurring::dateFromStored(QStringLiteral("2026-02-30")).isValid());
        QVERIFY(!recurring::dateFromStored(QString()).isValid());
    }
};

QTEST_GUILESS_MAIN(TestRecurring)
#include "test_recurring.moc"
