/*
 * Builds the yearly income and expense report from the rows of `data`. LedgerReport::read selects
 * each row's category, date, kind and amount, optionally for one member, and passes them to
 * addRow. addRow classifies each row through RowCounter, which caches date readings and uses
 * ledgerrules for kind and amount. Counted rows are added into per-year month figures and
 * per-category expense vectors, and each category name is interned to an index. The query methods
 * (months, expenseByCategory, expenseSlices, table) read these figures. Rows left out for an
 * unreadable date or amount are counted for noteText.
 */
#include "ledger/ledgerreport.h"

#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kOther = QStringLiteral("其他");
const QString kTotal = QStringLiteral("合计");

// Wraps the bytes without copying them, so the result is only used for lookups during the call.
// Inserts into the caches build a full QByteArray copy instead.
QByteArray rawBytes(std::string_view text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

// Year, month and day with one of "/", "-", "." twice, or with "年", "月" and an optional "日".
std::optional<QDate> readYearMonthDay(const QString& text)
{
    // The backreference \2 forces both separators to be the same: "2026/12/18" and "2026年12月18日"
    // match, "2026/12-18" does not. The year may have one to four digits.
    static const QRegularExpression forms(QStringLiteral(
        "^([0-9]{1,4})([/.-])([0-9]{1,2})\\2([0-9]{1,2})$|^([0-9]{1,4})年([0-9]{1,2})月([0-9]{1,2})日?$"));
    const QRegularExpressionMatch match = forms.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 1 is empty when the 年月日 alternative matched, and then groups 5 to 7 hold the parts.
    const bool separated = match.capturedLength(1) > 0;
    const int year = match.captured(separated ? 1 : 5).toInt();
    const int month = match.captured(separated ? 3 : 6).toInt();
    const int day = match.captured(separated ? 4 : 7).toInt();
    // QDate rejects impossible days, so "2026/2/30" gives none even though it matches the pattern.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Builds a table row: the title, then income, expense and net() as whole-number text.
QStringList moneyRow(const QString& title, const IncomeExpense& figures)
{
    return {title, platform::intText(figures.income), platform::intText(figures.expense),
            platform::intText(figures.net())};
}

// Only income and expense are summed, and the net is derived from them when shown.
void add(IncomeExpense& sum, const IncomeExpense& part)
{
    sum.income += part.income;
    sum.expense += part.expense;
}

} // namespace

QString reportViewName(ReportView view)
{
    switch (view) {
    case ReportView::Monthly:
        return QStringLiteral("月度收支");
    case ReportView::Categories:
        return QStringLiteral("支出构成");
    case ReportView::Years:
        return QStringLiteral("历年对比");
    case ReportView::Budget:
        return QStringLiteral("预算执行");
    case ReportView::Members:
        return QStringLiteral("成员对比");
    }
    return {};
}

LedgerDateReader::LedgerDateReader(const QLocale& locale)
    : m_locale(locale)
    , m_shortFormat(locale.dateFormat(QLocale::ShortFormat))
{
}

// The locale's short form is tried first, so when both readings are possible the locale's reading
// wins. Other texts fall back to the year-month-day forms.
std::optional<QDate> LedgerDateReader::read(const QString& text) const
{
    const QString trimmed = platform::trimText(text);
    const QDate local = m_locale.toDate(trimmed, m_shortFormat);
    if (local.isValid())
        return local;
    return readYearMonthDay(trimmed);
}

// For example, part 250 of whole 1000 gives "25.0%". A whole of zero gives "0.0%" rather than
// dividing by zero.
QString shareText(qint64 part, qint64 whole)
{
    const double percent = whole == 0 ? 0.0 : 100.0 * double(part) / double(whole);
    return QString::number(percent, 'f', 1) + u'%';
}

RowCounter::RowCounter(const QLocale& locale)
    : m_dates(locale)
{
}

// The cache is keyed by the trimmed bytes, so each distinct date text is parsed once. A text that
// does not read is cached too, as a default YearMonth.
YearMonth RowCounter::yearMonthOf(std::string_view date)
{
    const std::string_view trimmed = ledgerrules::trimmedUtf8(date);
    const auto cached = m_dateCache.constFind(rawBytes(trimmed));
    if (cached != m_dateCache.constEnd())
        return *cached;
    YearMonth when;
    if (const std::optional<QDate> read =
            m_dates.read(QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size())))) {
        when = {read->year(), read->month()};
    }
    m_dateCache.insert(QByteArray(trimmed.data(), qsizetype(trimmed.size())), when);
    return when;
}

// The kind is checked before the amount, and the amount before the date. A row of neither kind, or
// with an empty amount, keeps the Row's default outcome. A row with both a bad amount and a bad
// date counts only as an unreadable amount.
RowCounter::Row RowCounter::count(std::string_view date, std::string_view kind, std::string_view amount)
{
    Row row;
    row.when = yearMonthOf(date);
    row.kind = ledgerrules::kindOf(kind);
    if (row.kind == ledgerrules::Kind::Neither)
        return row;
    const ledgerrules::Amount read = ledgerrules::amountOf(amount);
    if (!read.hasValue()) {
        if (!read.readable())
            row.outcome = Outcome::UnreadableAmount;
        return row;
    }
    row.amount = read.value;
    row.outcome = row.when.month ? Outcome::Counted : Outcome::UnreadableDate;
    return row;
}

LedgerReport::LedgerReport(const QLocale& locale)
    : m_rows(locale)
{
}

LedgerReport LedgerReport::read(const platform::Database& database, const QLocale& locale,
                                const std::optional<QString>& member)
{
    LedgerReport report(locale);
    // The category, the date, the kind and the amount, in that order.
    QString sql = ledgerschema::selectSql(ledgerschema::Table::Data, ledgerschema::entryColumns().mid(1, 4));
    // coalesce makes rows whose member is NULL match a filter of the empty name. The column is
    // taken through columnSql for this database.
    if (member)
        sql += QStringLiteral(" WHERE coalesce(")
               + ledgerschema::columnSql(database, ledgerschema::Table::Data, ledgerschema::memberColumn())
               + QStringLiteral(", '') = ?");
    platform::Statement rows(database, sql);
    if (member)
        rows.bind(1, *member);
    // Columns arrive in entryColumns order 1 to 4, which is the category, date, kind, amount order
    // that addRow takes.
    while (rows.step())
        report.addRow(rows.columnUtf8(0), rows.columnUtf8(1), rows.columnUtf8(2), rows.columnUtf8(3));
    return report;
}

int LedgerReport::categoryIndex(std::string_view category)
{
    // Each new trimmed category gets the next index. An empty one is shown as "(未分类)". Indexes
    // into m_categoryNames match positions in every CategoryFigures.
    const std::string_view trimmed = ledgerrules::trimmedUtf8(category);
    const auto known = m_categoryIndex.constFind(rawBytes(trimmed));
    if (known != m_categoryIndex.constEnd())
        return *known;
    const int index = int(m_categoryNames.size());
    m_categoryNames.append(trimmed.empty() ? QStringLiteral("(未分类)")
                                           : QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size())));
    m_categoryIndex.insert(QByteArray(trimmed.data(), qsizetype(trimmed.size())), index);
    return index;
}

LedgerReport::YearFigures& LedgerReport::figuresOf(int year)
{
    // operator[] creates the year's figures on first use, whereas findYear only looks the year up.
    return m_years[year];
}

const LedgerReport::YearFigures* LedgerReport::findYear(int year) const
{
    const auto found = m_years.find(year);
    return found == m_years.end() ? nullptr : &found->second;
}

void LedgerReport::CategoryFigures::add(std::size_t index, qint64 value)
{
    // Both vectors grow to index + 1 together. `seen` tells a category whose refunds cancel it to
    // zero apart from one that never appeared in this period.
    if (expense.size() <= index) {
        expense.resize(index + 1, 0);
        seen.resize(index + 1, false);
    }
    expense[index] += value;
    seen[index] = true;
}

void LedgerReport::addRow(std::string_view category, std::string_view date, std::string_view kind,
                          std::string_view amount)
{
    const RowCounter::Row row = m_rows.count(date, kind, amount);
    // Every readable date puts its year in the year box, whether the row counts or not.
    YearFigures* const figures = row.when.month ? &figuresOf(row.when.year) : nullptr;
    switch (row.outcome) {
    case RowCounter::Outcome::NotCounted:
        return;
    case RowCounter::Outcome::UnreadableAmount:
        ++m_unreadableAmounts;
        return;
    case RowCounter::Outcome::UnreadableDate:
        ++m_unreadableDates;
        return;
    case RowCounter::Outcome::Counted:
        break;
    }

    m_total.add(row.kind, row.amount);
    // Months 1 to 12 map to indexes 0 to 11.
    const std::size_t monthIndex = std::size_t(row.when.month - 1);
    IncomeExpense& month = figures->months[monthIndex];
    if (row.kind == ledgerrules::Kind::Income) {
        month.income += row.amount;
        return;
    }
    // Any counted kind other than Income is added as expense, both to the year's categories and to
    // that month's categories.
    month.expense += row.amount;
    const std::size_t index = std::size_t(categoryIndex(category));
    figures->categories.add(index, row.amount);
    figures->monthCategories[monthIndex].add(index, row.amount);
}

QList<int> LedgerReport::years() const
{
    QList<int> years;
    years.reserve(qsizetype(m_years.size()));
    // Reversed map order gives the newest year first.
    for (auto it = m_years.rbegin(); it != m_years.rend(); ++it)
        years.append(it->first);
    return years;
}

int LedgerReport::defaultYear(const QDate& today) const
{
    // For example, with rows in 2023 and 2024 and today in 2026, the answer is 2024. With no rows
    // at all, it is today's year.
    if (m_years.empty() || m_years.count(today.year()))
        return today.year();
    return m_years.rbegin()->first;
}

std::array<IncomeExpense, 12> LedgerReport::months(int year) const
{
    const YearFigures* figures = findYear(year);
    return figures ? figures->months : std::array<IncomeExpense, 12>{};
}

IncomeExpense LedgerReport::yearTotal(int year) const
{
    IncomeExpense total;
    for (const IncomeExpense& month : months(year))
        add(total, month);
    return total;
}

QList<CategoryExpense> LedgerReport::largestFirst(const CategoryFigures& figures) const
{
    QList<CategoryExpense> categories;
    for (std::size_t i = 0; i < figures.seen.size(); ++i) {
        if (figures.seen[i])
            categories.append({m_categoryNames.at(qsizetype(i)), figures.expense[i]});
    }
    // Sorted by largest expense first, with ties broken by name, so the order does not depend on
    // when a category was first seen.
    std::sort(categories.begin(), categories.end(), [](const CategoryExpense& a, const CategoryExpense& b) {
        return a.expense != b.expense ? a.expense > b.expense : a.category < b.category;
    });
    return categories;
}

QList<CategoryExpense> LedgerReport::expenseByCategory(int year) const
{
    const YearFigures* figures = findYear(year);
    return figures ? largestFirst(figures->categories) : QList<CategoryExpense>{};
}

QList<CategoryExpense> LedgerReport::expenseByCategory(int year, int month) const
{
    const YearFigures* figures = findYear(year);
    // A missing year or a month outside 1 to 12 gives an empty list.
    if (!figures || month < 1 || month > 12)
        return {};
    return largestFirst(figures->monthCategories[std::size_t(month - 1)]);
}

QList<CategoryExpense> LedgerReport::expenseSlices(int year) const
{
    QList<CategoryExpense> slices;
    // With no expense, or a net refund for the year, there are no slices to draw.
    const qint64 total = yearTotal(year).expense;
    if (total <= 0)
        return slices;
    // A slice cannot be negative: categories whose refunds outweigh their expense stay in the table only.
    qint64 other = 0;
    for (const CategoryExpense& category : expenseByCategory(year)) {
        if (category.expense <= 0)
            continue;
        // Whole numbers, so a category of exactly the small share stays a slice of its own.
        const bool small = __int128(category.expense) * 100 < __int128(total) * kSmallSharePercent;
        // A category actually named 其他 is merged into the combined slice rather than shown twice.
        if (category.category == kOther || small)
            other += category.expense;
        else
            slices.append(category);
    }
    // The combined slice is appended last, after the larger categories in their sorted order.
    if (other > 0)
        slices.append({kOther, other});
    return slices;
}

QString LedgerReport::noteText() const
{
    // For example, 2 bad dates and 1 bad amount give "3 条记录未计入: 2 条日期无法识别, 1 条金额无法识别". With none
    // left out, the note is empty.
    const int leftOut = m_unreadableDates + m_unreadableAmounts;
    if (leftOut == 0)
        return {};
    QStringList reasons;
    if (m_unreadableDates)
        reasons.append(QStringLiteral("%1 条日期无法识别").arg(m_unreadableDates));
    if (m_unreadableAmounts)
        reasons.append(QStringLiteral("%1 条金额无法识别").arg(m_unreadableAmounts));
    return QStringLiteral("%1 条记录未计入: ").arg(leftOut) + reasons.join(QStringLiteral(", "));
}

ReportTable LedgerReport::table(ReportView view, int year) const
{
    ReportTable table;
    switch (view) {
    case ReportView::Monthly: {
        table.headers = {QStringLiteral("月份"), QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("结余")};
        const std::array<IncomeExpense, 12> figures = months(year);
        IncomeExpense sum;
        // All twelve months are listed even for a year without rows, showing zeros, and a 合计 row
        // follows.
        for (int month = 1; month <= 12; ++month) {
            const IncomeExpense& figure = figures[std::size_t(month - 1)];
            table.rows.append(moneyRow(QStringLiteral("%1月").arg(month), figure));
            add(sum, figure);
        }
        table.rows.append(moneyRow(kTotal, sum));
        break;
    }
    case ReportView::Categories: {
        table.headers = {QStringLiteral("项目类别"), QStringLiteral("支出"), QStringLiteral("占比")};
        const qint64 total = yearTotal(year).expense;
        for (const CategoryExpense& category : expenseByCategory(year))
            table.rows.append({category.category, platform::intText(category.expense), shareText(category.expense, total)});
        // The total row shows "100.0%", or "0.0%" when the year has no expense.
        table.rows.append({kTotal, platform::intText(total), shareText(total, total)});
        break;
    }
    case ReportView::Years: {
        table.headers = {QStringLiteral("年份"), QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("结余")};
        // Every year with readable dates appears, oldest first in map order, including years whose
        // rows were not counted, and total() fills the 合计 row.
        for (const auto& year : m_years)
            table.rows.append(moneyRow(QString::number(year.first), yearTotal(year.first)));
        table.rows.append(moneyRow(kTotal, total()));
        break;
    }
    case ReportView::Budget:
        // Counted against the budgets of one month: budget::rows and budget::table.
    case ReportView::Members:
        // Counted by member: MemberReport.
        break;
    }
    // Budget and Members return an empty table: headers and rows are left unset.
    return table;
}
