// Synthetic ZIP archives and .xlsx workbooks for the tests, the benchmarks and the fuzzers' seeds,
// made in memory with libzip's writing API and QXmlStreamWriter. Nothing here is a real bill.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace filemaker {

// One file inside a ZIP.
struct ZipFile {
    QString name;
    QByteArray bytes;
    // When set, the stored name as these bytes (an archive made on a Chinese Windows: code page 936).
    QByteArray rawName;
    // When above 0, the content is this many zero bytes, made as libzip asks for them (a ZIP bomb
    // costs no memory to make).
    qint64 zeros = 0;
};

enum class Encryption { None, ZipCrypto, Aes256 };

enum class Packing { Deflate, Store };

// The files as one ZIP archive, each entry encrypted with `password` unless None, deflated or
// stored as they are. Throws std::runtime_error when libzip refuses.
QByteArray zip(const QList<ZipFile>& files, Encryption encryption = Encryption::None, const QByteArray& password = {},
               Packing packing = Packing::Deflate);

// The number formats a cell may have, as a spreadsheet program writes them.
enum class Style {
    General,
    // A custom format "yyyy-mm-dd hh:mm:ss".
    DateTime,
    // The built-in date format 14.
    Date,
    // A custom currency format "¥#,##0.00", as WeChat Pay's 2026 workbook shows its amounts.
    Currency,
};

struct Cell {
    enum class Kind { Empty, Shared, Inline, Number, Boolean, Formula };
    Kind kind = Kind::Empty;
    QString value;
    Style style = Style::General;
};

// A cell of text from the shared strings table.
Cell shared(const QString& text);
// A cell of text written in the sheet itself.
Cell inlineText(const QString& text);
// A number cell holding `value` exactly as written (a serial, an amount).
Cell number(const QString& value, Style style = Style::General);
Cell boolean(bool value);
// A formula whose cached result is the text `value`.
Cell formulaText(const QString& value);
// No cell at all: the next one's reference skips a column.
Cell empty();

using Row = QList<Cell>;

// A workbook whose one sheet "Sheet1" holds `rows` from row 1 on; an empty row is left out of the
// sheet (its number skipped). Rows of one cell are merged across `mergeWidth` columns when given,
// as WeChat Pay merges its export lines across A:K.
QByteArray workbook(const QList<Row>& rows, int mergeWidth = 0);
// The same workbook's parts, before they are packed: [Content_Types].xml, the relationships, the
// workbook, the sheet, the shared strings and the styles.
QList<ZipFile> workbookParts(const QList<Row>& rows, int mergeWidth = 0);

// "A", "B", ... "AA" for columns 1, 2, ... 27.
QString columnName(int column);

} // namespace filemaker
