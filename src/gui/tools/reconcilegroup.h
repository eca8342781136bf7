#pragma once

#include "gui/mainwindowhooks.h"

#include <QGroupBox>

class LedgerService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableWidget;
struct LedgerChange;

// The tab "对账" of the tools page: for one account, the statement's date and closing balance,
// the ledger's balance at that date and the difference; the account's entries with their running
// balance, where the ones the statement lists are ticked and marked 已对账 with its date.
class ReconcileGroup : public QGroupBox {
    Q_OBJECT
public:
    ReconcileGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent);

    // Shows this account's entries.
    void chooseAccount(const QString& name);
    // Reads the accounts and the chosen account's entries again.
    void refill();

    void checkClick();
    void markClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString account() const;
    void accountPicked();
    void fillEntries();
    void noteChange(const LedgerChange& change);

    LedgerService& m_ledger;
    MainWindowHooks m_hooks;
    QComboBox* m_account;
    QLineEdit* m_date;
    QLineEdit* m_closing;
    QPushButton* m_check;
    QLabel* m_ledgerBalance;
    QLabel* m_difference;
    QTableWidget* m_entries;
    QPushButton* m_mark;
    bool m_stale = true;
};
