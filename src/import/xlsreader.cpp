#include "import/xlsreader.h"

#include "platform/core/errors.h"

#include <QTemporaryFile>

#include <freexl.h>

#include <cmath>

namespace xls {

namespace {

using namespace Qt::StringLiterals;

platform::Error refused(const QString& name, const QString& reason)
{
    return platform::Error(u"不能导入: “"_s + name + u"”: "_s + reason);
}

// FreeXL reads a path, not memory: the bytes go to a private temporary file for as long as the
// workbook is open.
class Workbook {
public:
    Workbook(const QByteArray& bytes, const QString& name)
    {
        if (!m_file.open() || m_file.write(bytes) != bytes.size() || !m_file.flush())
            throw refused(name, u"不能写入临时文件: "_s + m_file.errorString());
        m_opened = freexl_open(QFile::encodeName(m_file.fileName()).constData(), &m_handle);
    }
    ~Workbook()
    {
        // FreeXL wants its handle closed even when the opening failed.
        if (m_handle)
            freexl_close(m_handle);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool opened() const { return m_opened == FREEXL_OK; }
    const void* handle() const { return m_handle; }

private:
    QTemporaryFile m_file;
    const void* m_handle = nullptr;
    int m_opened = -1;
};

QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Fifteen digits are what a double holds exactly; the amounts have two decimals at most.
    return QString::number(value, 'g', 15);
}

QString cellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return numberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default: return {};
    }
}

} // namespace

bool isOldWorkbook(const QByteArray& bytes)
{
    // An encrypted .xlsx is a compound file too, but holds an "EncryptedPackage" stream instead
    // of a "Workbook": its name is stored in UTF-16 in the directory.
    static const QByteArray workbook("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    static const QByteArray book("B\0o\0o\0k\0", 8);
    return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && (bytes.contains(workbook) || bytes.contains(book));
}

csv::Table readFirstSheet(const QByteArray& bytes, const QString& name)
{
    Workbook workbook(bytes, name);
    if (!workbook.opened())
        throw refused(name, u"不是能读取的 Excel 文件 (.xls), 文件可能已损坏"_s);
    unsigned int info = 0;
    if (freexl_get_info(workbook.handle(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw refused(name, u"Excel 文件设置了密码, 请在 Excel 中取消密码后再导入"_s);
    if (freexl_get_info(workbook.handle(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        throw refused(name, u"Excel 文件中没有工作表"_s);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(workbook.handle(), 0) != FREEXL_OK
        || freexl_worksheet_dimensions(workbook.handle(), &rows, &columns) != FREEXL_OK)
        throw refused(name, u"不能读取 Excel 文件的第一个工作表"_s);
    if (qint64(rows) * columns > csv::kLargestCellCount)
        throw refused(name, csv::tooManyCellsText());

    csv::Table table;
    QStringList record;
    for (unsigned int r = 0; r < rows; ++r) {
        record.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            record.append(freexl_get_cell_value(workbook.handle(), r, c, &cell) == FREEXL_OK ? cellText(cell) : QString());
        }
        while (!record.isEmpty() && record.last().isEmpty())
            record.removeLast();
        // Empty rows hold no record, as an empty line of a CSV holds none.
        if (!record.isEmpty())
            table.appendRecord(record, int(r + 1));
    }
    return table;
}

} // namespace xls
