// Times showing the tools page with many large backups: 30 copies of a ledger of 100,000 rows in the
// program folder, the tools tab clicked on a freshly started program (nothing read yet), timed from
// the click to the backup table painted with every file's name and time. Then, while the files are
// read, the ledger tab and the tools tab are clicked in turn, each timed from the click to its page
// painted, and the time until every row is filled in is taken.
//
// Usage: bench_toolspage [--reps N] [ROWS]   (default: 5 repetitions at 100000 rows)
#include "benchsupport.h"

#include "ui_Unit1.h"
#include "Unit1.h"

#include <QFile>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

using bench::Clock;

constexpr int kBackups = 30;
constexpr double kTimeoutMs = 60000;

// Notes when a widget is painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : m_widget(widget) { m_widget->installEventFilter(this); }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }

    // Handles events until the widget has painted since the last call; the time taken in ms.
    void waitForPaint(Clock::time_point since)
    {
        m_painted = false;
        while (!m_painted) {
            QCoreApplication::processEvents();
            if (bench::millisecondsSince(since) > kTimeoutMs)
                throw std::runtime_error("the page was never painted");
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget* m_widget;
    bool m_painted = false;
};

// Clicks the tab of `page` and waits until `painted` has painted; the time taken in ms.
double timedTabClick(QWidget* page, PaintWatch& painted)
{
    QTabWidget* pages = Form1->ui->PageControl1;
    QTabBar* bar = pages->tabBar();
    const Clock::time_point start = Clock::now();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pages->indexOf(page)).center());
    painted.waitForPaint(start);
    if (pages->currentWidget() != page)
        throw std::runtime_error("the tab click did not change the page");
    return bench::millisecondsSince(start);
}

int rowsStillRead(const QTableWidget& table)
{
    int reading = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.item(row, 2) && table.item(row, 2)->text() == QStringLiteral("正在读取…"))
            ++reading;
    }
    return reading;
}

void checkListed(const QTableWidget& table)
{
    if (table.rowCount() != kBackups)
        throw std::runtime_error("the table does not list every backup");
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!table.item(row, 0) || !table.item(row, 0)->text().endsWith(QStringLiteral("_BAK_.mdb"))
            || !table.item(row, 1) || table.item(row, 1)->text().isEmpty())
            throw std::runtime_error("a row shows no name or time");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    return bench::runBenchmark("bench_toolspage [--reps N] [ROWS]", {5, {100000}}, 1, 100,
                               [](const bench::RunSize& size) {
        const int rows = size.rows.front();
        const bench::LedgerFolder folder(rows);
        for (int i = 0; i < kBackups; ++i) {
            const QString name = QStringLiteral("2025-%1-%2_BAK_.mdb").arg(1 + i / 28).arg(1 + i % 28);
            if (!QFile::copy(folder.ledgerPath(), folder.path() + u'/' + name))
                throw std::runtime_error("cannot copy the ledger");
        }

        std::vector<double> shows;
        std::vector<double> clicks;
        std::vector<double> filled;
        for (int rep = 0; rep < size.repetitions; ++rep) {
            // A fresh program each time: nothing of the backups is known yet.
            const bench::RunningProgram program(folder);
            auto* table = Form1->findChild<QTableWidget*>(QStringLiteral("backupTable"));
            PaintWatch tablePainted(table->viewport());
            PaintWatch gridPainted(Form1->ui->DBGrid1->viewport());

            const Clock::time_point start = Clock::now();
            shows.push_back(timedTabClick(Form1->ui->TabSheet3, tablePainted));
            checkListed(*table);
            if (rowsStillRead(*table) == 0)
                throw std::runtime_error("the rows were read before the page was shown");

            // The window answers while the rows are read: each tab click is timed to its paint.
            bool onTools = true;
            while (rowsStillRead(*table) > 0) {
                if (bench::millisecondsSince(start) > kTimeoutMs)
                    throw std::runtime_error("the rows were never filled in");
                clicks.push_back(onTools ? timedTabClick(Form1->ui->TabSheet1, gridPainted)
                                         : timedTabClick(Form1->ui->TabSheet3, tablePainted));
                onTools = !onTools;
                const Clock::time_point pause = Clock::now();
                while (bench::millisecondsSince(pause) < 30)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            filled.push_back(bench::millisecondsSince(start));
            checkListed(*table);
            program.checkNoBoxes("the tools page");
        }

        const bench::Summary show = bench::summarise(shows);
        const bench::Summary click = bench::summarise(clicks);
        const double slowestClick = *std::max_element(clicks.begin(), clicks.end());
        const bench::Summary fill = bench::summarise(filled);
        std::printf("the tools page with %d backups of %d rows, %d starts, median (best) in ms\n", kBackups, rows,
                    size.repetitions);
        std::printf("tab click to the table painted with names and times: %.2f (%.2f)\n", show.median, show.best);
        std::printf("tab clicks while the rows are read (%zu): %.2f (%.2f), slowest %.2f\n", clicks.size(),
                    click.median, click.best, slowestClick);
        std::printf("tab click to every row filled in: %.0f (%.0f)\n", fill.median, fill.best);
        std::printf("figure tools_page_ms_%dx%d %.3f\n", kBackups, rows, show.median);
        std::printf("figure tools_page_click_max_ms_%dx%d %.3f\n", kBackups, rows, slowestClick);
        std::printf("figure tools_page_filled_ms_%dx%d %.1f\n", kBackups, rows, fill.median);
    });
}
