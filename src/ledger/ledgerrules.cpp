/*
 * Turns the stored kind and amount texts of ledger rows into figures: a kind of expense, income or
 * neither, and an amount in whole yuan. Totals sums them under one of two policies. Checked32
 * stops at the first unreadable amount or at a sum outside 32-bit int range, and keeps that
 * reason. Wide64 sums in 64 bits and only counts the unreadable amounts. The QString overloads
 * encode to UTF-8 and hand over to the string_view ones. Fen helpers convert balances between fen,
 * yuan and text.
 */
#include "ledger/ledgerrules.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"

#include <algorithm>
#include <limits>

namespace ledgerrules {

namespace {

constexpr std::string_view kExpenseUtf8 = "\xE6\x94\xAF\xE5\x87\xBA"; // 支出
constexpr std::string_view kIncomeUtf8 = "\xE6\x94\xB6\xE5\x85\xA5";  // 收入

} // namespace

// Every byte at or below ' ' is dropped: blanks, tabs, newlines and other control bytes. A byte of
// a multi-byte UTF-8 character is 0x80 or above, so it is never cut.
std::string_view trimmedUtf8(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

Kind kindOf(std::string_view storedUtf8)
{
    const std::string_view kind = trimmedUtf8(storedUtf8);
    if (kind == kExpenseUtf8)
        return Kind::Expense;
    if (kind == kIncomeUtf8)
        return Kind::Income;
    return Kind::Neither;
}

Kind kindOf(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return kindOf(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

namespace {

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool fitsIn32(qint64 value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

Amount amountOf(std::string_view storedUtf8)
{
    const std::string_view amount = trimmedUtf8(storedUtf8);
    if (amount.empty())
        return {};
    // Up to nine plain digits, as nearly every amount is, read the same without the conversion.
    if (amount.size() <= 9
        && std::all_of(amount.begin(), amount.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int digits = 0;
        for (const char c : amount)
            digits = digits * 10 + (c - '0');
        return {Amount::State::Value, digits};
    }
    // Everything else goes through platform::readInt: signs, ten or more digits, and inner blanks.
    // A failure gives Unreadable with value 0.
    const std::optional<int> value = platform::readInt(textOf(amount));
    if (!value)
        return {Amount::State::Unreadable, 0};
    return {Amount::State::Value, *value};
}

Amount amountOf(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return amountOf(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

bool totalsCanRead(const QString& kind, const QString& amount)
{
    // A 转账 moves two balances: its amount must be readable as well.
    const bool counted = kindOf(kind) != Kind::Neither || movesBetweenAccounts(kind);
    return !counted || amountOf(amount).readable();
}

QString unreadableAmountText()
{
    return QStringLiteral("金额须为整数元,例如 13");
}

Amount Totals::add(Kind kind, std::string_view amountUtf8)
{
    // After a Checked32 failure, later rows are ignored, so the reason kept is always the first
    // one.
    if (kind == Kind::Neither || !m_failure.isEmpty())
        return {};
    const Amount amount = amountOf(amountUtf8);
    if (amount.state == Amount::State::Unreadable) {
        // Both policies count the unreadable row, but only Checked32 turns it into a failure.
        ++m_unreadable;
        if (m_policy == Policy::Checked32)
            m_failure = platform::notAnIntegerMessage(textOf(trimmedUtf8(amountUtf8)));
        return amount;
    }
    if (amount.hasValue())
        add(kind, amount.value);
    return amount;
}

void Totals::add(Kind kind, int value)
{
    if (kind == Kind::Neither || !m_failure.isEmpty())
        return;
    qint64& sum = kind == Kind::Income ? m_income : m_expense;
    // The sum is a qint64, so sum + value is worked out without overflow before the check. For
    // example, 2,147,483,000 + 1,000 = 2,147,484,000, which is above INT_MAX. That gives "Integer
    // overflow" and leaves the sum unchanged.
    if (m_policy == Policy::Checked32 && !fitsIn32(sum + value)) {
        m_failure = QStringLiteral("Integer overflow");
        return;
    }
    sum += value;
}

QString Totals::problem() const
{
    if (!m_failure.isEmpty() || m_policy == Policy::Wide64)
        return m_failure;
    // Each sum can fit while their difference does not. For example, income 2,000,000,000 and
    // expense -1,000,000,000 give a net of 3,000,000,000, which fails here.
    return fitsIn32(net()) ? QString() : QStringLiteral("Integer overflow");
}

void Totals::checkSums() const
{
    if (sumsFailed())
        throw platform::Error(m_failure);
}

void Totals::check() const
{
    // Unlike checkSums, this also throws when only the net falls outside 32-bit range.
    const QString reason = problem();
    if (!reason.isEmpty())
        throw platform::Error(reason);
}

namespace {

constexpr std::string_view kTransferUtf8 = "\xE8\xBD\xAC\xE8\xB4\xA6"; // 转账
constexpr std::string_view kFamilyTransferUtf8 =
    "\xE5\xAE\xB6\xE5\xBA\xAD\xE5\x86\x85\xE9\x83\xA8\xE8\xBD\xAC\xE8\xB4\xA6"; // 家庭内部转账

} // namespace

bool movesBetweenAccounts(std::string_view storedUtf8)
{
    const std::string_view kind = trimmedUtf8(storedUtf8);
    return kind == kTransferUtf8 || kind == kFamilyTransferUtf8;
}

bool movesBetweenAccounts(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return movesBetweenAccounts(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString transferKind()
{
    return QStringLiteral("转账");
}

qint64 yuanOfFen(qint64 fen)
{
    // Rounds half away from zero: 150 fen gives 2, 149 gives 1, and -150 gives -2.
    const qint64 magnitude = fen < 0 ? -fen : fen;
    const qint64 yuan = (magnitude + 50) / 100;
    return fen < 0 ? -yuan : yuan;
}

bool fenAgrees(std::optional<qint64> fen, const QString& amount)
{
    // With no fen stored there is nothing to compare, so the row agrees.
    if (!fen)
        return true;
    const Amount yuan = amountOf(amount);
    return yuan.hasValue() && qint64(yuan.value) == yuanOfFen(*fen);
}

std::optional<qint64> balanceFen(std::optional<qint64> fen, std::string_view amountUtf8)
{
    // A stored fen value wins. Otherwise the yuan amount times 100 is used, or nothing when the
    // amount has no value.
    if (fen)
        return fen;
    const Amount yuan = amountOf(amountUtf8);
    if (!yuan.hasValue())
        return std::nullopt;
    return qint64(yuan.value) * 100;
}

QString fenText(qint64 fen)
{
    // The sign is written apart from the magnitude so that small negatives keep it. For example,
    // -5 fen gives "-" + "0" + "." + "05", which is "-0.05".
    const qint64 magnitude = fen < 0 ? -fen : fen;
    return (fen < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.'
           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> parseFen(const QString& text)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(u'.');
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString part = dot < 0 ? QString() : t.mid(dot + 1);
    const auto digits = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // Up to twelve digits of yuan: any family's amount, far from the range's end.
    if (whole.isEmpty() || whole.size() > 12 || !digits(whole) || part.size() > 2 || !digits(part)
        || (dot >= 0 && part.isEmpty()))
        return std::nullopt;
    // The fraction is padded on the right, so "12.5" reads as 12 * 100 + 50 = 1250 fen.
    const qint64 fen = whole.toLongLong() * 100 + (part + QStringLiteral("00")).left(2).toLongLong();
    return negative ? -fen : fen;
}

} // namespace ledgerrules
