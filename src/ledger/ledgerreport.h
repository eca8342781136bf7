#pragma once

#include "ledger/ledgerrules.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include "platform/core/convert.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Database;
}

// Income and expense of one month, one year or the whole ledger, in whole yuan. 64 bits hold any
// sum a ledger can reach: each amount fits in 32 bits, so 2^31 rows of the largest amount still fit.
struct IncomeExpense {
    qint64 income = 0;
    qint64 expense = 0;
    qint64 net() const { return income - expense; }
};

struct CategoryExpense {
    QString category;
    qint64 expense = 0;
};

// The views of the reports page, in the order of its view box.
enum class ReportView { Monthly, Categories, Years, Budget, Members };

// The view's caption: "月度收支", "支出构成", "历年对比", "预算执行", "成员对比".
QString reportViewName(ReportView view);

// A table of figures as the page shows it: column titles and rows of texts.
struct ReportTable {
    QStringList headers;
    QList<QStringList> rows;
};

// Reads a ledger date text: the locale's short date format first, then year/month/day with "/",
// "-" or "." between the parts, or with "年", "月" and "日". Surrounding blanks are ignored.
class LedgerDateReader {
public:
    explicit LedgerDateReader(const QLocale& locale = platform::dateLocale());
    std::optional<QDate> read(const QString& text) const;

private:
    QLocale m_locale;
    QString m_shortFormat;
};

// Year and month of a ledger date; month 0 when the date cannot be read.
struct YearMonth {
    int year = 0;
    int month = 0;
    bool operator==(const YearMonth& other) const { return year == other.year && month == other.month; }
};

// How the reports count one row: its kind and amount by the one rule (ledgerrules), its month
// from the date text. Dates repeat, so each distinct text is read once.
class RowCounter {
public:
    enum class Outcome { NotCounted, UnreadableAmount, UnreadableDate, Counted };
    struct Row {
        Outcome outcome = Outcome::NotCounted;
        ledgerrules::Kind kind = ledgerrules::Kind::Neither;
        int amount = 0;
        // Also read for a row that does not count.
        YearMonth when;
    };

    explicit RowCounter(const QLocale& locale = platform::dateLocale());

    Row count(std::string_view date, std::string_view kind, std::string_view amount);
    YearMonth yearMonthOf(std::string_view date);

private:
    LedgerDateReader m_dates;
    QHash<QByteArray, YearMonth> m_dateCache;
};

// "12.5%": the part's share of the whole with one decimal; "0.0%" when the whole is zero.
QString shareText(qint64 part, qint64 whole);

// The figures of every view of the reports page, counted in one pass over the ledger's rows.
// A row counts as the totals count it (ledgerrules); a counted row whose amount or date cannot be
// read is left out and counted in the note.
class LedgerReport {
public:
    // Categories under this percentage of the year's expense go into the donut's "其他" slice.
    static constexpr int kSmallSharePercent = 3;

    explicit LedgerReport(const QLocale& locale = platform::dateLocale());

    // Reads every row of table `data` on this connection; with `member`, only the rows of that
    // member (empty: the rows without one).
    static LedgerReport read(const platform::Database& database, const QLocale& locale = platform::dateLocale(),
                             const std::optional<QString>& member = std::nullopt);

    // Counts one row, given its stored UTF-8 texts.
    void addRow(std::string_view category, std::string_view date, std::string_view kind, std::string_view amount);

    // The years of the rows whose date can be read, newest first.
    QList<int> years() const;
    // The current year when it has rows, else the newest year; the current year for an empty ledger.
    int defaultYear(const QDate& today) const;

    std::array<IncomeExpense, 12> months(int year) const;
    IncomeExpense yearTotal(int year) const;
    IncomeExpense total() const { return {m_total.income(), m_total.expense()}; }
    // Every category with an expense row in the year, largest expense first.
    QList<CategoryExpense> expenseByCategory(int year) const;
    // Every category with an expense row in the month (1 to 12) of the year, largest expense first.
    QList<CategoryExpense> expenseByCategory(int year, int month) const;
    // The donut's slices: the categories with a positive expense of at least the small share,
    // largest first, then "其他" with the rest (and any category of that name) when above zero.
    QList<CategoryExpense> expenseSlices(int year) const;

    int unreadableDates() const { return m_unreadableDates; }
    int unreadableAmounts() const { return m_unreadableAmounts; }
    // "3 条记录未计入: 2 条日期无法识别, 1 条金额无法识别"; empty when nothing was left out.
    QString noteText() const;

    // The view's table for the year (the years view lists every year whatever the year).
    ReportTable table(ReportView view, int year) const;

private:
    // The expense of each category, by category index.
    struct CategoryFigures {
        std::vector<qint64> expense;
        std::vector<bool> seen; // an expense row of the category occurs
        void add(std::size_t index, qint64 value);
    };
    struct YearFigures {
        std::array<IncomeExpense, 12> months{};
        CategoryFigures categories;
        std::array<CategoryFigures, 12> monthCategories;
    };

    int categoryIndex(std::string_view category);
    YearFigures& figuresOf(int year);
    const YearFigures* findYear(int year) const;
    QList<CategoryExpense> largestFirst(const CategoryFigures& figures) const;

    RowCounter m_rows;
    // Categories repeat: each distinct text is read once per report.
    QHash<QByteArray, int> m_categoryIndex;
    QStringList m_categoryNames;

    std::map<int, YearFigures> m_years;

    ledgerrules::Totals m_total{ledgerrules::Totals::Policy::Wide64};
    int m_unreadableDates = 0;
    int m_unreadableAmounts = 0;
};
