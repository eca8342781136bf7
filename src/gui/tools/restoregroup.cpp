#include "gui/tools/restoregroup.h"

#include "gui/listtable.h"
#include "ledger/ledgerservice.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTableWidget>

namespace {

enum Column { FileName, Modified, Records, Income, Expense, Net, ColumnCount };

// Shown across the counts of a file that is still being read.
const QString kReading = QStringLiteral("正在读取…");

QTableWidgetItem* numberCell(qint64 value)
{
    return listCell(platform::intText(value), Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

RestoreGroup::RestoreGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("恢复数据库"), parent)
    , m_ledger(ledger)
    , m_hooks(std::move(hooks))
    , m_table(new QTableWidget(0, ColumnCount, this))
    , m_restoreButton(new QPushButton(QStringLiteral("恢复"), this))
    , m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("restoreGroup"));

    m_table->setObjectName(QStringLiteral("backupTable"));
    m_table->setAccessibleName(QStringLiteral("备份列表"));
    m_table->setGeometry(8, 20, 729, 240);
    setUpListTable(m_table,
                   {QStringLiteral("文件名"), QStringLiteral("修改时间"), QStringLiteral("记录数"), QStringLiteral("收入"),
                    QStringLiteral("支出"), QStringLiteral("结余")},
                   {210, 150, 70, 95, 95, 95});

    m_restoreButton->setObjectName(QStringLiteral("restoreButton"));
    m_restoreButton->setGeometry(8, 266, 75, 25);
    m_restoreButton->setEnabled(false);
    m_note->setObjectName(QStringLiteral("restoreNote"));
    m_note->setGeometry(96, 270, 641, 18);

    connect(m_table, &QTableWidget::itemSelectionChanged, this, &RestoreGroup::updateButton);
    platform::bindHandler(m_restoreButton, &QPushButton::clicked, this, &RestoreGroup::restoreSelected);
    connect(&m_reader, &BackupReader::read, this, [this](const ledgerrestore::BackupInfo& info) {
        platform::runGuarded([this, &info] { backupRead(info); });
    });
}

void RestoreGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Shown with its page: the backups may have changed since the page was last looked at.
    if (!event->spontaneous())
        platform::runGuarded([this] { refill(); });
}

void RestoreGroup::refill()
{
    const ledgerrestore::BackupInfo* selected = selectedBackup();
    const QString selectedPath = selected ? selected->path : QString();

    // Names and times now; what the reader already knows at once, the rest as it is read.
    m_backups = ledgerrestore::listBackupFiles(platform::programFolder());
    for (ledgerrestore::BackupInfo& backup : m_backups) {
        if (const std::optional<ledgerrestore::BackupInfo> known = m_reader.known(backup))
            backup = *known;
    }
    m_reader.request(m_backups);
    m_table->clearSelection();
    m_table->clearSpans();
    m_table->setRowCount(int(m_backups.size()));
    for (int row = 0; row < int(m_backups.size()); ++row)
        fillRow(row, m_backups.at(row));

    for (int row = 0; row < int(m_backups.size()); ++row) {
        if (!selectedPath.isEmpty() && m_backups.at(row).path == selectedPath)
            m_table->selectRow(row);
    }
    updateButton();
}

void RestoreGroup::fillRow(int row, const ledgerrestore::BackupInfo& backup)
{
    m_table->setItem(row, FileName, listCell(backup.fileName));
    const QDateTime modified = backup.modified;
    m_table->setItem(row, Modified,
                     listCell(platform::dateText(modified.date()) + u' ' + platform::timeText(modified.time())));
    for (int column = Records; column < ColumnCount; ++column)
        m_table->setItem(row, column, listCell(QString()));
    // A row filled again loses the spans of what it showed before ("正在读取…" spans the counts).
    for (const int column : {Records, Income}) {
        if (m_table->columnSpan(row, column) > 1)
            m_table->setSpan(row, column, 1, 1);
    }

    if (!backup.checked) {
        m_table->setItem(row, Records, listCell(kReading));
        m_table->setSpan(row, Records, 1, ColumnCount - Records);
        return;
    }
    if (!backup.restorable()) {
        m_table->setItem(row, Records, listCell(QStringLiteral("无法读取: ") + backup.problem));
        m_table->setSpan(row, Records, 1, ColumnCount - Records);
        return;
    }
    m_table->setItem(row, Records, numberCell(backup.records));
    if (!backup.net) {
        m_table->setItem(row, Income, listCell(QStringLiteral("无法统计: ") + backup.totalsProblem));
        m_table->setSpan(row, Income, 1, ColumnCount - Income);
        return;
    }
    m_table->setItem(row, Income, numberCell(*backup.income));
    m_table->setItem(row, Expense, numberCell(*backup.expense));
    m_table->setItem(row, Net, numberCell(*backup.net));
}

void RestoreGroup::backupRead(const ledgerrestore::BackupInfo& info)
{
    for (int row = 0; row < int(m_backups.size()); ++row) {
        ledgerrestore::BackupInfo& backup = m_backups[row];
        if (backup.path != info.path || backup.checked)
            continue;
        if (!(backup.stamp == info.stamp)) {
            // The file changed between the listing and its reading: list it again as it is now.
            refill();
            return;
        }
        backup = info;
        fillRow(row, backup);
        updateButton();
        return;
    }
}

const ledgerrestore::BackupInfo* RestoreGroup::selectedBackup() const
{
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = items.first()->row();
    return row < int(m_backups.size()) ? &m_backups.at(row) : nullptr;
}

void RestoreGroup::updateButton()
{
    const ledgerrestore::BackupInfo* backup = selectedBackup();
    m_restoreButton->setEnabled(backup && backup->restorable());
}

void RestoreGroup::restoreSelected()
{
    const ledgerrestore::BackupInfo* selected = selectedBackup();
    if (!selected || !selected->restorable())
        return;
    const QString name = selected->fileName;
    const QString path = selected->path;
    if (!platform::confirm(QStringLiteral("用备份 %1 替换当前数据库吗? 替换前会先备份当前数据库。").arg(name)))
        return;
    const platform::Database* ledger = m_ledger.database();
    if (!ledger)
        throw platform::Error(QStringLiteral("数据库没有打开,不能恢复"));

    // The table shows the folder as the restore leaves it, whatever happens.
    const auto refillAfter = qScopeGuard([this] { platform::runGuarded([this] { refill(); }); });

    // The editor and the delete confirmation act on a row of the ledger about to be replaced.
    m_hooks.closeEditors();

    // Read and checked before anything is written: a backup that is no ledger changes nothing.
    ledgerrestore::BackupCopy copy(path);

    // The ledger as it is now goes to a file of its own, never over a backup: restoring the day's
    // backup on its day must not replace that very backup with what the restore undoes.
    const QString folder = platform::programFolder();
    const QString before =
        ledgerrestore::backUpBeforeRestore(folder + QStringLiteral("data.mdb"), folder, QDateTime::currentDateTime());

    copy.restoreInto(m_ledger);
    m_note->setText(QStringLiteral("恢复前的数据已备份为 ") + before);

    // Panel 4 tells of the restore even when the refresh fails on an amount of the restored ledger.
    const QString done = QStringLiteral("已恢复: ") + name + QStringLiteral(",恢复前的数据已备份为 ") + before;
    try {
        m_hooks.refresh();
    } catch (...) {
        m_hooks.report(done);
        throw;
    }
    m_hooks.report(done);
}
