#pragma once

#include "gui/mainwindowhooks.h"
#include "ledger/accounts.h"

#include <QGroupBox>

class LedgerService;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;
struct LedgerChange;

// The tab "账户" of the tools page: every open account with its balance to the fen, grouped by
// kind, what each member holds and the family's net worth; add, rename (the entries follow), save
// the details, close or open again, move up and down, remove an account without entries.
// Double-clicking an account shows its entries in the main grid.
class AccountsGroup : public QGroupBox {
    Q_OBJECT
public:
    AccountsGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent);

    // Reads the accounts and their balances again; the selection stays on the same account.
    void refill();

    void addClick();
    void renameClick();
    void saveClick();
    void closeClick();
    void moveUpClick();
    void moveDownClick();
    void removeClick();
    void accountDoubleClicked();

signals:
    // An account was double-clicked: the 对账 tab follows it.
    void accountChosen(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString selectedName() const;
    void selectionMoved();
    void move(int step);
    void done(const QString& outcome);
    void noteChange(const LedgerChange& change);
    accounts::Account typedAccount() const;
    void selectByName(const QString& name);

    LedgerService& m_ledger;
    MainWindowHooks m_hooks;
    QTableWidget* m_list;
    QLabel* m_worth;
    QLabel* m_byMember;
    QLineEdit* m_name;
    QComboBox* m_kind;
    QComboBox* m_member;
    QLineEdit* m_digits;
    QLineEdit* m_opening;
    QLineEdit* m_openingDate;
    QPlainTextEdit* m_billNames;
    QCheckBox* m_showClosed;
    QPushButton* m_add;
    QPushButton* m_rename;
    QPushButton* m_save;
    QPushButton* m_close;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_remove;
    accounts::KeptBalances m_balances;
    bool m_stale = true;
};
