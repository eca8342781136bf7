/*
 * Decides an entry's kind and reads its amount from stored UTF-8 text, after trimming control
 * bytes and spaces from both ends. The QString overloads convert to UTF-8 and call the byte-view
 * versions, so text from either source gets the same comparison and the same conversion.
 */
#include "ledgerrules.h"

#include "platform/convert.h"

namespace ledgerrules {

namespace {

constexpr std::string_view kExpenseUtf8 = "\xE6\x94\xAF\xE5\x87\xBA"; // 支出
constexpr std::string_view kIncomeUtf8 = "\xE6\x94\xB6\xE5\x85\xA5";  // 收入

} // namespace

std::string_view trimmedUtf8(std::string_view text)
{
    // The unsigned cast matters for bytes of 128 and up, which begin or continue non-ASCII
    // characters: without it they would read as negative and be trimmed.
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

std::optional<int> amountOf(std::string_view storedUtf8)
{
    const std::string_view amount = trimmedUtf8(storedUtf8);
    if (amount.empty())
        return std::nullopt;
    return platform::toInt(QString::fromUtf8(amount.data(), qsizetype(amount.size())));
}

std::optional<int> amountOf(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return amountOf(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

} // namespace ledgerrules
