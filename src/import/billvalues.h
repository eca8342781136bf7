#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The values in a bill's cells, for the layouts' row rules.
namespace billimport {

// An amount in hundredths of a yuan: "¥"/"￥" and blanks are dropped, commas may part the whole
// yuan in groups of three ("1,234.50"), at most two decimals follow the point (".50" is half a
// yuan). Nothing for any other text ("12,50" included), or past what a ledger could hold.
std::optional<qint64> hundredthsOf(QStringView text);

// "12.50" from 1250.
QString yuanText(qint64 hundredths);

struct Moment {
    QDate date;
    QTime time;
};

// "2024-01-05 12:30:45" as the services write it, and the forms a spreadsheet saves it in
// ("2024/1/5 12:30"): year, month and day joined by "-", "/" or "."; a time with or without
// seconds, or none.
std::optional<Moment> momentOf(QStringView text);

// A status that says the money did not finally move: closed, failed, cancelled, not paid, or
// given back in full.
bool moneyStayed(const QString& status);

// The refunded amount a status names after its currency sign ("已退款(￥5.00)",
// "已退款2笔(￥5.00)"), in hundredths; nothing when it names none.
std::optional<qint64> refundNamedIn(const QString& status);

} // namespace billimport
