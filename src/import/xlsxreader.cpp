#include "import/xlsxreader.h"

#include "import/xlsxformats.h"

#include "platform/core/errors.h"

#include <QDate>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace xlsx {

namespace {

using namespace Qt::StringLiterals;

// The namespace of r:id on a workbook's <sheet>.
const QString kRelationshipsNs = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;

// The largest column (XFD) and row of a sheet.
constexpr int kLastColumn = 16384;
constexpr int kLastRow = 1048576;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of a hexadecimal digit; -1 for any other character.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Text as OOXML escapes it: "_xHHHH_", exactly four hexadecimal digits, stands for the character
// HHHH ("_x000D_" a CR).
QString unescaped(QString text)
{
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            for (qsizetype k = i + 2; k < i + 6 && code >= 0; ++k)
                code = hexDigit(text[k]) < 0 ? -1 : code * 16 + hexDigit(text[k]);
            if (code >= 0 && !QChar::isSurrogate(char32_t(code))) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// Runs of rich text past this many characters add nothing to a cell: spelling out the escapes
// ("_xHHHH_", seven characters for one) still leaves more than csv::kLongestCell.
constexpr qsizetype kEnoughForACell = 8 * csv::kLongestCell;

// A cell's text within Excel's limit, its memory no larger than what it keeps.
QString capped(QString text)
{
    if (text.size() > csv::kLongestCell) {
        text.truncate(csv::kLongestCell);
        if (text.back().isHighSurrogate())
            text.chop(1);
        text.squeeze();
    }
    return text;
}

// A part's path from a relationship target: relative to the folder "xl/", or from the root.
QString partPath(const QString& target)
{
    QStringList parts;
    const QString full = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return parts.join(u'/');
}

class SheetReader {
public:
    SheetReader(const ZipArchive& archive, const EntryReader& read)
        : m_archive(archive)
        , m_read(read)
    {
    }

    csv::Table read()
    {
        const Parts parts = locateParts();
        if (!parts.sharedStrings.isEmpty())
            readSharedStrings(parts.sharedStrings);
        if (!parts.styles.isEmpty())
            readStyles(parts.styles);
        const ZipArchive::Entry* sheet = m_archive.find(parts.sheet);
        if (!sheet)
            throw damaged(u"没有工作表"_s);
        const QByteArray bytes = m_read(*sheet);
        m_partsSize += bytes.size();
        csv::Table table = readSheet(bytes);
        table.date1904 = m_date1904;
        return table;
    }

private:
    struct Parts {
        QString sheet = u"xl/worksheets/sheet1.xml"_s;
        QString sharedStrings;
        QString styles;
    };

    platform::Error damaged(const QString& reason) const
    {
        return platform::Error(u"不能导入: “"_s + m_archive.archiveName() + u"”: 工作簿无法读取 ("_s + reason + u')');
    }

    QByteArray partBytes(const QString& path) const
    {
        const ZipArchive::Entry* entry = m_archive.find(path);
        return entry ? m_read(*entry) : QByteArray();
    }

    // Stops at an XML fault of a part that must be whole.
    void checkWhole(const QXmlStreamReader& xml, const QString& part) const
    {
        if (xml.hasError())
            throw damaged(part + u" 第 "_s + QString::number(xml.lineNumber()) + u" 行"_s);
    }

    // The first sheet of the workbook and the parts it needs, by the workbook's relationships;
    // the usual names where a workbook leaves them out.
    Parts locateParts()
    {
        Parts parts;
        QString firstSheetId;
        {
            QXmlStreamReader xml(partBytes(u"xl/workbook.xml"_s));
            while (!xml.atEnd() && firstSheetId.isEmpty()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"sheet") {
                    firstSheetId = xml.attributes().value(kRelationshipsNs, u"id"_s).toString();
                } else if (xml.name() == u"workbookPr") {
                    // The 1904 date system (xsd:boolean): serials count from 1904-01-01.
                    const QStringView flag = xml.attributes().value("date1904"_L1);
                    m_date1904 = flag == u"1" || flag == u"true";
                }
            }
        }
        bool stylesNamed = false;
        bool stringsNamed = false;
        QXmlStreamReader xml(partBytes(u"xl/_rels/workbook.xml.rels"_s));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString target = partPath(attributes.value("Target"_L1).toString());
            const QStringView type = attributes.value("Type"_L1);
            if (!firstSheetId.isEmpty() && attributes.value("Id"_L1) == firstSheetId) {
                parts.sheet = target;
            } else if (type.endsWith(u"/sharedStrings")) {
                stringsNamed = true;
                parts.sharedStrings = target;
            } else if (type.endsWith(u"/styles")) {
                stylesNamed = true;
                parts.styles = target;
            }
        }
        if (!stringsNamed)
            parts.sharedStrings = u"xl/sharedStrings.xml"_s;
        if (!stylesNamed)
            parts.styles = u"xl/styles.xml"_s;
        return parts;
    }

    // The text of the current <si> or <is>: its <t>, or the <t> of each rich-text run, without
    // the phonetic guide (<rPh>) that some sheets add to Chinese and Japanese text.
    QString stringItem(QXmlStreamReader& xml) const
    {
        const QString element = xml.name().toString();
        QString text;
        int phonetic = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"rPh")
                    ++phonetic;
                else if (xml.name() == u"t" && phonetic == 0 && text.size() < kEnoughForACell)
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.name() == u"rPh")
                    --phonetic;
                else if (xml.name() == element)
                    break;
            }
        }
        return capped(unescaped(std::move(text)));
    }

    void readSharedStrings(const QString& path)
    {
        const QByteArray bytes = partBytes(path);
        m_partsSize += bytes.size();
        if (bytes.isEmpty())
            return;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                m_strings.append(stringItem(xml));
        }
        checkWhole(xml, path);
    }

    void readStyles(const QString& path)
    {
        const QByteArray bytes = partBytes(path);
        if (bytes.isEmpty())
            return;
        QHash<int, bool> customDates;
        bool inCellFormats = false;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                inCellFormats = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = xml.name();
            if (name == u"numFmt") {
                const QXmlStreamAttributes attributes = xml.attributes();
                customDates.insert(attributes.value("numFmtId"_L1).toInt(),
                                   isDateFormatCode(attributes.value("formatCode"_L1)));
            } else if (name == u"cellXfs") {
                inCellFormats = true;
            } else if (name == u"xf" && inCellFormats) {
                const int id = xml.attributes().value("numFmtId"_L1).toInt();
                m_dateStyles.push_back(customDates.contains(id) ? customDates.value(id) : isBuiltInDateFormat(id));
            }
        }
        checkWhole(xml, path);
    }

    bool isDateStyle(QStringView style) const
    {
        bool ok = false;
        const int index = style.toInt(&ok);
        return ok && index >= 0 && index < int(m_dateStyles.size()) && m_dateStyles[std::size_t(index)];
    }

    // "C18" as column 3 (from 1); 0 when the text is no cell reference.
    static int columnOf(QStringView reference)
    {
        int column = 0;
        qsizetype i = 0;
        for (; i < reference.size() && i < 3; ++i) {
            const QChar c = reference[i].toUpper();
            if (c < u'A' || c > u'Z')
                break;
            column = column * 26 + (c.unicode() - u'A' + 1);
        }
        if (i == 0 || i == reference.size() || !isAsciiDigit(reference[i]) || column > kLastColumn)
            return 0;
        return column;
    }

    // A fault inside the sheet's rows: the rows before it are kept.
    struct SheetFault {
        QString reason;
    };

    // The text a cell stands for.
    QString cellText(QStringView type, QStringView style, const QString& value) const
    {
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                throw SheetFault{u"共享字符串 "_s + value + u" 不存在"_s};
            return m_strings.at(index);
        }
        if (type == u"b")
            return value == u"1" ? u"TRUE"_s : value == u"0" ? u"FALSE"_s : value;
        if (type == u"str" || type == u"e" || type == u"inlineStr")
            return value;
        if (type == u"d") {
            // An ISO 8601 date: "2026-03-02T12:30:45" and its shorter forms.
            QString text = value.left(19);
            text.replace(u'T', u' ');
            return text;
        }
        if (isDateStyle(style)) {
            if (const auto when = dateTimeOfSerial(value, m_date1904))
                return *when;
        }
        return numberText(value);
    }

    void addCell(QStringList& record, int column, QString text)
    {
        if (text.isEmpty())
            return;
        text = capped(std::move(text));
        // A shared string is stored once and may stand in any number of cells: what the cells
        // spell out is kept within a few times the parts' own size, and so is the memory of all
        // that is made of them later (names, remarks).
        m_cellCharacters += text.size();
        if (m_cellCharacters > kSpelledOutFloor && m_cellCharacters > kSpelledOutFactor * m_partsSize)
            throw damaged(u"单元格的文字展开后过大"_s);
        if (record.size() < column - 1) {
            m_cellCount += column - 1 - record.size();
            while (record.size() < column - 1)
                record.append(QString());
        }
        if (record.size() >= column) {
            record[column - 1] = std::move(text); // a cell written twice keeps its last value
        } else {
            record.append(std::move(text));
            ++m_cellCount;
        }
        if (m_cellCount > kLargestCellCount)
            throw damaged(u"超过 500 万个单元格"_s);
    }

    csv::Table readSheet(const QByteArray& bytes)
    {
        csv::Table table;
        QXmlStreamReader xml(bytes);
        int row = 0;
        int lastRow = 0;
        QStringList record;
        int column = 0;
        QString type;
        QString style;
        QString value;
        bool inCell = false;
        bool haveValue = false;
        try {
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    const QStringView name = xml.name();
                    if (name == u"row") {
                        const QXmlStreamAttributes attributes = xml.attributes();
                        const QStringView r = attributes.value("r"_L1);
                        bool ok = false;
                        const int number = r.toInt(&ok);
                        row = r.isEmpty() ? row + 1 : ok ? number : 0;
                        if (row < 1 || row > kLastRow)
                            throw SheetFault{u"行号 "_s + r.toString() + u" 无法识别"_s};
                        record.clear();
                        column = 0;
                    } else if (name == u"c") {
                        const QXmlStreamAttributes attributes = xml.attributes();
                        const QStringView reference = attributes.value("r"_L1);
                        column = reference.isEmpty() ? column + 1 : columnOf(reference);
                        if (column < 1 || column > kLastColumn)
                            throw SheetFault{u"单元格 "_s + reference.toString() + u" 无法识别"_s};
                        type = attributes.value("t"_L1).toString();
                        style = attributes.value("s"_L1).toString();
                        value.clear();
                        inCell = true;
                        haveValue = false;
                    } else if (inCell && name == u"v") {
                        value = xml.readElementText();
                        haveValue = true;
                    } else if (inCell && name == u"is") {
                        value = stringItem(xml);
                        haveValue = true;
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    const QStringView name = xml.name();
                    if (name == u"c" && inCell) {
                        inCell = false;
                        if (haveValue)
                            addCell(record, column, cellText(type, style, value));
                    } else if (name == u"row") {
                        // A row without a value holds no record, as an empty line of a CSV does not.
                        if (!record.isEmpty()) {
                            table.appendRecord(record, row);
                            lastRow = row;
                        }
                        record = QStringList();
                    } else if (name == u"sheetData") {
                        break;
                    }
                }
            }
            if (xml.hasError())
                throw SheetFault{};
        } catch (const SheetFault& fault) {
            // The rows before the fault are kept, as a CSV's are before a quote never closed.
            table.error = lastRow > 0 ? u"工作表第 "_s + QString::number(lastRow) + u" 行之后无法读取"_s
                                      : u"工作表无法读取"_s;
            if (!fault.reason.isEmpty())
                table.error += u" ("_s + fault.reason + u')';
        }

        // Every record as wide as the widest, so a row's empty last cells still count as cells.
        qsizetype width = 0;
        for (std::size_t r = 0; r < table.size(); ++r)
            width = std::max(width, table.width(r));
        for (std::size_t r = 0; r < table.size(); ++r)
            m_cellCount += width - table.width(r);
        if (m_cellCount > kLargestCellCount)
            throw damaged(u"超过 500 万个单元格"_s);
        table.padRecords();
        return table;
    }

    // The characters all cells may spell out: 16 million, or four for each byte of the sheet and
    // shared strings as unpacked, whichever is more. A real sheet spells out far less than its XML.
    static constexpr qint64 kSpelledOutFloor = 16'000'000;
    static constexpr qint64 kSpelledOutFactor = 4;

    const ZipArchive& m_archive;
    const EntryReader& m_read;
    QStringList m_strings;
    std::vector<bool> m_dateStyles;
    qint64 m_cellCount = 0;
    qint64 m_cellCharacters = 0;
    qint64 m_partsSize = 0;
    bool m_date1904 = false;
};

} // namespace

bool isWorkbook(const ZipArchive& archive)
{
    return archive.find(u"xl/workbook.xml"_s) != nullptr;
}

csv::Table readFirstSheet(const ZipArchive& archive, const EntryReader& read)
{
    return SheetReader(archive, read).read();
}

} // namespace xlsx
