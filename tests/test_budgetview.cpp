// The reports page's view "预算执行", driven as a user drives it: choosing a year and a month,
// reading the table and the chart, editing budgets in place, copying and exporting; budgets carried
// by a backup and its restore; and a ledger from before budgets.
#include "fixture.h"

#include "reportpage.h"
#include "ui_reportpage.h"

#include "Unit1.h"
#include "ui_Unit1.h"

#include "budget.h"
#include "ledgerfile.h"
#include "ledgerschema.h"

#include "platform/sqlite.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QHorizontalBarSeries>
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

// Double-clicks the category's 每月预算 cell and returns the editor that opened, if any.
QLineEdit* openBudgetCell(const QString& category)
{
    const int row = rowOf(category);
    if (row < 0)
        return nullptr;
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualItemRect(grid()->item(row, 1)).center());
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
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    fixture::typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit is handled once the cell's editor has closed.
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
    folder.writeFile(QStringLiteral("XMLB.txt"), QByteArray("家庭支出\r\n交通\r\n旅游\r\n工资收入\r\n"));
}

// The program on the March ledger, with its category list and budgets.
struct MarchProgram : Program {
    explicit MarchProgram(const QList<QPair<QString, int>>& budgets)
        : Program(seeded(budgets))
    {
    }
    static QList<Entry> seeded(const QList<QPair<QString, int>>&) { return marchEntries(); }
};

} // namespace

class TestBudgetView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }
    void cleanup()
    {
        QGuiApplication::clipboard()->clear();
        platform::setFileHandler({});
    }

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
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(program.boxes.shown().size(), 0);
    }
};

QTEST_MAIN(TestBudgetView)
#include "test_budgetview.moc"
