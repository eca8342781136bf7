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

struct Table {
    std::vector<QStringList> records;
    // The line (from 1) on which each record starts, so a message can point at it.
    std::vector<int> lines;
    // Empty when the whole text was read; else why not (the records before the fault are kept).
    QString error;
};

// Splits text into records of fields. A field in double quotes may hold the separator, CR, LF and
// doubled quotes; outside quotes a record ends at CR LF, a lone CR or a lone LF, and an empty line
// holds no record. A quote inside an unquoted field is taken as it stands. A quote never closed
// ends the reading with an error that names the line where the field began.
Table parse(QStringView text, QChar separator = u',');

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
