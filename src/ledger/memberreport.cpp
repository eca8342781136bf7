/*
 * Builds the member comparison report. read takes each row's member, date, kind and amount from
 * `data`. addRow lets the shared row counter decide whether a row counts, then adds counted
 * expenses into month arrays kept per year and per member index. year and table turn those arrays
 * into an ordered list and a text table. A member gets its index when first met, and that index is
 * shared by every year.
 */
#include "ledger/memberreport.h"

#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

qint64 MemberMonths::total() const
{
    qint64 sum = 0;
    for (const qint64 month : expense)
        sum += month;
    return sum;
}

MemberReport::MemberReport(const QLocale& locale)
    : m_rows(locale)
{
}

MemberReport MemberReport::read(const platform::Database& database, const QLocale& locale)
{
    MemberReport report(locale);
    // 成员, then the date, the kind and the amount.
    const QStringList& columns = ledgerschema::entryColumns();
    platform::Statement rows(database, ledgerschema::selectSql(database, ledgerschema::Table::Data,
                                                             {columns.at(6), columns.at(2), columns.at(3), columns.at(4)}));
    while (rows.step())
        report.addRow(rows.columnUtf8(0), rows.columnUtf8(1), rows.columnUtf8(2), rows.columnUtf8(3));
    return report;
}

void MemberReport::addRow(std::string_view member, std::string_view date, std::string_view kind,
                          std::string_view amount)
{
    const RowCounter::Row row = m_rows.count(date, kind, amount);
    // Rows the counter leaves out and rows of any other kind add nothing, and their member gets no
    // index.
    if (row.outcome != RowCounter::Outcome::Counted || row.kind != ledgerrules::Kind::Expense)
        return;
    const QByteArray key(member.data(), qsizetype(member.size()));
    auto known = m_memberIndex.constFind(key);
    if (known == m_memberIndex.constEnd()) {
        // A new member's index is the number of members so far, so m_members at that index is its
        // name; the third distinct name gets 2.
        known = m_memberIndex.insert(key, int(m_members.size()));
        m_members.append(QString::fromUtf8(key));
    }
    std::vector<std::array<qint64, 12>>& year = m_years[row.when.year];
    // A year's vector only grows to the highest index seen in that year, so it can be shorter than
    // m_members; year() skips indexes past its end.
    if (year.size() <= std::size_t(*known))
        year.resize(std::size_t(*known) + 1, std::array<qint64, 12>{});
    // Months 1 to 12 map to slots 0 to 11: a March row adds its amount to slot 2.
    year[std::size_t(*known)][std::size_t(row.when.month - 1)] += row.amount;
}

QList<MemberMonths> MemberReport::year(int year, const QStringList& family) const
{
    QList<MemberMonths> result;
    const auto found = m_years.find(year);
    if (found == m_years.end())
        return result;
    const std::vector<std::array<qint64, 12>>& figures = found->second;
    QStringList order = family;
    for (const QString& member : m_members) {
        if (!member.isEmpty() && !order.contains(member))
            order.append(member);
    }
    order.append(QString());
    for (const QString& member : order) {
        const int index = int(m_members.indexOf(member));
        // A family name with no counted row gives index -1, and a member with no expense in this
        // year has no slot, so neither gets a column.
        if (index < 0 || std::size_t(index) >= figures.size())
            continue;
        MemberMonths months{member, figures[std::size_t(index)]};
        result.append(months);
    }
    return result;
}

ReportTable MemberReport::table(int year, const QStringList& family, const std::optional<QString>& only) const
{
    QList<MemberMonths> shown = this->year(year, family);
    // With `only`, just that member's column is kept; when it had no expense that year the table
    // holds only 月份, the months and 合计.
    if (only)
        shown.removeIf([&only](const MemberMonths& months) { return months.member != *only; });
    ReportTable table;
    table.headers.append(QStringLiteral("月份"));
    for (const MemberMonths& months : shown)
        table.headers.append(members::shownName(months.member));
    // One running total per shown column, in header order, filled as the months are written and
    // used for the 合计 row.
    std::vector<qint64> sums(std::size_t(shown.size()), 0);
    for (int month = 1; month <= 12; ++month) {
        QStringList row{QString::number(month) + u'月'};
        for (qsizetype m = 0; m < shown.size(); ++m) {
            const qint64 value = shown.at(m).expense[std::size_t(month - 1)];
            sums[std::size_t(m)] += value;
            row.append(platform::intText(value));
        }
        table.rows.append(row);
    }
    QStringList total{QStringLiteral("合计")};
    for (const qint64 sum : sums)
        total.append(platform::intText(sum));
    table.rows.append(total);
    return table;
}
