#pragma once

#include "ledger/budget.h"

#include "platform/core/sqlite.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class LedgerService;
class QComboBox;
class QLabel;

// The record editor's budget lines: under the amount of each tab, the month's spending of the
// entry's category against its budget, with the amount as it is being typed. The month's sums are
// kept and follow the ledger service's changes, so a keystroke costs a look-up, not a count.
class BudgetLines : public QObject {
    Q_OBJECT
public:
    explicit BudgetLines(LedgerService& ledger, QObject* parent = nullptr);

    // What one line reads from its tab.
    struct Fields {
        QComboBox* category = nullptr;
        QComboBox* kind = nullptr;
        // A QLineEdit or an editable QComboBox.
        QWidget* date = nullptr;
        QComboBox* amount = nullptr;
        // The stored row the tab changes, whose amount the typed one replaces; none on the add tab.
        std::function<std::optional<qint64>()> storedRow;
    };
    // Shows the line of these fields in `label` while it is visible, following every change.
    void add(QLabel* label, Fields fields);

private:
    struct Line {
        QLabel* label = nullptr;
        Fields fields;
    };
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showLine(const Line& line);
    void showVisibleLines();
    void bringUpToDate(const platform::Database& database);

    LedgerService& m_ledger;
    std::vector<Line> m_lines;
    budget::MonthSpending m_spending;
    budget::Budgets m_budgets;
    bool m_spendingStale = true;
    bool m_budgetsStale = true;
    // The ledger as the kept sums last saw it: another program's write makes it differ.
    std::optional<platform::Database::ChangeStamp> m_seen;
};
