/*
 * Gathers shared text and number conversions: trimming, decoding stored UTF-8, reading and
 * checking integers, and formatting dates and times in the Simplified Chinese locale. Each
 * function stands alone with no shared state. readInt is the parser that toInt builds on, and the
 * checked arithmetic throws platform::Error instead of wrapping.
 */
#include "platform/core/convert.h"

#include "platform/core/errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>

namespace platform {

QString trimText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every character up to U+0020 counts as blank, control characters included, so "\t ab\n"
    // becomes "ab".
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

QString storedText(std::string_view utf8)
{
    // ConvertInitialBom keeps a leading byte-order mark as U+FEFF in the text instead of dropping
    // it; Stateless makes each call decode on its own.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

namespace {


int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    // Letters count only in base 16, and anything else gives -1, which readInt takes as a refusal
    // of the whole text.
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value;
}

} // namespace

QString notAnIntegerMessage(const QString& text)
{
    return QStringLiteral("''%1'' is not a valid integer value").arg(text);
}

std::optional<int> readInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading blanks are skipped as the run-time conversion does; trailing ones are not.
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // A hex prefix may follow the sign, so "-$1F", "x1F" and "0x1F" are all read in base 16,
    // giving -31, 31 and 31.
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Text with no digits after its sign or prefix, such as "", "-" or "0x", is refused.
    if (i >= n)
        return std::nullopt;

    // Accumulate the magnitude in 64 bits; any text past the 32-bit range fails.
    const qint64 limit = negative ? qint64(std::numeric_limits<int>::max()) + 1 : std::numeric_limits<int>::max();
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps magnitude far below the 64-bit limit; "-2147483648"
        // reaches exactly the negative limit and is kept, while "2147483648" is one past the
        // positive one and fails.
        if (magnitude > limit)
            return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}

int toInt(const QString& text)
{
    const std::optional<int> value = readInt(text);
    if (!value)
        throw Error(notAnIntegerMessage(text));
    return *value;
}

QString intText(qint64 value)
{
    return QString::number(value);
}

int checkedAdd(int a, int b)
{
    int result = 0;
    if (__builtin_add_overflow(a, b, &result))
        throw Error(QStringLiteral("Integer overflow"));
    return result;
}

int checkedSubtract(int a, int b)
{
    int result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        throw Error(QStringLiteral("Integer overflow"));
    return result;
}

QLocale dateLocale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QString dateText(const QDate& date)
{
    return dateLocale().toString(date, QLocale::ShortFormat);
}

QString timeText(const QTime& time)
{
    // Qt's long format ends or begins with the time zone ("t"); the clock shows none.
    const QLocale locale = dateLocale();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Runs of t, with the blanks around them, become one space that is trimmed later, so a format
    // such as "HH:mm:ss t" ends as "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}

} // namespace platform
