#include "import/xlsxreader.h"
#include "import/xlsxformats.h"

#include <QDate>

#include <algorithm>
#include <vector>

// A sheet's numbers as text: the decimal value as a spreadsheet shows it, a date serial as a
// date and time, and which number formats show a date.
namespace xlsx {

namespace {

using namespace Qt::StringLiterals;

// A decimal number as digits and a power of ten: value = digits × 10^exponent. Read from the text
// as written, so nothing passes through floating point.
struct Decimal {
    bool negative = false;
    QByteArray digits; // no leading zeros; empty for zero
    int exponent = 0;
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "[+-]digits[.digits][(e|E)[+-]digits]", the way a sheet writes a number's value.
std::optional<Decimal> decimalOf(QStringView text)
{
    Decimal d;
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        d.negative = text[at++] == u'-';
    int mantissaDigits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'.' && !point) {
            point = true;
        } else if (isAsciiDigit(c)) {
            ++mantissaDigits;
            if (point)
                ++fractionDigits;
            if (!d.digits.isEmpty() || c != u'0')
                d.digits.append(char(c.unicode()));
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    int exponent = 0;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
            negativeExponent = text[at++] == u'-';
        int exponentDigits = 0;
        for (; at < text.size() && isAsciiDigit(text[at]); ++at) {
            // Far past any value a sheet holds: such a number stays text.
            if (++exponentDigits > 4)
                return std::nullopt;
            exponent = exponent * 10 + (text[at].unicode() - u'0');
        }
        if (exponentDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (at != text.size() || d.digits.size() > 400)
        return std::nullopt;
    d.exponent = exponent - fractionDigits;
    return d;
}

// Rounds to at most `significant` digits, half away from zero, and drops trailing zeros.
void roundTo(Decimal& d, int significant)
{
    if (d.digits.size() > significant) {
        const bool up = d.digits.at(significant) >= '5';
        d.exponent += int(d.digits.size()) - significant;
        d.digits.truncate(significant);
        if (up) {
            qsizetype i = d.digits.size() - 1;
            while (i >= 0 && d.digits.at(i) == '9')
                d.digits[i--] = '0';
            if (i < 0)
                d.digits.prepend('1');
            else
                d.digits[i] = char(d.digits.at(i) + 1);
        }
    }
    while (!d.digits.isEmpty() && d.digits.endsWith('0')) {
        d.digits.chop(1);
        ++d.exponent;
    }
}

} // namespace

// Excel's date formats among the built-in ones: the common dates and times, and the East Asian
// dates that a Chinese Excel gives ids 27 to 36 and 50 to 58.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 || (id >= 50 && id <= 58);
}

// A custom number format shows a date or time when its first section has a y, m, d, h or s
// outside quotes, escapes, fill and padding characters and [brackets] (colours and locales). An
// elapsed-time counter in brackets ("[h]:mm:ss", "[mm]:ss", "[s]") shows a duration, not a date:
// such a format shows a number.
bool isDateFormatCode(QStringView code)
{
    bool date = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            return date;
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                return date;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                return date;
            const QStringView inside = code.sliced(i + 1, close - i - 1);
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar x) {
                    const char16_t lower = x.toLower().unicode();
                    return lower == u'h' || lower == u'm' || lower == u's';
                }))
                return false;
            i = close;
        } else {
            switch (c.toLower().unicode()) {
            case u'y': case u'm': case u'd': case u'h': case u's':
                date = true;
                break;
            default:
                break;
            }
        }
    }
    return date;
}

std::optional<QString> dateTimeOfSerial(QStringView number, bool date1904)
{
    const std::optional<Decimal> d = decimalOf(number);
    if (!d || d->negative)
        return std::nullopt;
    const qsizetype wholeDigits = d->digits.size() + d->exponent;
    if (wholeDigits > 7)
        return std::nullopt;
    qint64 days = 0;
    for (qsizetype i = 0; i < wholeDigits; ++i)
        days = days * 10 + (i < d->digits.size() ? d->digits.at(i) - '0' : 0);
    // The fraction times 86400, exactly: its decimal digits multiplied from the last one up. The
    // carry out of the first digit is the whole seconds, and the first digit after it rounds.
    std::vector<int> fraction;
    for (qsizetype i = wholeDigits; i < d->digits.size(); ++i)
        fraction.push_back(i < 0 ? 0 : d->digits.at(i) - '0');
    qint64 carry = 0;
    for (auto digit = fraction.rbegin(); digit != fraction.rend(); ++digit) {
        const qint64 product = qint64(*digit) * 86400 + carry;
        *digit = int(product % 10);
        carry = product / 10;
    }
    qint64 seconds = carry + (!fraction.empty() && fraction.front() >= 5 ? 1 : 0); // half up
    days += seconds / 86400;
    seconds %= 86400;
    // 1904-01-01 is serial 0 of the 1904 date system, 1462 days after that of the 1900 system.
    if (date1904)
        days += 1462;
    // 2958465 is 9999-12-31, the last day a sheet can hold.
    if (days > 2958465)
        return std::nullopt;
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const int s = int(seconds);
    return date.toString(u"yyyy-MM-dd"_s) + u' '
           + QStringLiteral("%1:%2:%3")
                 .arg(s / 3600, 2, 10, QChar(u'0'))
                 .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                 .arg(s % 60, 2, 10, QChar(u'0'));
}

QString numberText(QStringView value)
{
    std::optional<Decimal> d = decimalOf(value);
    if (!d)
        return value.toString();
    roundTo(*d, 15);
    if (d->digits.isEmpty())
        return u"0"_s;
    // Beyond these a value is no amount, time or count of a ledger: it stays as written.
    if (d->exponent > 30 || d->exponent < -40)
        return value.toString();
    QString text = d->negative ? u"-"_s : QString();
    const QString digits = QString::fromLatin1(d->digits);
    if (d->exponent >= 0)
        return text + digits + QString(d->exponent, u'0');
    const qsizetype point = digits.size() + d->exponent;
    if (point <= 0)
        return text + u"0."_s + QString(-point, u'0') + digits;
    return text + digits.left(point) + u'.' + digits.mid(point);
}

} // namespace xlsx
