#pragma once

#include "import/csv.h"
#include "import/ziparchive.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The first worksheet of an .xlsx workbook (ECMA-376: a ZIP of XML parts) as records of text
// cells, read with QXmlStreamReader. No bill rules here: the cells come out as a spreadsheet
// holds them, and the import decides what they mean.
namespace xlsx {

// Far more than a household's sheet; a sheet padded out to more cells is refused.
constexpr qint64 kLargestCellCount = csv::kLargestCellCount;

// True when the archive holds a workbook.
bool isWorkbook(const ZipArchive& archive);

// Reads one entry of the archive whole (the caller answers passwords and limits).
using EntryReader = std::function<QByteArray(const ZipArchive::Entry&)>;

// The first worksheet's rows that hold a value, each with its row number as its line: shared and
// inline strings as their text, numbers as plain decimal text (numberText), booleans as "TRUE" and
// "FALSE", a number in a date or time format as "yyyy-MM-dd HH:mm:ss" (in the workbook's date
// system, date1904 marked in the table), a number in a duration format ("[h]:mm:ss") as a number.
// A cell keeps at most csv::kLongestCell characters. A row's cells stand in their columns, empty
// where the sheet has none, and every record is as wide as the widest one. A sheet damaged part
// way keeps the rows before the damage and says where in `error`. Throws platform::Error when the
// workbook has no readable first sheet, more cells than the limit, or cells whose text, shared
// strings spelt out, is many times larger than the workbook's parts.
csv::Table readFirstSheet(const ZipArchive& archive, const EntryReader& read);

// A spreadsheet's date serial (days since 1899-12-30, or since 1904-01-01 in a workbook of the
// 1904 date system; the fraction the time of day) as "yyyy-MM-dd HH:mm:ss", rounded to the nearest
// second on all its digits; nothing for any other text. Read from its decimal digits, never
// through floating point, so a time never comes out a second early.
std::optional<QString> dateTimeOfSerial(QStringView number, bool date1904 = false);

// A number as a spreadsheet shows it in full: at most 15 significant digits, plain decimal
// notation without exponent, no trailing zeros ("28.160000000000004" is "28.16", "1E3" is "1000").
// Text that is no number comes back as it is.
QString numberText(QStringView value);

} // namespace xlsx
