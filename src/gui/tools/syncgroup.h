#pragma once

#include "gui/mainwindowhooks.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;

namespace syncing {
class SyncEngine;
}

// The tab "多台电脑" of the tools page: the shared folder (同步文件夹) and this computer's name,
// kept in sync.ini beside the ledger; the optional 同步密码; "立即同步"; and every other computer
// seen in the folder with the time of its last record and how far this computer has read it.
class SyncGroup : public QGroupBox {
    Q_OBJECT
public:
    SyncGroup(syncing::SyncEngine& engine, MainWindowHooks hooks, QWidget* parent);

    // Shows the settings, the state and the computers as they are now.
    void refill();

    void chooseFolderClick();
    void saveClick();
    void passwordClick();
    void syncNowClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    syncing::SyncEngine& m_engine;
    MainWindowHooks m_hooks;
    QLineEdit* m_folder;
    QPushButton* m_choose;
    QLineEdit* m_machine;
    QPushButton* m_save;
    QLineEdit* m_password;
    QPushButton* m_setPassword;
    QPushButton* m_syncNow;
    QLabel* m_state;
    QTableWidget* m_computers;
};
