// The reports page in the main window, driven as a user drives it: choosing a year and a view,
// reading the table, copying it, exporting the chart, and seeing the ledger as it is now after
// every change made through the other windows.
#include "fixture.h"

#include "gui/reportpage.h"
#include "ledger/ledgerservice.h"
#include "ui_reportpage.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"

#include "platform/widgets/filedialogs.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImage>
#include <QPieSeries>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using fixture::Entry;
using fixture::dateView;
using fixture::Program;

namespace {

// The reports page is a member of the main window, looked up on each call.
ReportPage* page()
{
    return Form1->reportPage;
}

// Clicks tab 1 as a user does; being shown is what makes the page count the ledger.
void showReports()
{
    QTest::mouseClick(Form1->ui->PageControl1->tabBar(), Qt::LeftButton, {},
                      Form1->ui->PageControl1->tabBar()->tabRect(1).center());
    fixture::require(Form1->ui->PageControl1->currentWidget() == page(), QStringLiteral("the reports did not open"));
}

// Clicks tab 0 and requires that the ledger page became current.
void showLedgerPage()
{
    QTest::mouseClick(Form1->ui->PageControl1->tabBar(), Qt::LeftButton, {},
                      Form1->ui->PageControl1->tabBar()->tabRect(0).center());
    fixture::require(Form1->ui->PageControl1->currentWidget() == Form1->ui->TabSheet1,
                     QStringLiteral("the ledger page did not open"));
}

// Fails the test when the year is not listed rather than leaving the old year chosen.
void chooseYear(int year)
{
    QComboBox* box = page()->ui->yearBox;
    const int index = box->findText(QString::number(year));
    fixture::require(index >= 0, QStringLiteral("no year %1").arg(year));
    box->setCurrentIndex(index);
}

// Views are chosen by their visible name, such as 支出构成.
void chooseView(const QString& name)
{
    QComboBox* box = page()->ui->viewBox;
    const int index = box->findText(name);
    fixture::require(index >= 0, QStringLiteral("no view ") + name);
    box->setCurrentIndex(index);
}

// A missing item reads as an empty string, so every row has one text per column.
QList<QStringList> tableRows()
{
    const QTableWidget* table = page()->ui->figuresTable;
    QList<QStringList> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
        rows.append(cells);
    }
    return rows;
}

// Relies on a header item for every column.
QStringList tableHeaders()
{
    const QTableWidget* table = page()->ui->figuresTable;
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers.append(table->horizontalHeaderItem(c)->text());
    return headers;
}

QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// Returns the first row whose first cell is the title, such as "12月" or "合计". When no row matches,
// the empty list makes the comparison fail visibly.
QStringList row(const QString& title)
{
    for (const QStringList& cells : tableRows()) {
        if (cells.value(0) == title)
            return cells;
    }
    return {};
}

QChart* chart()
{
    return page()->chartView()->chart();
}

// The values of the bar sets by name, as the chart draws them.
QMap<QString, QList<qreal>> barValues()
{
    QMap<QString, QList<qreal>> values;
    for (QAbstractSeries* series : chart()->series()) {
        if (auto* bars = qobject_cast<QBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets()) {
                QList<qreal> numbers;
                for (int i = 0; i < set->count(); ++i)
                    numbers.append(set->at(i));
                values.insert(set->label(), numbers);
            }
        }
    }
    return values;
}

// Null when the current view has no pie series, such as the monthly bars.
QPieSeries* donut()
{
    for (QAbstractSeries* series : chart()->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(series))
            return pie;
    }
    return nullptr;
}

// The number in a totals panel such as "支出金额共:415元" or "收入-支出=-5元".
QString panelNumber(int panel)
{
    // Compiled once. "收入-支出=-5元" gives "-5", and a panel text without a trailing number gives an
    // empty string.
    static const QRegularExpression number(QStringLiteral("(-?[0-9]+)元$"));
    return number.match(Form1->panelText(panel)).captured(1);
}

// Selects the whole text and types over it.
void retype(QLineEdit* edit, const QString& text)
{
    // Select-all and Delete empty the box so the typed text replaces the old one.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// The household ledger with entries in January and October, whose month texts are the start of
// November's and December's.
QList<Entry> spreadEntries()
{
    // Held at 12 entries by removing one of the household entries and adding four below.
    QList<Entry> entries = fixture::householdEntries();
    entries.removeAt(5); // its amount "abc" would stop the date view's totals
    entries.append({QStringLiteral("年货"), QStringLiteral("人情往来"), QStringLiteral("2026/1/3"), QStringLiteral("支出"),
                    QStringLiteral("600"), QString()});
    entries.append({QStringLiteral("年终奖"), QStringLiteral("工资收入"), QStringLiteral("2026/1/20"), QStringLiteral("收入"),
                    QStringLiteral("3000"), QString()});
    // The leading space in " 支出" still counts as expense: October shows 1800 of expense.
    entries.append({QStringLiteral("国庆出游"), QStringLiteral("旅游"), QStringLiteral("2026/10/2"), QStringLiteral(" 支出"),
                    QStringLiteral("1800"), QString()});
    // The only 2025 entry, which gives the year box its second year.
    entries.append({QStringLiteral("去年电费"), QStringLiteral("家庭支出"), QStringLiteral("2025/12/6"), QStringLiteral("支出"),
                    QStringLiteral("99"), QString()});
    return entries;
}

} // namespace

class TestReportPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }
    // Runs after every test, so one test's clipboard text or file dialog answer cannot reach the
    // next.
    void cleanup()
    {
        QGuiApplication::clipboard()->clear();
        platform::setFileHandler({});
    }

    void pageSitsSecondWithItsControls()
    {
        Program program;
        const QTabWidget* pages = Form1->ui->PageControl1;
        QCOMPARE(pages->count(), 4);
        QCOMPARE(pages->tabText(0), QStringLiteral("收支管理"));
        QCOMPARE(pages->tabText(1), QStringLiteral("统计报表"));
        QCOMPARE(pages->tabText(2), QStringLiteral("辅助工具"));
        QCOMPARE(pages->tabText(3), QStringLiteral("关于"));
        QCOMPARE(pages->widget(1), page());
        QCOMPARE(page()->ui->yearLabel->text(), QStringLiteral("年份"));
        QCOMPARE(page()->ui->viewLabel->text(), QStringLiteral("视图"));
        QCOMPARE(page()->ui->exportButton->text(), QStringLiteral("导出图片"));
        QCOMPARE(comboItems(page()->ui->viewBox), (QStringList{"月度收支", "支出构成", "历年对比", "预算执行", "成员对比"}));
        QCOMPARE(page()->ui->yearBox->accessibleName(), QStringLiteral("年份"));
        QCOMPARE(page()->ui->viewBox->accessibleName(), QStringLiteral("视图"));
        QVERIFY(!page()->chartView()->accessibleName().isEmpty());
        // Start-up leaves the page uncounted: nothing is read until it is seen.
        QCOMPARE(page()->ui->yearBox->count(), 0);
    }

    void monthlyIncomeAndExpenseOfTheChosenYear()
    {
        Program program(spreadEntries());
        showReports();
        QCOMPARE(comboItems(page()->ui->yearBox), (QStringList{"2026", "2025"}));
        chooseYear(2026);
        QCOMPARE(tableHeaders(), (QStringList{"月份", "收入", "支出", "结余"}));
        const QList<QStringList> rows = tableRows();
        // Twelve months plus the 合计 row.
        QCOMPARE(rows.size(), 13);
        QCOMPARE(rows.at(0), (QStringList{"1月", "3000", "600", "2400"}));
        QCOMPARE(rows.at(1), (QStringList{"2月", "0", "0", "0"}));
        QCOMPARE(rows.at(9), (QStringList{"10月", "0", "1800", "-1800"}));
        QCOMPARE(rows.at(10), (QStringList{"11月", "1500", "35", "1465"}));
        QCOMPARE(rows.at(11), (QStringList{"12月", "8007", "380", "7627"}));
        // 3000 + 1500 + 8007 = 12507 income and 600 + 1800 + 35 + 380 = 2815 expense, which leaves
        // 9692.
        QCOMPARE(rows.at(12), (QStringList{"合计", "12507", "2815", "9692"}));
        // The chart draws the same figures.
        const QMap<QString, QList<qreal>> bars = barValues();
        QCOMPARE(bars.value(QStringLiteral("收入")).value(0), 3000.0);
        QCOMPARE(bars.value(QStringLiteral("支出")).value(9), 1800.0);
        // Twelve bars; the 合计 row is not drawn.
        QCOMPARE(bars.value(QStringLiteral("支出")).size(), 12);
        // An empty note: every entry was counted once the "abc" amount was removed.
        QCOMPARE(page()->ui->noteLabel->text(), QString());

        chooseYear(2025);
        QCOMPARE(row(QStringLiteral("12月")), (QStringList{"12月", "0", "99", "-99"}));
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "0", "99", "-99"}));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void monthlyRowsAgreeWithTheDateView()
    {
        Program program(spreadEntries());
        showReports();
        chooseYear(2026);
        const QList<QStringList> rows = tableRows();
        showLedgerPage();
        dateView(QStringLiteral("2026"));
        // Panels 3, 2 and 4 hold income, expense and their difference; the year's view must match
        // the 合计 row.
        QCOMPARE(panelNumber(3), rows.at(12).at(1));
        QCOMPARE(panelNumber(2), rows.at(12).at(2));
        for (int month = 1; month <= 12; ++month) {
            // With the day's separator, "2026/1/" is January alone and not also October to December.
            dateView(QStringLiteral("2026/%1/").arg(month));
            QCOMPARE(panelNumber(3), rows.at(month - 1).at(1));
            QCOMPARE(panelNumber(2), rows.at(month - 1).at(2));
            QCOMPARE(panelNumber(4), rows.at(month - 1).at(3));
        }
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void expenseByCategoryAndYearByYear()
    {
        QList<Entry> entries = spreadEntries();
        // An expense without a category, counted under (未分类).
        entries.append({QStringLiteral("零钱"), QString(), QStringLiteral("2026/5/1"), QStringLiteral("支出"),
                        QStringLiteral("5"), QString()});
        // 上周 is no date and 五十 is no amount; both entries are left out and counted in the note.
        entries.append({QStringLiteral("乱记"), QStringLiteral("其他"), QStringLiteral("上周"), QStringLiteral("支出"),
                        QStringLiteral("5"), QString()});
        entries.append({QStringLiteral("乱填"), QStringLiteral("其他"), QStringLiteral("2026/5/2"), QStringLiteral("收入"),
                        QStringLiteral("五十"), QString()});
        Program program(entries);
        showReports();
        chooseYear(2026);
        chooseView(QStringLiteral("支出构成"));
        QCOMPARE(tableHeaders(), (QStringList{"项目类别", "支出", "占比"}));
        // Sorted by expense, largest first. For example 1800 / 2820 = 63.8%, and 2820 is the
        // earlier 2815 plus the uncategorised 5.
        QCOMPARE(tableRows(), (QList<QStringList>{{"旅游", "1800", "63.8%"},
                                                   {"人情往来", "600", "21.3%"},
                                                   {"家庭支出", "415", "14.7%"},
                                                   {"(未分类)", "5", "0.2%"},
                                                   {"合计", "2820", "100.0%"}}));
        QPieSeries* pie = donut();
        QVERIFY(pie);
        QStringList slices;
        for (const QPieSlice* slice : pie->slices())
            slices.append(slice->label() + u'=' + QString::number(slice->value()));
        // The uncategorised 5 is the last slice here but is labelled 其他, while the table shows
        // (未分类).
        QCOMPARE(slices, (QStringList{"旅游 63.8%=1800", "人情往来 21.3%=600", "家庭支出 14.7%=415", "其他 0.2%=5"}));
        QCOMPARE(page()->ui->noteLabel->text(), QStringLiteral("2 条记录未计入: 1 条日期无法识别, 1 条金额无法识别"));

        chooseView(QStringLiteral("历年对比"));
        QCOMPARE(tableHeaders(), (QStringList{"年份", "收入", "支出", "结余"}));
        // 12507 − 2820 = 9687 for 2026, and 99 + 2820 = 2919 of expense over both years.
        QCOMPARE(tableRows(), (QList<QStringList>{{"2025", "0", "99", "-99"},
                                                   {"2026", "12507", "2820", "9687"},
                                                   {"合计", "12507", "2919", "9588"}}));
        QCOMPARE(barValues().value(QStringLiteral("支出")), (QList<qreal>{99, 2820}));
        // The note is the same in every view.
        QCOMPARE(page()->ui->noteLabel->text(), QStringLiteral("2 条记录未计入: 1 条日期无法识别, 1 条金额无法识别"));
    }

    void switchingLeavesNothingBehind()
    {
        Program program(spreadEntries());
        showReports();
        chooseYear(2026);
        QCoreApplication::processEvents();
        // Counts the chart scene's items after the first draw. Five rounds of switching must end
        // with the same count.
        const qsizetype items = page()->chartView()->scene()->items().size();
        for (int round = 0; round < 5; ++round) {
            chooseView(QStringLiteral("支出构成"));
            chooseView(QStringLiteral("历年对比"));
            chooseYear(2025);
            chooseView(QStringLiteral("月度收支"));
            chooseYear(2026);
        }
        // Lets posted events run before counting again.
        QCoreApplication::processEvents();
        QCOMPARE(page()->chartView()->scene()->items().size(), items);
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "12507", "2815", "9692"}));
    }

    void emptyLedgerShowsZeros()
    {
        Program program(QList<Entry>{});
        showReports();
        const QString thisYear = QString::number(QDate::currentDate().year());
        // With no entries, only the current year is offered.
        QCOMPARE(comboItems(page()->ui->yearBox), QStringList{thisYear});
        QCOMPARE(tableRows().size(), 13);
        for (const QStringList& cells : tableRows())
            QCOMPARE(cells.mid(1), (QStringList{"0", "0", "0"}));
        chooseView(QStringLiteral("支出构成"));
        QCOMPARE(tableRows(), (QList<QStringList>{{"合计", "0", "0.0%"}}));
        QVERIFY(donut());
        // The donut exists but has no slices, rather than being missing.
        QCOMPARE(donut()->count(), 0);
        chooseView(QStringLiteral("历年对比"));
        QCOMPARE(tableRows(), (QList<QStringList>{{"合计", "0", "0", "0"}}));
        QCOMPARE(barValues().value(QStringLiteral("收入")).size(), 0);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void firstShownYearFollowsToday_data()
    {
        // Years before the current one that get an entry each, and how many years back the page
        // should start on.
        QTest::addColumn<QList<int>>("yearsBack");
        QTest::addColumn<int>("shownBack");
        QTest::newRow("this year has entries") << QList<int>{3, 0, 1} << 0;
        // Without an entry this year, the page starts on the newest year that has one.
        QTest::newRow("newest year without this year") << QList<int>{3, 1} << 1;
        QTest::newRow("one entry") << QList<int>{2} << 2;
    }
    void firstShownYearFollowsToday()
    {
        QFETCH(QList<int>, yearsBack);
        QFETCH(int, shownBack);
        const int thisYear = QDate::currentDate().year();
        QList<Entry> entries;
        for (const int back : yearsBack) {
            entries.append({QStringLiteral("项目%1").arg(back), QStringLiteral("日常"),
                            QStringLiteral("%1/6/1").arg(thisYear - back), QStringLiteral("支出"), QStringLiteral("10"), {}});
        }
        Program program(entries);
        showReports();
        QCOMPARE(page()->currentYear(), thisYear - shownBack);
        QCOMPARE(row(QStringLiteral("6月")), (QStringList{"6月", "0", "10", "-10"}));
        QList<int> newestFirst = yearsBack;
        // Sorting the years back in ascending order lists the newest year first, as the year box
        // does.
        std::sort(newestFirst.begin(), newestFirst.end());
        QStringList expected;
        for (const int back : newestFirst)
            expected.append(QString::number(thisYear - back));
        QCOMPARE(comboItems(page()->ui->yearBox), expected);
    }

    void showsTheLedgerAsItIsNow()
    {
        Program program(spreadEntries());
        showReports();
        chooseYear(2026);
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "12507", "2815", "9692"}));

        // Added while the page is out of sight: it is counted again only when shown.
        showLedgerPage();
        // Adds 冬衣, 400 of expense on 2026/12/1, through the record editor while the reports are
        // hidden.
        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        const Ui::TForm2& editor = *Form2->ui;
        fixture::typeText(editor.ComboBoxxiangmu->lineEdit(), QStringLiteral("冬衣"));
        fixture::typeText(editor.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("服饰"));
        retype(editor.DateTimePickeredit, QStringLiteral("2026/12/1"));
        retype(editor.ComboBoxzhichushouru->lineEdit(), QStringLiteral("支出"));
        retype(editor.ComboBoxjine->lineEdit(), QStringLiteral("400"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.folder.entries().size(), spreadEntries().size() + 1);
        QCoreApplication::processEvents();
        // Still the old totals while the page is out of sight.
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "12507", "2815", "9692"}));
        showReports();
        // December's expense is 380 + 400 = 780, and 8007 − 780 = 7227.
        QCOMPARE(row(QStringLiteral("12月")), (QStringList{"12月", "8007", "780", "7227"}));
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "12507", "3215", "9292"}));

        // Edited while the page is shown: the editor's delayed save reloads, and the page follows.
        showLedgerPage();
        fixture::doubleClickGridRow(1); // 工资 8000
        QVERIFY(Form2->isVisible());
        showReports();
        // The editor stays open while the page is switched, so the save happens with the reports
        // in view.
        retype(Form2->ui->DBComboBoxjine->lineEdit(), QStringLiteral("9000"));
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        // QTRY waits, because the save is delayed and the page follows it later.
        QTRY_COMPARE(row(QStringLiteral("12月")), (QStringList{"12月", "9007", "780", "8227"}));

        // Deleted while the page is shown, from the record editor's confirmation.
        showLedgerPage();
        fixture::clickGridRow(0); // 大米 120
        QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
        QVERIFY(Form3->isVisible());
        showReports();
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
        // Removing 大米's 120 takes December's expense from 780 to 660.
        QTRY_COMPARE(row(QStringLiteral("12月")), (QStringList{"12月", "9007", "660", "8347"}));

        // Changed by another program, then "刷新".
        program.folder.exec(QStringLiteral("UPDATE data SET 金额 = '2000' WHERE 项目名称 = '国庆出游'"));
        showLedgerPage();
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        showReports();
        QCOMPARE(row(QStringLiteral("10月")), (QStringList{"10月", "0", "2000", "-2000"}));
        // Income is 12507 + 1000 from the 9000 edit. Expense is 3215 − 120 + 200 = 3295. The
        // chosen year stays 2026.
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "13507", "3295", "10212"}));
        QCOMPARE(page()->currentYear(), 2026);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void onlyWritesMarkTheReportsStale()
    {
        Program program(spreadEntries());
        // Counts every change the ledger service announces during the test.
        QSignalSpy changes(&Form1->ledger, &LedgerService::changed);
        showReports();
        chooseYear(2026);
        const QStringList total{"合计", "12507", "2815", "9692"};
        QCOMPARE(row(QStringLiteral("合计")), total);

        // Another program writes; a search and a date view of this one change nothing, so the
        // page is not counted again: it still shows what it read.
        program.folder.exec(QStringLiteral("UPDATE data SET 金额 = '2000' WHERE 项目名称 = '国庆出游'"));
        showLedgerPage();
        Form1->ui->ComboBoxsearchclass->setEditText(QStringLiteral("项目名称"));
        QLineEdit* keyword = Form1->ui->ComboBoxsearch->lineEdit();
        keyword->selectAll();
        QTest::keyClick(keyword, Qt::Key_Delete);
        fixture::typeText(keyword, QStringLiteral("工资"));
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到1 个记录"));
        dateView(QStringLiteral("2026/12"));
        showReports();
        QCOMPARE(row(QStringLiteral("合计")), total);
        // No write of this program happened, so nothing was announced.
        QCOMPARE(changes.count(), 0);

        // "刷新" reads the file again, and the page with it.
        showLedgerPage();
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        showReports();
        // The other program's 1800 → 2000 now shows: 2815 + 200 = 3015. Reading again announces no
        // change.
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "12507", "3015", "9492"}));
        QCOMPARE(changes.count(), 0);

        // A write of this program is announced once, with its row, and counted again.
        showLedgerPage();
        fixture::doubleClickGridRow(0);
        QVERIFY(Form2->isVisible());
        retype(Form2->ui->DBComboBoxjine->lineEdit(), QStringLiteral("220"));
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QTRY_COMPARE(changes.count(), 1);
        // The announcement names one updated row and the data table.
        const LedgerChange change = changes.at(0).at(0).value<LedgerChange>();
        QCOMPARE(change.updated.size(), std::size_t(1));
        QVERIFY(change.touches(QStringLiteral("data")));
        showReports();
        // Row 0's new 220 adds 100 to the expense: 3115.
        QCOMPARE(row(QStringLiteral("合计")), (QStringList{"合计", "12507", "3115", "9392"}));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void copiesTheSelectionAsTabSeparatedText()
    {
        Program program(spreadEntries());
        showReports();
        chooseYear(2026);
        QTableWidget* table = page()->ui->figuresTable;
        table->setFocus();
        // Rows 9 to 11 and columns 0 to 3 are October to December.
        table->setRangeSelected(QTableWidgetSelectionRange(9, 0, 11, 3), true);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        // Cells are joined by tabs, and every row ends with a newline, the last one included.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("10月\t0\t1800\t-1800\n11月\t1500\t35\t1465\n12月\t8007\t380\t7627\n"));

        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        // SkipEmptyParts drops the empty text after the final newline, leaving 12 months plus 合计.
        const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines.last(), QStringLiteral("合计\t12507\t2815\t9692"));
    }

    void exportsTheShownChart()
    {
        Program program(spreadEntries());
        showReports();
        chooseYear(2026);
        chooseView(QStringLiteral("支出构成"));
        QString suggested;
        const QString target = program.folder.path(QStringLiteral("图表"));
        // The handler stands in for the save dialog. It records the suggested path and answers
        // with a name that has no extension.
        platform::setFileHandler([&](const platform::FileRequest& request) {
            suggested = request.path;
            return target;
        });
        QTest::mouseClick(page()->ui->exportButton, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 0);
        // The suggestion is the view's name and year with .png, in the ledger's folder.
        QCOMPARE(suggested, program.folder.path(QStringLiteral("支出构成_2026.png")));
        // The page added .png to the answered name.
        const QImage image(target + QStringLiteral(".png"));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), page()->chartView()->size());
        QVERIFY(image.size().width() > 300 && image.size().height() > 300);
        QCOMPARE(Form1->panelText(4), QStringLiteral("导出图片成功: 图表.png"));
        // The chart is not blank: a donut has many colours.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        }
        QVERIFY(colours.size() > 10);

        // A refused dialog writes nothing.
        platform::setFileHandler([](const platform::FileRequest&) { return QString(); });
        QTest::mouseClick(page()->ui->exportButton, Qt::LeftButton);
        QCOMPARE(QDir(program.folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files),
                 QStringList{QStringLiteral("图表.png")});
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void refusedWriteShowsWhyAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        // A folder named like the image blocks the file from being written.
        QTest::newRow("a folder in the way") << QStringLiteral("占位.png");
        QTest::newRow("missing folder") << QStringLiteral("没有/图.png");
    }
    void refusedWriteShowsWhyAndLeavesNoFile()
    {
        QFETCH(QString, target);
        Program program(spreadEntries());
        QVERIFY(QDir(program.folder.path()).mkdir(QStringLiteral("占位.png")));
        showReports();
        platform::setFileHandler([&](const platform::FileRequest&) {
            return program.folder.path(target);
        });
        // Includes hidden entries, so any leftover temporary file would also change the listing.
        const QStringList before = QDir(program.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QTest::mouseClick(page()->ui->exportButton, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 1);
        const platform::BoxRequest& box = program.boxes.shown().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The message names the path the user chose.
        QVERIFY2(box.text.startsWith(QStringLiteral("导出图片失败: Cannot create file \"") + program.folder.path(target)),
                 qPrintable(box.text));
        QCOMPARE(QDir(program.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(QFileInfo(program.folder.path(QStringLiteral("占位.png"))).isDir());
        // No success text reached the status panel.
        QCOMPARE(Form1->panelText(4).startsWith(QStringLiteral("导出图片成功")), false);
    }
};

// Builds the main function that runs every slot of TestReportPage.
QTEST_MAIN(TestReportPage)
#include "test_reportpage.moc"
