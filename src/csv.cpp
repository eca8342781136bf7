/*
 * Splits delimited text into records of fields and keeps the line each record starts on, picks a
 * separator from a header line, and quotes a field for writing. parse walks the text once,
 * switching on whether it is inside a quoted field, where separators and line breaks count as text
 * and a doubled quote stands for one.
 */
#include "csv.h"

namespace csv {

// An unclosed quote sets the error and returns the records finished before it; the open record is
// dropped.
Table parse(QStringView text, QChar separator)
{
    Table table;
    QStringList record;
    QString field;
    int line = 1;
    int recordLine = 1;
    // The line of the last opening quote, named in the error when that quote never closes.
    int fieldLine = 1;
    bool quoted = false;    // inside a quoted field
    bool fieldOpen = false; // something of the current record has been read

    const auto endField = [&] {
        record.append(field);
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        table.records.push_back(std::move(record));
        table.lines.push_back(recordLine);
        record = QStringList();
        fieldOpen = false;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Breaks inside quotes still count lines; a CR directly before an LF counts once,
                // at the LF.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            // An empty line holds no record.
            if (fieldOpen)
                endRecord();
            ++line;
            recordLine = line;
            continue;
        }
        if (!fieldOpen)
            recordLine = line;
        fieldOpen = true;
        if (c == separator) {
            endField();
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
            fieldLine = line;
        } else {
            field.append(c);
        }
    }
    if (quoted) {
        table.error = QStringLiteral("第 %1 行的引号没有结束").arg(fieldLine);
        return table;
    }
    if (fieldOpen)
        endRecord();
    return table;
}

QStringView firstLine(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    // Without its line break; the whole text when there is none.
    return text.first(end);
}

// Comma before tab before semicolon: "a;b\tc" gives tab; a header with none of them gives a comma.
QChar separatorOf(QStringView headerLine)
{
    if (headerLine.contains(u','))
        return u',';
    if (headerLine.contains(u'\t'))
        return u'\t';
    if (headerLine.contains(u';'))
        return u';';
    return u',';
}

// Quoted only where the field would otherwise split or end early; a"b becomes "a""b".
QString quoted(const QString& field, QChar separator)
{
    const bool needsQuotes = field.contains(separator) || field.contains(u'"') || field.contains(u'\r')
                             || field.contains(u'\n');
    if (!needsQuotes)
        return field;
    QString out = field;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

} // namespace csv
