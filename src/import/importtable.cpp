#include "import/importtable.h"

#include "import/pdfstatement.h"
#include "import/xlsreader.h"
#include "import/xlsxreader.h"
#include "import/ziparchive.h"

#include "platform/core/errors.h"
#include "platform/core/textfile.h"

#include <algorithm>

namespace importtable {

namespace {

using namespace Qt::StringLiterals;

// The user cancelled a password question: the reading ends, and nothing is imported.
struct Cancelled {};

platform::Error refused(const QString& file, const QString& reason)
{
    return platform::Error(u"不能导入: “"_s + file + u"”: "_s + reason);
}

// A ZIP's entries worth reading: bills and tables, not folders, and not the "._" shadow files
// that macOS packs beside each file.
bool isReadableEntry(const ZipArchive::Entry& entry)
{
    if (entry.isFolder || entry.name.startsWith(u"__MACOSX/"))
        return false;
    const QString fileName = entry.name.section(u'/', -1);
    if (fileName.startsWith(u"._"))
        return false;
    const QString suffix = fileName.section(u'.', -1).toLower();
    return fileName.contains(u'.') && (suffix == u"csv" || suffix == u"xlsx" || suffix == u"txt");
}

// Reads the entries of the archives inside one chosen file: asks for a password when an entry
// is encrypted and the last right one does not open it, and refuses the file once all it unpacks
// to passes the limit of one entry. The password lives only while the file is read.
class EntryReading {
public:
    explicit EntryReading(const PasswordPrompt& prompt)
        : m_prompt(prompt)
    {
    }
    ~EntryReading() { m_password.fill('\0'); }
    EntryReading(const EntryReading&) = delete;
    EntryReading& operator=(const EntryReading&) = delete;

    QByteArray read(const ZipArchive& archive, const ZipArchive::Entry& entry)
    {
        QByteArray out;
        // An encryption no password reads is refused at once, without asking.
        if (!entry.encrypted || entry.unknownEncryption || !m_password.isEmpty()) {
            if (archive.read(entry, out, m_password) == ZipArchive::Outcome::Read)
                return counted(archive, std::move(out));
        }
        if (!m_prompt)
            throw refused(archive.archiveName(), u"文件已加密"_s);
        const bool opened = m_prompt(archive.archiveName(), [&](const QByteArray& password) {
            if (archive.read(entry, out, password) != ZipArchive::Outcome::Read)
                return false;
            m_password.fill('\0');
            m_password = password;
            return true;
        });
        if (!opened)
            throw Cancelled{};
        return counted(archive, std::move(out));
    }

    xlsx::EntryReader readerOf(const ZipArchive& archive)
    {
        return [this, &archive](const ZipArchive::Entry& entry) { return read(archive, entry); };
    }

private:
    QByteArray counted(const ZipArchive& archive, QByteArray bytes)
    {
        m_total += bytes.size();
        if (m_total > ZipArchive::kLargestEntry)
            throw refused(archive.archiveName(), u"解压后超过 256 MB"_s);
        return bytes;
    }

    const PasswordPrompt& m_prompt;
    QByteArray m_password;
    qint64 m_total = 0;
};

constexpr int kHeadLines = 5;
constexpr qsizetype kHeadWidth = 60;
const QString kBinary = u"(二进制内容)"_s;

// Characters that text files do not hold: control characters but the tab, and what an
// undecodable byte became.
bool isNoise(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || u == 0xFFFD || (u >= 0xE000 && u < 0xF900);
}

// A line as the message shows it: tabs as blanks, cut to kHeadWidth characters.
QString headLine(QStringView line)
{
    if (std::any_of(line.begin(), line.end(), isNoise))
        return kBinary;
    QString shown = line.trimmed().toString();
    shown.replace(u'\t', u' ');
    if (shown.size() > kHeadWidth) {
        // Never half a surrogate pair.
        qsizetype cut = kHeadWidth;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + u'…';
    }
    return shown;
}

// Up to kHeadLines lines with text; a run of noise once.
void appendHead(QStringList& head, const QString& line)
{
    if (head.size() < kHeadLines && !line.isEmpty() && !(line == kBinary && !head.isEmpty() && head.last() == kBinary))
        head.append(line);
}

QStringList headOfText(QStringView text)
{
    QStringList head;
    // A NUL among the first bytes: a binary file, whatever else it holds.
    if (text.first(std::min<qsizetype>(text.size(), 4096)).contains(QChar(u'\0')))
        return {kBinary};
    for (QStringView rest = text; !rest.isEmpty() && head.size() < kHeadLines;) {
        const QStringView line = csv::firstLine(rest.first(std::min<qsizetype>(rest.size(), 4096)));
        if (!line.trimmed().isEmpty())
            appendHead(head, headLine(line));
        rest = rest.sliced(line.size());
        while (!rest.isEmpty() && (rest.front() == u'\r' || rest.front() == u'\n'))
            rest = rest.sliced(1);
        // A line longer than the part looked at: the rest of it is no new line.
        if (line.size() == 4096)
            break;
    }
    return head;
}

QStringList headOfRecords(const csv::Table& cells)
{
    QStringList head;
    for (std::size_t i = 0; i < cells.size() && head.size() < kHeadLines; ++i) {
        QStringList shown;
        for (qsizetype c = 0; c < cells.width(i); ++c)
            shown.append(cells.cell(i, c).left(kHeadWidth + 1).toString());
        while (!shown.isEmpty() && shown.last().trimmed().isEmpty())
            shown.removeLast();
        if (!shown.isEmpty())
            appendHead(head, headLine(shown.join(u',')));
    }
    return head;
}

// The bytes of an old Excel file (.xls) or of a workbook encrypted by Excel: a compound file.
bool isCompoundFile(const QByteArray& bytes)
{
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

Table sheetTable(const QString& name, const ZipArchive& workbook, EntryReading& reading)
{
    Table table{name, xlsx::readFirstSheet(workbook, reading.readerOf(workbook)), true, {}};
    table.head = headOfRecords(table.cells);
    return table;
}

Table workbookTable(const QString& name, const QByteArray& bytes, EntryReading& reading)
{
    const ZipArchive workbook(bytes, name);
    if (!xlsx::isWorkbook(workbook))
        throw refused(name, u"不是 Excel 工作簿 (.xlsx)"_s);
    return sheetTable(name, workbook, reading);
}

Table tableOf(const QString& name, const QByteArray& bytes, EntryReading& reading)
{
    if (ZipArchive::looksLikeZip(bytes))
        return workbookTable(name, bytes, reading);
    if (pdfstatement::isPdf(bytes)) {
        Table table{name, pdfstatement::readStatement(bytes, name), false, {}};
        table.head = headOfRecords(table.cells);
        return table;
    }
    if (xls::isOldWorkbook(bytes)) {
        Table table{name, xls::readFirstSheet(bytes, name), true, {}};
        table.head = headOfRecords(table.cells);
        return table;
    }
    if (isCompoundFile(bytes))
        throw refused(name, u"这是加了密码的工作簿, 请在 Excel 中取消密码或另存为 .xlsx 或 CSV 后再导入"_s);
    return fromText(name, platform::decodeForeignText(bytes));
}

std::vector<Table> tablesOf(const QString& name, const QByteArray& bytes, EntryReading& reading)
{
    if (!ZipArchive::looksLikeZip(bytes))
        return {tableOf(name, bytes, reading)};
    const ZipArchive archive(bytes, name);
    if (xlsx::isWorkbook(archive))
        return {sheetTable(name, archive, reading)};
    // Every entry is unpacked before any is parsed, so that the limit on all of them together
    // refuses a bomb of many entries before the work of reading them.
    std::vector<std::pair<QString, QByteArray>> contents;
    for (const ZipArchive::Entry& entry : archive.entries()) {
        if (isReadableEntry(entry))
            contents.emplace_back(name + u'/' + entry.name, reading.read(archive, entry));
    }
    if (contents.empty())
        throw refused(name, u"压缩包中没有可以导入的文件 (.csv、.xlsx、.txt)"_s);
    std::vector<Table> tables;
    for (auto& [entryName, bytes] : contents) {
        tables.push_back(tableOf(entryName, bytes, reading));
        bytes = QByteArray();
    }
    return tables;
}

} // namespace

std::optional<std::vector<Table>> readFile(const QString& name, const QByteArray& bytes, const PasswordPrompt& prompt)
{
    EntryReading reading(prompt);
    try {
        return tablesOf(name, bytes, reading);
    } catch (const Cancelled&) {
        return std::nullopt;
    }
}

Table fromText(const QString& name, QStringView text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text = text.sliced(1);
    // The first line with text decides: a file may start with blank lines.
    QStringView firstLine;
    for (QStringView rest = text; !rest.isEmpty();) {
        const QStringView line = csv::firstLine(rest);
        if (!line.trimmed().isEmpty()) {
            firstLine = line;
            break;
        }
        rest = rest.sliced(line.size());
        while (!rest.isEmpty() && (rest.front() == u'\r' || rest.front() == u'\n'))
            rest = rest.sliced(1);
    }
    Table table{name, csv::parse(text, csv::separatorOf(firstLine)), false, headOfText(text)};
    if (table.cells.tooManyCells)
        throw refused(name, table.cells.error);
    return table;
}

QString unrecognisedText(const Table& table)
{
    QString text = u"“"_s + table.name
                   + u"”: 不是能识别的账单或导出文件。能导入: 支付宝账单 (2019-2026)、微信支付账单 (CSV 或 .xlsx)、京东交易流水、美团账单、工商银行借记卡明细 (CSV)、建设银行借记卡明细和中信银行信用卡账单 (.xls)、招商银行/中国银行/农业银行/交通银行对账单 (PDF)、本程序导出的 CSV。"_s;
    if (table.head == QStringList{kBinary})
        return text + u"文件开头: "_s + kBinary;
    if (!table.head.isEmpty())
        text += u"\n文件开头:\n"_s + table.head.join(u'\n');
    return text;
}

} // namespace importtable
