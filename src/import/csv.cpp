/*
 * Holds CSV records in a compact Table and reads CSV text into one in two passes. scan without
 * Build counts cells, records and kept characters. parse refuses the text when those counts pass
 * the limits; otherwise it reserves exactly that room and scans again, building cells through
 * appendToCell, endCell and endRecord. A Table keeps every cell's characters in one string, with
 * cell end offsets, record end indices and start lines beside it. removeFirst only moves
 * m_firstCell, so removed records stay in storage. The quoting functions write fields back out.
 */
#include "import/csv.h"

#include "platform/core/errors.h"

#include <algorithm>
#include <limits>

namespace csv {

QStringView Table::cellText(std::size_t c) const
{
    // Cell c runs from the end of cell c-1 to its own end. For example, ends {3,3,8} make cell 1
    // empty and cell 2 five characters long.
    const qsizetype begin = c == 0 ? 0 : qsizetype(m_cellEnds[c - 1]);
    return QStringView(m_text).sliced(begin, qsizetype(m_cellEnds[c]) - begin);
}

QStringView Table::cell(std::size_t r, qsizetype column) const
{
    return cellText(recordBegin(r) + std::size_t(column));
}

QStringList Table::record(std::size_t r) const
{
    QStringList cells;
    cells.reserve(width(r));
    for (std::size_t c = recordBegin(r); c < recordEnd(r); ++c)
        cells.append(cellText(c).toString());
    return cells;
}

QList<QStringList> Table::records() const
{
    QList<QStringList> all;
    all.reserve(qsizetype(size()));
    for (std::size_t r = 0; r < size(); ++r)
        all.append(record(r));
    return all;
}

void Table::appendToCell(QStringView part)
{
    // room is what the open cell may still take. A 40,000-character part appended to an empty cell
    // keeps 32,767 characters; any later part of that cell is dropped whole.
    const qsizetype room = kLongestCell - (m_text.size() - cellStart());
    if (room > 0)
        m_text.append(part.first(std::min(room, part.size())));
}

void Table::endCell()
{
    // Offsets of 32 bits: no file the import accepts comes near 4G characters.
    if (quint64(m_text.size()) > std::numeric_limits<quint32>::max())
        throw platform::Error(tooManyCellsText());
    m_cellEnds.push_back(quint32(m_text.size()));
}

void Table::appendCell(QStringView text)
{
    appendToCell(text);
    endCell();
}

void Table::endRecord(int line)
{
    // A record ends at the current count of cells, so this must follow the endCell of its last
    // cell. m_lines grows in step with it, and size() counts m_lines.
    m_recordEnds.push_back(quint32(m_cellEnds.size()));
    m_lines.push_back(line);
}

void Table::dropOpenRecord()
{
    // The open record begins after the last ended record, or at m_firstCell when none has ended.
    // Its cells are cut, and so is its text past the end of the last kept cell.
    const std::size_t kept = m_recordEnds.empty() ? m_firstCell : m_recordEnds.back();
    m_cellEnds.resize(kept);
    m_text.truncate(cellStart());
}

void Table::appendRecord(const QStringList& cells, int line)
{
    for (const QString& cell : cells)
        appendCell(cell);
    endRecord(line);
}

void Table::reserve(std::size_t records, std::size_t cells, qsizetype characters)
{
    m_recordEnds.reserve(records);
    m_lines.reserve(records);
    m_cellEnds.reserve(cells);
    m_text.reserve(characters);
}

void Table::padRecords()
{
    qsizetype widest = 0;
    for (std::size_t r = 0; r < size(); ++r)
        widest = std::max(widest, width(r));
    // Cells of removed records before m_firstCell are copied unchanged, so m_firstCell still
    // points at the first kept cell.
    std::vector<quint32> cellEnds(m_cellEnds.begin(), m_cellEnds.begin() + qsizetype(m_firstCell));
    cellEnds.reserve(m_firstCell + size() * std::size_t(widest));
    std::size_t begin = m_firstCell;
    for (std::size_t r = 0; r < size(); ++r) {
        const std::size_t end = m_recordEnds[r];
        for (std::size_t c = begin; c < end; ++c)
            cellEnds.push_back(m_cellEnds[c]);
        // An empty cell ends where the one before it ends.
        for (qsizetype c = qsizetype(end - begin); c < widest; ++c)
            cellEnds.push_back(cellEnds.empty() ? 0 : cellEnds.back());
        // Record ends become indices into the new list. Records of widths 2 and 3, padded to 3,
        // end at m_firstCell+3 and m_firstCell+6.
        m_recordEnds[r] = quint32(cellEnds.size());
        begin = end;
    }
    m_cellEnds = std::move(cellEnds);
}

void Table::removeFirst(std::size_t count)
{
    if (count == 0)
        return;
    // The first kept record now begins where the last removed one ended. count is used as an
    // index, so it must not exceed size().
    m_firstCell = m_recordEnds[count - 1];
    m_recordEnds.erase(m_recordEnds.begin(), m_recordEnds.begin() + qsizetype(count));
    m_lines.erase(m_lines.begin(), m_lines.begin() + qsizetype(count));
}

qint64 Table::heldBytes() const
{
    // Counts capacities, not sizes, so room that was reserved but not used is included.
    return qint64(m_text.capacity()) * qint64(sizeof(QChar)) + qint64(m_cellEnds.capacity() * sizeof(quint32))
           + qint64(m_recordEnds.capacity() * sizeof(quint32)) + qint64(m_lines.capacity() * sizeof(int));
}

bool Table::operator==(const Table& other) const
{
    // Compares what the records read as, not how they are stored. A table with removed records can
    // therefore equal one built from the rest alone.
    if (size() != other.size() || error != other.error || tooManyCells != other.tooManyCells || date1904 != other.date1904)
        return false;
    for (std::size_t r = 0; r < size(); ++r) {
        if (line(r) != other.line(r) || width(r) != other.width(r))
            return false;
        for (qsizetype c = 0; c < width(r); ++c) {
            if (cell(r, c) != other.cell(r, c))
                return false;
        }
    }
    return true;
}

QString tooManyRecordsText(qint64 records)
{
    return QStringLiteral("共 ") + QString::number(records) + QStringLiteral(" 行, 平均每行不到 ")
           + QString::number(kCharactersPerRecord) + QStringLiteral(" 个字符");
}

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
    qint64 characters = 0;
};

template <bool Build>
Counts scan(QStringView text, QChar separator, Table& table)
{
    qint64 cells = 0;
    qint64 records = 0;
    qint64 recordCells = 0; // of the record not yet ended
    qint64 characters = 0;  // kept in the cells
    qint64 fieldCharacters = 0;
    int line = 1;
    int recordLine = 1;
    int fieldLine = 1;
    bool quoted = false;    // inside a quoted field
    bool fieldOpen = false; // something of the current record has been read

    const auto append = [&](QStringView part) {
        if constexpr (Build) {
            table.appendToCell(part);
        } else {
            // Applies the same cap as appendToCell. With 32,760 characters already in the field, a
            // part of 20 adds only 7, so the characters parse reserves match what building
            // appends.
            const qint64 kept = std::min<qint64>(part.size(), std::max<qint64>(0, kLongestCell - fieldCharacters));
            fieldCharacters += kept;
            characters += kept;
        }
    };
    const auto endField = [&] {
        if constexpr (Build)
            table.endCell();
        fieldCharacters = 0;
        ++cells;
        ++recordCells;
    };
    // Ending a record also ends its last field. "a,b" then a line break gives two cells, and "a,"
    // gives an empty second cell.
    const auto endRecord = [&] {
        endField();
        recordCells = 0;
        ++records;
        if constexpr (Build)
            table.endRecord(recordLine);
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
                // Line breaks inside quotes are counted too. A CR followed by LF is passed over,
                // so CR LF counts once, through its LF.
                if (text[j] == u'\n' || (text[j] == u'\r' && !(j + 1 < n && text[j + 1] == u'\n')))
                    ++line;
                ++j;
            }
            append(text.sliced(i, j - i));
            if (j == n)
                break;
            // A doubled quote stands for one quote and keeps the field open. A single quote closes
            // it; whatever follows up to the separator goes into the same cell.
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
        // Set at the first character of a record, so a record that follows blank lines points at
        // its own line.
        if (!fieldOpen)
            recordLine = line;
        fieldOpen = true;
        if (c == separator) {
            endField();
            ++i;
        } else if (c == u'"' && (Build ? table.openCellIsEmpty() : i == 0 || text[i - 1] == separator || text[i - 1] == u'\r' || text[i - 1] == u'\n')) {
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
        if constexpr (Build)
            table.dropOpenRecord();
        table.error = QStringLiteral("第 %1 行的引号没有结束").arg(fieldLine);
        // Leaves out the fields already ended in the unfinished record, just as dropOpenRecord
        // does when building.
        return {cells - recordCells, records, characters};
    }
    // Text that ends without a line break still ends its last record.
    if (fieldOpen)
        endRecord();
    return {cells, records, characters};
}

} // namespace

Table parse(QStringView text, QChar separator)
{
    Table table;
    const Counts counts = scan<false>(text, separator, table);
    // Refused before any cell is made.
    const bool tooManyRecords = counts.records > std::max(kRecordFloor, qint64(text.size()) / kCharactersPerRecord);
    if (counts.cells > kLargestCellCount || tooManyRecords) {
        table = Table();
        table.error = counts.cells > kLargestCellCount ? tooManyCellsText() : tooManyRecordsText(counts.records);
        // tooManyCells marks either limit; the reset table keeps only the message.
        table.tooManyCells = true;
        return table;
    }
    // The lists are made at their size at once: no doubling past it, no copying on the way.
    table = Table();
    table.reserve(std::size_t(counts.records), std::size_t(counts.cells), qsizetype(counts.characters));
    scan<true>(text, separator, table);
    return table;
}

qint64 cellCount(QStringView text, QChar separator)
{
    Table unused;
    // The counting pass writes at most an error into this table, which is then thrown away.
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
    // A comma anywhere wins over any number of tabs. A line with none of the three falls back to a
    // comma.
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
    // With a comma separator, a"b becomes "a""b".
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
        // Each quote byte is written twice; every other byte passes as it is.
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace csv
