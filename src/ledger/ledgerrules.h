#pragma once

#include <QString>

#include <optional>
#include <string_view>

// What counts as income or expense and how an amount is read: the one rule that the totals, the
// reports and the import all follow.
namespace ledgerrules {

enum class Kind { Expense, Income, Neither };

// Removes every byte up to 32 from both ends of UTF-8 text: the same as trimming the text, since
// UTF-8 writes every character above 127 with bytes above 127.
std::string_view trimmedUtf8(std::string_view text);

// The trimmed kind "支出" is an expense and "收入" an income; every other text counts in neither.
Kind kindOf(std::string_view storedUtf8);
Kind kindOf(const QString& text);

// An amount as the totals read it: trimmed, an empty amount counts as nothing; any other text is
// read by the whole-number conversion, or is unreadable.
struct Amount {
    enum class State { Empty, Value, Unreadable };
    State state = State::Empty;
    int value = 0;

    bool empty() const { return state == State::Empty; }
    bool readable() const { return state != State::Unreadable; }
    bool hasValue() const { return state == State::Value; }
};
Amount amountOf(std::string_view storedUtf8);
Amount amountOf(const QString& text);

// Whether the totals can read the amount of an entry of this kind: an entry they count must carry
// an amount they can read, or they would fail on it later and leave it out; the other kinds keep
// whatever was typed.
bool totalsCanRead(const QString& kind, const QString& amount);
// What refuses to store an amount that the totals could not read.
QString unreadableAmountText();

// Income and expense summed row by row under one overflow policy:
// - Checked32 (the status bar and the restore table): every sum stays in the signed 32-bit range;
//   the first unreadable amount or a sum leaving the range stops the counting, and problem() gives
//   the conversion's text or "Integer overflow", as the design's totals fail.
// - Wide64 (the reports): 64 bits hold any sum; an unreadable amount is left out and counted.
class Totals {
public:
    enum class Policy { Checked32, Wide64 };
    explicit Totals(Policy policy) : m_policy(policy) {}

    // Counts one row's stored kind and amount; a row of neither kind or without an amount counts
    // in neither sum. Gives the amount as read, so a caller can also count it elsewhere; after a
    // failure under Checked32 nothing more is counted.
    Amount add(Kind kind, std::string_view amountUtf8);
    // Counts an amount already read.
    void add(Kind kind, int value);

    qint64 income() const { return m_income; }
    qint64 expense() const { return m_expense; }
    qint64 net() const { return m_income - m_expense; }
    // The counted amounts that could not be read.
    int unreadable() const { return m_unreadable; }
    // Why the sums are not the totals (Checked32 only): the first failure, or "Integer overflow"
    // when income minus expense leaves the range. Empty when they are.
    QString problem() const;
    bool ok() const { return problem().isEmpty(); }
    // Throws platform::Error with problem() when there is one.
    void check() const;
    // True once a row stopped the checked sums; their difference is not judged here.
    bool sumsFailed() const { return !m_failure.isEmpty(); }
    // Throws platform::Error with the row's failure when one stopped the checked sums.
    void checkSums() const;

private:
    Policy m_policy;
    qint64 m_income = 0;
    qint64 m_expense = 0;
    int m_unreadable = 0;
    QString m_failure;
};

} // namespace ledgerrules
