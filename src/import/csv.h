#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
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
// Every record becomes an entry of a dozen texts, whatever it holds, so a text of many tiny
// records would cost hundreds of times its size: past kRecordFloor records, a text must have
// kCharactersPerRecord characters for each record on average, or it is refused as well.
constexpr qint64 kRecordFloor = 100'000;
constexpr qint64 kCharactersPerRecord = 16;
// Why: "共 5000000 行, 平均每行不到 16 个字符".
QString tooManyRecordsText(qint64 records);

// Records of text cells, held lean: every cell's characters one after another in one text, and
// where each cell and each record ends, so that a file of many small cells costs a few bytes a cell
// beyond its characters, not an object each.
class Table {
public:
    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    // How many cells record `r` holds, and one of them; a copy of the whole record.
    qsizetype width(std::size_t r) const { return qsizetype(recordEnd(r) - recordBegin(r)); }
    QStringView cell(std::size_t r, qsizetype column) const;
    QStringList record(std::size_t r) const;
    // The line (from 1) on which record `r` starts, so a message can point at it.
    int line(std::size_t r) const { return m_lines[r]; }
    // Copies of every record and of every record's line, for checks and small tables.
    QList<QStringList> records() const;
    QList<int> lines() const { return QList<int>(m_lines.begin(), m_lines.end()); }

    // Building: the cells of a record one after another, then the record's end with its line. A
    // cell keeps at most kLongestCell characters of what is appended to it.
    void appendToCell(QStringView part);
    bool openCellIsEmpty() const { return m_text.size() == cellStart(); }
    void endCell();
    void appendCell(QStringView text);
    void endRecord(int line);
    // Drops the cells of the record not yet ended.
    void dropOpenRecord();
    void appendRecord(const QStringList& cells, int line);
    // Reserves room for what is about to be appended.
    void reserve(std::size_t records, std::size_t cells, qsizetype characters);
    // Makes every record as wide as the widest, with empty cells at its end.
    void padRecords();
    // Drops the first `count` records.
    void removeFirst(std::size_t count);
    // The memory the cells take, in bytes.
    qint64 heldBytes() const;

    bool operator==(const Table& other) const;
    bool operator!=(const Table& other) const { return !(*this == other); }

    // Empty when the whole text was read; else why not (the records before the fault are kept).
    QString error;
    // More cells than the limit, or more records than the text's size holds: the reading
    // stopped, nothing is kept, and `error` says why.
    bool tooManyCells = false;
    // A workbook's dates count from 1904-01-01 (a Mac's old default), not from 1899-12-30.
    bool date1904 = false;

private:
    std::size_t recordBegin(std::size_t r) const { return r == 0 ? m_firstCell : m_recordEnds[r - 1]; }
    std::size_t recordEnd(std::size_t r) const { return m_recordEnds[r]; }
    QStringView cellText(std::size_t c) const;
    qsizetype cellStart() const { return m_cellEnds.empty() ? 0 : qsizetype(m_cellEnds.back()); }

    QString m_text;
    // Where each cell ends in m_text; where each record ends among the cells; each record's line.
    std::vector<quint32> m_cellEnds;
    std::vector<quint32> m_recordEnds;
    std::vector<int> m_lines;
    // The first cell of the first record kept (records before it were removed).
    std::size_t m_firstCell = 0;
};

// Splits text into records of fields. A field in double quotes may hold the separator, CR, LF and
// doubled quotes; outside quotes a record ends at CR LF, a lone CR or a lone LF, and an empty line
// holds no record. A quote inside an unquoted field is taken as it stands. A quote never closed
// ends the reading with an error that names the line where the field began. A field keeps at most
// kLongestCell characters; past kLargestCellCount cells, or past the records the text's size
// holds, the reading stops (tooManyCells).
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
