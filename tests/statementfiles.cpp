/*
 * Builds test inputs as raw bytes. xls writes a workbook stream of records, globals with a string
 * table and then one sheet of text cells that index into it. It pads that stream past the
 * mini-stream cutoff and wraps it in a compound file made of a header, one FAT sector, one
 * directory sector and the stream's sectors. pdf gathers every UTF-16 unit on the pages into a
 * ToUnicode map, writes the fixed font objects, one page and content stream per page, and an xref
 * table of byte offsets. pdfStatement lays out notes, headers and rows as words and hands them to
 * pdf.
 */
#include "statementfiles.h"

#include <QtEndian>

#include <QMap>
#include <QSet>

#include <stdexcept>

namespace filemaker {

namespace {

// ---- BIFF8 records ----

void appendU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendRecord(QByteArray& out, quint16 type, const QByteArray& body)
{
    // A body over 8224 bytes throws, since the writer never splits a record; a large shared-string
    // table is where a test would hit this.
    if (body.size() > 8224)
        throw std::runtime_error("record too long for a test workbook");
    // Each record is a 2-byte type, a 2-byte body size and then the body, so even an empty body
    // takes 4 bytes.
    appendU16(out, type);
    appendU16(out, quint16(body.size()));
    out.append(body);
}

QByteArray bof(quint16 kind)
{
    QByteArray body;
    // The body is always 16 bytes, four 16-bit fields and two 32-bit ones, and xls relies on that
    // size when it locates the sheet offset.
    appendU16(body, 0x0600); // BIFF8
    appendU16(body, kind);
    appendU16(body, 0x0DBB);
    appendU16(body, 0x07CC);
    appendU32(body, 0);
    appendU32(body, 0x06);
    return body;
}

// A string as BIFF8 stores it: its length, a flag for UTF-16, the UTF-16LE characters.
void appendWideString(QByteArray& out, const QString& text, bool shortLength)
{
    // Lengths count UTF-16 units; the short form is a single byte, so it only suits texts of up to
    // 255 units, and "Sheet1" takes 1 + 1 + 12 = 14 bytes.
    if (shortLength)
        out.append(char(text.size()));
    else
        appendU16(out, quint16(text.size()));
    out.append(char(0x01));
    for (const QChar c : text)
        appendU16(out, c.unicode());
}

QByteArray workbookStream(const QList<QStringList>& rows)
{
    // cells counts every non-empty cell while strings keeps each text once, so rows
    // {"Date","Amount"} and {"Date",""} give cells 3, strings {"Date","Amount"} and columns 2.
    QStringList strings;
    QMap<QString, int> index;
    int cells = 0;
    int columns = 0;
    for (const QStringList& row : rows) {
        columns = std::max(columns, int(row.size()));
        for (const QString& text : row) {
            if (text.isEmpty())
                continue;
            ++cells;
            if (!index.contains(text)) {
                index.insert(text, int(strings.size()));
                strings.append(text);
            }
        }
    }

    QByteArray globals;
    appendRecord(globals, 0x0809, bof(0x0005));
    QByteArray codepage;
    appendU16(codepage, 1200); // UTF-16
    appendRecord(globals, 0x0042, codepage);
    // The sheet's offset is known once the globals are: written below, then patched.
    QByteArray sheetRecord;
    appendU32(sheetRecord, 0);
    sheetRecord.append(char(0)); // visible
    sheetRecord.append(char(0)); // worksheet
    appendWideString(sheetRecord, QStringLiteral("Sheet1"), true);
    // The +4 skips the record's type and size, landing on the first 4 bytes of its body, the
    // offset written as 0 above.
    const qsizetype sheetOffsetAt = globals.size() + 4;
    appendRecord(globals, 0x0085, sheetRecord);
    QByteArray sst;
    appendU32(sst, quint32(cells));
    appendU32(sst, quint32(strings.size()));
    for (const QString& text : strings)
        appendWideString(sst, text, false);
    appendRecord(globals, 0x00FC, sst);
    appendRecord(globals, 0x000A, {});

    QByteArray sheet;
    appendRecord(sheet, 0x0809, bof(0x0010));
    QByteArray dimensions;
    appendU32(dimensions, 0);
    appendU32(dimensions, quint32(rows.size()));
    appendU16(dimensions, 0);
    appendU16(dimensions, quint16(columns));
    appendU16(dimensions, 0);
    // The fields are a zero start row, rows.size(), a zero start column, the widest row's length
    // and a zero last field.
    appendRecord(sheet, 0x0200, dimensions);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString& text = rows.at(r).at(c);
            if (text.isEmpty())
                continue;
            QByteArray label;
            appendU16(label, quint16(r));
            appendU16(label, quint16(c));
            appendU16(label, 0);
            // Each label holds row, column, a zero 16-bit field and the text's index into the
            // shared strings, so repeated texts share one entry.
            appendU32(label, quint32(index.value(text)));
            appendRecord(sheet, 0x00FD, label);
        }
    }
    appendRecord(sheet, 0x000A, {});

    QByteArray stream = globals;
    qToLittleEndian(quint32(globals.size()), stream.data() + sheetOffsetAt);
    stream += sheet;
    return stream;
}

// ---- The compound file around it: one FAT sector, one directory sector, the stream ----

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr int kSector = 512;

QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry;
    // The name is UTF-16 with a terminating zero, padded to 64 bytes, and the length counts the
    // terminator: "Workbook" gives (8 + 1) * 2 = 18. Each entry is 128 bytes, so four fill one
    // sector.
    for (const QChar c : name)
        appendU16(entry, c.unicode());
    appendU16(entry, 0);
    entry.append(QByteArray(64 - entry.size(), '\0'));
    appendU16(entry, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
    entry.append(char(type));
    entry.append(char(1)); // black
    appendU32(entry, kFree); // left sibling
    appendU32(entry, kFree); // right sibling
    appendU32(entry, child);
    entry.append(QByteArray(16 + 4 + 16, '\0')); // class, state, times
    appendU32(entry, start);
    appendU32(entry, size);
    appendU32(entry, 0);
    return entry;
}

} // namespace

QByteArray xls(const QList<QStringList>& rows)
{
    QByteArray stream = workbookStream(rows);
    // Streams under 4096 bytes would live in the mini stream; pad with CODEPAGE records, which
    // readers take as they come, so that one FAT of regular sectors holds it.
    QByteArray codepage;
    appendU16(codepage, 1200);
    QByteArray padding;
    // Each padding record is 6 bytes, 4 of header and 2 of body, so the loop stops once the total
    // reaches at least 4102 bytes, above the 4096-byte cutoff written in the header.
    while (stream.size() + padding.size() < 4096 + 6)
        appendRecord(padding, 0x0042, codepage);
    // The padding goes before the globals' end, where the readers expect such records.
    const qsizetype sheetOffsetAt = 4 + 16 + 4 + 2 + 4;
    const quint32 sheetOffset = qFromLittleEndian<quint32>(stream.constData() + sheetOffsetAt);
    stream.insert(4 + 16 + 4 + 2, padding);
    qToLittleEndian(quint32(sheetOffset + padding.size()), stream.data() + sheetOffsetAt + padding.size());
    const int streamSectors = int((stream.size() + kSector - 1) / kSector);
    // One FAT sector holds 128 entries and two go to the FAT and directory sectors, so the stream
    // may fill at most 126 sectors, 64512 bytes.
    if (streamSectors + 2 > kSector / 4)
        throw std::runtime_error("too many rows for a test workbook");

    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    appendU16(header, 0x003E);
    appendU16(header, 0x0003);
    appendU16(header, 0xFFFE);
    appendU16(header, 9); // 512-byte sectors
    appendU16(header, 6);
    header.append(QByteArray(6, '\0'));
    appendU32(header, 0); // directory sectors (version 3)
    appendU32(header, 1); // FAT sectors
    appendU32(header, 1); // first directory sector
    appendU32(header, 0);
    appendU32(header, 4096);
    appendU32(header, kEndOfChain); // no mini FAT
    appendU32(header, 0);
    appendU32(header, kEndOfChain); // no DIFAT sectors
    appendU32(header, 0);
    appendU32(header, 0); // the FAT is sector 0
    while (header.size() < kSector)
        appendU32(header, kFree);

    QByteArray fat;
    // Sectors are counted after the 512-byte header: sector 0 is the FAT, 1 the directory, and the
    // stream starts at 2. Each stream entry points to the next sector, so three stream sectors
    // give 3, 4, then end of chain.
    appendU32(fat, kFatSector);
    appendU32(fat, kEndOfChain);
    for (int s = 0; s < streamSectors; ++s)
        appendU32(fat, s + 1 < streamSectors ? quint32(s + 3) : kEndOfChain);
    while (fat.size() < kSector)
        appendU32(fat, kFree);

    // The root's child is entry 1, the Workbook stream, whose size is the stream's real length,
    // taken before the zero padding below.
    QByteArray directory = directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0)
                           + directoryEntry(QStringLiteral("Workbook"), 2, kFree, 2, quint32(stream.size()));
    while (directory.size() < kSector)
        directory += directoryEntry(QString(), 0, kFree, 0, 0);

    stream.append(QByteArray(streamSectors * kSector - stream.size(), '\0'));
    return header + fat + directory + stream;
}

namespace {

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// The text as the font's codes: each character its own code (UTF-16), in hex.
QByteArray hexCodes(const QString& text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

} // namespace

QByteArray pdf(const QList<PdfPage>& pages)
{
    QSet<char16_t> used;
    for (const PdfPage& page : pages)
        for (const PdfWord& word : page)
            for (const QChar c : word.text)
                used.insert(c.unicode());
    QList<char16_t> codes(used.begin(), used.end());
    std::sort(codes.begin(), codes.end());

    QByteArray toUnicode = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // The map is written in blocks of at most 100 entries, so 250 codes give blocks of 100, 100
    // and 50; each code maps to itself because the font's codes are the UTF-16 units.
    for (qsizetype at = 0; at < codes.size(); at += 100) {
        const qsizetype count = std::min<qsizetype>(100, codes.size() - at);
        toUnicode += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = at; i < at + count; ++i) {
            const QByteArray code = hexCodes(QString(QChar(codes.at(i))));
            toUnicode += '<' + code + "> <" + code + ">\n";
        }
        toUnicode += "endbfchar\n";
    }
    toUnicode += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    // Objects: 1 catalog, 2 pages, 3 font, 4 CID font, 5 descriptor, 6 ToUnicode, then a page
    // and its content for each page.
    QList<QByteArray> objects;
    QByteArray kids;
    // Page p is object 7 + 2p and its content 8 + 2p, so two pages list "7 0 R 9 0 R ".
    for (int p = 0; p < pages.size(); ++p)
        kids += QByteArray::number(7 + 2 * p) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    objects << "<< /Type /Font /Subtype /Type0 /BaseFont /TestSans /Encoding /Identity-H /DescendantFonts [4 0 R] /ToUnicode 6 0 R >>";
    objects << "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /TestSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 5 0 R /DW 1000 /CIDToGIDMap /Identity >>";
    objects << "<< /Type /FontDescriptor /FontName /TestSans /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>";
    objects << "<< /Length " + QByteArray::number(toUnicode.size()) + " >>\nstream\n" + toUnicode + "endstream";
    for (int p = 0; p < pages.size(); ++p) {
        QByteArray content;
        if (pages.at(p).isEmpty()) {
            content = "0.5 g 40 40 760 515 re f\n";
        } else {
            content = "BT\n/F1 9 Tf\n";
            for (const PdfWord& word : pages.at(p))
                content += "1 0 0 1 " + number(word.x) + ' ' + number(word.y) + " Tm <" + hexCodes(word.text) + "> Tj\n";
            content += "ET\n";
        }
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /Font << /F1 3 0 R >> >> /Contents "
                       + QByteArray::number(8 + 2 * p) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream";
    }

    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 heads the free list, so object i sits at entry i and the size is objects.size() + 1;
    // each entry is 20 bytes, with the offset padded to 10 digits.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray pdfStatement(const QStringList& notes, const QStringList& header, const QList<QStringList>& rows,
                        const QList<double>& columnX, int rowsPerPage)
{
    constexpr double kTop = 560;
    constexpr double kLine = 14;
    QList<PdfPage> pages;
    const auto startPage = [&](bool first) {
        pages.append(PdfPage());
        double y = kTop;
        if (first) {
            for (const QString& note : notes) {
                pages.last().append({40, y, note});
                y -= kLine;
            }
        }
        for (int c = 0; c < header.size(); ++c)
            pages.last().append({columnX.value(c), y, header.at(c)});
        return y - kLine;
    };
    // With two notes, those notes sit at 560 and 546, the header at 532 and the first row at 518;
    // later pages put their header at 560.
    double y = startPage(true);
    int onPage = 0;
    for (const QStringList& row : rows) {
        // A new page starts once this one holds rowsPerPage rows or y has dropped below 30 points,
        // and it repeats the header.
        if (onPage == rowsPerPage || y < 30) {
            y = startPage(false);
            onPage = 0;
        }
        for (int c = 0; c < row.size(); ++c) {
            // Words of a cell are split at blanks, as a PDF places them.
            double x = columnX.value(c);
            for (const QString& word : row.at(c).split(u' ', Qt::SkipEmptyParts)) {
                pages.last().append({x, y, word});
                // The next word starts one blank further on at 9 points per character, so "12
                // 345.00" at x puts "345.00" at x + 27; columnX.value gives 0 for any column past
                // the list.
                x += (word.size() + 1) * 9;
            }
        }
        y -= kLine;
        ++onPage;
    }
    return pdf(pages);
}

} // namespace filemaker
