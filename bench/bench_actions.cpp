// Times what a user does through the real windows, offscreen, on a ledger of 20,000 rows: "刷新",
// an add through the editor's "添加", a changed amount saved on the edit tab, a deletion through
// the confirmation, Ctrl+Z taking a deletion back, a search and a date view of one month. Each
// action is timed from the click to the end of its handler (for the edit, the save timer's handler
// too, without the designed 10 ms wait before it), and a plain scan of the same table is timed
// after each one. The add, the edit and the delete each commit one row to disk; a bare one-row
// commit on the same disk is timed beside them, since syncing the file is the disk's time, not the
// program's.
//
// Usage: bench_actions [--reps N] [ROWS]   (default: 20 repetitions at 20000 rows)
#include "benchsupport.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"

#include "platform/core/sqlite.h"

#include <QTest>

#include <array>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

using bench::Clock;

// Times one timer's handler: from the timer event to the end of its timeout's other slots.
class TimerHandlerClock : public QObject {
public:
    explicit TimerHandlerClock(QTimer& timer) : m_timer(timer)
    {
        m_timer.installEventFilter(this);
        // Connected after the window's own handler, so it runs when that one has returned.
        m_connection = connect(&m_timer, &QTimer::timeout, this, [this] { m_elapsed = bench::millisecondsSince(m_start); });
    }
    ~TimerHandlerClock() override
    {
        disconnect(m_connection);
        m_timer.removeEventFilter(this);
    }
    double elapsed() const { return m_elapsed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_timer && event->type() == QEvent::Timer)
            m_start = Clock::now();
        return false;
    }

private:
    QTimer& m_timer;
    QMetaObject::Connection m_connection;
    Clock::time_point m_start;
    double m_elapsed = -1;
};

double timedClick(QAbstractButton* button)
{
    const Clock::time_point start = Clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    return bench::millisecondsSince(start);
}

QPoint gridRowCentre(int row)
{
    platform::DbGrid* grid = Form1->ui->DBGrid1;
    const QModelIndex index = grid->model()->index(row, 1);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}

void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

QString panel(int index)
{
    return Form1->panelText(index);
}

struct Action {
    const char* name;
    const char* label;
    bool commits; // writes one row to disk
    std::function<double(int rep)> run; // one repetition; returns its time in ms
    std::vector<double> times{};
    // The figure's own name, where it is not action_ms_<rows>_<name>.
    const char* figure = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    return bench::runBenchmark("bench_actions [--reps N] [ROWS]", {20, {20000}}, 1, 100,
                               [](const bench::RunSize& size) {
        const int repetitions = size.repetitions;
        const int rows = size.rows.front();
        const bench::LedgerFolder folder(rows);
        const bench::RunningProgram program(folder);
        bench::ExpectedTotals totals = folder.totals();
        int count = rows;
        bench::expectTotals(QStringLiteral("共 %1 个记录").arg(count), totals);
        bench::PlainScan scan(folder.ledgerPath());
        platform::Database reader;
        reader.openReadOnly(folder.ledgerPath());
        Ui::TForm1& main = *Form1->ui;
        Ui::TForm2& editor = *Form2->ui;

        static const std::array<const char*, 12> keywords{"大米", "电费", "工资", "外卖", "房租", "学费",
                                                          "红包", "加油", "药品", "聚餐", "保险", "利息"};
        std::vector<Action> actions{
            {"refresh", "刷新", false, [&](int) {
                 const double ms = timedClick(main.Buttonre);
                 bench::expectTotals(QStringLiteral("共 %1 个记录").arg(count), totals);
                 return ms;
             }},
            {"add", "添加", true, [&](int rep) {
                 QTest::mouseClick(main.Buttonaddnewinfo, Qt::LeftButton);
                 // The add tab's boxes are read when "添加" is pressed: their texts are set directly
                 // (key clicks carry only Latin text).
                 editor.ComboBoxxiangmu->setEditText(QStringLiteral("新增%1").arg(rep));
                 editor.ComboBoxxiangmuleibie->setEditText(QStringLiteral("日常开销"));
                 editor.ComboBoxzhichushouru->setCurrentText(QStringLiteral("支出"));
                 retype(editor.ComboBoxjine->lineEdit(), QStringLiteral("10"));
                 const double ms = timedClick(editor.Buttonaddinfo);
                 ++count;
                 totals.expense += 10;
                 bench::expectTotals(QStringLiteral("共 %1 个记录").arg(count), totals);
                 return ms;
             }},
            {"edit", "修改 (amount)", true, [&](int rep) {
                 QTest::mouseDClick(main.DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(1 + rep));
                 check(Form2->isVisible(), "the edit tab did not open");
                 const std::int64_t rowid = Form1->ADOQuery1.fieldByName(QStringLiteral("编号")).toLongLong();
                 const QString amount = QString::number(7000 + rep);
                 retype(editor.DBComboBoxjine->lineEdit(), amount);
                 const TimerHandlerClock timerClock(Form2->Timershuaxinliebiao);
                 const double click = timedClick(editor.Buttonedit);
                 while (Form2->Timershuaxinliebiao.isActive())
                     QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                 check(timerClock.elapsed() >= 0, "the save timer did not fire");
                 check(panel(4).endsWith(QStringLiteral("修改成功!")), "the save was not reported");
                 platform::Statement stored(reader, QStringLiteral("SELECT 金额 FROM data WHERE 编号 = ?"));
                 stored.bind(1, rowid);
                 check(stored.step() && stored.columnUtf8(0) == amount.toStdString(), "the amount was not stored");
                 return click + timerClock.elapsed();
             }},
            {"delete", "删除 → 确认", true, [&](int) {
                 QTest::mouseClick(main.DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(2));
                 QTest::mouseClick(main.Buttondel, Qt::LeftButton);
                 check(Form3->isVisible(), "the confirmation did not open");
                 const double ms = timedClick(Form3->ui->Buttondelyes);
                 --count;
                 check(panel(1) == QStringLiteral("共 %1 个记录").arg(count), "no row was deleted");
                 check(panel(4) == QStringLiteral("删除成功!"), "the deletion was not reported");
                 return ms;
             }},
            {"undo", "Ctrl+Z (删除)", true, [&](int) {
                 // The deletion is not timed: only the key that takes it back, with its full refresh,
                 // which must show the totals of before the deletion.
                 QTest::mouseClick(main.Buttonre, Qt::LeftButton);
                 const QString expense = panel(2);
                 const QString income = panel(3);
                 QTest::mouseClick(main.DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(2));
                 QTest::mouseClick(main.Buttondel, Qt::LeftButton);
                 QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
                 check(panel(1) == QStringLiteral("共 %1 个记录").arg(count - 1), "no row was deleted");
                 Form1->activateWindow();
                 check(QTest::qWaitForWindowActive(Form1), "the main window is not active");
                 main.DBGrid1->setFocus();
                 QCoreApplication::processEvents();
                 const Clock::time_point start = Clock::now();
                 QTest::keyClick(main.DBGrid1, Qt::Key_Z, Qt::ControlModifier);
                 const double ms = bench::millisecondsSince(start);
                 check(panel(4).startsWith(QStringLiteral("已撤销: 删除 ")), "the deletion was not taken back");
                 check(panel(1) == QStringLiteral("共 %1 个记录").arg(count) && panel(2) == expense && panel(3) == income,
                       "the totals are not those of before the deletion");
                 return ms;
             }, {}, "undo_ms"},
            {"search", "搜索", false, [&](int rep) {
                 main.ComboBoxsearch->setEditText(QString::fromUtf8(keywords[std::size_t(rep) % keywords.size()]));
                 const double ms = timedClick(main.Buttonsearch);
                 check(panel(1).startsWith(QStringLiteral("共找到")) && Form1->ADOQuery1.recordCount() > 0,
                       "the search found nothing");
                 return ms;
             }},
            {"dateview", "查看 (one month)", false, [&](int rep) {
                 main.EditDate->setText(QStringLiteral("%1/%2").arg(2024 + rep % 3).arg(2 + rep % 8));
                 const double ms = timedClick(main.Button2);
                 check(Form1->ADOQuery1.recordCount() > 0, "the date view found nothing");
                 return ms;
             }},
        };

        bench::CommitFloor commit(folder.path());
        std::vector<double> scans;
        std::vector<double> commits;
        for (Action& action : actions) {
            for (int rep = 0; rep < repetitions; ++rep) {
                // Alternate which goes first, so neither always runs right after the other.
                if (rep % 2)
                    scans.push_back(scan.timed(count));
                action.times.push_back(action.run(rep));
                // The repaint the event loop would do next is not part of the action.
                QCoreApplication::processEvents();
                if (rep % 2 == 0)
                    scans.push_back(scan.timed(count));
                if (action.commits)
                    commits.push_back(commit.timed());
            }
            program.checkNoBoxes(action.name);
        }

        const bench::Summary scanTime = bench::summarise(scans);
        const bench::Summary commitTime = bench::summarise(commits);
        std::printf("actions through the windows at %d rows, %d repetitions each, median (best) in ms\n", rows,
                    repetitions);
        std::printf("plain scan of the same table: %.2f (%.2f); one-row commit on the same disk: %.2f (%.2f)\n",
                    scanTime.median, scanTime.best, commitTime.median, commitTime.best);
        std::printf("%-10s  %-18s  %17s  %9s  %13s  %s\n", "action", "button", "time", "in scans", "beyond commit",
                    "within 16 ms");
        for (const Action& action : actions) {
            const bench::Summary s = bench::summarise(action.times);
            char beyond[32] = "";
            if (action.commits)
                std::snprintf(beyond, sizeof beyond, "%.2f", s.median - commitTime.median);
            std::printf("%-10s  %-18s  %8.2f (%6.2f)  %9.2f  %13s  %s\n", action.name, action.label, s.median, s.best,
                        s.median / scanTime.median, beyond, s.median < 16.0 ? "yes" : "no");
        }
        std::printf("figure scan_ms_%d %.3f\n", rows, scanTime.median);
        std::printf("figure commit_ms %.3f\n", commitTime.median);
        for (const Action& action : actions) {
            const double median = bench::summarise(action.times).median;
            if (action.figure) {
                std::printf("figure %s_%d %.3f\n", action.figure, rows, median);
                continue;
            }
            std::printf("figure action_ms_%d_%s %.3f\n", rows, action.name, median);
            std::printf("figure action_scans_%d_%s %.3f\n", rows, action.name, median / scanTime.median);
        }
    });
}
