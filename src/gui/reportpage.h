#pragma once

#include "ledger/ledgerreport.h"
#include "ledger/memberreport.h"

#include "platform/core/sqlite.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class BudgetView;
class LedgerService;
struct LedgerChange;
class QChart;
class QChartView;
class QComboBox;

namespace Ui {
class ReportPage;
}

// The reports page "统计报表": a chart of the chosen view beside its table of figures. It reads
// the ledger through its own statement on the service's connection, and only while it is shown:
// a write that the service announces marks it stale until then. A search or a date view changes
// nothing and leaves it as it is. In the budget view the budgets are edited in the table.
class ReportPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportPage(LedgerService& ledger, QWidget* parent = nullptr);
    ~ReportPage() override;

    const std::unique_ptr<Ui::ReportPage> ui;

    QChartView* chartView() const { return m_chartView; }
    ReportView currentView() const;
    int currentYear() const;
    // The month (1 to 12) of the budget view.
    int currentMonth() const;
    // The figures of the whole family, as last computed.
    const LedgerReport& report() const { return m_report; }
    // The figures the view shows: those of the member chosen in "成员", or the whole family's.
    const LedgerReport& shownReport(ReportView view) const;
    // The member chosen in "成员": none for "全部", empty for "(未指定)".
    std::optional<QString> chosenMember() const;

    // The ledger may have changed: recomputes at once while shown, else when next shown.
    void markStale();
    // Another program may have written the file (the user asked for a full refresh): stale when
    // the file is no longer as the figures were read from it.
    void fileMayHaveChanged();

    void exportImageClick();

signals:
    // The outcome of an action, for the main window's status bar.
    void statusMessage(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ledgerChanged(const LedgerChange& change);
    void recomputeIfStale();
    void recompute();
    void fillYears();
    void fillMembers(const platform::Database& database);
    void readMemberFigures(const platform::Database& database);
    void memberChosen();
    void drawMemberBars(const QString& title, QList<MemberMonths> figures, const std::optional<QString>& only);
    void redraw();
    void redrawBudgetsIfShown();
    QChart* freshChart();
    void drawChart(ReportView view, int year);
    void drawBars(const QString& title, const QStringList& categories, const QList<IncomeExpense>& figures);
    void drawDonut(const QString& title, const QList<CategoryExpense>& slices, qint64 total);
    void fillTable(const ReportTable& table);
    void copySelection() const;

    LedgerService& m_ledger;
    // The file as the figures were read from it; empty when that is not known.
    std::optional<platform::Database::ChangeStamp> m_readStamp;
    QChartView* m_chartView = nullptr;
    LedgerReport m_report;
    // The chosen member's figures, and the comparison of the members, read only when shown.
    LedgerReport m_memberShown;
    std::optional<MemberReport> m_members;
    QStringList m_family;
    QComboBox* m_memberBox = nullptr;
    bool m_stale = true;
    bool m_yearChosen = false;
    BudgetView* m_budgets = nullptr;
    // The year whose month the month box shows: a newly shown year opens on its default month.
    int m_monthYear = 0;
    // Coalesces the several changes of one refresh into one recompute after it.
    QTimer m_recomputeSoon;
};
