/*
 * Reads the ledger's figures and draws them as a table and a chart for the chosen view, year,
 * member and, in the budget view, month. Ledger changes and replacements only mark the page stale
 * and start a zero-delay timer; the figures are read again only while the page is visible, from
 * that timer or from showEvent. recompute reads the family's report, refills the member and year
 * boxes, and redraw then fills the table before the chart. Every drawing replaces the chart with a
 * new one. The copy key on the table copies the selected block, and the export button saves the
 * chart as a PNG.
 */
#include "gui/reportpage.h"

#include "gui/budgetview.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/members.h"
#include "ui_reportpage.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/handler.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalBlocker>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace {

// The figures table's width, as designed, and in the budget view, whose names are longer.
constexpr int kTableWidth = 300;
constexpr int kBudgetTableWidth = 400;

// The member box's first item, standing for the whole family; chosenMember tests index 0 rather
// than this text.
const QString kAllMembers = QStringLiteral("全部");

} // namespace

ReportPage::ReportPage(LedgerService& ledger, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ReportPage>())
    , m_ledger(ledger)
{
    ui->setupUi(this);
    ui->yearBox->setAccessibleName(ui->yearLabel->text());
    ui->monthBox->setAccessibleName(ui->monthLabel->text());
    // The month belongs to the budget view alone.
    ui->monthLabel->hide();
    ui->monthBox->hide();
    ui->budgetHintLabel->hide();
    ui->viewBox->setAccessibleName(ui->viewLabel->text());
    // The members view is appended last, and currentView clamps the index to it, so it has to stay
    // the highest ReportView.
    ui->viewBox->addItem(reportViewName(ReportView::Members));
    // Whose entries the views count: the whole family, or one member.
    auto* memberLabel = new QLabel(QStringLiteral("成员"), this);
    m_memberBox = new QComboBox(this);
    m_memberBox->setObjectName(QStringLiteral("memberBox"));
    m_memberBox->setMinimumSize(100, 22);
    m_memberBox->addItem(kAllMembers);
    memberLabel->setBuddy(m_memberBox);
    m_memberBox->setAccessibleName(memberLabel->text());
    // The label goes right after the view box and the box right after the label.
    const int afterView = ui->controlsLayout->indexOf(ui->viewBox) + 1;
    ui->controlsLayout->insertWidget(afterView, memberLabel);
    ui->controlsLayout->insertWidget(afterView + 1, m_memberBox);
    ui->figuresTable->setAccessibleName(QStringLiteral("统计表"));
    ui->figuresTable->verticalHeader()->hide();
    ui->figuresTable->verticalHeader()->setDefaultSectionSize(20);
    ui->figuresTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The filter catches the copy key so that copySelection puts the selected block on the
    // clipboard.
    ui->figuresTable->installEventFilter(this);

    m_chartView = new QChartView(ui->chartHolder);
    m_chartView->setObjectName(QStringLiteral("chartView"));
    m_chartView->setAccessibleName(QStringLiteral("统计图"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    // freshChart reads and replaces m_chartView's chart, so the view must exist first; it then
    // holds an empty chart until the first drawing.
    freshChart();
    ui->chartLayout->addWidget(m_chartView);

    // A single-shot timer with no delay: start() on a running timer restarts it, so many changes
    // in one pass of the event loop end in one recompute after them.
    m_recomputeSoon.setSingleShot(true);
    m_recomputeSoon.setInterval(0);

    using platform::bindHandler;
    bindHandler(&m_recomputeSoon, &QTimer::timeout, this, &ReportPage::recomputeIfStale);
    // Marking stale only starts a timer: nothing here can fail.
    connect(&m_ledger, &LedgerService::changed, this, &ReportPage::ledgerChanged);
    // A replaced ledger marks the page stale whatever changed.
    connect(&m_ledger, &LedgerService::replaced, this, &ReportPage::markStale);
    bindHandler(ui->yearBox, &QComboBox::currentIndexChanged, this, &ReportPage::redraw);
    bindHandler(ui->viewBox, &QComboBox::currentIndexChanged, this, &ReportPage::redraw);
    bindHandler(ui->monthBox, &QComboBox::currentIndexChanged, this, &ReportPage::redraw);
    bindHandler(m_memberBox, &QComboBox::currentIndexChanged, this, &ReportPage::memberChosen);

    // BudgetView works on the same figures table as the other views; redraw's setShown tells it
    // when the table is its own.
    m_budgets = new BudgetView(ledger, ui->figuresTable, this);
    connect(m_budgets, &BudgetView::statusMessage, this, &ReportPage::statusMessage);
    bindHandler(m_budgets, &BudgetView::changed, this, &ReportPage::redrawBudgetsIfShown);
    bindHandler(ui->exportButton, &QPushButton::clicked, this, &ReportPage::exportImageClick);
}

// Defined here, where Ui::ReportPage is complete, as the unique_ptr's deleter needs.
ReportPage::~ReportPage() = default;

ReportView ReportPage::currentView() const
{
    // The clamp turns -1 (no item) into the first view and any higher index into Members.
    return ReportView(std::clamp(ui->viewBox->currentIndex(), 0, int(ReportView::Members)));
}

int ReportPage::currentYear() const
{
    // The year is the item's data stored by fillYears; with no item the invalid data gives 0.
    return ui->yearBox->currentData().toInt();
}

int ReportPage::currentMonth() const
{
    // Indexes 0 to 11 give months 1 to 12; with no item, -1 gives 0.
    return ui->monthBox->currentIndex() + 1;
}

// A hidden page stays stale and is read again by showEvent; the budget view is marked too, so it
// reads its own figures again as well.
void ReportPage::markStale()
{
    m_stale = true;
    m_budgets->markStale();
    if (isVisible())
        m_recomputeSoon.start();
}

// Only changes touching the data table or the member table make the figures old; others leave the
// page as read.
void ReportPage::ledgerChanged(const LedgerChange& change)
{
    // The member box lists the family as it is.
    if (change.touches(ledgerschema::tableName(ledgerschema::Table::Data))
        || change.touches(ledgerschema::tableName(ledgerschema::Table::Member)))
        markStale();
}

void ReportPage::fileMayHaveChanged()
{
    const platform::Database* database = m_ledger.database();
    // No stamp (never read, or a read that failed partway) or no database counts as changed, as
    // does a stamp other than the one taken after the last read.
    if (!m_readStamp || !database || database->changeStamp() != m_readStamp)
        markStale();
}

void ReportPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // recompute throws when there is no database; here it runs inside runGuarded, as this is not a
    // bound handler.
    if (m_stale)
        platform::runGuarded([this] { recompute(); });
}

void ReportPage::recomputeIfStale()
{
    // The timer can fire after the page was hidden or after showEvent already read everything;
    // both do nothing.
    if (m_stale && isVisible())
        recompute();
}

void ReportPage::recompute()
{
    const platform::Database* database = m_ledger.database();
    if (!database)
        throw platform::Error(QStringLiteral("不能连接到数据库!"));
    // Cleared first: if a read below throws, no stamp is left and m_stale stays true, so the next
    // chance reads again.
    m_readStamp.reset();
    m_report = LedgerReport::read(*database);
    // The members come before their figures: readMemberFigures reads the choice that fillMembers
    // has just restored.
    fillMembers(*database);
    readMemberFigures(*database);
    // The stamp after the read: a write by another program during it marks the page stale once more.
    m_readStamp = database->changeStamp();
    m_stale = false;
    // The years come from the report just read; redraw comes last, once every box holds its final
    // choice.
    fillYears();
    redraw();
}

std::optional<QString> ReportPage::chosenMember() const
{
    // Index 0 is "全部", and -1 an empty box: no member is chosen and the whole family is counted.
    if (m_memberBox->currentIndex() <= 0)
        return std::nullopt;
    const QString text = m_memberBox->currentText();
    // The unset entry gives an empty name, standing for the entries of no member; any other item
    // gives its name.
    return text == members::unsetText() ? QString() : text;
}

void ReportPage::fillMembers(const platform::Database& database)
{
    m_family = members::names(database);
    // The chosen text is kept across the refill; if it is gone, findText gives -1 and std::max
    // turns that into 0, "全部".
    const QString chosen = m_memberBox->currentText();
    // Blocked so that clearing and refilling do not call memberChosen in the middle of recompute.
    const QSignalBlocker quiet(m_memberBox);
    m_memberBox->clear();
    m_memberBox->addItem(kAllMembers);
    m_memberBox->addItems(m_family);
    m_memberBox->addItem(members::unsetText());
    // A member renamed or removed meanwhile: the page shows the whole family again.
    m_memberBox->setCurrentIndex(std::max(0, m_memberBox->findText(chosen)));
}

void ReportPage::readMemberFigures(const platform::Database& database)
{
    const std::optional<QString> member = chosenMember();
    // A member gets a report of their own entries; for the whole family an empty report is kept,
    // since shownReport then uses m_report.
    m_memberShown = member ? LedgerReport::read(database, platform::dateLocale(), member) : LedgerReport();
    // The comparison is read only for its view: the other views never pay for it.
    m_members = currentView() == ReportView::Members ? std::optional<MemberReport>(MemberReport::read(database))
                                                     : std::nullopt;
}

// For example, member A chosen: the monthly, category and years views use A's report, but the
// budget view still uses m_report.
const LedgerReport& ReportPage::shownReport(ReportView view) const
{
    // The budget view counts the whole family, whoever is chosen.
    return chosenMember() && view != ReportView::Budget ? m_memberShown : m_report;
}

// A new member means new figures: the member's report and, in the members view, the comparison are
// read again before the redraw.
void ReportPage::memberChosen()
{
    const platform::Database* database = m_ledger.database();
    if (!database)
        throw platform::Error(QStringLiteral("不能连接到数据库!"));
    readMemberFigures(*database);
    redraw();
}

void ReportPage::fillYears()
{
    const QDate today = QDate::currentDate();
    QList<int> years = m_report.years();
    // An empty ledger still offers the current year, so the box is never empty.
    if (years.isEmpty())
        years.append(today.year());
    // The year chosen by the user stays while it has rows; otherwise the page starts over.
    const int year = m_yearChosen && years.contains(currentYear()) ? currentYear() : m_report.defaultYear(today);
    // Blocked so that refilling does not call redraw; recompute calls it once at its end.
    const QSignalBlocker quiet(ui->yearBox);
    ui->yearBox->clear();
    for (const int each : years)
        ui->yearBox->addItem(QString::number(each), each);
    ui->yearBox->setCurrentIndex(int(years.indexOf(year)));
    // The first fill took the report's default year; from now on a year the user chose is kept
    // while it still has rows.
    m_yearChosen = true;
}

void ReportPage::redraw()
{
    const ReportView view = currentView();
    const int year = currentYear();
    // The comparison is read only in its own view; switching to that view reads it here, once.
    if (view == ReportView::Members && !m_members) {
        if (const platform::Database* database = m_ledger.database())
            m_members = MemberReport::read(*database);
    }
    const bool budgets = view == ReportView::Budget;
    ui->monthLabel->setVisible(budgets);
    ui->monthBox->setVisible(budgets);
    ui->budgetHintLabel->setVisible(budgets);
    // The budget view's names ("合计(有预算的类别)", the family's categories) show whole, and its
    // four figures keep room beside them.
    ui->figuresTable->setFixedWidth(budgets ? kBudgetTableWidth : kTableWidth);
    // The budget view takes the table only while it is shown, and only then may its cells be
    // edited, by double click or the edit key.
    m_budgets->setShown(budgets);
    ui->figuresTable->setEditTriggers(budgets ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
    // m_monthYear is the year the month box was last set for; the month is set again only when the
    // year changes, so a month the user picked stays while the year does.
    if (budgets && year != m_monthYear) {
        // A year opens on this month when it is the current year, else on its last month.
        const QDate today = QDate::currentDate();
        const QSignalBlocker quiet(ui->monthBox);
        // Blocked so that setting the month does not call redraw from inside redraw; for example a
        // past year opens on index 11, December.
        ui->monthBox->setCurrentIndex(year == today.year() ? today.month() - 1 : 11);
        m_monthYear = year;
    }
    if (budgets) {
        // The table first: it counts the rows that the chart draws.
        fillTable(m_budgets->table(m_report, year, currentMonth()));
        m_budgets->markTable();
    } else if (view == ReportView::Members) {
        // Without a comparison, for lack of a database, the table is left empty.
        fillTable(m_members ? m_members->table(year, m_family, chosenMember()) : ReportTable());
    } else {
        fillTable(shownReport(view).table(view, year));
    }
    // With no columns there is no first section to size; in the budget view that section fits its
    // names, elsewhere every column stretches.
    if (ui->figuresTable->columnCount() > 0)
        ui->figuresTable->horizontalHeader()->setSectionResizeMode(
            0, budgets ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    drawChart(view, year);
    // The note belongs to the report whose figures are shown, the member's or the family's.
    ui->noteLabel->setText(shownReport(view).noteText());
}

void ReportPage::redrawBudgetsIfShown()
{
    // A hidden or stale page skips the redraw; showing it or the pending recompute draws the
    // budgets anew anyway.
    if (isVisible() && !m_stale && currentView() == ReportView::Budget)
        redraw();
}

QChart* ReportPage::freshChart()
{
    // Each drawing starts on a new chart: removing series and axes from a chart leaves their
    // graphics items in the scene, so a reused chart grew slower with every switch.
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->setTitleFont(font());
    chart->legend()->setFont(font());
    // setChart gives up ownership of the previous chart rather than deleting it; `old` deletes it
    // when the method returns, after the view holds the new one.
    const std::unique_ptr<QChart> old(m_chartView->chart());
    m_chartView->setChart(chart);
    return chart;
}

void ReportPage::drawChart(ReportView view, int year)
{
    QChart* chart = freshChart();
    const QString yearTitle = QStringLiteral("%1年").arg(year);
    const LedgerReport& report = shownReport(view);
    const std::optional<QString> member = chosenMember();
    // The chosen member's shown name and a space lead every title except the budget view's, which
    // counts the whole family.
    const QString whose = member && view != ReportView::Budget ? members::shownName(*member) + u' ' : QString();
    switch (view) {
    case ReportView::Monthly: {
        QStringList months;
        QList<IncomeExpense> figures;
        // Month 1 is element 0: the loop maps months 1 to 12 onto indexes 0 to 11.
        const std::array<IncomeExpense, 12> byMonth = report.months(year);
        for (int month = 1; month <= 12; ++month) {
            months.append(QStringLiteral("%1月").arg(month));
            figures.append(byMonth[std::size_t(month - 1)]);
        }
        drawBars(whose + yearTitle + reportViewName(view), months, figures);
        break;
    }
    case ReportView::Categories:
        drawDonut(whose + yearTitle + reportViewName(view), report.expenseSlices(year), report.yearTotal(year).expense);
        break;
    case ReportView::Years: {
        QStringList years;
        QList<IncomeExpense> figures;
        // The bars run in the reverse of the order years() gives.
        QList<int> newestFirst = report.years();
        std::reverse(newestFirst.begin(), newestFirst.end());
        for (const int each : newestFirst) {
            years.append(QString::number(each));
            figures.append(report.yearTotal(each));
        }
        drawBars(whose + reportViewName(view), years, figures);
        break;
    }
    case ReportView::Budget:
        // Only the title is set here; the budget view then adds its series and axes to this same
        // chart.
        chart->setTitle(yearTitle + QString::number(currentMonth()) + u'月' + reportViewName(view));
        m_budgets->drawChart(chart, font());
        break;
    case ReportView::Members:
        // Without a comparison no bars are drawn, only the empty axes.
        drawMemberBars(whose + yearTitle + reportViewName(view),
                       m_members ? m_members->year(year, m_family) : QList<MemberMonths>(), member);
        break;
    }
    // The description is read after the switch, so it always carries the title just set, the
    // budget view's too.
    m_chartView->setAccessibleDescription(chart->title());
}

void ReportPage::drawBars(const QString& title, const QStringList& categories, const QList<IncomeExpense>& figures)
{
    QChart* chart = m_chartView->chart();
    chart->setTitle(title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* income = new QBarSet(QStringLiteral("收入"));
    auto* expense = new QBarSet(QStringLiteral("支出"));
    income->setColor(QColor(0x3c, 0x9a, 0x5f));
    expense->setColor(QColor(0xd9, 0x5c, 0x4a));
    auto* net = new QLineSeries;
    net->setName(QStringLiteral("结余"));
    net->setColor(QColor(0x2c, 0x62, 0x8b));
    net->setPointsVisible(true);
    // Both bounds start at zero, so the axis always shows zero. For example, income 500 and
    // expense 800 give a net of -300 and a range from -300 to 800.
    qint64 low = 0;
    qint64 high = 0;
    for (qsizetype i = 0; i < figures.size(); ++i) {
        const IncomeExpense& figure = figures.at(i);
        income->append(qreal(figure.income));
        expense->append(qreal(figure.expense));
        // The net's point i sits at x = i, above the i-th category's pair of bars.
        net->append(qreal(i), qreal(figure.net()));
        low = std::min({low, figure.income, figure.expense, figure.net()});
        high = std::max({high, figure.income, figure.expense, figure.net()});
    }
    auto* bars = new QBarSeries;
    bars->append(income);
    bars->append(expense);
    chart->addSeries(bars);
    chart->addSeries(net);

    auto* across = new QBarCategoryAxis;
    across->append(categories);
    across->setLabelsFont(font());
    // The axis would cut "10月" or "2017" to "..." though they fit; many years are slanted instead.
    across->setTruncateLabels(false);
    // Only the years view can pass more than 12 categories; the twelve months stay level.
    if (categories.size() > 12)
        across->setLabelsAngle(-45);
    chart->addAxis(across, Qt::AlignBottom);
    bars->attachAxis(across);
    net->attachAxis(across);

    auto* up = new QValueAxis;
    // When every figure is zero, low and high are both 0 and the range becomes 0 to 1 rather than
    // an empty one.
    up->setRange(qreal(low), qreal(high > low ? high : low + 1));
    // The ends are widened to round values, so the axis can reach a little past low and high.
    up->applyNiceNumbers();
    up->setLabelFormat(QStringLiteral("%.0f"));
    up->setLabelsFont(font());
    chart->addAxis(up, Qt::AlignLeft);
    bars->attachAxis(up);
    net->attachAxis(up);
}

void ReportPage::drawMemberBars(const QString& title, QList<MemberMonths> figures,
                                const std::optional<QString>& only)
{
    QChart* chart = m_chartView->chart();
    chart->setTitle(title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // With a member chosen, only the sets of that exact name are kept.
    if (only)
        figures.removeIf([&only](const MemberMonths& months) { return months.member != *only; });
    static const std::array<QColor, 6> colours{QColor(0x4e, 0x79, 0xa7), QColor(0xe1, 0x57, 0x59),
                                               QColor(0x59, 0xa1, 0x4f), QColor(0xf2, 0x8e, 0x2b),
                                               QColor(0xb0, 0x7a, 0xa1), QColor(0x9c, 0x75, 0x5f)};
    auto* bars = new QBarSeries;
    qint64 high = 0;
    for (qsizetype m = 0; m < figures.size(); ++m) {
        auto* set = new QBarSet(members::shownName(figures.at(m).member));
        // The colours repeat after six members: a seventh member takes the first colour again.
        set->setColor(colours[std::size_t(m) % colours.size()]);
        // Each value of the member's expense list becomes one bar, in the order of the twelve
        // month categories below.
        for (const qint64 expense : figures.at(m).expense) {
            set->append(qreal(expense));
            high = std::max(high, expense);
        }
        bars->append(set);
    }
    chart->addSeries(bars);
    QStringList months;
    for (int month = 1; month <= 12; ++month)
        months.append(QString::number(month) + u'月');
    auto* across = new QBarCategoryAxis;
    across->append(months);
    across->setLabelsFont(font());
    across->setTruncateLabels(false);
    chart->addAxis(across, Qt::AlignBottom);
    bars->attachAxis(across);
    auto* up = new QValueAxis;
    // Expenses start the axis at zero; when all are zero the range is 0 to 1.
    up->setRange(0, qreal(high > 0 ? high : 1));
    up->applyNiceNumbers();
    up->setLabelFormat(QStringLiteral("%.0f"));
    up->setLabelsFont(font());
    chart->addAxis(up, Qt::AlignLeft);
    bars->attachAxis(up);
}

void ReportPage::drawDonut(const QString& title, const QList<CategoryExpense>& slices, qint64 total)
{
    QChart* chart = m_chartView->chart();
    chart->setTitle(title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);

    auto* donut = new QPieSeries;
    donut->setHoleSize(0.4);
    donut->setPieSize(0.8);
    // Neighbouring slices in clearly different colours, not the theme's shades of one.
    static const std::array<QColor, 10> colours{
        QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0xe1, 0x57, 0x59), QColor(0x76, 0xb7, 0xb2),
        QColor(0x59, 0xa1, 0x4f), QColor(0xed, 0xc9, 0x48), QColor(0xb0, 0x7a, 0xa1), QColor(0xff, 0x9d, 0xa7),
        QColor(0x9c, 0x75, 0x5f), QColor(0xba, 0xb0, 0xac)};
    for (qsizetype i = 0; i < slices.size(); ++i) {
        const CategoryExpense& slice = slices.at(i);
        // Each label carries the category and its share of the year's expense total; the slice's
        // size is its expense.
        QPieSlice* part = donut->append(slice.category + u' ' + shareText(slice.expense, total), qreal(slice.expense));
        // The colours repeat after ten slices, so the eleventh slice shares the first one's
        // colour.
        part->setColor(colours[std::size_t(i) % colours.size()]);
        part->setBorderColor(Qt::white);
    }
    chart->addSeries(donut);
}

void ReportPage::fillTable(const ReportTable& table)
{
    QTableWidget* grid = ui->figuresTable;
    // Filling is no edit of a cell.
    const QSignalBlocker quiet(grid);
    // The contents are cleared, and then the counts and headers follow the new table.
    grid->clearContents();
    grid->setColumnCount(int(table.headers.size()));
    grid->setRowCount(int(table.rows.size()));
    grid->setHorizontalHeaderLabels(table.headers);
    for (int row = 0; row < int(table.rows.size()); ++row) {
        const QStringList& cells = table.rows.at(row);
        // A row with fewer cells than headers leaves the rest of its columns without items.
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // Every cell is created without the editable flag, whatever the edit triggers.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // Figures line up on the right, names on the left.
            item->setTextAlignment(Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignRight));
            grid->setItem(row, column, item);
        }
    }
}

bool ReportPage::eventFilter(QObject* watched, QEvent* event)
{
    // matches() follows the platform's copy shortcut; returning true keeps the table from handling
    // the key itself.
    if (watched == ui->figuresTable && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPage::copySelection() const
{
    const QModelIndexList selected = ui->figuresTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // The smallest and largest row and column of the selection. For example, cells (1,2) and (3,0)
    // give rows 1 to 3 and columns 0 to 2, a block of 3 by 3.
    int top = selected.first().row();
    int bottom = top;
    int left = selected.first().column();
    int right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // The selection's bounding block, row by row; cells left out of the selection stay empty.
    QList<QStringList> block(bottom - top + 1, QStringList(right - left + 1));
    // Each selected cell lands at its place relative to the block's top left corner.
    for (const QModelIndex& index : selected)
        block[index.row() - top][index.column() - left] = index.data().toString();
    QStringList lines;
    for (const QStringList& cells : block)
        lines.append(cells.join(u'\t'));
    // Cells are split by tabs and rows by newlines, and the last row ends with a newline too.
    QGuiApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}

void ReportPage::exportImageClick()
{
    // The name carries the year, and in the budget view also the month: year 2 and month 3 give
    // "2_3".
    QString period = QString::number(currentYear());
    if (currentView() == ReportView::Budget)
        period += u'_' + QString::number(currentMonth());
    const QString suggested =
        platform::programFolder() + reportViewName(currentView()) + u'_' + period + QStringLiteral(".png");
    QString path = platform::askFile(this, {platform::FileRequest::Mode::Save, QStringLiteral("导出图片"), suggested,
                                            QStringLiteral("PNG 图片 (*.png)")});
    // An empty path ends the export without a message.
    if (path.isEmpty())
        return;
    // The suffix is compared without case, so a name ending in ".PNG" is not given a second one.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");

    // The image is encoded in memory first, so a failed encoding writes no file and the file is
    // written in one call.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_chartView->grab().toImage().save(&buffer, "PNG"))
        throw platform::Error(QStringLiteral("导出图片失败: 不能生成图片"));
    try {
        platform::writeFileSafely(path, bytes);
    } catch (const platform::Error& error) {
        // Rethrown with the export's prefix, so the message names the action that failed.
        throw platform::Error(QStringLiteral("导出图片失败: ") + error.message());
    }
    // Only the file's name is reported, not its folder.
    emit statusMessage(QStringLiteral("导出图片成功: ") + QFileInfo(path).fileName());
}
