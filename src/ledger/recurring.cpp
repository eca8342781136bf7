/*
 * Computes when a recurring rule falls due and how it reads. firstOnOrAfter finds the next
 * matching date from any day, resumeDate picks where that search starts, and dueDates and nextDate
 * walk from there, but only for rules that ruleProblem accepts. The remaining functions give the
 * rule in words, its error message, the entry each occurrence makes, and the ISO text its dates
 * are stored as.
 */
#include "ledger/recurring.h"

#include "ledger/entryrules.h"
#include "ledger/ledgerrules.h"

#include "platform/core/convert.h"

#include <algorithm>
#include <array>

namespace recurring {

namespace {

// Indexed by the numeric value of Period, so its order must stay Monthly, Weekly, Yearly;
// periodFromName turns an index back into a Period the same way.
const std::array<QString, 3> kPeriodNames{QStringLiteral("每月"), QStringLiteral("每周"), QStringLiteral("每年")};

bool dayFits(const Rule& rule)
{
    if (rule.period == Period::Weekly)
        return rule.day >= 1 && rule.day <= 7;
    return rule.day >= 1 && rule.day <= 31;
}

bool monthFits(const Rule& rule)
{
    return rule.period != Period::Yearly || (rule.month >= 1 && rule.month <= 12);
}

// The rule's first date on or after `from`; invalid past the calendar's end.
QDate firstOnOrAfter(const Rule& rule, const QDate& from)
{
    switch (rule.period) {
    case Period::Weekly:
        // Counts forward to the rule's weekday, 1 being Monday: day 3 from a Friday (dayOfWeek 5)
        // gives (3 - 5 + 7) % 7 = 5 days, the next Wednesday, while the same weekday gives 0,
        // which is `from` itself.
        return from.addDays((rule.day - from.dayOfWeek() + 7) % 7);
    case Period::Monthly: {
        // Day 31 from 10 February 2025 clamps to 28 February, which is on or after `from` and is
        // taken; from 20 January, day 5 has already passed, so 5 February follows.
        const QDate inMonth = dayInMonth(from.year(), from.month(), rule.day);
        if (inMonth >= from)
            return inMonth;
        const QDate nextMonth = from.addMonths(1);
        return dayInMonth(nextMonth.year(), nextMonth.month(), rule.day);
    }
    case Period::Yearly: {
        const QDate inYear = dayInMonth(from.year(), rule.month, rule.day);
        // A 29 February rule falls on 28 February in years that have no 29th.
        return inYear >= from ? inYear : dayInMonth(from.year() + 1, rule.month, rule.day);
    }
    }
    return {};
}

// Where the rule's course goes on: the day after 已记到, never before 起始.
QDate resumeDate(const Rule& rule)
{
    if (!rule.enteredTo.isValid())
        return rule.start;
    // With 已记到 on 5 March and 起始 on 10 January the course resumes on 6 March; an 已记到 earlier than
    // 起始 leaves 起始 as the start.
    return std::max(rule.start, rule.enteredTo.addDays(1));
}

// Only a rule that passes its checks falls due: a rule written by another program with an amount
// the totals cannot read must not reach the ledger.
bool usable(const Rule& rule)
{
    return ruleProblem(rule).isEmpty();
}

} // namespace

QString periodName(Period period)
{
    return kPeriodNames[std::size_t(period)];
}

std::optional<Period> periodFromName(const QString& name)
{
    for (std::size_t i = 0; i < kPeriodNames.size(); ++i) {
        if (kPeriodNames[i] == name)
            return Period(i);
    }
    return std::nullopt;
}

QDate dayInMonth(int year, int month, int day)
{
    const QDate first(year, month, 1);
    // A month outside 1 to 12 makes the first of the month invalid, and so the result; day 31 in
    // February 2024 gives the 29th.
    return first.isValid() ? QDate(year, month, std::min(day, first.daysInMonth())) : QDate();
}

QList<QDate> dueDates(const Rule& rule, const QDate& today)
{
    QList<QDate> dates;
    if (!usable(rule))
        return dates;
    const QDate last = rule.end.isValid() ? std::min(today, rule.end) : today;
    // Each search starts the day after the last date found, so no date repeats: a 每月 15日 rule from
    // 1 January, with today 20 March, lists 15 January, 15 February and 15 March.
    for (QDate date = firstOnOrAfter(rule, resumeDate(rule)); date.isValid() && date <= last;
         date = firstOnOrAfter(rule, date.addDays(1)))
        dates.append(date);
    return dates;
}

QDate nextDate(const Rule& rule)
{
    if (!usable(rule))
        return {};
    const QDate next = firstOnOrAfter(rule, resumeDate(rule));
    return rule.end.isValid() && next > rule.end ? QDate() : next;
}

QString periodText(const Rule& rule)
{
    switch (rule.period) {
    case Period::Weekly: {
        static const QString weekdays = QStringLiteral("一二三四五六日");
        const QString day = rule.day >= 1 && rule.day <= 7 ? QString(weekdays.at(rule.day - 1))
                                                          : platform::intText(rule.day);
        return QStringLiteral("每周") + day;
    }
    case Period::Monthly:
        return QStringLiteral("每月") + platform::intText(rule.day) + u'日';
    case Period::Yearly:
        return QStringLiteral("每年") + platform::intText(rule.month) + u'月' + platform::intText(rule.day) + u'日';
    }
    return {};
}

QString ruleProblem(const Rule& rule)
{
    // The checks run in a fixed order and the first failing one gives the message: the entry's
    // fields first, then day, month, start and end.
    switch (entryrules::entryProblem(rule.entry)) {
    case entryrules::EntryProblem::NoName:
        return QStringLiteral("项目名称不能为空!");
    case entryrules::EntryProblem::NoCategory:
        return QStringLiteral("项目类别不能为空!");
    case entryrules::EntryProblem::NoKind:
        return QStringLiteral("请选择支出或收入!");
    // Every occurrence counts in the totals: an amount they cannot read would stop them.
    case entryrules::EntryProblem::NoAmount:
        return QStringLiteral("金额不能为空!");
    case entryrules::EntryProblem::UnreadableAmount:
        return QStringLiteral("金额必须是整数!");
    case entryrules::EntryProblem::None:
        break;
    }
    if (!dayFits(rule))
        return rule.period == Period::Weekly ? QStringLiteral("星期必须是1(星期一)到7(星期日)!")
                                             : QStringLiteral("日必须在1到31之间!");
    if (!monthFits(rule))
        return QStringLiteral("月必须在1到12之间!");
    if (!rule.start.isValid())
        return QStringLiteral("请填写起始日期!");
    if (rule.end.isValid() && rule.end < rule.start)
        return QStringLiteral("截止日期不能早于起始日期!");
    return {};
}

QString entryName(const Rule& rule, const QDate& date)
{
    return rule.entry.itemName + u' ' + platform::dateText(date);
}

Entry occurrenceEntry(const Rule& rule, const QDate& date)
{
    Entry entry = rule.entry;
    entry.itemName = entryName(rule, date);
    entry.dateText = platform::dateText(date);
    return entry;
}

QString storedDate(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate dateFromStored(const QString& text)
{
    return QDate::fromString(text, Qt::ISODate);
}

} // namespace recurring
