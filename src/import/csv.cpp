#include "import/csv.h"

#include <algorithm>

namespace csv {

namespace {

// Appends what still fits within a cell's limit.
void appendCapped(QString& field, QStringView part)
{
    const qsizetype room = kLongestCell - field.size();
    if (room > 0)
        field.append(part.first(std::min(room, part.size())));
}

} // namespace

QString tooManyCellsText()
{
    return QStringLiteral("超过 %1 万个单元格").arg(kLargestCellCount / 10'000);
}

namespace {

// The one reading of CSV text. Without `Build` it only counts the cells, allocating nothing, so
// that a table past the limit is refused before it costs any memory.
struct Counts {
    qint64 cells = 0;
    qint64 records = 0;
};

template <bool Build>
Counts scan(QStringView text, QChar separator, Table& table)
{
    qint64 cells = 0;
    qint64 records = 0;
    qint64 recordCells = 0; // of the record not yet ended
    QStringList record;
    QString field;
    int line = 1;
    int recordLine = 1;
    int fieldLine = 1;
    bool quoted = false;    // inside a quoted field
    bool fieldOpen = false; // something of the current record has been read

    const auto append = [&](QStringView part) {
        if constexpr (Build)
            appendCapped(field, part);
    };
    const auto endField = [&] {
        if constexpr (Build) {
            record.append(field);
            field.clear();
        }
        ++cells;
        ++recordCells;
    };
    const auto endRecord = [&] {
        endField();
        recordCells = 0;
        ++records;
        if constexpr (Build) {
            table.records.push_back(std::move(record));
            table.lines.push_back(recordLine);
            record = QStringList();
        }
        fieldOpen = false;
    };

    // Runs of ordinary characters are taken over whole: a large file is read in slices, not
    // character by character.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (quoted) {
            qsizetype j = i;
            while (j < n && text[j] != u'"') {
                if (text[j] == u'\n' || (text[j] == u'\r' && !(j + 1 < n && text[j + 1] == u'\n')))
                    ++line;
                ++j;
            }
            append(text.sliced(i, j - i));
            if (j == n)
                break;
            if (j + 1 < n && text[j + 1] == u'"') {
                append(u"\"");
                i = j + 2;
            } else {
                quoted = false;
                i = j + 1;
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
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
            ++i;
        } else if (c == u'"' && (Build ? field.isEmpty() : i == 0 || text[i - 1] == separator || text[i - 1] == u'\r' || text[i - 1] == u'\n')) {
            quoted = true;
            fieldLine = line;
            ++i;
        } else {
            // Up to the end of the field; a quote after its first character is taken as it stands.
            qsizetype j = i + 1;
            while (j < n && text[j] != separator && text[j] != u'\r' && text[j] != u'\n')
                ++j;
            append(text.sliced(i, j - i));
            i = j;
        }
    }
    if (quoted) {
        // The record the quote opened in is not kept.
        table.error = QStringLiteral("第 %1 行的引号没有结束").arg(fieldLine);
        return {cells - recordCells, records};
    }
    if (fieldOpen)
        endRecord();
    return {cells, records};
}

} // namespace

Table parse(QStringView text, QChar separator)
{
    Table table;
    const Counts counts = scan<false>(text, separator, table);
    if (counts.cells > kLargestCellCount) {
        // Every cell costs far more memory than its characters: refused before any is made.
        table = Table();
        table.error = tooManyCellsText();
        table.tooManyCells = true;
        return table;
    }
    // The lists are made at their size at once: no doubling past it, no copying on the way.
    table = Table();
    table.records.reserve(std::size_t(counts.records));
    table.lines.reserve(std::size_t(counts.records));
    scan<true>(text, separator, table);
    return table;
}

qint64 cellCount(QStringView text, QChar separator)
{
    Table unused;
    return scan<false>(text, separator, unused).cells;
}

QStringView firstLine(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.first(end);
}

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

void appendQuoted(QByteArray& out, std::string_view utf8Field, char separator)
{
    // Every byte of a multi-byte UTF-8 character is above 127, so none is taken for these.
    const char special[] = {separator, '"', '\r', '\n'};
    const bool needsQuotes = utf8Field.find_first_of(std::string_view(special, sizeof special)) != std::string_view::npos;
    if (!needsQuotes) {
        out.append(utf8Field.data(), qsizetype(utf8Field.size()));
        return;
    }
    out.append('"');
    for (const char c : utf8Field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace csv
