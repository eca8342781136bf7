/*
 * Builds the budget view of the reports page. table() reads the budgets only when they are marked
 * stale, counts the month's rows and keeps them in m_rows. drawChart, markTable and cellEdited all
 * use those kept rows, so table() must run first and the widget must show the rows in the same
 * order. A cell edit is saved on a queued call through the ledger service, whose changed signal
 * then marks the budgets stale and emits changed so the page rebuilds.
 */
#include "gui/budgetview.h"

#include "gui/budgetcolour.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/programfolder.h"
#include "platform/core/textfile.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFileInfo>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>

namespace {

// Column of the monthly budget: only its cells are opened to editing, and only its edits are
// saved.
constexpr int kBudgetColumn = 1;

// The family's category list; none when the file is not there.
QStringList categoryList()
{
    const QString path = platform::programFolder() + QStringLiteral("XMLB.txt");
    if (!QFileInfo(path).isFile())
        return {};
    return platform::readTextLines(path).lines;
}

} // namespace

BudgetView::BudgetView(LedgerService& ledger, QTableWidget* table, QObject* parent)
    : QObject(parent)
    , m_ledger(ledger)
    , m_table(table)
{
    connect(m_table, &QTableWidget::itemChanged, this, &BudgetView::cellEdited);
    // Only a change that touches the budget table marks the budgets stale and asks for a redraw;
    // writes to other tables leave the kept budgets as they are.
    connect(&m_ledger, &LedgerService::changed, this, [this](const LedgerChange& change) {
        if (change.touches(ledgerschema::tableName(ledgerschema::Table::Budget))) {
            m_budgetsStale = true;
            emit changed();
        }
    });
    connect(&m_ledger, &LedgerService::replaced, this, [this] { m_budgetsStale = true; });
}

ReportTable BudgetView::table(const LedgerReport& report, int year, int month)
{
    // The budgets are read only when needed. With no database an error is thrown and the budgets
    // stay stale, so the next call tries again.
    if (m_budgetsStale) {
        const platform::Database* database = m_ledger.database();
        if (!database)
            throw platform::Error(QStringLiteral("不能连接到数据库!"));
        m_budgets = budget::read(*database);
        m_budgetsStale = false;
    }
    m_rows = budget::rows(report, year, month, categoryList(), m_budgets);
    return budget::table(m_rows);
}

void BudgetView::drawChart(QChart* chart, const QFont& font) const
{
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* monthly = new QBarSet(QStringLiteral("每月预算"));
    auto* spent = new QBarSet(QStringLiteral("已支出"));
    monthly->setColor(QColor(0x9f, 0xbf, 0xdc));
    spent->setColor(QColor(0x3c, 0x9a, 0x5f));
    spent->setSelectedColor(budget::overColour());
    QStringList categories;
    qint64 low = 0;
    qint64 high = 0;
    // Bars stack upward from the axis: the rows go in from the last, so the largest is on top.
    for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it) {
        if (it->kind != budget::Row::Kind::Category)
            continue;
        categories.append(it->category);
        monthly->append(qreal(it->monthly.value_or(0)));
        spent->append(qreal(it->spent));
        if (it->over())
            spent->selectBar(int(categories.size()) - 1);
        // low starts at 0, so the axis always shows zero and only a negative spending moves it
        // below; a missing budget counts as 0 for high.
        low = std::min(low, it->spent);
        high = std::max({high, it->spent, it->monthly.value_or(0)});
    }
    auto* bars = new QHorizontalBarSeries;
    bars->append(monthly);
    bars->append(spent);
    chart->addSeries(bars);

    auto* names = new QBarCategoryAxis;
    names->append(categories);
    names->setLabelsFont(font);
    names->setTruncateLabels(false);
    chart->addAxis(names, Qt::AlignLeft);
    bars->attachAxis(names);

    auto* yuan = new QValueAxis;
    // An empty month gives low = high = 0, which is an empty range, so the axis then runs from 0
    // to 1.
    yuan->setRange(qreal(low), qreal(high > low ? high : low + 1));
    yuan->applyNiceNumbers();
    yuan->setLabelFormat(QStringLiteral("%.0f"));
    yuan->setLabelsFont(font);
    chart->addAxis(yuan, Qt::AlignBottom);
    bars->attachAxis(yuan);
}

void BudgetView::markTable()
{
    // Without the blocker, each flag or colour change would fire itemChanged into cellEdited.
    const QSignalBlocker quiet(m_table);
    for (int row = 0; row < int(m_rows.size()) && row < m_table->rowCount(); ++row) {
        const budget::Row& figures = m_rows.at(row);
        for (int column = 0; column < m_table->columnCount(); ++column) {
            QTableWidgetItem* item = m_table->item(row, column);
            if (!item)
                continue;
            if (column == kBudgetColumn && figures.editable())
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            if (figures.over())
                item->setForeground(budget::overColour());
        }
    }
}

void BudgetView::cellEdited(QTableWidgetItem* item)
{
    // Edits are ignored while the table shows another view, in other columns, or past the kept
    // rows, since those are not budgets.
    if (!m_shown || item->column() != kBudgetColumn || item->row() >= int(m_rows.size()))
        return;
    const budget::Row& row = m_rows.at(item->row());
    if (!row.editable())
        return;
    // Handled once the cell's editor has closed: the table is filled again afterwards.
    QMetaObject::invokeMethod(
        this, [this, category = row.category, typed = item->text()] {
            platform::runGuarded([&] { save(category, typed); });
        },
        Qt::QueuedConnection);
}

void BudgetView::save(const QString& category, const QString& typed)
{
    // Refused input, or a value equal to the current budget, writes nothing: with a budget of 500,
    // typing 500 only refills the cell.
    const budget::Input input = budget::readInput(typed);
    // No budget reads as 0, which no budget can be.
    if (!input.accepted || input.monthly.value_or(0) == m_budgets.value(category, 0)) {
        // The cell shows the budget as it is again.
        emit changed();
        if (!input.accepted)
            platform::showMessage(QStringLiteral("每月预算必须是正整数!"));
        return;
    }
    // An absent monthly value deletes the budget; the view is refreshed through the ledger's
    // changed signal, not here.
    m_ledger.setBudget(category, input.monthly);
    emit statusMessage(input.monthly ? QStringLiteral("已设置预算: ") + category + u' '
                                           + QString::number(*input.monthly) + QStringLiteral(" 元")
                                     : QStringLiteral("已删除预算: ") + category);
}
