#include "gui/tools/transfergroup.h"

#include "gui/importpreview.h"
#include "gui/zippassword.h"
#include "import/billcategories.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"
#include "import/memberfiling.h"
#include "ledger/entryrules.h"
#include "ledger/ledgerservice.h"

#include "platform/core/convert.h"
#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "platform/core/programfolder.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/handler.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv *.txt);;所有文件 (*)");
const QString kImportFilter = QStringLiteral("账单和表格 (*.csv *.xlsx *.zip *.txt);;所有文件 (*)");

// Panel 4 after "取消" in the password window or the preview.
const QString kCancelled = QStringLiteral("已取消导入");

// Far more than any household's ledger; a larger file would not fit in memory once decoded.
constexpr qint64 kLargestImport = 256 * 1024 * 1024;

const platform::Database& openLedger(const LedgerService& service)
{
    const platform::Database* connection = service.database();
    if (!connection || !connection->isOpen())
        throw platform::Error(QStringLiteral("没有打开的数据库"));
    return *connection;
}

QByteArray readImportFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw platform::Error(QStringLiteral("不能读取文件 \"%1\": 这是一个文件夹").arg(path));
    if (info.size() > kLargestImport)
        throw platform::Error(QStringLiteral("不能导入: 文件 \"%1\" 太大 (超过 256 MB)").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("不能读取文件 \"%1\": %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Error(QStringLiteral("不能读取文件 \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

// The family's category list, which the bill rows' categories come from. Only a bill needs it:
// a plain CSV imports without the list when the file cannot be read.
QStringList categoryList(bool needed)
{
    try {
        return platform::readTextLines(platform::programFolder() + QStringLiteral("XMLB.txt")).lines;
    } catch (const platform::Error&) {
        if (needed)
            throw;
        return {};
    }
}

} // namespace

TransferGroup::TransferGroup(LedgerService& service, Ledger ledger, QWidget* page)
    : QGroupBox(QStringLiteral("导入导出"), page)
    , m_service(service)
    , m_ledger(std::move(ledger))
    , m_exportButton(new QPushButton(QStringLiteral("导出CSV"), this))
    , m_importButton(new QPushButton(QStringLiteral("导入文件"), this))
    , m_note(new QLabel(QStringLiteral("导出表格中当前显示的记录;导入前先预览每一行,确认后一次全部写入。"), this))
{
    setObjectName(QStringLiteral("GroupBoxTransfer"));
    m_exportButton->setObjectName(QStringLiteral("ButtonExportCsv"));
    m_importButton->setObjectName(QStringLiteral("ButtonImportCsv"));
    m_note->setObjectName(QStringLiteral("LabelTransfer"));

    setGeometry(0, 88, 753, 56);
    m_exportButton->setGeometry(28, 20, 75, 25);
    m_importButton->setGeometry(116, 20, 75, 25);
    m_note->setGeometry(216, 24, 520, 18);

    platform::bindHandler(m_exportButton, &QPushButton::clicked, this, &TransferGroup::exportClick);
    platform::bindHandler(m_importButton, &QPushButton::clicked, this, &TransferGroup::importClick);
}

void TransferGroup::exportClick()
{
    const QString proposed = platform::programFolder()
                             + ledgertransfer::exportFileName(platform::dateText(QDate::currentDate()));
    const QString path = platform::askFile(
        window(), {platform::FileRequest::Mode::Save, QStringLiteral("导出CSV"), proposed, kCsvFilter});
    if (path.isEmpty())
        return;
    const platform::Dataset& shown = *m_ledger.shownRows;
    const QByteArray bytes = ledgertransfer::exportCsv(shown);
    try {
        platform::writeFileSafely(path, bytes);
    } catch (const platform::Error& e) {
        throw platform::Error(QStringLiteral("导出失败,没有写入文件。") + e.message());
    }
    const int rows = shown.isActive() ? shown.recordCount() : 0;
    m_ledger.report(QStringLiteral("已导出 ") + platform::intText(rows) + QStringLiteral(" 条记录"));
}

void TransferGroup::importClick()
{
    openLedger(m_service);
    importFiles(platform::askFiles(window(), {platform::FileRequest::Mode::OpenMany, QStringLiteral("导入文件"),
                                              platform::programFolder(), kImportFilter}));
}

void TransferGroup::importFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const platform::Database& ledger = openLedger(m_service);
    const importtable::PasswordPrompt askPassword = [this](const QString& archive,
                                                           const ZipPassword::TryPassword& tryPassword) {
        return ZipPassword::ask(window(), archive, tryPassword);
    };
    std::vector<importtable::Table> tables;
    for (const QString& path : paths) {
        std::optional<std::vector<importtable::Table>> read
            = importtable::readFile(QFileInfo(path).fileName(), readImportFile(path), askPassword);
        // A password question answered with "取消": nothing of any file is imported, and panel 4
        // no longer shows what an earlier import did.
        if (!read) {
            m_ledger.report(kCancelled);
            return;
        }
        std::move(read->begin(), read->end(), std::back_inserter(tables));
    }

    importrows::Source source = ledgertransfer::readTables(std::move(tables));
    // Each bill under its holder's member: the family-internal transfers are proposed once the
    // rows' verdicts are known.
    memberfiling::Family family = memberfiling::readFamily(ledger);
    memberfiling::fileUnderHolders(source, family.members);
    const bool anyBill = std::any_of(source.rows.begin(), source.rows.end(),
                                     [](const importrows::Row& row) { return row.billRow; });
    const QStringList categories = categoryList(anyBill);
    if (anyBill)
        billcategories::propose(source.rows, categories, billcategories::readLedger(ledger));
    ledgertransfer::checkRows(source.rows, entryrules::ledgerNames(ledger));
    {
        ImportPreview preview(source, window(), categories, m_ledger.addCategory);
        preview.offerMembers(m_service, std::move(family));
        if (preview.exec() != QDialog::Accepted) {
            m_ledger.report(kCancelled);
            return;
        }
    }

    const int written = ledgertransfer::writeRows(m_service, source.rows);
    // The rows are in the ledger whatever the refresh meets (an old entry's unreadable amount):
    // its failure is shown, and the outcome of the import still is.
    platform::runGuarded(m_ledger.refresh);
    m_ledger.report(QStringLiteral("已导入 ") + platform::intText(written) + QStringLiteral(" 条记录"));
}
