#pragma once

#include "ledger/ledgerreport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <string_view>

namespace platform {
class Database;
}

// One member's expense in each month of a year, in whole yuan.
struct MemberMonths {
    // The member's name; empty for the entries without one, shown as "(未指定)".
    QString member;
    std::array<qint64, 12> expense{};
    qint64 total() const;
};

// The view "成员对比": each member's expense per month, counted by the rule of the totals and the
// other reports (a row whose amount or date cannot be read is left out). No widgets.
class MemberReport {
public:
    explicit MemberReport(const QLocale& locale = platform::dateLocale());

    // Reads every row of table `data` on this connection.
    static MemberReport read(const platform::Database& database, const QLocale& locale = platform::dateLocale());

    // Counts one row, given its stored UTF-8 texts.
    void addRow(std::string_view member, std::string_view date, std::string_view kind, std::string_view amount);

    // The members with an expense in the year: first those of `family` in its order, then any other
    // name the entries carry, then the entries without a member.
    QList<MemberMonths> year(int year, const QStringList& family) const;

    // The view's table: "月份", a column for each member (only `only` when given: a name, or empty for
    // "(未指定)"), the twelve months and a 合计 row.
    ReportTable table(int year, const QStringList& family, const std::optional<QString>& only = std::nullopt) const;

private:
    RowCounter m_rows;
    QHash<QByteArray, int> m_memberIndex;
    QStringList m_members;
    // Each year's expense by member index.
    std::map<int, std::vector<std::array<qint64, 12>>> m_years;
};
