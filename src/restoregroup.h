#pragma once

#include "ledgerrestore.h"

#include <QGroupBox>
#include <QList>

class QPushButton;
class QShowEvent;
class QTableWidget;
class TForm1;

// The group "恢复数据库" of the tools page: the table of the program folder's backups and the
// button "恢复" that puts the selected one back into the open ledger.
class RestoreGroup : public QGroupBox {
    Q_OBJECT
public:
    RestoreGroup(TForm1& mainWindow, QWidget* parent);

    // Reads the program folder's backups into the table again; the selection stays on its file.
    void refill();
    // "恢复": after a Yes, backs up the current ledger as the day's backup, then restores the
    // selected backup into the ledger and runs the full refresh.
    void restoreSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillRow(int row, const ledgerrestore::BackupInfo& backup);
    const ledgerrestore::BackupInfo* selectedBackup() const;
    void updateButton();

    TForm1& m_mainWindow;
    QTableWidget* m_table;
    QPushButton* m_restoreButton;
    QList<ledgerrestore::BackupInfo> m_backups;
};
