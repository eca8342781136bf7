// The sheet reader against an exact reference: the input chooses a valid workbook's cells (shared
// strings with rich-text runs and phonetic guides, inline strings, numbers, booleans, formulas'
// texts), their places (rows and columns with gaps, references left out), their number formats
// (dates, times, durations such as "[h]:mm:ss", currencies, built-in and custom) and the date
// system (1900 or 1904). The harness writes the workbook's XML itself and knows what every cell
// must read as: text as written (escapes "_xHHHH_" spelt out, phonetic guides left out, at most
// 32,767 characters), numbers with at most 15 significant digits, and dates to the second, rounded
// on all the serial's digits, computed here with 128-bit integers and a calendar of its own.

#include "fuzzinput.h"
#include "fuzzsupport.h"

#include "filemaker.h"
#include "import/xlsxreader.h"
#include "import/ziparchive.h"

#include "platform/core/errors.h"

#include <QList>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace {

using fuzzsupport::check;
using namespace Qt::StringLiterals;

// The SpreadsheetML namespace that every element of the sheet, shared strings, styles and workbook
// parts is written in.
const QString kMain = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
// Used only for the workbook's r:id attribute, which points the sheet entry at relationship rId1.
const QString kRelationships = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
// The namespace of the relationships part, which is distinct from kRelationships.
const QString kPackage = u"http://schemas.openxmlformats.org/package/2006/relationships"_s;

// The number formats a cell may have: built-in ids, or custom codes from 164 on, and whether a
// number in it reads as a date.
struct Format {
    int id;
    const char16_t* code; // null for a built-in format
    // Only the reference reads this: a Number cell in a date format is expected as a date, and
    // other kinds ignore it.
    bool date;
};
// A cell's format is an index into this table, not a format id: cellXfs writes one xf per entry in
// this order, so a cell written with s="6" gets numFmtId 164.
const Format kFormats[] = {
    {0, nullptr, false},                                  // General
    {14, nullptr, true},                                  // a date
    {22, nullptr, true},                                  // a date and time
    {45, nullptr, true},                                  // mm:ss, a time of day
    {46, nullptr, false},                                 // [h]:mm:ss, a duration
    {2, nullptr, false},                                  // 0.00
    {164, u"yyyy\\-mm\\-dd\\ hh:mm:ss", true},
    {165, u"[h]:mm:ss", false},
    {166, u"[mm]:ss", false},
    {167, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00", false},
    {168, u"[$-804]yyyy\"年\"m\"月\"d\"日\"", true},
    {169, u"0.00;[Red]\\-0.00", false},
    {170, u"[s]", false},
    {171, u"h:mm AM/PM", true},
    {172, u"@", false},
};
constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);

// cellOf picks a kind as its choice byte modulo 5, so this order decides which byte values give
// which kind.
enum class Kind { Shared, Inline, Number, Boolean, Formula };

struct Cell {
    Kind kind = Kind::Shared;
    int column = 1;
    // False only where the reader can place the cell by its order alone; the harness loop enforces
    // that.
    bool writeReference = true;
    int format = 0;
    // Strings: the runs of text, and a phonetic guide after the first run.
    QStringList runs;
    QString phonetic;
    // Numbers: the text written, and how it was made.
    QString value;
    bool negative = false;
    // The reference rounds these digits, whether or not value was written in scientific notation.
    QByteArray whole;    // digits before the point
    QByteArray fraction; // digits after it
};

struct Row {
    // Written as the row's r attribute; the harness keeps these strictly increasing, with gaps.
    int number = 1;
    QList<Cell> cells;
};

// Text that XML 1.0 can carry as it is (no CR, which a reader turns into LF).
QString xmlText(const QByteArray& bytes)
{
    QString text;
    const QString decoded = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const char16_t c = decoded.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate()) {
            text += decoded.at(i);
            text += decoded.at(++i);
        } else if ((c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD) || c == u'\t' || c == u'\n') {
            text += QChar(c);
        }
    }
    return text;
}

// Returns up to most digits, each from one input byte modulo 10; the result may be empty or may
// start with zeros.
QByteArray digits(fuzzsupport::Input& input, int most)
{
    QByteArray out;
    for (int i = input.upTo(most); i > 0; --i)
        out.append(char('0' + input.byte() % 10));
    return out;
}

// ---- The reference ----

QString unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs an x and the closing underscore six places on; the hex digits match in
        // either case, so "_x004a_" and "_x004A_" both give "J".
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = true;
            int code = 0;
            for (int k = 2; k < 6; ++k) {
                const int d = QStringLiteral("0123456789abcdef").indexOf(text.at(i + k).toLower());
                // All four digits are read even after a bad one; ok then refuses the escape, and
                // the underscore is kept as text.
                ok = ok && d >= 0;
                code = code * 16 + d;
            }
            // A code in the surrogate range stays spelt out as its seven characters.
            if (ok && !QChar::isSurrogate(char16_t(code))) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString cappedText(QString text)
{
    // 32,767 is the cell limit; a cut that would split a surrogate pair drops the high half as
    // well, leaving 32,766 characters.
    if (text.size() > 32767) {
        text.truncate(32767);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// The civil date of a day count from 1970-01-01 (H. Hinnant's algorithm).
QString civil(qint64 days)
{
    // Shifts the count to start at 0000-03-01 so that each leap day is the last day of its year;
    // day 0 traces through era 4, dayOfYear 306 and mp 10 to 1970-01-01.
    days += 719468;
    const qint64 era = days / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return QStringLiteral("%1-%2-%3").arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0'));
}

// A serial as a date and time: days since 1899-12-30 (or 1904-01-01), the fraction rounded half
// up to the second; nothing past 9999-12-31 or for a negative serial.
std::optional<QString> referenceDate(const Cell& cell, bool date1904)
{
    QByteArray whole = cell.whole;
    // Leading zeros are stripped so that "0045000" counts as five digits in the size test below.
    while (!whole.isEmpty() && whole.front() == '0')
        whole.remove(0, 1);
    // A negative serial, or one of eight or more whole digits, lies outside the dates and reads as
    // a number; the size test also keeps toLongLong within range.
    if (cell.negative || whole.size() > 7)
        return std::nullopt;
    qint64 days = whole.isEmpty() ? 0 : whole.toLongLong();
    // The fraction has at most 30 digits, so scale reaches at most 10^30, and numerator times
    // 172,800 still fits in 128 bits.
    unsigned __int128 numerator = 0;
    unsigned __int128 scale = 1;
    for (const char digit : cell.fraction) {
        numerator = numerator * 10 + unsigned(digit - '0');
        scale *= 10;
    }
    // Adding half the scale before dividing rounds half up: fraction "5" gives (5·172800+10)/20 =
    // 43,200 seconds, which is 12:00:00.
    const qint64 seconds = qint64((numerator * 86400 * 2 + scale) / (scale * 2));
    // A fraction that rounds to 86,400 seconds carries into the next day; the 1904 system adds the
    // 1,462 days from 1899-12-30 to 1904-01-01.
    days += seconds / 86400 + (date1904 ? 1462 : 0);
    // 2,958,465 is the serial of 9999-12-31.
    if (days > 2958465)
        return std::nullopt;
    const int s = int(seconds % 86400);
    // 1899-12-30 is day -25569 from 1970-01-01.
    return civil(days - 25569) + u' '
           + QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QChar(u'0')).arg(s / 60 % 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'));
}

// A number with at most 15 significant digits, half up, in plain notation without trailing zeros.
QString referenceNumber(const Cell& cell)
{
    // The value is all × 10^exponent: whole "12" and fraction "340" give "12340" and -3.
    QByteArray all = cell.whole + cell.fraction;
    int exponent = -int(cell.fraction.size());
    while (!all.isEmpty() && all.front() == '0')
        all.remove(0, 1);
    // Past 15 digits, the sixteenth decides the rounding, and a carry may run through the nines:
    // sixteen 9s become "1" followed by fifteen 0s, with the exponent raised by one.
    if (all.size() > 15) {
        const bool up = all.at(15) >= '5';
        exponent += int(all.size()) - 15;
        all.truncate(15);
        if (up) {
            qsizetype i = all.size() - 1;
            while (i >= 0 && all.at(i) == '9')
                all[i--] = '0';
            if (i < 0)
                all.prepend('1');
            else
                all[i] = char(all.at(i) + 1);
        }
    }
    // Trailing zeros move into the exponent, so "12340" with -3 becomes "1234" with -2.
    while (!all.isEmpty() && all.back() == '0') {
        all.chop(1);
        ++exponent;
    }
    // When only zero digits were given, the sign is dropped too, so "-0.00" reads as "0".
    if (all.isEmpty())
        return u"0"_s;
    const QString sign = cell.negative ? u"-"_s : QString();
    const QString text = QString::fromLatin1(all);
    if (exponent >= 0)
        return sign + text + QString(exponent, u'0');
    // A point at or before the first digit needs leading zeros: "5" with -3 gives point -2 and
    // "0.005", while "1234" with -2 gives "12.34".
    const qsizetype point = text.size() + exponent;
    if (point <= 0)
        return sign + u"0."_s + QString(-point, u'0') + text;
    return sign + text.left(point) + u'.' + text.mid(point);
}

QString reference(const Cell& cell, bool date1904)
{
    switch (cell.kind) {
    case Kind::Shared:
    case Kind::Inline:
        // The runs are joined without the phonetic guide, escapes are resolved, and the result is
        // capped.
        return cappedText(unescaped(cell.runs.join(QString())));
    case Kind::Boolean:
        return cell.value == u"1" ? u"TRUE"_s : u"FALSE"_s;
    case Kind::Formula:
        // A formula's cached text is capped, but its escapes are kept as written.
        return cappedText(cell.value);
    case Kind::Number:
        // A date format falls back to the plain number when referenceDate refuses the serial.
        if (kFormats[cell.format].date) {
            if (const auto date = referenceDate(cell, date1904))
                return *date;
        }
        return referenceNumber(cell);
    }
    // Reached only by a Kind value outside the five cases.
    return {};
}

// ---- The workbook ----

QByteArray xmlPart(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

void writeRuns(QXmlStreamWriter& xml, const Cell& cell)
{
    // A single run without a guide is written as a bare t and anything else as r runs, so the
    // reader meets both shapes.
    if (cell.runs.size() == 1 && cell.phonetic.isEmpty()) {
        xml.writeStartElement(kMain, u"t"_s);
        // preserve keeps the leading and trailing spaces that the reference counts.
        xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
        xml.writeCharacters(cell.runs.front());
        xml.writeEndElement();
        return;
    }
    for (qsizetype i = 0; i < cell.runs.size(); ++i) {
        xml.writeStartElement(kMain, u"r"_s);
        xml.writeStartElement(kMain, u"t"_s);
        xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
        xml.writeCharacters(cell.runs.at(i));
        xml.writeEndElement();
        xml.writeEndElement();
        // The guide follows the first run only, and its text must not show up in the cell.
        if (i == 0 && !cell.phonetic.isEmpty()) {
            xml.writeStartElement(kMain, u"rPh"_s);
            xml.writeAttribute(u"sb"_s, u"0"_s);
            xml.writeAttribute(u"eb"_s, u"1"_s);
            xml.writeTextElement(kMain, u"t"_s, cell.phonetic);
            xml.writeEndElement();
        }
    }
}

QByteArray workbookOf(const QList<Row>& rows, const QString& date1904)
{
    // Shared cells are gathered in the same row and cell order the sheet walks, so the sheet's nth
    // shared index names the nth si; the pointers stay valid because rows is a const reference.
    QList<const Cell*> shared;
    for (const Row& row : rows) {
        for (const Cell& cell : row.cells) {
            if (cell.kind == Kind::Shared)
                shared.append(&cell);
        }
    }
    const QByteArray sheet = xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"worksheet"_s);
        xml.writeStartElement(kMain, u"sheetData"_s);
        int sharedIndex = 0;
        for (const Row& row : rows) {
            xml.writeStartElement(kMain, u"row"_s);
            xml.writeAttribute(u"r"_s, QString::number(row.number));
            for (const Cell& cell : row.cells) {
                xml.writeStartElement(kMain, u"c"_s);
                if (cell.writeReference)
                    xml.writeAttribute(u"r"_s, filemaker::columnName(cell.column) + QString::number(row.number));
                // Index 0 is General, so s is left out and the reader must default to it.
                if (cell.format != 0)
                    xml.writeAttribute(u"s"_s, QString::number(cell.format));
                switch (cell.kind) {
                case Kind::Shared:
                    xml.writeAttribute(u"t"_s, u"s"_s);
                    xml.writeTextElement(kMain, u"v"_s, QString::number(sharedIndex++));
                    break;
                case Kind::Inline:
                    xml.writeAttribute(u"t"_s, u"inlineStr"_s);
                    xml.writeStartElement(kMain, u"is"_s);
                    writeRuns(xml, cell);
                    xml.writeEndElement();
                    break;
                case Kind::Number:
                    xml.writeTextElement(kMain, u"v"_s, cell.value);
                    break;
                case Kind::Boolean:
                    xml.writeAttribute(u"t"_s, u"b"_s);
                    xml.writeTextElement(kMain, u"v"_s, cell.value);
                    break;
                case Kind::Formula:
                    xml.writeAttribute(u"t"_s, u"str"_s);
                    // The formula text is fixed; the reader must take the cached v value.
                    xml.writeTextElement(kMain, u"f"_s, u"A1&\"\""_s);
                    xml.writeTextElement(kMain, u"v"_s, cell.value);
                    break;
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });
    const QByteArray strings = xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"sst"_s);
        for (const Cell* cell : shared) {
            xml.writeStartElement(kMain, u"si"_s);
            writeRuns(xml, *cell);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
    const QByteArray styles = xmlPart([](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"styleSheet"_s);
        // Only custom codes are listed; the reader must know the built-in ids itself.
        xml.writeStartElement(kMain, u"numFmts"_s);
        for (const Format& format : kFormats) {
            if (!format.code)
                continue;
            xml.writeEmptyElement(kMain, u"numFmt"_s);
            xml.writeAttribute(u"numFmtId"_s, QString::number(format.id));
            xml.writeAttribute(u"formatCode"_s, QString::fromUtf16(format.code));
        }
        xml.writeEndElement();
        // A style of cell styles that a careless reader would take for the cells' own.
        xml.writeStartElement(kMain, u"cellStyleXfs"_s);
        xml.writeEmptyElement(kMain, u"xf"_s);
        xml.writeAttribute(u"numFmtId"_s, u"14"_s);
        xml.writeEndElement();
        xml.writeStartElement(kMain, u"cellXfs"_s);
        // One xf per kFormats entry, in order, which is what makes a cell's format index its s
        // value.
        for (const Format& format : kFormats) {
            xml.writeEmptyElement(kMain, u"xf"_s);
            xml.writeAttribute(u"numFmtId"_s, QString::number(format.id));
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });
    const QByteArray book = xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeNamespace(kRelationships, u"r"_s);
        xml.writeStartElement(kMain, u"workbook"_s);
        // A null choice writes no workbookPr at all; "0" and "false" write one but keep the 1900
        // system.
        if (!date1904.isNull()) {
            xml.writeEmptyElement(kMain, u"workbookPr"_s);
            xml.writeAttribute(u"date1904"_s, date1904);
        }
        xml.writeStartElement(kMain, u"sheets"_s);
        xml.writeEmptyElement(kMain, u"sheet"_s);
        xml.writeAttribute(u"name"_s, u"Sheet1"_s);
        xml.writeAttribute(u"sheetId"_s, u"1"_s);
        xml.writeAttribute(kRelationships, u"id"_s, u"rId1"_s);
        xml.writeEndElement();
        xml.writeEndElement();
    });
    const QString type = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"_s;
    const QByteArray relations = xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kPackage);
        xml.writeStartElement(kPackage, u"Relationships"_s);
        const QList<QStringList> all{{u"rId1"_s, u"worksheet"_s, u"worksheets/sheet1.xml"_s},
                                     {u"rId2"_s, u"styles"_s, u"styles.xml"_s},
                                     {u"rId3"_s, u"sharedStrings"_s, u"sharedStrings.xml"_s}};
        for (const QStringList& relation : all) {
            xml.writeEmptyElement(kPackage, u"Relationship"_s);
            xml.writeAttribute(u"Id"_s, relation.at(0));
            xml.writeAttribute(u"Type"_s, type + relation.at(1));
            xml.writeAttribute(u"Target"_s, relation.at(2));
        }
        xml.writeEndElement();
    });
    // Stored, without compression or encryption.
    return filemaker::zip({{u"xl/workbook.xml"_s, book, {}, 0},
                           {u"xl/_rels/workbook.xml.rels"_s, relations, {}, 0},
                           {u"xl/worksheets/sheet1.xml"_s, sheet, {}, 0},
                           {u"xl/sharedStrings.xml"_s, strings, {}, 0},
                           {u"xl/styles.xml"_s, styles, {}, 0}},
                          filemaker::Encryption::None, {}, filemaker::Packing::Store);
}

Cell cellOf(fuzzsupport::Input& input, int column)
{
    Cell cell;
    cell.column = column;
    // One byte picks the kind (modulo 5), and its high bits ask for a left-out reference (0x80), a
    // phonetic guide (0x40) and an oversized first run (0x20).
    const int choice = input.byte();
    cell.kind = Kind(choice % 5);
    // The first column always keeps its reference.
    cell.writeReference = (choice & 0x80) == 0 || column == 1;
    cell.format = input.upTo(kFormatCount - 1);
    switch (cell.kind) {
    case Kind::Shared:
    case Kind::Inline: {
        for (int runs = 1 + input.upTo(2); runs > 0; --runs)
            cell.runs.append(xmlText(input.bytes(input.upTo(24))));
        // When bit 0x20 asks, a non-empty first run is repeated past 33,000 characters to test the
        // cap: a 10-character run is repeated 3,301 times, giving 33,010 characters.
        if (choice & 0x40)
            cell.phonetic = xmlText(input.bytes(input.upTo(6)));
        // Now and then far past a cell's limit.
        if ((choice & 0x20) && !cell.runs.front().isEmpty())
            cell.runs.front() = cell.runs.front().repeated(1 + 33000 / cell.runs.front().size());
        break;
    }
    case Kind::Formula:
        cell.value = xmlText(input.bytes(input.upTo(24)));
        break;
    case Kind::Boolean:
        cell.value = input.byte() % 2 ? u"1"_s : u"0"_s;
        break;
    case Kind::Number: {
        const int shape = input.byte();
        // Negative when the shape byte is a multiple of 11, such as 0 or 22.
        cell.negative = shape % 11 == 0;
        // Bit 0x40 allows up to 9 whole digits instead of 5; when bits 0x18 are both set, the
        // digits are replaced by a serial from 36526 on, and 36526 traces to 2000-01-01 in the
        // 1900 system.
        cell.whole = digits(input, shape & 0x40 ? 9 : 5);
        // Dates of this century, now and then.
        if ((shape & 0x18) == 0x18)
            cell.whole = QByteArray::number(36526 + input.word() % 40000);
        cell.fraction = digits(input, 30);
        // If both were empty, v would be empty; a lone 0 keeps the value a number.
        if (cell.whole.isEmpty() && cell.fraction.isEmpty())
            cell.whole = "0";
        // Scientific notation keeps the same digits and the same value: whole "123" with fraction
        // "45" gives "1.2345E2", and an empty whole with fraction "5" gives "5E-1".
        const QByteArray mantissa = cell.whole + cell.fraction;
        if (shape & 0x04 && !mantissa.isEmpty()) {
            // Scientific notation: one digit before the point.
            const int exponent = int(cell.whole.size()) - 1;
            cell.value = QString::fromLatin1(mantissa.left(1) + (mantissa.size() > 1 ? "." + mantissa.mid(1) : QByteArray())
                                             + ((shape & 0x02) ? "e" : "E") + QByteArray::number(exponent));
        } else {
            // Bit 0x01 writes a bare point even without a fraction, as in "12.".
            cell.value = QString::fromLatin1(cell.whole + (cell.fraction.isEmpty() && !(shape & 0x01) ? QByteArray() : "." + cell.fraction));
        }
        if (cell.negative)
            cell.value.prepend(u'-');
        break;
    }
    }
    return cell;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Input input(data, size);
    const int flags = input.byte();
    // flags modulo 5 picks the date1904 attribute: left out, "0", "1", "true" or "false"; only "1"
    // and "true" mean the 1904 system.
    static const QStringList systems{QString(), u"0"_s, u"1"_s, u"true"_s, u"false"_s};
    const QString date1904 = systems.at(flags % 5);
    const bool is1904 = date1904 == u"1" || date1904 == u"true";

    QList<Row> rows;
    int rowNumber = 0;
    // Up to eight rows, since r counts down to 0; the loop ends early once the input runs out.
    for (int r = input.upTo(7); r >= 0 && !input.empty(); --r) {
        Row row;
        // Rows advance by 1 to 4 and columns by 1 to 3, leaving gaps that the reader must keep.
        rowNumber += 1 + input.upTo(3);
        row.number = rowNumber;
        int column = 0;
        for (int c = input.upTo(6); c > 0 && !input.empty(); --c) {
            column += 1 + input.upTo(2);
            Cell cell = cellOf(input, column);
            // A cell without a reference stands just after the one before it.
            if (!cell.writeReference && cell.column != (row.cells.isEmpty() ? 1 : row.cells.last().column + 1))
                cell.writeReference = true;
            row.cells.append(cell);
        }
        rows.append(row);
    }

    // What the sheet must read as: rows with text, each cell in its column, all as wide as the widest.
    std::vector<QStringList> records;
    // Holds the row number of each kept record, to be compared with table.lines().
    std::vector<int> lines;
    for (const Row& row : rows) {
        QStringList record;
        for (const Cell& cell : row.cells) {
            const QString text = reference(cell, is1904);
            // A cell whose expected text is empty adds no column, and if it is the row's only
            // cell, the row adds no record.
            if (text.isEmpty())
                continue;
            // Empty strings fill the gap so that the text lands at index column - 1: a cell in
            // column 3 with nothing before it gets two empty strings first.
            while (record.size() < cell.column - 1)
                record.append(QString());
            record.append(text);
        }
        if (!record.isEmpty()) {
            records.push_back(record);
            lines.push_back(row.number);
        }
    }
    // Every record is padded to the widest one, since the checks below compare against full-width
    // rows.
    qsizetype width = 0;
    for (const QStringList& record : records)
        width = std::max(width, record.size());
    for (QStringList& record : records) {
        while (record.size() < width)
            record.append(QString());
    }

    const QByteArray book = workbookOf(rows, date1904);
    const ZipArchive archive(book, u"a.xlsx"_s);
    check(xlsx::isWorkbook(archive));
    // Every entry the sheet reader asks for must read in full, or the run aborts.
    const csv::Table table = xlsx::readFirstSheet(archive, [&archive](const ZipArchive::Entry& entry) {
        QByteArray bytes;
        check(archive.read(entry, bytes) == ZipArchive::Outcome::Read);
        return bytes;
    });
    check(table.error.isEmpty());
    // The reader must report the date system the attribute chose, including when the attribute is
    // left out.
    check(table.date1904 == is1904);
    check(table.lines() == QList<int>(lines.begin(), lines.end()));
    check(table.records() == QList<QStringList>(records.begin(), records.end()));
    return 0;
}
