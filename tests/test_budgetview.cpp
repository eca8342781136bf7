// The reports page's view "预算执行", driven as a user drives it: choosing a year and a month,
// reading the table and the chart, editing budgets in place, copying and exporting; budgets carried
// by a backup and its restore; and a ledger from before budgets.
#include "fixture.h"

#include "gui/budgetcolour.h"
#include "gui/reportpage.h"
#include "ui_reportpage.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"

#include "ledger/budget.h"
#include "ledger/ledgerfile.h"
#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using fixture::Entry;
using fixture::Program;

namespace {

ReportPage* page()
{
    return Form1->reportPage;
}

void showPage(QWidget* widget)
{
    QTabWidget* pages = Form1->ui->PageControl1;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(widget)).center());
    QCOMPARE(pages->currentWidget(), widget);
}

void chooseIn(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// Shows the budget view of the year and month.
void showBudgets(int year, int month)
{
    showPage(page());
    chooseIn(page()->ui->viewBox, QStringLiteral("预算执行"));
    chooseIn(page()->ui->yearBox, QString::number(year));
    chooseIn(page()->ui->monthBox, QStringLiteral("%1月").arg(month));
}

QTableWidget* grid()
{
    return page()->ui->figuresTable;
}

QList<QStringList> tableRows()
{
    QList<QStringList> rows;
    for (int r = 0; r < grid()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid()->columnCount(); ++c)
            cells.append(grid()->item(r, c) ? grid()->item(r, c)->text() : QString());
        rows.append(cells);
    }
    return rows;
}

int rowOf(const QString& category)
{
    for (int r = 0; r < grid()->rowCount(); ++r) {
        if (grid()->item(r, 0)->text() == category)
            return r;
    }
    return -1;
}

// The rows drawn in the warning colour.
QStringList warnedRows()
{
    QStringList warned;
    for (int r = 0; r < grid()->rowCount(); ++r) {
        if (grid()->item(r, 0)->foreground().color() == budget::overColour())
            warned.append(grid()->item(r, 0)->text());
    }
    return warned;
}

// A double click as a user makes it: the first press picks the cell, the second one opens it.
void doubleClickCell(int row, int column)
{
    const QPoint centre = grid()->visualItemRect(grid()->item(row, column)).center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
}

// Double-clicks the category's 每月预算 cell and returns the editor that opened, if any.
QLineEdit* openBudgetCell(const QString& category)
{
    const int row = rowOf(category);
    if (row < 0)
        return nullptr;
    doubleClickCell(row, 1);
    const QList<QLineEdit*> editors = grid()->viewport()->findChildren<QLineEdit*>();
    for (QLineEdit* editor : editors) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Types over the category's budget and presses Enter, as a user does.
void typeBudget(const QString& category, const QString& text)
{
    QLineEdit* editor = openBudgetCell(category);
    QVERIFY2(editor, qPrintable(category));
    fixture::retype(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter commits the cell on the next turn of the event loop, and the view handles the edit on
    // the turn after, once the cell's editor has closed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Table `budget` of the ledger file, by category.
QList<QStringList> storedBudgets(const fixture::ProgramFolder& folder)
{
    return folder.query(QStringLiteral("SELECT 项目类别, 每月预算 FROM budget ORDER BY 项目类别"));
}

bool hasBudgetTable(const fixture::ProgramFolder& folder)
{
    return !folder.query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'budget'")).isEmpty();
}

void storeBudgets(const fixture::ProgramFolder& folder, const QList<QPair<QString, int>>& budgets)
{
    folder.exec(ledgerschema::createSql(ledgerschema::Table::Budget));
    for (const auto& [category, monthly] : budgets)
        folder.exec(QStringLiteral("INSERT INTO budget (项目类别, 每月预算) VALUES (?, ?)"),
                    {category, QString::number(monthly)});
}

Entry spending(const QString& name, const QString& category, const QString& date, const QString& amount)
{
    return {name, category, date, QStringLiteral("支出"), amount, QString()};
}

// A household's March 2026 and the months around it; the list is the default 家庭支出, 店铺收入, 工资收入
// with 交通 and 旅游 added.
QList<Entry> marchEntries()
{
    return {spending("大米", "家庭支出", "2026/3/1", "120"),
            spending("电费", "家庭支出", "2026/3/6", " 215 "),
            spending("地铁", "交通", "2026/3/2", "60"),
            spending("机票", "旅游", "2026/3/20", "1800"),
            spending("外卖", "餐饮美食", "2026/3/8", "45"),
            {"工资", "工资收入", "2026/3/5", "收入", "8000", ""},
            {"红包", "家庭支出", "2026/3/10", "支出一次", "500", ""},
            spending("旧账", "家庭支出", "上周", "50"),
            spending("乱填", "交通", "2026/3/11", "五十"),
            spending("二月菜", "家庭支出", "2026/2/27", "99"),
            spending("去年", "家庭支出", "2025/3/3", "77")};
}

void writeCategoryList(const fixture::ProgramFolder& folder)
{
    folder.writeFile(QStringLiteral("XMLB.txt"),
                     platform::encodeTextLines({"家庭支出", "交通", "旅游", "工资收入"}, platform::TextEncoding::Ansi));
}

// The program on the March ledger with that category list. Its unreadable amount makes the status
// bar's totals fail at the start, as the design has it: that box is cleared.
struct MarchProgram : Program {
    MarchProgram()
        : Program(marchEntries())
    {
        writeCategoryList(folder);
        boxes.clear();
    }
};

} // namespace

class TestBudgetView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void monthBoxBesideTheYearInTheBudgetViewOnly()
    {
        const QDate today = QDate::currentDate();
        Program program({spending("本月", "家庭支出", platform::dateText(today), "10"),
                         spending("前年", "家庭支出", QStringLiteral("%1/6/1").arg(today.year() - 2), "10")});
        showPage(page());
        QVERIFY(!page()->ui->monthBox->isVisible());
        chooseIn(page()->ui->viewBox, QStringLiteral("预算执行"));
        QVERIFY(page()->ui->monthBox->isVisible());
        QCOMPARE(page()->ui->monthLabel->text(), QStringLiteral("月份"));
        QCOMPARE(page()->ui->monthBox->accessibleName(), QStringLiteral("月份"));
        QStringList months;
        for (int i = 0; i < page()->ui->monthBox->count(); ++i)
            months.append(page()->ui->monthBox->itemText(i));
        QCOMPARE(months, (QStringList{"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"}));
        // The current year opens on the current month, another year on 12月.
        QCOMPARE(page()->currentYear(), today.year());
        QCOMPARE(page()->currentMonth(), today.month());
        chooseIn(page()->ui->yearBox, QString::number(today.year() - 2));
        QCOMPARE(page()->currentMonth(), 12);
        chooseIn(page()->ui->yearBox, QString::number(today.year()));
        QCOMPARE(page()->currentMonth(), today.month());
        QCOMPARE(page()->chartView()->chart()->title(),
                 QStringLiteral("%1年%2月预算执行").arg(today.year()).arg(today.month()));

        chooseIn(page()->ui->viewBox, QStringLiteral("月度收支"));
        QVERIFY(!page()->ui->monthBox->isVisible());
        QVERIFY(!page()->ui->budgetHintLabel->isVisible());
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void tableAndChartOfTheMonth()
    {
        MarchProgram program;
        storeBudgets(program.folder, {{"家庭支出", 300}, {"旅游", 2000}, {"(全部支出)", 1980}});
        showBudgets(2026, 3);
        QCOMPARE(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("项目类别"));
        QStringList headers;
        for (int c = 0; c < grid()->columnCount(); ++c)
            headers.append(grid()->horizontalHeaderItem(c)->text());
        QCOMPARE(headers, (QStringList{"项目类别", "每月预算", "已支出", "剩余", "已用"}));
        // 餐饮美食 is not on the list: it counts in the whole expense only; 工资收入 has neither a
        // budget nor an expense; 红包 is no expense; 旧账 and 乱填 cannot be read.
        QCOMPARE(tableRows(), (QList<QStringList>{{"旅游", "2000", "1800", "200", "90.0%"},
                                                   {"家庭支出", "300", "335", "-35", "111.7%"},
                                                   {"交通", "", "60", "", ""},
                                                   {"合计(有预算的类别)", "2300", "2135", "165", "92.8%"},
                                                   {"(全部支出)", "1980", "2240", "-260", "113.1%"}}));
        QCOMPARE(warnedRows(), (QStringList{"家庭支出", "(全部支出)"}));
        QCOMPARE(page()->ui->noteLabel->text(), QStringLiteral("2 条记录未计入: 1 条日期无法识别, 1 条金额无法识别"));
        // Under the table, how a budget is set; the other views have no budgets to set.
        QVERIFY(page()->ui->budgetHintLabel->isVisible());
        QCOMPARE(page()->ui->budgetHintLabel->text(), QStringLiteral("双击“每月预算”一格可设置或修改预算"));
        QVERIFY(page()->ui->budgetHintLabel->geometry().top() >= grid()->geometry().bottom());
        // Every name and heading shows whole, 合计's words included.
        for (int c = 0; c < grid()->columnCount(); ++c) {
            const QString heading = grid()->horizontalHeaderItem(c)->text();
            QVERIFY2(grid()->horizontalHeader()->fontMetrics().horizontalAdvance(heading) < grid()->columnWidth(c),
                     qPrintable(heading));
        }
        for (int r = 0; r < grid()->rowCount(); ++r) {
            const QString name = grid()->item(r, 0)->text();
            QVERIFY2(grid()->fontMetrics().horizontalAdvance(name) < grid()->columnWidth(0), qPrintable(name));
        }

        // The chart: spending against budget per category, the largest on top, over in the warning colour.
        QChart* chart = page()->chartView()->chart();
        QCOMPARE(chart->title(), QStringLiteral("2026年3月预算执行"));
        QHorizontalBarSeries* bars = nullptr;
        for (QAbstractSeries* series : chart->series())
            bars = bars ? bars : qobject_cast<QHorizontalBarSeries*>(series);
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QBarSet* monthly = bars->barSets().at(0);
        QBarSet* spent = bars->barSets().at(1);
        QCOMPARE(monthly->label(), QStringLiteral("每月预算"));
        QCOMPARE(spent->label(), QStringLiteral("已支出"));
        const auto values = [](const QBarSet* set) {
            QList<qreal> list;
            for (int i = 0; i < set->count(); ++i)
                list.append(set->at(i));
            return list;
        };
        QCOMPARE(values(spent), (QList<qreal>{60, 335, 1800}));
        QCOMPARE(values(monthly), (QList<qreal>{0, 300, 2000}));
        auto* names = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(names);
        QCOMPARE(names->categories(), (QStringList{"交通", "家庭支出", "旅游"}));
        QCOMPARE(spent->selectedBars(), QList<int>{1});
        QCOMPARE(spent->selectedColor(), budget::overColour());

        // Another month of the same year, from the reports' same count.
        chooseIn(page()->ui->monthBox, QStringLiteral("2月"));
        QCOMPARE(tableRows(), (QList<QStringList>{{"家庭支出", "300", "99", "201", "33.0%"},
                                                   {"旅游", "2000", "0", "2000", "0.0%"},
                                                   {"合计(有预算的类别)", "2300", "99", "2201", "4.3%"},
                                                   {"(全部支出)", "1980", "99", "1881", "5.0%"}}));
        QVERIFY(warnedRows().isEmpty());
        QCOMPARE(page()->chartView()->chart()->title(), QStringLiteral("2026年2月预算执行"));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void copiesAndExportsLikeTheOtherViews()
    {
        MarchProgram program;
        storeBudgets(program.folder, {{"家庭支出", 300}});
        showBudgets(2026, 3);
        grid()->setFocus();
        grid()->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 4), true);
        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("家庭支出\t300\t335\t-35\t111.7%\n"));

        fixture::Files files(program.folder.path(QStringLiteral("三月预算")));
        QTest::mouseClick(page()->ui->exportButton, Qt::LeftButton);
        QCOMPARE(files.requests.size(), 1);
        QCOMPARE(files.requests.first().path, program.folder.path(QStringLiteral("预算执行_2026_3.png")));
        const QImage image(program.folder.path(QStringLiteral("三月预算.png")));
        QCOMPARE(image.size(), page()->chartView()->size());
        QCOMPARE(Form1->panelText(4), QStringLiteral("导出图片成功: 三月预算.png"));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void budgetsAreEditedInPlace()
    {
        MarchProgram program;
        showBudgets(2026, 3);
        // Looking at budgets writes nothing.
        QVERIFY(!hasBudgetTable(program.folder));
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "", "335", "", ""}));

        typeBudget(QStringLiteral("家庭支出"), QStringLiteral("300"));
        QCOMPARE(storedBudgets(program.folder), (QList<QStringList>{{"家庭支出", "300"}}));
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "300", "335", "-35", "111.7%"}));
        QCOMPARE(warnedRows(), (QStringList{"家庭支出", "合计(有预算的类别)"}));
        QCOMPARE(Form1->panelText(4), QStringLiteral("已设置预算: 家庭支出 300 元"));

        typeBudget(QStringLiteral("(全部支出)"), QStringLiteral(" 5000 "));
        typeBudget(QStringLiteral("家庭支出"), QStringLiteral("400"));
        QCOMPARE(storedBudgets(program.folder), (QList<QStringList>{{"(全部支出)", "5000"}, {"家庭支出", "400"}}));
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "400", "335", "65", "83.8%"}));
        QCOMPARE(tableRows().at(4), (QStringList{"(全部支出)", "5000", "2240", "2760", "44.8%"}));
        QVERIFY(warnedRows().isEmpty());

        // Empty removes the budget.
        typeBudget(QStringLiteral("家庭支出"), QString());
        QCOMPARE(storedBudgets(program.folder), (QList<QStringList>{{"(全部支出)", "5000"}}));
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "", "335", "", ""}));
        QCOMPARE(Form1->panelText(4), QStringLiteral("已删除预算: 家庭支出"));

        // Only a budget cell opens, and 合计's is the sum of the others.
        QVERIFY(!openBudgetCell(QStringLiteral("合计(有预算的类别)")));
        const int travel = rowOf(QStringLiteral("旅游"));
        doubleClickCell(travel, 2);
        QVERIFY(grid()->viewport()->findChildren<QLineEdit*>().isEmpty()
                || !grid()->viewport()->findChild<QLineEdit*>()->isVisible());
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void refusesWhatIsNoPositiveWholeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "abc";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("fraction") << "12.5";
    }
    void refusesWhatIsNoPositiveWholeNumber()
    {
        QFETCH(QString, typed);
        MarchProgram program;
        storeBudgets(program.folder, {{"家庭支出", 300}});
        showBudgets(2026, 3);
        const QList<QStringList> shown = tableRows();
        const QString panel = Form1->panelText(4);
        for (const QString& category : {QStringLiteral("家庭支出"), QStringLiteral("交通")}) {
            program.boxes.clear();
            typeBudget(category, typed);
            QCOMPARE(program.boxes.shown().size(), 1);
            const platform::BoxRequest& box = program.boxes.shown().first();
            QCOMPARE(box.text, QStringLiteral("每月预算必须是正整数!"));
            QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
            QCOMPARE(tableRows(), shown);
            QCOMPARE(storedBudgets(program.folder), (QList<QStringList>{{"家庭支出", "300"}}));
            QCOMPARE(Form1->panelText(4), panel);
        }
    }

    void followsTheLedger()
    {
        MarchProgram program;
        storeBudgets(program.folder, {{"家庭支出", 300}});
        showBudgets(2026, 3);
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "300", "335", "-35", "111.7%"}));

        // Another program raises the budget and adds an expense; "刷新" brings both.
        program.folder.exec(QStringLiteral("UPDATE budget SET 每月预算 = 500"));
        program.folder.exec(ledgerschema::insertSql(ledgerschema::Table::Data, ledgerschema::entryColumns()),
                            spending("牛奶", "家庭支出", "2026/3/15", "65").values());
        showPage(Form1->ui->TabSheet1);
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        showPage(page());
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "500", "400", "100", "80.0%"}));

        // A row changed through the program while the view is shown.
        showPage(Form1->ui->TabSheet1);
        fixture::doubleClickGridRow(0); // 大米 120
        showPage(page());
        fixture::retype(Form2->ui->DBComboBoxjine, QStringLiteral("320"));
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QTRY_COMPARE(tableRows().at(1), (QStringList{"家庭支出", "500", "600", "-100", "120.0%"}));
        // Only the status bar's totals speak up, on the ledger's unreadable amount.
        for (const QString& text : program.boxes.texts())
            QCOMPARE(text, QStringLiteral("''五十'' is not a valid integer value."));
    }

    void backupAndRestoreCarryTheBudgets()
    {
        MarchProgram program;
        showBudgets(2026, 3);
        typeBudget(QStringLiteral("家庭支出"), QStringLiteral("300"));

        Form1->Timer.stop();
        Form1->ui->EditDATABAKNAME->setText(QStringLiteral("2026-3-31_BAK_"));
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList{"备份数据库,成功!"});
        typeBudget(QStringLiteral("家庭支出"), QStringLiteral("800"));
        typeBudget(QStringLiteral("旅游"), QStringLiteral("2000"));

        // A backup from before budgets, and the restore of each.
        const QString old = QStringLiteral("2025-1-1_BAK_.mdb");
        QString error;
        QVERIFY2(ledgerfile::createIfMissing(program.folder.path(old), &error), qPrintable(error));
        const auto restore = [&](const QString& name) {
            fixture::restoreBackup(name, program.boxes);
            // The ledger as it was goes to a copy of its own, which panel 4 names after the backup.
            QVERIFY2(Form1->panelText(4).startsWith(QStringLiteral("已恢复: ") + name + QStringLiteral(",恢复前的数据已备份为 ")),
                     qPrintable(Form1->panelText(4)));
            Form1->ui->PageControl1->setCurrentWidget(page());
        };

        restore(QStringLiteral("2026-3-31_BAK_.mdb"));
        QCOMPARE(storedBudgets(program.folder), (QList<QStringList>{{"家庭支出", "300"}}));
        QCOMPARE(tableRows().at(0), (QStringList{"旅游", "", "1800", "", ""}));
        QCOMPARE(tableRows().at(1), (QStringList{"家庭支出", "300", "335", "-35", "111.7%"}));

        restore(old);
        QVERIFY(!hasBudgetTable(program.folder));
        QCOMPARE(page()->currentView(), ReportView::Budget);
        for (const QStringList& row : tableRows())
            QCOMPARE(row.at(1), QString());
    }

    void ledgerFromBeforeBudgets()
    {
        MarchProgram program;
        showBudgets(2026, 3);
        QCOMPARE(tableRows(), (QList<QStringList>{{"旅游", "", "1800", "", ""},
                                                   {"家庭支出", "", "335", "", ""},
                                                   {"交通", "", "60", "", ""},
                                                   {"合计(有预算的类别)", "", "0", "", ""},
                                                   {"(全部支出)", "", "2240", "", ""}}));
        QVERIFY(!hasBudgetTable(program.folder));
        QCOMPARE(program.boxes.shown().size(), 0);
        // The first budget makes the table, with exactly its two columns.
        typeBudget(QStringLiteral("(全部支出)"), QStringLiteral("3000"));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT name FROM pragma_table_info('budget')")),
                 (QList<QStringList>{{"项目类别"}, {"每月预算"}}));
        QCOMPARE(storedBudgets(program.folder), (QList<QStringList>{{"(全部支出)", "3000"}}));
        // The entries are untouched.
        QCOMPARE(program.folder.entries(), fixture::rowsOf(marchEntries()));
    }
};

QTEST_MAIN(TestBudgetView)
#include "test_budgetview.moc"
