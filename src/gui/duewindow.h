#pragma once

#include "ledger/recurring.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// "待记入的定期收支": every due occurrence of the recurring rules, one row each with a tick box,
// ticked by default. "记入" hands the list with its ticks to `enter` and closes once that went
// through; "以后再说" and the close button write nothing.
class DueWindow : public QDialog {
    Q_OBJECT
public:
    using Enter = std::function<void(const std::vector<recurring::Occurrence>&)>;

    DueWindow(std::vector<recurring::Occurrence> occurrences, Enter enter, QWidget* parent);

    void enterClick();

private:
    void fillRow(int row, const recurring::Occurrence& occurrence);
    void tickChanged(int row);
    void updateSummary();

    std::vector<recurring::Occurrence> m_occurrences;
    Enter m_enter;
    QLabel* m_summary;
    QTableWidget* m_table;
    QPushButton* m_enterButton;
    QPushButton* m_laterButton;
};
