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

// The amount as the totals read it: trimmed, an empty amount counts as nothing (no value); any
// other text goes through the whole-number conversion, which throws for a text it cannot read.
std::optional<int> amountOf(std::string_view storedUtf8);
std::optional<int> amountOf(const QString& text);

} // namespace ledgerrules
