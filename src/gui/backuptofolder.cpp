/*
 * Asks for a folder and writes the ledger's backup copy into it under the name "备份" uses, asking
 * before anything already at that path is replaced, then reports success or failure. The folder
 * chosen is proposed again next time.
 */
#include "gui/backuptofolder.h"

#include "platform/core/backup.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/handler.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A symbolic link counts even when its target is gone, since exists() follows the link and reports
// false for it.
bool somethingAt(const QString& path)
{
    const QFileInfo target(path);
    return target.exists() || target.isSymLink();
}

} // namespace

BackupToFolderButton::BackupToFolderButton(Window window, QWidget* parent)
    : QPushButton(QStringLiteral("备份到…"), parent)
    , m_window(std::move(window))
{
    setObjectName(QStringLiteral("ButtonBackupTo"));
    setToolTip(QStringLiteral("把数据库备份到另一个文件夹 (U 盘、网络共享), 文件名与“备份”相同"));
    platform::bindHandler(this, &QPushButton::clicked, this, &BackupToFolderButton::backUp);
}

void BackupToFolderButton::backUp()
{
    // The dialog stands above any window that must stay on top, else above this button's window.
    QWidget* above = platform::windowToStandAbove();
    const QString folder = platform::askFile(
        above ? above : window(), {platform::FileRequest::Mode::Folder, QStringLiteral("备份到"),
                                   m_folder.isEmpty() ? platform::programFolder() : m_folder, QString()});
    if (folder.isEmpty())
        return;
    m_folder = folder;
    const QString source = platform::programFolder() + QStringLiteral("data.mdb");
    const QString target = QDir(folder).filePath(platform::backupFileName(m_window.nameText()));

    bool done = false;
    // When a file appears between the look and the new-file write, the write reports Exists and
    // the loop returns to ask about replacing it.
    for (;;) {
        if (somethingAt(target)) {
            if (!platform::confirm(QStringLiteral("%1 已经存在,要替换它吗?").arg(QDir::toNativeSeparators(target))))
                return;
            done = platform::backupDatabase(source, target);
            break;
        }
        // Nothing there when looked at: the copy must not replace a file that comes meanwhile
        // without asking first.
        const platform::NewBackup result = platform::backupDatabaseAsNew(source, target);
        if (result != platform::NewBackup::Exists) {
            done = result == platform::NewBackup::Written;
            break;
        }
    }
    // written runs only after a copy was made, on either path.
    if (done && m_window.written)
        m_window.written();
    platform::showMessage(done ? QStringLiteral("备份数据库,成功!") : QStringLiteral("备份数据库,失败!"));
}
