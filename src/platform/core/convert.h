#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>
#include <string_view>

namespace platform {

// Removes every character whose code is 32 or less from both ends.
QString trimText(const QString& text);

// Stored UTF-8 text exactly as stored: unlike QString::fromUtf8, a leading U+FEFF stays, so two
// texts that differ in it never compare equal.
QString storedText(std::string_view utf8);

// The whole-number conversion: optional sign, then decimal digits or hexadecimal after
// "$", "x" or "0x"; signed 32-bit range. Throws "''%s'' is not a valid integer value".
int toInt(const QString& text);
// The same conversion without throwing: empty when the text is not such a number.
std::optional<int> readInt(const QString& text);
// The conversion's failure text for `text`.
QString notAnIntegerMessage(const QString& text);

// Plain decimal digits with a leading "-" when negative, no grouping.
QString intText(qint64 value);

// Adds or subtracts in the signed 32-bit range; throws "Integer overflow" when it would leave it.
int checkedAdd(int a, int b);
int checkedSubtract(int a, int b);

// The locale of every date and time the program shows or stores: zh_CN, the locale its interface
// speaks, whatever the computer's. A ledger shared by computers of different locales, and the
// month views that read its dates, then meet one form.
QLocale dateLocale();

// zh_CN's short date text: yyyy/M/d.
QString dateText(const QDate& date);

// zh_CN's long time text with seconds, without the time-zone part.
QString timeText(const QTime& time);

} // namespace platform
