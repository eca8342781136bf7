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
    return kindOf(kind) == Kind::Neither || amountOf(amount).readable();
}

QString unreadableAmountText()
{
    return QStringLiteral("金额须为整数元,例如 13");
}

Amount Totals::add(Kind kind, std::string_view amountUtf8)
{
    if (kind == Kind::Neither || !m_failure.isEmpty())
        return {};
    const Amount amount = amountOf(amountUtf8);
    if (amount.state == Amount::State::Unreadable) {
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
    return fitsIn32(net()) ? QString() : QStringLiteral("Integer overflow");
}

void Totals::checkSums() const
{
    if (sumsFailed())
        throw platform::Error(m_failure);
}

void Totals::check() const
{
    const QString reason = problem();
    if (!reason.isEmpty())
        throw platform::Error(reason);
}

} // namespace ledgerrules
