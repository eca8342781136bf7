#pragma once

#include "ledger/entry.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// Recurring entries without widgets: a rule (the entry it makes and its schedule), the dates on
// which it falls due, and how it reads in words.
namespace recurring {

enum class Period { Monthly, Weekly, Yearly };

// The texts stored in 周期: "每月", "每周", "每年".
QString periodName(Period period);
std::optional<Period> periodFromName(const QString& name);

// One row of table `recurring`.
struct Rule {
    // 编号; 0 for a rule not stored yet.
    qint64 id = 0;
    // The entry it makes, member included. Its dateText is not stored and is ignored: each
    // occurrence is dated and named when it is made (occurrenceEntry).
    Entry entry;
    // The schedule: 日 is the day of the month (每月, 每年) or 1 (Monday) to 7 (每周); 月 is used by
    // 每年 only, 0 standing for NULL.
    Period period = Period::Monthly;
    int day = 1;
    int month = 0;
    // Its course: 截止 and 已记到 are invalid dates when NULL.
    QDate start;
    QDate end;
    QDate enteredTo;
};

// One date a rule falls due on, as the due window lists it.
struct Occurrence {
    Rule rule;
    QDate date;
    // Why it cannot be entered (shown after "跳过: "); empty when it can.
    QString skipReason;
    // Ticked: entered; unticked: skipped for good. Either way 已记到 moves past it.
    bool enter = true;
};

// Day `day` of a month; 29 to 31 fall on the last day of a shorter month.
QDate dayInMonth(int year, int month, int day);

// Every date the rule falls on after 已记到 (before the first entry: from 起始 on), up to and
// including `today`, and never after 截止. Empty for a rule that fails ruleProblem.
QList<QDate> dueDates(const Rule& rule, const QDate& today);

// The first date the rule falls on after 已记到 (or from 起始 on), today or not; invalid when the
// rule has ended or fails ruleProblem.
QDate nextDate(const Rule& rule);

// The period in words: "每月1日", "每周一", "每年3月15日".
QString periodText(const Rule& rule);

// Why the rule cannot be stored, as the message the rule window shows; empty when it can. The
// entry's checks are the add tab's (a name, a category, the kind 支出 or 收入) and an amount the
// totals can read; then a day and month that exist in the period, a start, and an end not
// before the start.
QString ruleProblem(const Rule& rule);

// The item name of the entry made on `date`: the rule's name, a blank and the locale's short
// date ("房租 2026/12/1"), so that each occurrence has its own name and the date view finds it.
QString entryName(const Rule& rule, const QDate& date);

// The entry the rule makes on `date`: its own entry, named by entryName and dated `date`.
Entry occurrenceEntry(const Rule& rule, const QDate& date);

// Dates as 起始, 截止 and 已记到 store them (yyyy-MM-dd); an empty or unreadable text reads invalid.
QString storedDate(const QDate& date);
QDate dateFromStored(const QString& text);

} // namespace recurring
