// Recurring entries without a window: the dates a rule falls due on, the next date, the period in
// words, the checks of a rule, the names of the entries it makes, the rules in table `recurring`
// and the one-transaction write of the due entries with their marks.
#include "testcore.h"

#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/recurring.h"
#include "ledger/recurringstore.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QSignalSpy>
#include <QTest>

using recurring::Period;
using recurring::Rule;

// Registers Rule as a metatype, which QTest::addColumn<Rule> and QFETCH need to store whole rules
// in the data tables below.
Q_DECLARE_METATYPE(recurring::Rule)

namespace {

// Parses ISO text such as "2026-03-15". Empty or malformed text gives an invalid QDate, which
// rule() uses to leave a date unset.
QDate day(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Every rule gets the same entry (房租, 住房, 支出, 2500), so the data rows differ only in period, day,
// month and dates. The defaults "" make end and enteredTo invalid dates; month is passed as 0
// where the period does not use it.
Rule rule(Period period, int dayOfPeriod, int month, const char* start, const char* end = "",
          const char* enteredTo = "")
{
    Rule r;
    r.entry.itemName = QStringLiteral("房租");
    r.entry.category = QStringLiteral("住房");
    r.entry.kind = QStringLiteral("支出");
    r.entry.amount = QStringLiteral("2500");
    r.period = period;
    // For monthly and yearly rules this is the day of the month, 1 to 31. For weekly rules it is
    // the weekday, 1 for Monday through 7 for Sunday, as the periodText rows show with 7 giving
    // 每周日.
    r.day = dayOfPeriod;
    r.month = month;
    r.start = day(start);
    r.end = day(end);
    r.enteredTo = day(enteredTo);
    return r;
}

// Dates are compared as ISO text so that they match the form of the expected column.
QStringList isoDates(const QList<QDate>& dates)
{
    QStringList texts;
    for (const QDate& d : dates)
        texts.append(d.toString(Qt::ISODate));
    return texts;
}

// Splits a space-separated literal into the expected list. SkipEmptyParts turns "" into an empty
// list, and the two-part literal at row 275 joins cleanly at its trailing space.
QStringList isoDates(const char* text)
{
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// A program folder's ledger with its own connection and service, as one copy of the program has.
struct Ledger {
    // Members are destroyed in reverse order: the service first, then the connection it points to,
    // then the folder holding the file.
    fixture::ProgramFolder folder;
    platform::Database db;
    LedgerService service;

    // The ledger file is written before it is opened with openExisting. The service keeps the
    // address of this object's db.
    explicit Ledger(const QList<fixture::Entry>& entries = {})
    {
        folder.createLedger(entries);
        db.openExisting(folder.ledgerPath());
        service.setDatabase(&db);
    }
};

// Another copy of the program on the same file.
struct SecondCopy {
    platform::Database db;
    LedgerService service;

    // A separate connection on the same file, so one copy's writes reach the other only through
    // the file.
    explicit SecondCopy(const QString& path)
    {
        db.openExisting(path);
        service.setDatabase(&db);
    }
};

// Each rule's 编号 and 已记到 as stored ("" for NULL).
QList<QStringList> marks(const fixture::ProgramFolder& folder)
{
    // ifnull turns a NULL 已记到 into "", so a rule with nothing entered reads as {"1", ""}, as row
    // 615 expects.
    return folder.query(QStringLiteral("SELECT 编号, ifnull(已记到, '') FROM recurring ORDER BY 编号"));
}

// Takes the first column, the entry name, of each data row in the order folder.entries() returns
// them.
QStringList entryNames(const fixture::ProgramFolder& folder)
{
    QStringList names;
    for (const QStringList& row : folder.entries())
        names.append(row.first());
    return names;
}

} // namespace

class TestRecurring : public QObject {
    Q_OBJECT
private slots:
    // fixture::initApplication is called once before any test function runs.
    void initTestCase() { fixture::initApplication(); }

    // Each row gives a rule, the day taken as today, and the due dates expected in order.
    void dueDates_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("monthly, from the start through today")
            << rule(Period::Monthly, 1, 0, "2026-01-01") << day("2026-03-15")
            << isoDates("2026-01-01 2026-02-01 2026-03-01");
        // A due day equal to today counts: start and today are both 2026-03-15, so 03-15 is
        // listed.
        QTest::newRow("monthly, today itself is due")
            << rule(Period::Monthly, 15, 0, "2026-03-15") << day("2026-03-15") << isoDates("2026-03-15");
        // The start 2026-01-11 falls after January's 10th, so the first date is 02-10. Today 03-09
        // is one day before the March date.
        QTest::newRow("monthly, a start after the day waits for the next month")
            << rule(Period::Monthly, 10, 0, "2026-01-11") << day("2026-03-09") << isoDates("2026-02-10");
        // Day 31 falls on each month's last day: 01-31, 02-28, 03-31, 04-30. May 31 lies after
        // today 05-30.
        QTest::newRow("the 31st in February and April")
            << rule(Period::Monthly, 31, 0, "2026-01-01") << day("2026-05-30")
            << isoDates("2026-01-31 2026-02-28 2026-03-31 2026-04-30");
        QTest::newRow("the 31st in a leap year's February")
            << rule(Period::Monthly, 31, 0, "2028-01-15") << day("2028-03-01") << isoDates("2028-01-31 2028-02-29");
        // 已记到 2026-02-28 is February's last day standing in for the 30th. The next date is
        // therefore 03-30, with no further February date.
        QTest::newRow("the 30th after a February that fell on its last day")
            << rule(Period::Monthly, 30, 0, "2026-01-01", "", "2026-02-28") << day("2026-04-30")
            << isoDates("2026-03-30 2026-04-30");
        QTest::newRow("after 已记到 only")
            << rule(Period::Monthly, 1, 0, "2026-01-01", "", "2026-02-01") << day("2026-04-01")
            << isoDates("2026-03-01 2026-04-01");
        // With 已记到 equal to today, the list is empty.
        QTest::newRow("已记到 today: nothing more today")
            << rule(Period::Monthly, 1, 0, "2026-01-01", "", "2026-04-01") << day("2026-04-01") << QStringList();
        // The start 06-01 is later than 已记到 02-01, so counting begins at the start and March to
        // May are not listed.
        QTest::newRow("a start moved after 已记到 counts from the start")
            << rule(Period::Monthly, 1, 0, "2026-06-01", "", "2026-02-01") << day("2026-07-15")
            << isoDates("2026-06-01 2026-07-01");
        // 2025-12-20 is a Saturday, so the first Friday (weekday 5) is 12-26. Today 2026-01-10 is
        // a Saturday, so the last date is 01-09.
        QTest::newRow("weekly across a year's end (Friday)")
            << rule(Period::Weekly, 5, 0, "2025-12-20") << day("2026-01-10")
            << isoDates("2025-12-26 2026-01-02 2026-01-09");
        // 2025-12-28 is a Sunday that is already entered. The Sundays after it up to today 01-11
        // are 01-04 and 01-11.
        QTest::newRow("weekly on Sunday, 已记到 on one")
            << rule(Period::Weekly, 7, 0, "2025-12-01", "", "2025-12-28") << day("2026-01-11")
            << isoDates("2026-01-04 2026-01-11");
        // 2026-03-02 is a Monday and is itself due. Today 03-08 is the Sunday before the next
        // Monday.
        QTest::newRow("weekly, a start on the weekday is due")
            << rule(Period::Weekly, 1, 0, "2026-03-02") << day("2026-03-08") << isoDates("2026-03-02");
        // Month 3 and day 15 starting 2024-01-01 give one date per year, with today's 2026-03-15
        // included.
        QTest::newRow("yearly on 3月15日")
            << rule(Period::Yearly, 15, 3, "2024-01-01") << day("2026-03-15")
            << isoDates("2024-03-15 2025-03-15 2026-03-15");
        QTest::newRow("yearly, the day before it is not due yet")
            << rule(Period::Yearly, 15, 3, "2026-01-01") << day("2026-03-14") << QStringList();
        // 2月29日 falls on 02-28 in years without a leap day and returns to 02-29 in 2028.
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
        // 01-07 and 01-14 are Wednesdays (weekday 3). The end day 01-14 is included and nothing
        // after it is.
        QTest::newRow("the end day itself is due")
            << rule(Period::Weekly, 3, 0, "2026-01-01", "2026-01-14") << day("2026-02-01")
            << isoDates("2026-01-07 2026-01-14");
        // From 已记到 2025-01-05 to today 2026-03-10, all fourteen months are listed; the list has no
        // cap.
        QTest::newRow("not started for 14 months")
            << rule(Period::Monthly, 5, 0, "2024-06-01", "", "2025-01-05") << day("2026-03-10")
            << isoDates("2025-02-05 2025-03-05 2025-04-05 2025-05-05 2025-06-05 2025-07-05 2025-08-05 "
                        "2025-09-05 2025-10-05 2025-11-05 2025-12-05 2026-01-05 2026-02-05 2026-03-05");
        // The rows from here on are unusable rules; each gives an empty list and no error.
        QTest::newRow("a rule without a start falls on nothing")
            << rule(Period::Monthly, 1, 0, "") << day("2026-03-10") << QStringList();
        QTest::newRow("a stored weekday out of range falls on nothing")
            << rule(Period::Weekly, 8, 0, "2026-01-01") << day("2026-03-10") << QStringList();
        // The rule is valid apart from its amount "abc".
        Rule unreadableAmount = rule(Period::Monthly, 1, 0, "2026-01-01");
        unreadableAmount.entry.amount = QStringLiteral("abc");
        QTest::newRow("a stored amount the totals cannot read falls on nothing")
            << unreadableAmount << day("2026-03-10") << QStringList();
    }

    // Compares recurring::dueDates for the row's rule and today, as ISO text.
    void dueDates()
    {
        QFETCH(Rule, rule);
        QFETCH(QDate, today);
        QFETCH(QStringList, expected);
        QCOMPARE(isoDates(recurring::dueDates(rule, today)), expected);
    }

    // An invalid QDate in the expected column means the rule has no next date.
    void nextDate_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QDate>("expected");

        QTest::newRow("before the first: on the start")
            << rule(Period::Monthly, 1, 0, "2026-01-01") << day("2026-01-01");
        // Day 31 with 已记到 01-31 gives the next month's last day, 02-28.
        QTest::newRow("the month after 已记到") << rule(Period::Monthly, 31, 0, "2026-01-01", "", "2026-01-31")
                                              << day("2026-02-28");
        // 2025-12-30 is a Tuesday (weekday 2), so the next one, 2026-01-06, crosses the year's
        // end.
        QTest::newRow("the week after 已记到") << rule(Period::Weekly, 2, 0, "2025-01-01", "", "2025-12-30")
                                             << day("2026-01-06");
        // After 2024-02-29, the next 2月29日 falls on 2025-02-28.
        QTest::newRow("the year after 已记到") << rule(Period::Yearly, 29, 2, "2024-01-01", "", "2024-02-29")
                                             << day("2025-02-28");
        // 03-01 is the last first-of-month before the end 03-31, and it is already entered, so
        // nothing is left.
        QTest::newRow("ended") << rule(Period::Monthly, 1, 0, "2025-01-01", "2025-03-31", "2025-03-01") << QDate();
        // The first 20th, 01-20, lies after the end 01-10, so the rule never has a date.
        QTest::newRow("the end before the first date") << rule(Period::Monthly, 20, 0, "2026-01-01", "2026-01-10")
                                                       << QDate();
    }

    void nextDate()
    {
        QFETCH(Rule, rule);
        QFETCH(QDate, expected);
        QCOMPARE(recurring::nextDate(rule), expected);
    }

    // The text comes from period, day and month; weekdays are written as 一 to 日.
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

    // Each period's name converts back to that period. An unknown name such as 每天 gives a value
    // that tests false.
    void periodNames()
    {
        for (const Period period : {Period::Monthly, Period::Weekly, Period::Yearly})
            QCOMPARE(recurring::periodFromName(recurring::periodName(period)), period);
        QCOMPARE(recurring::periodName(Period::Weekly), QStringLiteral("每周"));
        QVERIFY(!recurring::periodFromName(QStringLiteral("每天")));
    }

    // An empty QString means the rule has no problem; otherwise the expected text is the first
    // message the check gives.
    void ruleProblem_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("expected");

        const Rule good = rule(Period::Monthly, 1, 0, "2026-01-01", "2026-12-31");
        // Copies the good rule and replaces one QString field of its Entry through a pointer to
        // member, so each row differs from good in exactly that field.
        const auto with = [&good](QString Entry::*field, const QString& text) {
            Rule changed = good;
            changed.entry.*field = text;
            return changed;
        };
        QTest::newRow("a good rule") << good << QString();
        QTest::newRow("no name") << with(&Entry::itemName, {}) << QStringLiteral("项目名称不能为空!");
        QTest::newRow("no category") << with(&Entry::category, {}) << QStringLiteral("项目类别不能为空!");
        QTest::newRow("a kind the totals skip") << with(&Entry::kind, QStringLiteral("支出一次"))
                                                << QStringLiteral("请选择支出或收入!");
        // Spaces around the amount and a minus sign are accepted. 12.5 is refused as not whole,
        // and spaces alone count as no amount.
        QTest::newRow("an amount the totals read") << with(&Entry::amount, QStringLiteral(" -8 ")) << QString();
        QTest::newRow("a fraction") << with(&Entry::amount, QStringLiteral("12.5")) << QStringLiteral("金额必须是整数!");
        QTest::newRow("no amount") << with(&Entry::amount, QStringLiteral("  ")) << QStringLiteral("金额不能为空!");
        // The 1-to-31 range holds for both monthly (day 0) and yearly (day 32) rules. Weekly rules
        // have their own 1-to-7 message.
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
        // An end on the same day as the start is accepted; only an earlier end is refused.
        QTest::newRow("an end on the start") << rule(Period::Monthly, 1, 0, "2026-01-01", "2026-01-01") << QString();
    }

    void ruleProblem()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, expected);
        QCOMPARE(recurring::ruleProblem(rule), expected);
    }

    // Entry names use y/M/d without zero padding (2026/12/1), while stored dates use ISO with
    // padding. An invalid date becomes "" and back again, and an impossible date such as 02-30
    // reads as invalid.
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

    // A ledger made without table recurring reads as having no rules and no due entries, and
    // reading alone does not create the table.
    void oldLedgerHasNoRulesUntilOneIsAdded()
    {
        Ledger ledger(fixture::householdEntries());
        QVERIFY(recurring::readRules(ledger.db).empty());
        QVERIFY(recurring::dueOccurrences(ledger.db, day("2026-12-31")).empty());
        QVERIFY2(!ledgerschema::hasTable(ledger.db, ledgerschema::Table::Recurring), "reading made the table");

        // The spy checks that addRule emits one changed signal, naming only table recurring and
        // inserting no entries, and leaves the data rows as they were.
        QSignalSpy changes(&ledger.service, &LedgerService::changed);
        const qint64 id = ledger.service.addRule(rule(Period::Monthly, 1, 0, "2026-01-01"));
        QVERIFY(id > 0);
        QCOMPARE(changes.size(), 1);
        // The first argument of the first emitted signal, read back as a LedgerChange.
        const auto change = changes.first().first().value<LedgerChange>();
        QCOMPARE(change.tables, QSet<QString>{QStringLiteral("recurring")});
        QVERIFY(change.inserted.empty());
        QCOMPARE(ledger.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        QCOMPARE(recurring::readRules(ledger.db).size(), std::size_t(1));
    }

    // The monthly rule is stored with NULL 月, 截止 and 已记到. The yearly rule stores 月 2 and its end,
    // and its 已记到 is NULL.
    void rulesAreStoredWithTheirNulls()
    {
        Ledger ledger;
        Rule monthly = rule(Period::Monthly, 31, 0, "2026-01-15");
        monthly.entry.remark = QStringLiteral("押一付三\n转账");
        Rule yearly = rule(Period::Yearly, 29, 2, "2024-01-01", "2030-12-31");
        yearly.entry.itemName = QStringLiteral("年费");
        yearly.entry.kind = QStringLiteral("收入");
        monthly.id = ledger.service.addRule(monthly);
        yearly.id = ledger.service.addRule(yearly);

        QCOMPARE(ledger.folder.query(QStringLiteral(
                     "SELECT 项目名称, 项目类别, 支出或收入, 金额, 项目备注, 周期, 日, ifnull(月, 'NULL'), 起始, "
                     "ifnull(截止, 'NULL'), ifnull(已记到, 'NULL') FROM recurring ORDER BY 编号")),
                 (QList<QStringList>{
                     {"房租", "住房", "支出", "2500", "押一付三\n转账", "每月", "31", "NULL", "2026-01-15", "NULL", "NULL"},
                     {"年费", "住房", "收入", "2500", "", "每年", "29", "2", "2024-01-01", "2030-12-31", "NULL"}}));

        // An edit leaves 已记到 as it is: what was entered stays entered.
        ledger.folder.exec(QStringLiteral("UPDATE recurring SET 已记到 = '2026-02-28' WHERE 编号 = ?"),
                           {QString::number(monthly.id)});
        // The edit changes period, day and amount and clears enteredTo. Only enteredTo is expected
        // to stay as stored.
        Rule changed = monthly;
        changed.period = Period::Weekly;
        changed.day = 3;
        changed.entry.amount = QStringLiteral("2600");
        changed.enteredTo = QDate();
        ledger.service.updateRule(changed);
        std::vector<Rule> stored = recurring::readRules(ledger.db);
        QCOMPARE(stored.size(), std::size_t(2));
        QCOMPARE(stored[0].id, monthly.id);
        QCOMPARE(stored[0].period, Period::Weekly);
        QCOMPARE(stored[0].day, 3);
        // After the change to weekly, the month reads back as 0, although the monthly rule never
        // had one.
        QCOMPARE(stored[0].month, 0);
        QCOMPARE(stored[0].entry.amount, QStringLiteral("2600"));
        QCOMPARE(stored[0].entry.remark, monthly.entry.remark);
        // updateRule keeps the stored 2026-02-28 even though changed.enteredTo is invalid.
        QCOMPARE(stored[0].enteredTo, day("2026-02-28"));
        QCOMPARE(stored[1].month, 2);
        QCOMPARE(stored[1].end, day("2030-12-31"));
        QVERIFY(!stored[1].enteredTo.isValid());

        // After the delete, only the yearly rule, 年费, is left.
        ledger.service.deleteRule(monthly.id);
        stored = recurring::readRules(ledger.db);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0].entry.itemName, QStringLiteral("年费"));

        // A rule deleted meanwhile (by another copy) is not silently recreated by an edit.
        try {
            // changed still carries the deleted rule's id, so the update has to throw
            // platform::Error rather than insert it again.
            ledger.service.updateRule(changed);
            QFAIL("an edit of a deleted rule was accepted");
        } catch (const platform::Error& e) {
            QCOMPARE(e.message(), QStringLiteral("这条定期收支已经不在了,没有保存"));
        }
    }

    // Checks that each entry field goes into its own column, comes back in its own place, and
    // reaches the written entries after an update.
    void aRuleEntryKeepsEveryFieldThroughTheTableAndIntoItsEntries()
    {
        Ledger ledger;
        Rule rent = rule(Period::Monthly, 1, 0, "2026-01-01");
        // Each field its own text, so a field written or read into another's place shows; the
        // date is the rule's to set, not the entry's.
        rent.entry = {QStringLiteral("房租"), QStringLiteral("住房"), QStringLiteral("2025/7/7"), QStringLiteral("支出"),
                      QStringLiteral("2500"), QStringLiteral("押一付三"), QStringLiteral("妈妈")};
        rent.id = ledger.service.addRule(rent);
        QCOMPARE(ledger.folder.query(QStringLiteral(
                     "SELECT 项目名称, 项目类别, 支出或收入, 金额, 项目备注, 成员, 起始 FROM recurring")),
                 (QList<QStringList>{{"房租", "住房", "支出", "2500", "押一付三", "妈妈", "2026-01-01"}}));

        // The rule's entry is read back without a date text; the rule keeps its date in 起始.
        Entry expected = rent.entry;
        expected.dateText.clear();
        std::vector<Rule> stored = recurring::readRules(ledger.db);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0].entry.values(), expected.values());

        Rule changed = stored[0];
        changed.entry.member = QStringLiteral("爸爸");
        changed.entry.remark = QStringLiteral("转账");
        ledger.service.updateRule(changed);
        stored = recurring::readRules(ledger.db);
        QCOMPARE(stored[0].entry.values(), changed.entry.values());

        // Monthly on the 1st from 2026-01-01 with today 02-01 gives 01-01 and 02-01, so two
        // entries are written. Each carries the updated member 爸爸 and remark 转账, and its date text
        // is the y/M/d date.
        QCOMPARE(ledger.service.enterOccurrences(recurring::dueOccurrences(ledger.db, day("2026-02-01"))), 2);
        QCOMPARE(ledger.folder.query(QStringLiteral(
                     "SELECT 项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注, 成员 FROM data ORDER BY rowid")),
                 (QList<QStringList>{{"房租 2026/1/1", "住房", "2026/1/1", "支出", "2500", "转账", "爸爸"},
                                     {"房租 2026/2/1", "住房", "2026/2/1", "支出", "2500", "转账", "爸爸"}}));
    }

    // Checks that unticked occurrences are not written, while each rule's mark still moves to its
    // last listed date.
    void enterWritesTheTickedEntriesAndEveryMark()
    {
        Ledger ledger;
        Rule rent = rule(Period::Monthly, 31, 0, "2026-01-01");
        rent.entry.remark = QStringLiteral("房东");
        rent.id = ledger.service.addRule(rent);
        Rule pay = rule(Period::Weekly, 5, 0, "2026-02-01");
        pay.entry.itemName = QStringLiteral("零花钱");
        pay.entry.category = QStringLiteral("孩子");
        pay.entry.kind = QStringLiteral("支出");
        pay.entry.amount = QStringLiteral("50");
        pay.id = ledger.service.addRule(pay);

        // Rent on day 31 from 01-01 gives 01-31 and 02-28. The Friday allowance from 02-01 gives
        // 02-06, 13, 20 and 27. They are listed rule by rule, each in date order.
        std::vector<recurring::Occurrence> due = recurring::dueOccurrences(ledger.db, day("2026-02-28"));
        QStringList listed;
        for (const recurring::Occurrence& o : due)
            listed.append(recurring::entryName(o.rule, o.date) + (o.skipReason.isEmpty() ? "" : " " + o.skipReason));
        QCOMPARE(listed, (QStringList{"房租 2026/1/31", "房租 2026/2/28", "零花钱 2026/2/6", "零花钱 2026/2/13",
                                      "零花钱 2026/2/20", "零花钱 2026/2/27"}));
        // Unticked: the rent of February and the last allowance, so the marks go past them too.
        due[1].enter = false;
        // Index 5 is the allowance of 02-27; index 1 above is the rent of 02-28.
        due[5].enter = false;

        QSignalSpy changes(&ledger.service, &LedgerService::changed);
        // Six listed minus two unticked makes four written. The marks still become 02-28 and
        // 02-27, the dates of the unticked ones.
        QCOMPARE(ledger.service.enterOccurrences(due), 4);
        QCOMPARE(ledger.folder.entries(),
                 (QList<QStringList>{{"房租 2026/1/31", "住房", "2026/1/31", "支出", "2500", "房东"},
                                     {"零花钱 2026/2/6", "孩子", "2026/2/6", "支出", "50", ""},
                                     {"零花钱 2026/2/13", "孩子", "2026/2/13", "支出", "50", ""},
                                     {"零花钱 2026/2/20", "孩子", "2026/2/20", "支出", "50", ""}}));
        QCOMPARE(marks(ledger.folder), (QList<QStringList>{{QString::number(rent.id), "2026-02-28"},
                                                           {QString::number(pay.id), "2026-02-27"}}));
        // The whole write emits one changed signal, naming both tables and the four inserted
        // entries.
        QCOMPARE(changes.size(), 1);
        const auto change = changes.first().first().value<LedgerChange>();
        QCOMPARE(change.inserted.size(), std::size_t(4));
        QCOMPARE(change.tables, (QSet<QString>{QStringLiteral("data"), QStringLiteral("recurring")}));

        // Skipped for good: nothing is due again that day, and the next day only what is new.
        QVERIFY(recurring::dueOccurrences(ledger.db, day("2026-02-28")).empty());
        // 2026-03-06 is the next Friday, so one allowance is due. Rent's next date, 03-31, is
        // still ahead.
        QCOMPARE(recurring::dueOccurrences(ledger.db, day("2026-03-06")).size(), std::size_t(1));
    }

    // Checks that a name already present, whether in the ledger or earlier in the same list, is
    // skipped with its reason.
    void existingNamesAreSkippedWithTheirReason()
    {
        // The ledger starts with the February rent already typed by hand.
        Ledger ledger({{"房租 2026/2/1", "住房", "2026/2/1", "支出", "2500", "手工记的"}});
        ledger.service.addRule(rule(Period::Monthly, 1, 0, "2026-01-01"));
        // A second rule of the same name and day would make the same names.
        ledger.service.addRule(rule(Period::Monthly, 1, 0, "2026-03-01"));

        // Rule 1 gives 1/1, 2/1 and 3/1, and rule 2 (start 3/1) gives 3/1. 2/1 clashes with the
        // hand entry, and rule 2's 3/1 clashes with rule 1's 3/1 earlier in the list.
        const std::vector<recurring::Occurrence> due = recurring::dueOccurrences(ledger.db, day("2026-03-01"));
        QStringList listed;
        for (const recurring::Occurrence& o : due)
            listed.append(recurring::entryName(o.rule, o.date) + u'|' + o.skipReason);
        QCOMPARE(listed, (QStringList{"房租 2026/1/1|", "房租 2026/2/1|已存在相同的项目名称", "房租 2026/3/1|",
                                      "房租 2026/3/1|已存在相同的项目名称"}));

        // Two entries are written (1/1 and rule 1's 3/1). Both rules are marked up to 03-01,
        // including the skipped dates.
        QCOMPARE(ledger.service.enterOccurrences(due), 2);
        // The hand-typed entry stays first, ahead of the two written entries.
        QCOMPARE(entryNames(ledger.folder), (QStringList{"房租 2026/2/1", "房租 2026/1/1", "房租 2026/3/1"}));
        QCOMPARE(marks(ledger.folder), (QList<QStringList>{{"1", "2026-03-01"}, {"2", "2026-03-01"}}));
    }

    // Checks that a write uses the marks, names and rules found at write time rather than those
    // from when the list was made.
    void marksAreReadAgainInsideTheWrite()
    {
        Ledger ledger;
        ledger.service.addRule(rule(Period::Monthly, 1, 0, "2026-01-01"));
        Rule gone = rule(Period::Weekly, 1, 0, "2026-03-01");
        gone.entry.itemName = QStringLiteral("报纸");
        gone.id = ledger.service.addRule(gone);

        // Both copies list the same occurrences. The second enters them up to February, then
        // its user deletes January's entry, types March's by hand and deletes a rule.
        const std::vector<recurring::Occurrence> due = recurring::dueOccurrences(ledger.db, day("2026-03-02"));
        // Three monthly rents (1/1, 2/1, 3/1) and the Monday 报纸 of 03-02, listed rent first.
        QCOMPARE(due.size(), std::size_t(4));
        SecondCopy second(ledger.folder.ledgerPath());
        // The first two occurrences are the rents of 1/1 and 2/1.
        const std::vector<recurring::Occurrence> upToFebruary(due.begin(), due.begin() + 2);
        QCOMPARE(second.service.enterOccurrences(upToFebruary), 2);
        // This deletes the January entry that the second copy has just written.
        second.service.deleteEntry(1);
        second.service.addEntry({"房租 2026/3/1", "住房", "2026/3/1", "支出", "2400", "手工记的"});
        second.service.deleteRule(gone.id);

        // The first copy then writes its older list: January is not entered again, March's name
        // is taken, and the deleted rule enters nothing.
        QCOMPARE(ledger.service.enterOccurrences(due), 0);
        // Zero are written. January and February lie at or before rule 1's mark 02-01 as read at
        // write time, 3/1 is taken by the hand entry, and 报纸's rule no longer exists.
        QCOMPARE(entryNames(ledger.folder), (QStringList{"房租 2026/2/1", "房租 2026/3/1"}));
        // The last entry's amount is still 2400, so the hand entry was not overwritten with the
        // rule's 2500.
        QCOMPARE(ledger.folder.entries().last().at(4), QStringLiteral("2400"));
        // Rule 1's mark still moves to 03-01, and the deleted rule has no row.
        QCOMPARE(marks(ledger.folder), (QList<QStringList>{{"1", "2026-03-01"}}));
    }

    // Checks that a failure while writing the marks undoes the entries written before it.
    void aFailureBetweenEntriesAndMarksLandsNothing()
    {
        Ledger ledger(fixture::householdEntries());
        ledger.service.addRule(rule(Period::Monthly, 1, 0, "2026-01-01"));
        // Monthly on the 1st from 01-01 with today 04-01 gives four dates.
        const std::vector<recurring::Occurrence> due = recurring::dueOccurrences(ledger.db, day("2026-04-01"));
        QCOMPARE(due.size(), std::size_t(4));

        // The marks are written last: the update of the first one fails.
        ledger.db.exec(QStringLiteral("CREATE TEMP TRIGGER fail_mark BEFORE UPDATE ON main.recurring "
                                      "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        // The trigger is TEMP, so it exists only on this connection. totalChanges counts rows
        // changed on this connection, and a rollback does not lower it.
        const std::int64_t writtenBefore = ledger.db.totalChanges();
        QSignalSpy changes(&ledger.service, &LedgerService::changed);
        try {
            // The four inserts succeed; then the first mark's UPDATE hits the trigger's
            // RAISE(ABORT).
            ledger.service.enterOccurrences(due);
            QFAIL("the write went through");
        } catch (const platform::Error& e) {
            // The message is a fixed text followed by the database's error text, here 'injected'.
            QCOMPARE(e.message(), QStringLiteral("记入定期收支失败,没有写入任何记录: injected"));
        }
        // The four entries were written before the failure, and undone with it.
        QCOMPARE(ledger.db.totalChanges() - writtenBefore, 4);
        // No transaction is left open after the failure.
        QVERIFY(!ledger.db.inTransaction());
        // No changed signal is emitted for a write that was undone.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(ledger.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        // The rule's mark is still NULL, so the same four dates stay due.
        QCOMPARE(marks(ledger.folder), (QList<QStringList>{{"1", ""}}));

        // Once the fault is gone the same list goes in whole.
        ledger.db.exec(QStringLiteral("DROP TRIGGER fail_mark"));
        // Since nothing was marked, the unchanged list writes all four entries and moves the mark
        // to 04-01.
        QCOMPARE(ledger.service.enterOccurrences(due), 4);
        QCOMPARE(marks(ledger.folder), (QList<QStringList>{{"1", "2026-04-01"}}));
    }
};

// The recurring tests need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRecurring)
#include "test_recurring.moc"
