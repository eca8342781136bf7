#include "import/importtable.h"

#include "import/xlsxreader.h"
#include "import/ziparchive.h"

#include "platform/core/errors.h"
#include "platform/core/textfile.h"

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
        if (!entry.encrypted || !m_password.isEmpty()) {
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

// The bytes of an old Excel file (.xls) or of a workbook encrypted by Excel: a compound file.
bool isCompoundFile(const QByteArray& bytes)
{
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

Table workbookTable(const QString& name, const QByteArray& bytes, EntryReading& reading)
{
    const ZipArchive workbook(bytes, name);
    if (!xlsx::isWorkbook(workbook))
        throw refused(name, u"不是 Excel 工作簿 (.xlsx)"_s);
    return {name, xlsx::readFirstSheet(workbook, reading.readerOf(workbook)), true};
}

Table tableOf(const QString& name, const QByteArray& bytes, EntryReading& reading)
{
    if (ZipArchive::looksLikeZip(bytes))
        return workbookTable(name, bytes, reading);
    if (isCompoundFile(bytes))
        throw refused(name, u"这是旧版 Excel 文件 (.xls) 或加了密码的工作簿, 请在 Excel 中另存为 .xlsx 或 CSV 后再导入"_s);
    return fromText(name, platform::decodeForeignText(bytes));
}

std::vector<Table> tablesOf(const QString& name, const QByteArray& bytes, EntryReading& reading)
{
    if (!ZipArchive::looksLikeZip(bytes))
        return {tableOf(name, bytes, reading)};
    const ZipArchive archive(bytes, name);
    if (xlsx::isWorkbook(archive))
        return {{name, xlsx::readFirstSheet(archive, reading.readerOf(archive)), true}};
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
    return {name, csv::parse(text, csv::separatorOf(firstLine)), false};
}

} // namespace importtable
