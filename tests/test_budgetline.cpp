// The record editor's budget line on its add and edit tabs, driven as a user types: the month's
// spending of the category against its budget, with the amount being typed, in the warning colour
// when over, following the ledger's changes, and whole at the window's fixed size.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"

#include "gui/budgetcolour.h"
#include "gui/reportpage.h"
#include "ledger/budget.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ui_reportpage.h"

#include "platform/core/convert.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using fixture::Entry;
using fixture::Program;
using fixture::retype;

namespace {

const QDate kToday = QDate::currentDate();

QString day(const QDate& date)
{
    return platform::dateText(date);
}

// This month: 家庭支出 900 + 300 (an income and a 支出一次 do not count); last month 家庭支出 5000;
// 交通 nothing. Budget of 家庭支出: 1500.
QList<Entry> monthEntries()
{
    const QDate first(kToday.year(), kToday.month(), 1);
    return {{"大米", "家庭支出", day(first), "支出", "900", ""},
            {"电费", "家庭支出", day(kToday), "支出", "300", ""},
            {"工资", "工资收入", day(kToday), "收入", "8000", ""},
            {"退货", "家庭支出", day(kToday), "收入", "50", ""},
            {"红包", "家庭支出", day(kToday), "支出一次", "500", ""},
            {"上月", "家庭支出", day(first.addMonths(-1)), "支出", "5000", ""}};
}

struct BudgetProgram : Program {
    BudgetProgram()
        : Program(monthEntries())
    {
        folder.exec(ledgerschema::createSql(ledgerschema::Table::Budget));
        folder.exec(QStringLiteral("INSERT INTO budget (项目类别, 每月预算) VALUES ('家庭支出', 1500)"));
    }
};

QLabel* addLine()
{
    return Form2->ui->addBudgetLine;
}

QLabel* editLine()
{
    return Form2->ui->editBudgetLine;
}

QString spoken(QLabel* label)
{
    return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
}

bool warned(QLabel* label)
{
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText) == budget::overColour();
}

// The line as it reads and as a screen reader reads it, with " !" after it when it is in the
// warning colour.
QString lineOf(QLabel* label)
{
    if (spoken(label) != label->text())
        return QStringLiteral("spoken differently: ") + spoken(label);
    return label->text() + (warned(label) ? QStringLiteral(" !") : QString());
}

void openAddTab()
{
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
    QVERIFY(addLine()->isVisible());
}

QString month(const QDate& date)
{
    return date.year() == kToday.year() && date.month() == kToday.month()
        ? QStringLiteral("本月")
        : QStringLiteral("%1年%2月").arg(date.year()).arg(date.month());
}

} // namespace

class TestBudgetLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void addTabCountsTheAmountAsItIsTyped()
    {
        BudgetProgram program;
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        // No category chosen yet.
        QCOMPARE(lineOf(addLine()), QString());

        retype(ui.ComboBoxxiangmuleibie, QStringLiteral("家庭支出"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,200 元 / 预算 1,500 元, 剩余 300 元"));
        retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        // The amount box holds "0"; then each key counts.
        retype(ui.ComboBoxjine, QString());
        const QList<QPair<QString, QString>> keys{
            {"2", "本月家庭支出: 已用 1,202 元 / 预算 1,500 元, 剩余 298 元"},
            {"9", "本月家庭支出: 已用 1,229 元 / 预算 1,500 元, 剩余 271 元"},
            {"9", "本月家庭支出: 已用 1,499 元 / 预算 1,500 元, 剩余 1 元"},
            {"0", "本月家庭支出: 已用 4,190 元 / 预算 1,500 元, 超出 2,690 元 !"}};
        for (const auto& [key, line] : keys) {
            fixture::typeText(ui.ComboBoxjine->lineEdit(), key);
            QCOMPARE(lineOf(addLine()), line);
        }
        QTest::keyClick(ui.ComboBoxjine->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,499 元 / 预算 1,500 元, 剩余 1 元"));
        retype(ui.ComboBoxjine, QStringLiteral("301"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,501 元 / 预算 1,500 元, 超出 1 元 !"));

        // An income counts nothing against the budget.
        retype(ui.ComboBoxzhichushouru, QStringLiteral("收入"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,200 元 / 预算 1,500 元, 剩余 300 元"));
        // The month of the entry's date.
        const QDate lastMonth = kToday.addMonths(-1);
        retype(ui.DateTimePickeredit, day(lastMonth));
        QCOMPARE(lineOf(addLine()), month(lastMonth) + QStringLiteral("家庭支出: 已用 5,000 元 / 预算 1,500 元, 超出 3,500 元 !"));
        retype(ui.DateTimePickeredit, day(kToday).chopped(1) + u'/');
        QCOMPARE(lineOf(addLine()), QString());
        retype(ui.DateTimePickeredit, day(kToday));

        // Without a budget the spending alone, or nothing when there is none.
        retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        retype(ui.ComboBoxxiangmuleibie, QStringLiteral("交通"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月交通: 已用 301 元"));
        retype(ui.ComboBoxjine, QStringLiteral("0"));
        QCOMPARE(lineOf(addLine()), QString());
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void editTabReplacesTheRowsStoredAmount()
    {
        BudgetProgram program;
        fixture::doubleClickGridRow(0); // 大米 900
        const Ui::TForm2& ui = *Form2->ui;
        QVERIFY(editLine()->isVisible());
        // The row's own amount is counted once.
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出: 已用 1,200 元 / 预算 1,500 元, 剩余 300 元"));
        retype(ui.DBComboBoxjine, QStringLiteral("1000"));
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出: 已用 1,300 元 / 预算 1,500 元, 剩余 200 元"));
        retype(ui.DBComboBoxjine, QStringLiteral("1250"));
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出: 已用 1,550 元 / 预算 1,500 元, 超出 50 元 !"));
        // Another category: the row leaves 家庭支出 and counts there.
        retype(ui.DBComboBoxclass, QStringLiteral("交通"));
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月交通: 已用 1,250 元"));
        retype(ui.DBComboBoxshouruzhichu, QStringLiteral("支出一次"));
        QCOMPARE(lineOf(editLine()), QString());

        // "修改" stores it; the line follows the stored row.
        retype(ui.DBComboBoxclass, QStringLiteral("家庭支出"));
        retype(ui.DBComboBoxshouruzhichu, QStringLiteral("支出"));
        QTest::mouseClick(ui.Buttonedit, Qt::LeftButton);
        QTRY_COMPARE(program.folder.entries().first().at(4), QStringLiteral("1250"));
        fixture::doubleClickGridRow(1); // 电费 300
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出: 已用 1,550 元 / 预算 1,500 元, 超出 50 元 !"));
        retype(ui.DBComboBoxjine, QStringLiteral("200"));
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出: 已用 1,450 元 / 预算 1,500 元, 剩余 50 元"));
        QTest::mouseClick(ui.Button1, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void lineFollowsTheLedger()
    {
        BudgetProgram program;
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        retype(ui.ComboBoxxiangmuleibie, QStringLiteral("家庭支出"));
        retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        retype(ui.ComboBoxjine, QStringLiteral("100"));
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("牛奶"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,300 元 / 预算 1,500 元, 剩余 200 元"));
        // Added: the next entry starts from the new sum.
        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        QVERIFY(!Form2->isVisible());
        openAddTab();
        retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,300 元 / 预算 1,500 元, 剩余 200 元"));

        // A budget changed in the reports' view shows at once.
        Form1->ui->PageControl1->setCurrentWidget(Form1->reportPage);
        const Ui::ReportPage& report = *Form1->reportPage->ui;
        report.viewBox->setCurrentIndex(report.viewBox->findText(QStringLiteral("预算执行")));
        QTableWidget* table = report.figuresTable;
        int row = 0;
        while (row < table->rowCount() && table->item(row, 0)->text() != QStringLiteral("家庭支出"))
            ++row;
        QVERIFY(row < table->rowCount());
        table->item(row, 1)->setText(QStringLiteral("1200"));
        QTRY_COMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,300 元 / 预算 1,200 元, 超出 100 元 !"));

        // Another program's write is counted at the next keystroke.
        program.folder.exec(ledgerschema::insertSql(ledgerschema::Table::Data, ledgerschema::entryColumns()),
                            Entry{"外来", "家庭支出", day(kToday), "支出", "50", ""}.values());
        retype(ui.ComboBoxjine, QStringLiteral("0"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,350 元 / 预算 1,200 元, 超出 150 元 !"));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void restoredBackupBringsItsBudgetsToTheLine()
    {
        BudgetProgram program;
        Form1->Timer.stop();
        Form1->ui->EditDATABAKNAME->setText(QStringLiteral("2026-1-1_BAK_"));
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        Form1->ledger.setBudget(QStringLiteral("家庭支出"), 900);
        openAddTab();
        retype(Form2->ui->ComboBoxxiangmuleibie, QStringLiteral("家庭支出"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,200 元 / 预算 900 元, 超出 300 元 !"));
        Form2->close();

        fixture::restoreBackup(QStringLiteral("2026-1-1_BAK_.mdb"), program.boxes);
        QVERIFY2(Form1->panelText(4).startsWith(QStringLiteral("已恢复: 2026-1-1_BAK_.mdb,恢复前的数据已备份为 ")),
                 qPrintable(Form1->panelText(4)));

        openAddTab();
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,200 元 / 预算 1,500 元, 剩余 300 元"));
    }

    void ledgerWithoutBudgetsShowsTheSpendingAlone()
    {
        Program program(monthEntries());
        openAddTab();
        retype(Form2->ui->ComboBoxxiangmuleibie, QStringLiteral("家庭支出"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出: 已用 1,200 元"));
        QCOMPARE(program.folder.query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'budget'")).size(), 0);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // With a budget for the whole expense, the month's whole spending shows too, with the amount
    // being typed, under the category's line.
    void wholeExpenseBudgetShowsUnderTheCategory()
    {
        BudgetProgram program;
        program.folder.exec(QStringLiteral("INSERT INTO budget (项目类别, 每月预算) VALUES ('(全部支出)', 1250)"));
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        // Both lines in their place, whole: the window's size is fixed.
        const auto fits = [] { return addLine()->heightForWidth(addLine()->width()) <= addLine()->height(); };
        retype(ui.ComboBoxxiangmuleibie, QStringLiteral("家庭支出"));
        retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        retype(ui.ComboBoxjine, QStringLiteral("40"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出 已用 1,240 / 预算 1,500, 剩余 260 元\n"
                                                   "(全部支出) 已用 1,240 / 预算 1,250, 剩余 10 元"));
        QVERIFY(fits());
        retype(ui.ComboBoxjine, QStringLiteral("60"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月家庭支出 已用 1,260 / 预算 1,500, 剩余 240 元\n"
                                                   "(全部支出) 已用 1,260 / 预算 1,250, 超出 10 元 !"));
        // A category without a budget counts in the whole expense all the same.
        retype(ui.ComboBoxxiangmuleibie, QStringLiteral("交通"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月交通 已用 60 元\n(全部支出) 已用 1,260 / 预算 1,250, 超出 10 元 !"));
        retype(ui.ComboBoxjine, QStringLiteral("0"));
        QCOMPARE(lineOf(addLine()), QStringLiteral("本月(全部支出): 已用 1,200 元 / 预算 1,250 元, 剩余 50 元"));
        // Sums too long for two lines in the place, even in the smallest font: the category's line
        // alone, whole, rather than both cut off.
        retype(ui.ComboBoxxiangmuleibie, QStringLiteral("家庭支出"));
        retype(ui.ComboBoxjine, QStringLiteral("1234567"));
        retype(ui.DateTimePickeredit, QStringLiteral("%1/12/31").arg(kToday.year() - 1));
        QCOMPARE(lineOf(addLine()), QStringLiteral("%1年12月家庭支出: 已用 1,234,567 元 / 预算 1,500 元, 超出 1,233,067 元 !")
                                        .arg(kToday.year() - 1));
        QVERIFY(fits());
        QTest::mouseClick(ui.Buttonc, Qt::LeftButton);

        // On the edit tab the typed amount takes the place of the row's in both sums.
        fixture::doubleClickGridRow(0); // 大米 900
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出 已用 1,200 / 预算 1,500, 剩余 300 元\n"
                                                    "(全部支出) 已用 1,200 / 预算 1,250, 剩余 50 元"));
        retype(ui.DBComboBoxjine, QStringLiteral("1000"));
        QCOMPARE(lineOf(editLine()), QStringLiteral("本月家庭支出 已用 1,300 / 预算 1,500, 剩余 200 元\n"
                                                    "(全部支出) 已用 1,300 / 预算 1,250, 超出 50 元 !"));
        QVERIFY(editLine()->heightForWidth(editLine()->width()) <= editLine()->height());
        QTest::mouseClick(ui.Button1, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void lineFitsUnderTheAmount_data()
    {
        QTest::addColumn<bool>("addTab");
        QTest::newRow("add tab") << true;
        QTest::newRow("edit tab") << false;
    }
    void lineFitsUnderTheAmount()
    {
        QFETCH(bool, addTab);
        BudgetProgram program;
        const Ui::TForm2& ui = *Form2->ui;
        if (addTab)
            openAddTab();
        else
            fixture::doubleClickGridRow(0);
        QLabel* line = addTab ? addLine() : editLine();
        QComboBox* category = addTab ? ui.ComboBoxxiangmuleibie : ui.DBComboBoxclass;
        QComboBox* amount = addTab ? ui.ComboBoxjine : ui.DBComboBoxjine;
        QWidget* date = addTab ? static_cast<QWidget*>(ui.DateTimePickeredit) : ui.DBComboBoxeditdate;
        retype(category, QStringLiteral("家庭支出"));
        if (addTab)
            retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        retype(amount, QStringLiteral("1234567"));
        // A long line: another month's name and seven-digit sums.
        const QString december = QStringLiteral("%1/12/31").arg(kToday.year() - 1);
        if (addTab)
            retype(ui.DateTimePickeredit, december);
        else
            retype(ui.DBComboBoxeditdate, december);
        QCOMPARE(line->text(), QStringLiteral("%1年12月家庭支出: 已用 1,234,567 元 / 预算 1,500 元, 超出 1,233,067 元")
                                   .arg(kToday.year() - 1));
        QCOMPARE(Form2->size(), QSize(446, 277));
        // Whole in its place: below the amount, above the remark, beside the date.
        QVERIFY(line->heightForWidth(line->width()) <= line->height());
        QVERIFY(line->geometry().top() > amount->geometry().bottom());
        QVERIFY(line->geometry().left() > date->geometry().right());
        QWidget* group = line->parentWidget();
        QVERIFY(group->rect().contains(line->geometry()));
        for (QWidget* other : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != line && !other->isHidden())
                QVERIFY2(!other->geometry().intersects(line->geometry()), qPrintable(other->objectName()));
        }
        const int longFont = line->font().pixelSize();
        // The usual line keeps the window's font.
        retype(amount, QStringLiteral("120"));
        retype(addTab ? static_cast<QLineEdit*>(ui.DateTimePickeredit) : ui.DBComboBoxeditdate->lineEdit(), day(kToday));
        // On the edit tab 大米's stored 900 gives way to the 120 typed.
        QCOMPARE(line->text(), addTab ? QStringLiteral("本月家庭支出: 已用 1,320 元 / 预算 1,500 元, 剩余 180 元")
                                      : QStringLiteral("本月家庭支出: 已用 420 元 / 预算 1,500 元, 剩余 1,080 元"));
        // Two rows of the window's 12-pixel font take 30 pixels, and the place has 28: a line of two
        // rows is one pixel smaller, a longer one no larger.
        QCOMPARE(line->font().pixelSize(), 11);
        QVERIFY(longFont <= 11);
        QVERIFY(line->heightForWidth(line->width()) <= line->height());
        // One row keeps the window's font.
        retype(category, QStringLiteral("交通"));
        QCOMPARE(line->text(), QStringLiteral("本月交通: 已用 120 元"));
        QCOMPARE(line->font().pixelSize(), 12);
        QCOMPARE(QAccessible::queryAccessibleInterface(line)->text(QAccessible::Description),
                 QStringLiteral("所选类别在该月的支出与预算"));
    }
};

QTEST_MAIN(TestBudgetLine)
#include "test_budgetline.moc"
