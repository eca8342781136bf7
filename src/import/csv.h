#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>
#include <vector>

// Comma-separated text as spreadsheets write it (RFC 4180), for the import and the export.
namespace csv {

// Excel's own limit of a cell: a longer field keeps its first 32,767 characters, as Excel does.
constexpr qsizetype kLongestCell = 32767;
// Far more than a household's table; a table of more cells is refused, read from a CSV or a sheet.
constexpr qint64 kLargestCellCount = 5'000'000;
// Why such a table is refused: "超过 500 万个单元格".
QString tooManyCellsText();

struct Table {
    std::vector<QStringList> records;
    // The line (from 1) on which each record starts, so a message can point at it.
    std::vector<int> lines;
    // Empty when the whole text was read; else why not (the records before the fault are kept).
    QString error;
    // More cells than kLargestCellCount: the reading stopped, nothing is kept, and `error` says so.
    bool tooManyCells = false;
    // A workbook's dates count from 1904-01-01 (a Mac's old default), not from 1899-12-30.
    bool date1904 = false;
};

// Splits text into records of fields. A field in double quotes may hold the separator, CR, LF and
// doubled quotes; outside quotes a record ends at CR LF, a lone CR or a lone LF, and an empty line
// holds no record. A quote inside an unquoted field is taken as it stands. A quote never closed
// ends the reading with an error that names the line where the field began. A field keeps at most
// kLongestCell characters; past kLargestCellCount cells the reading stops (tooManyCells).
Table parse(QStringView text, QChar separator = u',');

// The cells that parse would make of the text, counted without making them.
qint64 cellCount(QStringView text, QChar separator = u',');

// The separator of a file from its header line: a comma, else a tab or a semicolon when the line
// has one of those and no comma.
QChar separatorOf(QStringView headerLine);

// The first line of text (up to CR or LF, quotes not considered): enough to find the separator.
QStringView firstLine(QStringView text);

// A field as written: in double quotes, with its quotes doubled, when it holds the separator, a
// quote, CR or LF; else as it stands.
QString quoted(const QString& field, QChar separator = u',');
// The same for a field in UTF-8, appended to `out`: the export writes stored bytes as they are.
void appendQuoted(QByteArray& out, std::string_view utf8Field, char separator = ',');

} // namespace csv
