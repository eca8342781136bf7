#pragma once

#include "gui/mainwindowhooks.h"

#include <QGroupBox>

class LedgerService;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
struct LedgerChange;

// The tab "家庭成员" of the tools page: the family's members in order with their entry counts;
// add, rename (the entries follow), move up and down, remove (its entries to the member chosen
// under "记录归入"); each member's bill holder names; and this computer's own member.
class MembersGroup : public QGroupBox {
    Q_OBJECT
public:
    MembersGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent);

    // Reads the members again; the selection stays on the same member.
    void refill();

    void addClick();
    void renameClick();
    void moveUpClick();
    void moveDownClick();
    void removeClick();
    void saveHoldersClick();
    void ownMemberPicked();

signals:
    // The list of members or this computer's member changed.
    void membersChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString selectedName() const;
    void selectionMoved();
    void move(int step);
    void done(const QString& outcome);
    void noteChange(const LedgerChange& change);

    LedgerService& m_ledger;
    MainWindowHooks m_hooks;
    QTableWidget* m_list;
    QLineEdit* m_name;
    QPushButton* m_add;
    QPushButton* m_rename;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_remove;
    QComboBox* m_heir;
    QPlainTextEdit* m_holders;
    QPushButton* m_saveHolders;
    QComboBox* m_own;
    bool m_stale = true;
};
