// Times the record editor's budget line on a ledger of 100,000 rows, offscreen: each keystroke in
// the add tab's amount box, from the key to the line showing the new sum, against its budget. The
// month's sums are counted once, when the line is first shown (timed beside a plain scan of the
// same table), and kept from then on; an entry added through the editor is followed, not counted.
//
// Usage: bench_budget [--reps N] [ROWS]   (default: 200 keystrokes at 100000 rows)
#include "benchsupport.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"

#include "ledger/budget.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerservice.h"

#include "platform/core/sqlite.h"

#include <QLabel>
#include <QTest>

#include <cstdio>
#include <stdexcept>

namespace {

using bench::Clock;

const QString kCategory = QStringLiteral("家庭支出");
constexpr int kBudget = 3000;

// The month's expense of the category as the reports count it, read afresh.
qint64 countedSpending(const platform::Database& database, int year, int month)
{
    for (const CategoryExpense& category : LedgerReport::read(database).expenseByCategory(year, month)) {
        if (category.category == kCategory)
            return category.expense;
    }
    return 0;
}

void expectLine(const QLabel* line, qint64 spent)
{
    const QString expected = budget::lineText({2026, 6}, QDate::currentDate(), kCategory, spent, kBudget);
    if (line->text() != expected)
        throw std::runtime_error(("the line reads \"" + line->text() + "\", not \"" + expected + '"').toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    return bench::runBenchmark("bench_budget [--reps N] [ROWS]", {200, {100000}}, 1, 100,
                               [](const bench::RunSize& size) {
        const int keystrokes = size.repetitions;
        const int rows = size.rows.front();
        const bench::LedgerFolder folder(rows);
        const bench::RunningProgram program(folder);
        bench::PlainScan scan(folder.ledgerPath());
        platform::Database reader;
        reader.openReadOnly(folder.ledgerPath());
        qint64 spent = countedSpending(reader, 2026, 6);

        Form1->ledger.setBudget(kCategory, kBudget);
        Ui::TForm2& editor = *Form2->ui;
        editor.ComboBoxxiangmuleibie->setEditText(kCategory);
        editor.ComboBoxzhichushouru->setEditText(QStringLiteral("支出"));
        editor.DateTimePickeredit->setText(QStringLiteral("2026/6/15"));
        editor.ComboBoxjine->setEditText(QString());

        // The first showing counts the ledger once.
        const double scanMs = scan.timed(rows);
        Clock::time_point start = Clock::now();
        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        const double firstMs = bench::millisecondsSince(start);
        QLabel* line = editor.addBudgetLine;
        expectLine(line, spent);

        // Keystrokes: digits typed and taken back, each checked against what it must show.
        QLineEdit* amount = editor.ComboBoxjine->lineEdit();
        std::vector<double> times;
        QString typed;
        for (int i = 0; i < keystrokes; ++i) {
            const bool back = typed.size() == 3 || (typed.size() > 0 && i % 5 == 4);
            start = Clock::now();
            if (back) {
                QTest::keyClick(amount, Qt::Key_Backspace);
                typed.chop(1);
            } else {
                const QString digit = QString::number(1 + i % 9);
                QTest::keyClick(amount, digit.at(0).toLatin1());
                typed += digit;
            }
            times.push_back(bench::millisecondsSince(start));
            expectLine(line, spent + typed.toInt());
        }

        // An entry added through the editor: followed through the service's change, not counted.
        editor.ComboBoxxiangmu->setEditText(QStringLiteral("测试预算"));
        editor.ComboBoxjine->setEditText(QStringLiteral("120"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        spent += 120;
        if (countedSpending(reader, 2026, 6) != spent)
            throw std::runtime_error("the added entry was not stored");
        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        editor.ComboBoxzhichushouru->setEditText(QStringLiteral("支出"));
        start = Clock::now();
        QTest::keyClick(amount, Qt::Key_Backspace);
        const double afterAddMs = bench::millisecondsSince(start);
        expectLine(line, spent);
        program.checkNoBoxes("typing the amount");

        const bench::Summary keys = bench::summarise(times);
        std::printf("budget line, %d rows: first showing %.1f ms (plain scan %.1f ms); keystroke median %.3f ms, "
                    "best %.3f ms, over %d keystrokes; first keystroke after an add %.3f ms\n",
                    rows, firstMs, scanMs, keys.median, keys.best, keystrokes, afterAddMs);
        std::printf("figure budget_line_ms_%d %.3f\n", rows, keys.median);
        std::printf("figure budget_line_first_scans_%d %.2f\n", rows, firstMs / scanMs);
    });
}
