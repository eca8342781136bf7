#pragma once

#include "ledger/ledgerreport.h"

#include <QHash>
#include <QList>
#include "platform/core/convert.h"

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

struct LedgerChange;

namespace platform {
class Database;
}

// Monthly budgets: a limit in whole yuan per category, kept in table `budget` of the ledger, and
// the month's expense counted against it by the reports' rules.
namespace budget {

// The category whose budget limits the month's whole expense.
QString wholeExpense();

// Category (trimmed, as the reports name it) to its monthly budget.
using Budgets = QMap<QString, qint64>;

// Every budget of the ledger; none when the ledger has no table `budget`.
Budgets read(const platform::Database& database);

// Sets (or, without an amount, removes) one category's budget inside a ledger service command,
// and names the table in the command's change; the table is made when a budget is first set.
void write(const platform::Database& database, LedgerChange& change, const QString& category,
           std::optional<qint64> monthly);

// What the user typed as a budget: empty removes it; otherwise it must be a positive whole number
// of yuan (blanks around it aside).
struct Input {
    bool accepted = false;
    std::optional<qint64> monthly;
};
Input readInput(const QString& text);

// One row of the budget view.
struct Row {
    enum class Kind { Category, WholeExpense, Total };
    Kind kind = Kind::Category;
    QString category;
    std::optional<qint64> monthly;
    qint64 spent = 0;

    // The budget less what is spent against it, negative when over; none without a budget.
    std::optional<qint64> remaining() const;
    bool over() const { return monthly && spent > *monthly; }
    // Only a budget of a category or of the whole expense can be set.
    bool editable() const { return kind != Kind::Total; }
};

// The rows of the month (1 to 12): every category of the family's list, and every category with
// a budget, that has a budget or an expense in the month, largest spending first; then
// "合计(有预算的类别)", the sums of the category rows that have a budget: their budgets, their
// spending and what their budgets have left; then the whole expense (always, so that its budget
// can be set).
QList<Row> rows(const LedgerReport& report, int year, int month, const QStringList& categoryList,
                const Budgets& budgets);

// The view's table: "项目类别", "每月预算", "已支出", "剩余", "已用".
ReportTable table(const QList<Row>& rows);

// "1,200": whole yuan with thousands separated by ",".
QString groupedYuan(qint64 value);

// The record editor's line for the month and the category: "本月家庭支出: 已用 1,200 元 / 预算
// 1,500 元, 剩余 300 元", "…, 超出 120 元" when over; without a budget the spending alone; empty
// when there is neither a budget nor any spending.
QString lineText(const YearMonth& month, const QDate& today, const QString& category, qint64 spent,
                 std::optional<qint64> monthly);

// The expense of every month per category, kept up to date row by row from the ledger service's
// changes, so that the editor's line costs a look-up and not a count of the ledger.
class MonthSpending {
public:
    explicit MonthSpending(const QLocale& locale = platform::dateLocale());

    // Counts every row of table `data` afresh.
    void recount(const platform::Database& database);
    // Follows one committed change of table `data`: takes out what the changed rows counted and
    // counts their new texts. A change that replaced everything needs a recount instead.
    void follow(const platform::Database& database, const LedgerChange& change);

    // The expense of the category in the month, by the reports' rules.
    qint64 spent(const YearMonth& month, const QString& category) const;
    // The month's whole expense.
    qint64 spent(const YearMonth& month) const;

    // What one stored row counts: its month, category and amount; none for a row that counts as
    // no expense.
    struct Share {
        YearMonth month;
        QString category;
        qint64 amount = 0;
    };
    std::optional<Share> shareOf(qint64 id) const;

    // The editor's line for an entry as typed, and under it the month's whole expense when it
    // has a budget. On the edit tab `storedRow` is the row being changed: the typed entry takes
    // the place of what it stored.
    struct Typed {
        QString category;
        QString date;
        QString kind;
        QString amount;
    };
    struct Line {
        QString text;
        bool over = false;
        // With the whole expense's line: the category's line alone, for a place too small for both.
        struct Alone {
            QString text;
            bool over = false;
        };
        std::optional<Alone> alone;
    };
    Line line(const Typed& typed, std::optional<qint64> storedRow, const Budgets& budgets, const QDate& today);

    // The number of rows that count as an expense.
    std::size_t countedRows() const { return m_rows.size(); }

private:
    struct Counted {
        std::uint64_t key = 0;
        int amount = 0;
    };
    void add(qint64 id, std::string_view category, std::string_view date, std::string_view kind,
             std::string_view amount);
    void remove(qint64 id);
    std::uint64_t keyOf(const YearMonth& month, int category) const;
    int categoryIndex(std::string_view category);

    RowCounter m_counter;
    QHash<QByteArray, int> m_categoryIndex;
    QStringList m_categoryNames;
    std::unordered_map<std::uint64_t, qint64> m_sums;
    // The same per month (the key's category part 0).
    std::unordered_map<std::uint64_t, qint64> m_monthSums;
    std::unordered_map<qint64, Counted> m_rows;
};

} // namespace budget
