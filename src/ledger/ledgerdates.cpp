#include "ledger/ledgerdates.h"

#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace ledgerdates {

namespace {

// Shown in the question; the rest are counted.
constexpr std::size_t kListed = 20;

// Digits from `from` up to `to`, none when one is not an ASCII digit.
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t to)
{
    int value = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

OldDateReader::OldDateReader(QDate today)
    : m_latestYear(today.year() + 20)
{
    // Every short date form Qt knows: the program stored dates in the form of the computer's
    // locale, whichever that was. Forms with month names differ by their locale's names.
    QSet<QString> seen;
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    const auto add = [&](const QLocale& locale, const QString& format) {
        const QString key = format.contains(QStringLiteral("MMM")) ? format + u'\n' + locale.name() : format;
        if (format.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        m_forms.push_back({locale, format, twoDigitYear.match(format).hasMatch()});
    };
    add(QLocale::c(), QStringLiteral("yyyy-MM-dd"));
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        add(locale, locale.dateFormat(QLocale::ShortFormat));
}

std::optional<QDate> OldDateReader::read(const QString& text) const
{
    const QString trimmed = platform::trimText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    std::optional<QDate> found;
    for (const Form& form : m_forms) {
        QDate date = form.locale.toDate(trimmed, form.format);
        // The form must write that date as exactly this text: "12/18/26" is not "12/18/0026".
        if (!date.isValid() || form.locale.toString(date, form.format) != trimmed)
            continue;
        if (form.twoDigitYear) {
            // Qt reads "26" as 1926; a ledger's "26" is 2026, unless that lies far ahead.
            date = date.addYears(100);
            if (date.year() > m_latestYear)
                date = date.addYears(-100);
        }
        if (found && *found != date)
            return std::nullopt; // two readings: not guessed
        found = date;
    }
    return found;
}

bool inLedgerForm(std::string_view utf8)
{
    // yyyy/M/d: four digits, then a month and a day of one or two digits without a leading zero.
    const std::size_t first = utf8.find('/');
    const std::size_t second = first == std::string_view::npos ? first : utf8.find('/', first + 1);
    if (first != 4 || second == std::string_view::npos)
        return false;
    const std::size_t monthLength = second - first - 1;
    const std::size_t dayLength = utf8.size() - second - 1;
    if (monthLength < 1 || monthLength > 2 || dayLength < 1 || dayLength > 2 || utf8[first + 1] == '0'
        || utf8[second + 1] == '0')
        return false;
    const std::optional<int> year = digits(utf8, 0, first);
    const std::optional<int> month = digits(utf8, first + 1, second);
    const std::optional<int> day = digits(utf8, second + 1, utf8.size());
    return year && month && day && QDate::isValid(*year, *month, *day);
}

Scan scan(const platform::Database& ledger, QDate today)
{
    Scan found;
    const QStringList& entry = ledgerschema::entryColumns();
    platform::Statement rows(ledger, ledgerschema::selectSql(ledgerschema::Table::Data,
                                                             {ledgerschema::dataColumns().front(), entry.at(0), entry.at(2)}));
    // Built only when a date needs it: reading Qt's forms costs more than a scan of a sound ledger.
    std::optional<OldDateReader> reader;
    QHash<QString, std::optional<QDate>> read;
    while (rows.step()) {
        const std::string_view stored = rows.columnUtf8(2);
        if (inLedgerForm(stored))
            continue;
        const QString text = rows.columnText(2);
        if (platform::trimText(text).isEmpty())
            continue;
        if (!reader)
            reader.emplace(today);
        auto known = read.constFind(text);
        if (known == read.constEnd())
            known = read.insert(text, reader->read(text));
        if (*known)
            found.conversions.push_back({rows.columnInt64(0), text, platform::dateText(**known)});
        else
            found.unreadable.push_back({rows.columnInt64(0), rows.columnText(1), text});
    }
    return found;
}

QString questionText(const Scan& found)
{
    const Conversion& example = found.conversions.front();
    QString text = QStringLiteral("账本里有 ") + platform::intText(qint64(found.conversions.size()))
                   + QStringLiteral(" 条记录的日期是其他格式 (如 “") + example.from + QStringLiteral("”), 日期视图和月报中找不到它们。\n"
                                                                                     "是否把它们转换为 ")
                   + example.to + QStringLiteral(" 这样的格式?");
    if (!found.unreadable.empty()) {
        text += QStringLiteral("\n\n以下 ") + platform::intText(qint64(found.unreadable.size()))
                + QStringLiteral(" 条记录的日期无法确定是哪一天, 不会转换, 请在编辑中改正:");
        for (std::size_t i = 0; i < found.unreadable.size() && i < kListed; ++i) {
            const Unreadable& entry = found.unreadable[i];
            text += QStringLiteral("\n编号 ") + platform::intText(entry.id) + u' ' + entry.itemName + QStringLiteral(": ")
                    + entry.dateText;
        }
        if (found.unreadable.size() > kListed)
            text += QStringLiteral("\n…另有 ") + platform::intText(qint64(found.unreadable.size() - kListed)) + QStringLiteral(" 条");
    }
    return text;
}

} // namespace ledgerdates
