/*
 * Exports the rows the main window shows to a CSV file, and imports bill and table files into the
 * ledger in three steps. prepareImport reads every chosen file, asking for ZIP passwords through a
 * dialog; ImportPreview then shows the rows; only on acceptance does writeRows store them. Export
 * and import both end with a line for the hooks' report, and an import also runs the hooks'
 * refresh. Failures are thrown as platform::Error carrying a message for the user.
 */
#include "gui/tools/transfergroup.h"

#include "gui/importpreview.h"
#include "gui/zippassword.h"
#include "import/importpipeline.h"
#include "import/ledgertransfer.h"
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
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace {

const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv *.txt);;所有文件 (*)");
const QString kImportFilter = QStringLiteral("账单和表格 (*.csv *.xlsx *.zip *.txt);;所有文件 (*)");

// Panel 4 after "取消" in the password window or the preview.
const QString kCancelled = QStringLiteral("已取消导入");

// Returns the open connection or throws, so a missing or closed database stops an import before
// any dialog opens or file is read.
const platform::Database& openLedger(const LedgerService& service)
{
    const platform::Database* connection = service.database();
    if (!connection || !connection->isOpen())
        throw platform::Error(QStringLiteral("没有打开的数据库"));
    return *connection;
}

// The family's category list, which the bill rows' categories come from.
QStringList categoryList()
{
    return platform::readTextLines(platform::programFolder() + QStringLiteral("XMLB.txt")).lines;
}

} // namespace

TransferGroup::TransferGroup(LedgerService& service, MainWindowHooks hooks, QWidget* page)
    : QGroupBox(QStringLiteral("导入导出"), page)
    , m_service(service)
    , m_hooks(std::move(hooks))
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
    // Proposes a file in the program folder named after today's date; the dialog may change both.
    const QString proposed = platform::programFolder()
                             + ledgertransfer::exportFileName(platform::dateText(QDate::currentDate()));
    const QString path = platform::askFile(
        window(), {platform::FileRequest::Mode::Save, QStringLiteral("导出CSV"), proposed, kCsvFilter});
    // An empty path is the dialog's cancel: nothing is written or reported.
    if (path.isEmpty())
        return;
    // Dereferenced without a check, so the shownRows hook must be set for export.
    const platform::Dataset& shown = *m_hooks.shownRows;
    const QByteArray bytes = ledgertransfer::exportCsv(shown);
    try {
        // The write's error is thrown again with a leading sentence saying no file was written,
        // keeping its own message.
        platform::writeFileSafely(path, bytes);
    } catch (const platform::Error& e) {
        throw platform::Error(QStringLiteral("导出失败,没有写入文件。") + e.message());
    }
    // An inactive dataset is reported as 0 records.
    const int rows = shown.isActive() ? shown.recordCount() : 0;
    m_hooks.report(QStringLiteral("已导出 ") + platform::intText(rows) + QStringLiteral(" 条记录"));
}

void TransferGroup::importClick()
{
    // Called only for its check: without an open ledger the file dialog never opens.
    openLedger(m_service);
    importFiles(platform::askFiles(window(), {platform::FileRequest::Mode::OpenMany, QStringLiteral("导入文件"),
                                              platform::programFolder(), kImportFilter}));
}

void TransferGroup::importFiles(const QStringList& paths)
{
    // No paths, as after a cancelled dialog, reports nothing, so panel 4 keeps its earlier
    // message.
    if (paths.isEmpty())
        return;
    // Checked again because dropped files reach importFiles without importClick.
    const platform::Database& ledger = openLedger(m_service);
    // Called by prepareImport when an archive needs a password, with the archive and a function
    // that tests a guess.
    const importtable::PasswordPrompt askPassword = [this](const QString& archive,
                                                           const ZipPassword::TryPassword& tryPassword) {
        return ZipPassword::ask(window(), archive, tryPassword);
    };
    std::vector<importpipeline::ChosenFile> files;
    for (const QString& path : paths)
        files.push_back(importpipeline::ChosenFile::atPath(path));
    std::optional<importpipeline::Prepared> prepared = importpipeline::prepareImport(files, ledger, categoryList, askPassword);
    // A password question answered with "取消": nothing of any file is imported, and panel 4
    // no longer shows what an earlier import did.
    if (!prepared) {
        m_hooks.report(kCancelled);
        return;
    }
    // The preview gets this same source, and its rows are what writeRows stores once the preview
    // closes.
    importrows::Source& source = prepared->source;
    {
        ImportPreview preview(source, window(), prepared->categories, m_hooks.addCategory);
        // family is moved into the preview and is not read from prepared afterwards.
        preview.offerMembers(m_service, std::move(prepared->family));
        if (preview.exec() != QDialog::Accepted) {
            m_hooks.report(kCancelled);
            return;
        }
    }

    // The report uses writeRows' return, not the number of previewed rows.
    const int written = ledgertransfer::writeRows(m_service, source.rows);
    // The rows are in the ledger whatever the refresh meets (an old entry's unreadable amount):
    // its failure is shown, and the outcome of the import still is.
    platform::runGuarded(m_hooks.refresh);
    m_hooks.report(QStringLiteral("已导入 ") + platform::intText(written) + QStringLiteral(" 条记录"));
}
