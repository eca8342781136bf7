#pragma once

#include "ledger/budget.h"
#include "ledger/ledgerreport.h"

#include <QFont>
#include <QObject>

class LedgerService;
class QChart;
class QTableWidget;
class QTableWidgetItem;

// The reports page's view "预算执行": the month's spending per category against its budget, in
// the page's table and chart. The budgets are edited in the table's 每月预算 cells and written at
// once through the ledger service; the view re-reads them after every committed change of them.
class BudgetView : public QObject {
    Q_OBJECT
public:
    BudgetView(LedgerService& ledger, QTableWidget* table, QObject* parent = nullptr);

    // The view's table of the month (1 to 12), counted from the report against the budgets and
    // the family's category list.
    ReportTable table(const LedgerReport& report, int year, int month);
    // Horizontal bars of spending against budget per category of the last table.
    void drawChart(QChart* chart, const QFont& font) const;
    // Opens the budget cells of the table, which shows the last table, to editing and marks the
    // rows over budget.
    void markTable();
    // Whether the table shows this view: only then is an edited cell a budget.
    void setShown(bool shown) { m_shown = shown; }
    // The budgets are read again for the next table.
    void markStale() { m_budgetsStale = true; }

signals:
    // The outcome of an edit, for the main window's status bar.
    void statusMessage(const QString& text);
    // The budgets changed or an edit was refused: the shown table is out of date.
    void changed();

private:
    void cellEdited(QTableWidgetItem* item);
    void save(const QString& category, const QString& typed);

    LedgerService& m_ledger;
    QTableWidget* m_table;
    budget::Budgets m_budgets;
    bool m_budgetsStale = true;
    bool m_shown = false;
    QList<budget::Row> m_rows;
};
