/*
 * Keeps monthly budgets in table `budget`, builds the budget view's rows and table, and writes the
 * record editor's spending line. `read` and `write` reach the table only through ledgerschema's
 * names and columns, and `rows` turns a month's report plus the budgets into category rows, a
 * total and the whole-expense row. MonthSpending holds running sums in hash maps keyed by one
 * packed 64-bit value of year, month and category index. `recount` fills them from table `data`,
 * and `follow` updates them row by row through `add` and `remove`, so `spent` and `line` only look
 * values up.
 */
#include "ledger/budget.h"

#include "ledger/entrytable.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

#include <algorithm>
#include <limits>

namespace budget {

namespace {

// Its words say what it adds up: the category rows that have a budget.
const QString kTotal = QStringLiteral("合计(有预算的类别)");

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The view borrows the array's bytes; in `follow` and `line` the temporary from `toUtf8()` lives
// until the end of the full expression, which covers the call that reads the view.
std::string_view viewOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

// An empty cell stands for no value, as for a category without a budget.
QString optionalText(std::optional<qint64> value)
{
    return value ? platform::intText(*value) : QString();
}

} // namespace

// `rows` and `line` treat this name apart from the categories: it is skipped in the family's list,
// and its budget limits the month's whole expense.
QString wholeExpense()
{
    return QStringLiteral("(全部支出)");
}

Budgets read(const platform::Database& database)
{
    Budgets budgets;
    // Reading never creates the table; a ledger without one simply has no budgets.
    if (!ledgerschema::hasTable(database, ledgerschema::Table::Budget))
        return budgets;
    platform::Statement rows(database, ledgerschema::selectSql(ledgerschema::Table::Budget, ledgerschema::budgetColumns()));
    // Column 0 is the category and column 1 the amount, in `budgetColumns()` order; a repeated
    // category keeps the last row read.
    while (rows.step())
        budgets.insert(textOf(rows.columnUtf8(0)), rows.columnInt64(1));
    return budgets;
}

void write(const platform::Database& database, LedgerChange& change, const QString& category,
           std::optional<qint64> monthly)
{
    // Setting a budget creates the table first, while removing one from a ledger without the table
    // has nothing to do and leaves `change` untouched.
    if (monthly) {
        ledgerschema::ensureTable(database, ledgerschema::Table::Budget);
    } else if (!ledgerschema::hasTable(database, ledgerschema::Table::Budget)) {
        return;
    }
    // Naming the table in the change tells whoever follows the command that `budget` was touched.
    change.tables.insert(ledgerschema::tableName(ledgerschema::Table::Budget));
    const QStringList& columns = ledgerschema::budgetColumns();
    // Deleting before inserting keeps at most one row per category through this function; a
    // removal ends after this delete.
    database.exec(QStringLiteral("DELETE FROM budget WHERE ") + platform::quoteIdentifier(columns.at(0))
                      + QStringLiteral(" = ?"),
                  {category});
    if (!monthly)
        return;
    platform::Statement insert(database, ledgerschema::insertSql(ledgerschema::Table::Budget, columns));
    insert.bind(1, category);
    insert.bind(2, std::int64_t(*monthly));
    insert.step();
}

Input readInput(const QString& text)
{
    const QString trimmed = platform::trimText(text);
    // Blank input is accepted with no amount, which `write` takes as removing the budget.
    if (trimmed.isEmpty())
        return {true, std::nullopt};
    // Digits only: no sign, no fraction, no grouping; a budget is a positive whole number of yuan
    // no larger than an amount can be.
    if (trimmed.size() > 10 || !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        })) {
        // A default Input has `accepted` false.
        return {};
    }
    const qint64 value = trimmed.toLongLong();
    if (value <= 0 || value > std::numeric_limits<int>::max())
        return {};
    return {true, value};
}

std::optional<qint64> Row::remaining() const
{
    if (!monthly)
        return std::nullopt;
    // For example, a budget of 1500 with 1740 spent gives -240.
    return *monthly - spent;
}

QList<Row> rows(const LedgerReport& report, int year, int month, const QStringList& categoryList,
                const Budgets& budgets)
{
    QHash<QString, qint64> spending;
    for (const CategoryExpense& category : report.expenseByCategory(year, month))
        spending.insert(category.category, category.expense);

    // The family's list names the categories, as the reports trim them; a budget left on a
    // category no longer in the list stays in sight so that it can be removed.
    QStringList names;
    // Names are trimmed, and empty names, duplicates and the whole-expense name are dropped, while
    // the list's order is kept.
    for (const QString& entry : categoryList) {
        const QString name = platform::trimText(entry);
        if (!name.isEmpty() && name != wholeExpense() && !names.contains(name))
            names.append(name);
    }
    // QMap iterates in key order, so budgets on names missing from the list follow the list in
    // sorted order.
    for (auto it = budgets.begin(); it != budgets.end(); ++it) {
        if (it.key() != wholeExpense() && !names.contains(it.key()))
            names.append(it.key());
    }

    QList<Row> categories;
    for (const QString& name : names) {
        const auto spent = spending.constFind(name);
        const auto monthly = budgets.constFind(name);
        // A name with neither spending nor a budget in the month gets no row.
        if (spent == spending.constEnd() && monthly == budgets.constEnd())
            continue;
        Row row;
        row.category = name;
        if (spent != spending.constEnd())
            row.spent = *spent;
        if (monthly != budgets.constEnd())
            row.monthly = *monthly;
        categories.append(row);
    }
    // Largest spending first; stable_sort keeps the list's order among equal spending.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Row& a, const Row& b) { return a.spent > b.spent; });

    Row total;
    total.kind = Row::Kind::Total;
    total.category = kTotal;
    // Only rows with a budget: so each of its columns is the sum of the same column of the rows
    // it counts, and 剩余 is 每月预算 less 已支出.
    for (const Row& row : categories) {
        if (row.monthly) {
            total.monthly = total.monthly.value_or(0) + *row.monthly;
            total.spent += row.spent;
        }
    }

    Row whole;
    whole.kind = Row::Kind::WholeExpense;
    whole.category = wholeExpense();
    // The month is clamped to 1..12 before indexing, so 0 reads January and 13 reads December.
    whole.spent = report.months(year)[std::size_t(std::clamp(month, 1, 12) - 1)].expense;
    const auto wholeBudget = budgets.constFind(wholeExpense());
    if (wholeBudget != budgets.constEnd())
        whole.monthly = *wholeBudget;

    // 合计 stands right under the rows it adds up; the whole expense is a line of its own.
    QList<Row> all = categories;
    all.append(total);
    all.append(whole);
    return all;
}

ReportTable table(const QList<Row>& rows)
{
    ReportTable table;
    table.headers = {QStringLiteral("项目类别"), QStringLiteral("每月预算"), QStringLiteral("已支出"),
                     QStringLiteral("剩余"), QStringLiteral("已用")};
    for (const Row& row : rows) {
        // The 已用 column is left empty without a budget, just as 每月预算 and 剩余 are.
        table.rows.append({row.category, optionalText(row.monthly), platform::intText(row.spent),
                           optionalText(row.remaining()),
                           row.monthly ? shareText(row.spent, *row.monthly) : QString()});
    }
    return table;
}

QString groupedYuan(qint64 value)
{
    // Digits of the absolute value are grouped, and the sign is put back in front at the end.
    const QString digits = QString::number(value < 0 ? -value : value);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits after it: "1234567" gets
        // one before index 1 and one before index 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits.at(i);
    }
    return value < 0 ? u'-' + grouped : grouped;
}

namespace {

// "已用 1,200 元 / 预算 1,500 元, 剩余 300 元", or the spending alone without a budget.
QString spendingText(qint64 spent, std::optional<qint64> monthly)
{
    QString text = QStringLiteral("已用 ") + groupedYuan(spent) + QStringLiteral(" 元");
    if (!monthly)
        return text;
    text += QStringLiteral(" / 预算 ") + groupedYuan(*monthly) + QStringLiteral(" 元, ");
    // Spending equal to the budget reads 剩余 0 元, not 超出.
    if (spent > *monthly)
        return text + QStringLiteral("超出 ") + groupedYuan(spent - *monthly) + QStringLiteral(" 元");
    return text + QStringLiteral("剩余 ") + groupedYuan(*monthly - spent) + QStringLiteral(" 元");
}

// The same in fewer characters, for two such lines in the line's place: "已用 1,240 / 预算 1,500,
// 剩余 260 元".
QString shortSpendingText(qint64 spent, std::optional<qint64> monthly)
{
    // Only the last figure carries 元, which saves characters against `spendingText`.
    QString text = QStringLiteral("已用 ") + groupedYuan(spent);
    if (!monthly)
        return text + QStringLiteral(" 元");
    text += QStringLiteral(" / 预算 ") + groupedYuan(*monthly) + QStringLiteral(", ");
    if (spent > *monthly)
        return text + QStringLiteral("超出 ") + groupedYuan(spent - *monthly) + QStringLiteral(" 元");
    return text + QStringLiteral("剩余 ") + groupedYuan(*monthly - spent) + QStringLiteral(" 元");
}

QString monthName(const YearMonth& month, const QDate& today)
{
    // The current month reads 本月; any other month is written as its year number with 年 and its
    // month number with 月.
    const bool thisMonth = month.year == today.year() && month.month == today.month();
    return thisMonth ? QStringLiteral("本月")
                     : QString::number(month.year) + u'年' + QString::number(month.month) + u'月';
}

} // namespace

QString lineText(const YearMonth& month, const QDate& today, const QString& category, qint64 spent,
                 std::optional<qint64> monthly)
{
    // An empty result tells the caller to show no line.
    if (!monthly && spent == 0)
        return {};
    return monthName(month, today) + category + QStringLiteral(": ") + spendingText(spent, monthly);
}

MonthSpending::MonthSpending(const QLocale& locale)
    : m_counter(locale)
{
}

// The year takes bits 36 to 51, the month bits 32 to 35 (1 to 12 fit in four bits) and the
// category index the low 32 bits. Month totals use index 0 in their own map, so they never mix
// with the category that has index 0.
std::uint64_t MonthSpending::keyOf(const YearMonth& month, int category) const
{
    // QDate's years fit in 16 bits here: the date reader takes at most four digits.
    return (std::uint64_t(std::uint16_t(month.year)) << 36) | (std::uint64_t(month.month) << 32)
        | std::uint32_t(category);
}

int MonthSpending::categoryIndex(std::string_view category)
{
    // Names are trimmed before interning, so " 餐饮" and "餐饮" share one index.
    const std::string_view trimmed = ledgerrules::trimmedUtf8(category);
    const QByteArray bytes(trimmed.data(), qsizetype(trimmed.size()));
    const auto known = m_categoryIndex.constFind(bytes);
    if (known != m_categoryIndex.constEnd())
        return *known;
    // A new name takes the next index, and names are never dropped, so indices held in `m_rows`
    // stay valid across recounts.
    const int index = int(m_categoryNames.size());
    m_categoryNames.append(textOf(trimmed));
    m_categoryIndex.insert(bytes, index);
    return index;
}

void MonthSpending::add(qint64 id, std::string_view category, std::string_view date, std::string_view kind,
                        std::string_view amount)
{
    const RowCounter::Row row = m_counter.count(date, kind, amount);
    // Only rows the counter accepts as an expense are summed; incomes, transfers and unreadable
    // rows are ignored.
    if (row.outcome != RowCounter::Outcome::Counted || row.kind != ledgerrules::Kind::Expense)
        return;
    const std::uint64_t key = keyOf(row.when, categoryIndex(category));
    m_sums[key] += row.amount;
    m_monthSums[keyOf(row.when, 0)] += row.amount;
    // Storing the key and amount lets `remove` subtract exactly what was added without reading the
    // row again. `follow` removes an id before adding it again.
    m_rows[id] = {key, row.amount};
}

void MonthSpending::remove(qint64 id)
{
    const auto counted = m_rows.find(id);
    // An id that counted nothing is a no-op.
    if (counted == m_rows.end())
        return;
    m_sums[counted->second.key] -= counted->second.amount;
    // Masking off the low 32 bits leaves the year and month with category 0, which is the month
    // key `add` used; emptied sums stay in the maps as zero.
    m_monthSums[counted->second.key & ~std::uint64_t(0xffffffffu)] -= counted->second.amount;
    m_rows.erase(counted);
}

void MonthSpending::recount(const platform::Database& database)
{
    m_sums.clear();
    m_monthSums.clear();
    // The category index is kept, so names keep their indices.
    m_rows.clear();
    const QStringList& columns = ledgerschema::dataColumns();
    // 编号, 项目类别, 时间日期, 支出或收入, 金额.
    platform::Statement rows(database, ledgerschema::selectSql(ledgerschema::Table::Data, columns.mid(0, 1) + columns.mid(2, 4)));
    while (rows.step())
        add(rows.columnInt64(0), rows.columnUtf8(1), rows.columnUtf8(2), rows.columnUtf8(3), rows.columnUtf8(4));
}

void MonthSpending::follow(const platform::Database& database, const LedgerChange& change)
{
    // Deletions are handled first, then each updated or inserted row is taken out and counted
    // again from its stored values.
    for (const qint64 id : change.deleted)
        remove(id);
    for (const auto* ids : {&change.updated, &change.inserted}) {
        for (const qint64 id : *ids) {
            remove(id);
            const std::optional<Entry> entry = entrytable::read(database, id);
            // A row that can no longer be read stays uncounted.
            if (!entry)
                continue;
            add(id, viewOf(entry->category.toUtf8()), viewOf(entry->dateText.toUtf8()), viewOf(entry->kind.toUtf8()),
                viewOf(entry->amount.toUtf8()));
        }
    }
}

qint64 MonthSpending::spent(const YearMonth& month, const QString& category) const
{
    // Trimmed like `categoryIndex`, but an unknown name returns 0 without being added, as this
    // method is const.
    const QByteArray bytes = platform::trimText(category).toUtf8();
    const auto index = m_categoryIndex.constFind(bytes);
    if (index == m_categoryIndex.constEnd())
        return 0;
    const auto sum = m_sums.find(keyOf(month, *index));
    return sum == m_sums.end() ? 0 : sum->second;
}

qint64 MonthSpending::spent(const YearMonth& month) const
{
    const auto sum = m_monthSums.find(keyOf(month, 0));
    return sum == m_monthSums.end() ? 0 : sum->second;
}

std::optional<MonthSpending::Share> MonthSpending::shareOf(qint64 id) const
{
    const auto counted = m_rows.find(id);
    if (counted == m_rows.end())
        return std::nullopt;
    const std::uint64_t key = counted->second.key;
    Share share;
    // The reverse of `keyOf`: 16 bits of year from bit 36, four bits of month from bit 32, and the
    // category index from the low word.
    share.month = {int(std::uint16_t(key >> 36)), int((key >> 32) & 0xf)};
    share.category = m_categoryNames.at(qsizetype(key & 0xffffffffu));
    share.amount = counted->second.amount;
    return share;
}

MonthSpending::Line MonthSpending::line(const Typed& typed, std::optional<qint64> storedRow, const Budgets& budgets,
                                        const QDate& today)
{
    const QString category = platform::trimText(typed.category);
    // Without a category there is nothing to show.
    if (category.isEmpty())
        return {};
    const RowCounter::Row row =
        m_counter.count(viewOf(typed.date.toUtf8()), viewOf(typed.kind.toUtf8()), viewOf(typed.amount.toUtf8()));
    // A date that gives no month means no month to report on.
    if (!row.when.month)
        return {};
    // The typed entry takes the place of what the edited row stored, in its category and in the
    // month's whole expense.
    const std::optional<Share> stored = storedRow ? shareOf(*storedRow) : std::nullopt;
    // The stored row's amount is taken out only when it fell in the typed month.
    const bool storedThisMonth = stored && stored->month == row.when;
    const bool typedCounts = row.outcome == RowCounter::Outcome::Counted && row.kind == ledgerrules::Kind::Expense;
    // For example, a sum of 1200 that holds a stored 200, with 350 typed as an expense, becomes
    // 1350; if the typed entry is not an expense, it becomes 1000.
    const auto withTyped = [&](qint64 sum, bool storedCounted) {
        if (storedCounted)
            sum -= stored->amount;
        return typedCounts ? sum + row.amount : sum;
    };
    const auto budgetOf = [&budgets](const QString& name) {
        const auto monthly = budgets.constFind(name);
        return monthly == budgets.constEnd() ? std::nullopt : std::optional<qint64>(*monthly);
    };

    // For the category, the stored amount comes out only when the category is also the same; for
    // the whole expense the month alone decides.
    const qint64 spent = withTyped(this->spent(row.when, category), storedThisMonth && stored->category == category);
    const std::optional<qint64> limit = budgetOf(category);
    const QString categoryLine = lineText(row.when, today, category, spent, limit);
    const bool over = limit && spent > *limit;
    const std::optional<qint64> wholeLimit = budgetOf(wholeExpense());
    // Without a budget on the whole expense, or when the category is the whole expense itself, a
    // single line is enough.
    if (!wholeLimit || category == wholeExpense())
        return {categoryLine, over, std::nullopt};
    // With a budget for the whole expense, the month's whole spending shows under the category's,
    // both in their short form so that the two fit the line's place.
    const qint64 wholeSpent = withTyped(this->spent(row.when), storedThisMonth);
    const bool wholeOver = wholeSpent > *wholeLimit;
    // When the category's line is empty, the whole expense's line stands alone in its full form.
    if (categoryLine.isEmpty())
        return {lineText(row.when, today, wholeExpense(), wholeSpent, wholeLimit), wholeOver, std::nullopt};
    // The two short lines are joined by a newline, and the line counts as over when either is;
    // `alone` keeps the category's full line for a smaller place.
    return {monthName(row.when, today) + category + u' ' + shortSpendingText(spent, limit) + u'\n' + wholeExpense()
                + u' ' + shortSpendingText(wholeSpent, wholeLimit),
            over || wholeOver, Line::Alone{categoryLine, over}};
}

} // namespace budget
