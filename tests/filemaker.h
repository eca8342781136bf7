// Synthetic ZIP archives and .xlsx workbooks for the tests, the benchmarks and the fuzzers' seeds,
// made in memory with libzip's writing API and QXmlStreamWriter, or by the 7z program as a family
// would make them. Nothing here is a real bill.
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

// The passwords the tests type as wrong ones.
inline const char* const kWrongPasswords[] = {"000000", "123456", "1234567"};

// The files as one ZIP archive, each entry encrypted with `password` unless None, deflated or
// stored as they are. An encrypted archive never opens with one of kWrongPasswords, unless
// `anyHeader` (the fuzzers, which take that chance into account and not the time of trying): its
// random header lets a wrong password past its check once in 256 (ZipCrypto) or 65,536 (AES)
// archives, and such an archive is made again. Throws std::runtime_error when libzip refuses.
QByteArray zip(const QList<ZipFile>& files, Encryption encryption = Encryption::None, const QByteArray& password = {},
               Packing packing = Packing::Deflate, bool anyHeader = false);

// The same archive with every WinZip AES entry marked as version `version` (1: AE-1, whose header
// keeps the data's CRC; 2: AE-2). libzip writes AE-2, with the CRC, except for entries under 20
// bytes, whose CRC is 0: one above 20 bytes marked 1 is a proper AE-1 entry.
QByteArray withAesVersion(QByteArray zip, int version);
// The same archive with the CRC of every WinZip AES entry 0, as AE-2 wants it and 7-Zip and the
// Java zip libraries write it (libzip's writer keeps the CRC of entries above 20 bytes).
QByteArray withoutAesCrc(QByteArray zip);

// True when the `7z` program (Debian's p7zip-full) is there to make archives as families do.
bool haveSevenZip();
// The files as a ZIP made by `7z a -tzip` (AES-256 entries are AE-2, their CRC 0, ZipCrypto
// otherwise; "-mx0" stores), never opening with one of kWrongPasswords. Throws std::runtime_error
// when 7z fails.
QByteArray sevenZip(const QList<ZipFile>& files, Encryption encryption = Encryption::None, const QByteArray& password = {},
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
