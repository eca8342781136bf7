#include "import/billvalues.h"

#include <algorithm>
#include <array>

// The amounts, times and statuses of a bill's cells, as the services write them.
namespace billimport {

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// An amount in hundredths of a yuan: "¥"/"￥" and blanks are dropped, commas may part the whole
// yuan in groups of three ("1,234.50"), at most two decimals follow the point (".50" is half a
// yuan). Nothing for any other text ("12,50" included), or past what a ledger could hold.
std::optional<qint64> hundredthsOf(QStringView text)
{
    qint64 whole = 0;
    int wholeDigits = 0;
    int group = -1; // digits since the last comma; -1 before the first
    int fraction = 0;
    int fractionDigits = -1; // -1: no decimal point yet
    bool signSeen = false;
    for (const QChar c : text) {
        if (c == u'¥' || c == u'￥' || c.unicode() <= u' ')
            continue;
        const bool inWhole = fractionDigits < 0;
        if (c == u'+' && !signSeen && wholeDigits == 0 && inWhole) {
            signSeen = true;
        } else if ((c == u',' || c == u'，') && inWhole) {
            if (wholeDigits == 0 || (group < 0 && wholeDigits > 3) || (group >= 0 && group != 3))
                return std::nullopt;
            group = 0;
        } else if (c == u'.' && inWhole) {
            if (group >= 0 && group != 3)
                return std::nullopt;
            fractionDigits = 0;
        } else if (isDigit(c) && inWhole) {
            // Fifteen digits are far past any ledger amount and still far from overflow.
            if (++wholeDigits > 15)
                return std::nullopt;
            whole = whole * 10 + (c.unicode() - u'0');
            if (group >= 0)
                ++group;
        } else if (isDigit(c) && fractionDigits < 2) {
            fraction = fraction * 10 + (c.unicode() - u'0');
            ++fractionDigits;
        } else {
            return std::nullopt;
        }
    }
    // ".50" has no whole yuan but is an amount; "." and "12." are none.
    if ((wholeDigits == 0 && fractionDigits <= 0) || fractionDigits == 0
        || (fractionDigits < 0 && group >= 0 && group != 3))
        return std::nullopt;
    if (fractionDigits == 1)
        fraction *= 10;
    return whole * 100 + fraction;
}

// "12.50" from 1250.
QString yuanText(qint64 hundredths)
{
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

namespace {

// Reads a run of 1..maxDigits digits at `at`, moving past it.
std::optional<int> number(QStringView text, qsizetype& at, int maxDigits)
{
    int value = 0;
    int digits = 0;
    while (at < text.size() && isDigit(text[at]) && digits < maxDigits) {
        value = value * 10 + (text[at].unicode() - u'0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

// "2024-01-05 12:30:45" as the services write it, and the forms a spreadsheet saves it in
// ("2024/1/5 12:30"): year, month and day joined by "-", "/" or "."; a time with or without
// seconds, or none.
std::optional<Moment> momentOf(QStringView text)
{
    qsizetype at = 0;
    const auto year = number(text, at, 4);
    if (!year || at != 4 || at >= text.size())
        return std::nullopt;
    const QChar separator = text[at];
    if (separator != u'-' && separator != u'/' && separator != u'.')
        return std::nullopt;
    ++at;
    const auto month = number(text, at, 2);
    if (!month || at >= text.size() || text[at] != separator)
        return std::nullopt;
    ++at;
    const auto day = number(text, at, 2);
    if (!day)
        return std::nullopt;
    Moment moment {QDate(*year, *month, *day), QTime(0, 0)};
    if (!moment.date.isValid())
        return std::nullopt;
    if (at == text.size())
        return moment;

    const qsizetype beforeBlank = at;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'T' || text[at] == u'\t'))
        ++at;
    if (at == beforeBlank)
        return std::nullopt;
    const auto hour = number(text, at, 2);
    if (!hour || at >= text.size() || text[at] != u':')
        return std::nullopt;
    ++at;
    const auto minute = number(text, at, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (at < text.size() && text[at] == u':') {
        ++at;
        const auto read = number(text, at, 2);
        if (!read)
            return std::nullopt;
        second = *read;
    }
    if (at != text.size())
        return std::nullopt;
    moment.time = QTime(*hour, *minute, second);
    if (!moment.time.isValid())
        return std::nullopt;
    return moment;
}

// A status that says the money did not finally move: closed, failed, cancelled, not paid, or
// given back in full.
bool moneyStayed(const QString& status)
{
    static const std::array<QString, 13> fragments {
        u"关闭"_s, u"失败"_s, u"撤销"_s, u"取消"_s, u"全额退款"_s, u"退款成功"_s,
        u"已退还"_s, u"已退回"_s, u"等待付款"_s, u"等待买家付款"_s, u"待付款"_s, u"未付款"_s, u"未支付"_s};
    return std::any_of(fragments.begin(), fragments.end(),
                       [&status](const QString& fragment) { return status.contains(fragment); });
}

// The refunded amount a status names after its currency sign ("已退款(￥5.00)",
// "已退款2笔(￥5.00)"), in hundredths; nothing when it names none.
std::optional<qint64> refundNamedIn(const QString& status)
{
    qsizetype sign = status.indexOf(u'￥');
    if (sign < 0)
        sign = status.indexOf(u'¥');
    if (sign < 0)
        return std::nullopt;
    const qsizetype first = sign + 1;
    qsizetype end = first;
    while (end < status.size() && (isDigit(status.at(end)) || status.at(end) == u'.' || status.at(end) == u','))
        ++end;
    if (first == end)
        return std::nullopt;
    return hundredthsOf(QStringView(status).sliced(first, end - first));
}

} // namespace billimport
