#pragma once

#include "gui/mainwindowhooks.h"
#include "ledger/ledgertrash.h"

#include "platform/core/sqlite.h"

#include <QGroupBox>

#include <optional>
#include <vector>

class LedgerService;
class QLabel;
class QPushButton;
class QShowEvent;
class QTableWidget;
struct LedgerChange;

// The group "回收站" of the tools page: the entries the program deleted, newest first, with
// "还原" to put the selected ones back and "清空回收站" to delete them all for good.
class TrashGroup : public QGroupBox {
    Q_OBJECT
public:
    TrashGroup(LedgerService& ledger, MainWindowHooks hooks, QWidget* parent);

    // Reads the 回收站 into the table again; the selection stays on its entries.
    void refill();
    // "还原": the selected entries back into the ledger in one write; a taken name is reported.
    void restoreSelected();
    // "清空回收站": after a Yes, every entry listed is deleted for good.
    void emptyTrash();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void noteChange(const LedgerChange& change);
    void markStale();
    void updateButtons();
    std::vector<qint64> selectedTrashIds() const;

    LedgerService& m_ledger;
    MainWindowHooks m_hooks;
    QTableWidget* m_table;
    QPushButton* m_restoreButton;
    QPushButton* m_emptyButton;
    QLabel* m_count;
    std::vector<ledgertrash::DeletedEntry> m_entries;
    // The ledger as it was when the table was filled: any later write, the program's own or
    // another program's, makes the next showing read it again.
    bool m_stale = true;
    std::optional<platform::Database::ChangeStamp> m_filledAt;
};
