#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Database;
}

// Entries whose 时间日期 another computer's locale wrote ("18 Dec 2026", "12/18/26"): found, and
// read back into the ledger's one form (platform::dateText) where the text allows one reading
// only. No widgets.
namespace ledgerdates {

// Reads a date text as some locale's short date form wrote it. A text counts as that form's only
// when the form writes the date read back as exactly the same text; a two-digit year is taken in
// the century around today. Several forms that read different dates make the text ambiguous.
class OldDateReader {
public:
    explicit OldDateReader(QDate today = QDate::currentDate());

    // The one date the text reads as; none when it reads as no date or as more than one.
    std::optional<QDate> read(const QString& text) const;

private:
    struct Form {
        QLocale locale;
        QString format;
        bool twoDigitYear = false;
    };
    std::vector<Form> m_forms;
    int m_latestYear = 0;
};

// An entry to give the ledger's form of its date: its 编号, the text it holds and the new text.
struct Conversion {
    qint64 id = 0;
    QString from;
    QString to;
};

// An entry whose date text reads as no date or as several: listed for the family to correct.
struct Unreadable {
    qint64 id = 0;
    QString itemName;
    QString dateText;
};

struct Scan {
    std::vector<Conversion> conversions;
    std::vector<Unreadable> unreadable;
};

// Whether the text is a date exactly as the ledger writes it (yyyy/M/d).
bool inLedgerForm(std::string_view utf8);

// Every entry of `data` whose date is not in the ledger's form; empty dates are left alone.
Scan scan(const platform::Database& ledger, QDate today = QDate::currentDate());

// The question before the conversion: how many will be converted, and each entry that will not.
QString questionText(const Scan& found);

} // namespace ledgerdates
