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

// The kinds that move money between two of the family's own accounts, from 账户 to 对方账户:
// "转账", and the older "家庭内部转账". Neither counts as income or expense (kindOf above).
bool movesBetweenAccounts(std::string_view storedUtf8);
bool movesBetweenAccounts(const QString& text);
// The kind of a move between the family's own accounts as the editor and the import write it.
QString transferKind();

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
// Whole yuan of an amount in fen, rounded half away from zero: the 金额 that the fen mean.
qint64 yuanOfFen(qint64 fen);
// Whether the fen mean the stored 金额 (its whole yuan, rounded half up); no fen agree with any.
bool fenAgrees(std::optional<qint64> fen, const QString& amount);
// What an entry counts in the balances, in fen: its fen where it has them, else 金额 × 100. None
// when it has no fen and its 金额 is empty or unreadable.
std::optional<qint64> balanceFen(std::optional<qint64> fen, std::string_view amountUtf8);
// Fen as yuan with two decimals: "12.50", "-0.03".
QString fenText(qint64 fen);
// The fen of a typed amount with at most two decimals ("12.5", "-3", "0.01"); none when it is not
// such an amount.
std::optional<qint64> parseFen(const QString& text);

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
