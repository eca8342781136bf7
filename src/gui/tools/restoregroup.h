#pragma once

#include "gui/mainwindowhooks.h"
#include "ledger/backupreader.h"
#include "ledger/ledgerrestore.h"

#include <QGroupBox>
#include <QList>

#include <functional>

class LedgerService;
class QLabel;
class QPushButton;
class QShowEvent;
class QTableWidget;

// The group "恢复数据库" of the tools page: the table of the program folder's backups and the
// button "恢复" that puts the selected one back into the open ledger. The table shows each file's
// name and time at once; its counts and checks fill in as they are read away from the window.
class RestoreGroup : public QGroupBox {
    Q_OBJECT
public:
    // What the group needs of the main window, handed over by it.
    // Uses the hooks' closeEditors, refresh and report.
    RestoreGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent);

    // Lists the program folder's backups in the table again, the selection staying on its file;
    // the rows not read yet fill in later.
    void refill();
    // "恢复": after a Yes, backs up the current ledger under a name of its own, then restores the
    // selected backup into the ledger and runs the full refresh.
    void restoreSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillRow(int row, const ledgerrestore::BackupInfo& backup);
    void backupRead(const ledgerrestore::BackupInfo& info);
    const ledgerrestore::BackupInfo* selectedBackup() const;
    void updateButton();

    LedgerService& m_ledger;
    MainWindowHooks m_hooks;
    QTableWidget* m_table;
    QPushButton* m_restoreButton;
    // Beside "恢复": where the ledger as it was before the last restore went.
    QLabel* m_note;
    QList<ledgerrestore::BackupInfo> m_backups;
    BackupReader m_reader;
};
