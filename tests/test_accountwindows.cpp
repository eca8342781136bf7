// Accounts in the windows, driven as a user drives them: the record editor's 转账 with its two
// accounts and the "精确金额" box, the tools page's tab "账户" with balances and net worth, a
// double click that shows an account's entries in the grid, and the tab "对账" down to a difference
// of 0.00, after which an edit or a delete of a reconciled entry asks first.
#include "fixture.h"

#include "ledger/accounts.h"
#include "ledger/ledgerservice.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"

#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using fixture::child;
using fixture::click;
using fixture::Entry;
using fixture::Program;

namespace {

// The category is always 其他 and the two fields between amount and account stay empty. fen, when
// given, is an exact amount next to the whole-yuan 金额. For example, 超市 has 金额 100 and fen 9999,
// and the balances below count it as 99.99.
Entry entry(const char* name, const char* kind, const char* amount, const char* account, const char* date,
            std::optional<qint64> fen = std::nullopt, const char* toAccount = "")
{
    Entry e{QString::fromUtf8(name), QStringLiteral("其他"), QString::fromUtf8(date), QString::fromUtf8(kind),
            QString::fromUtf8(amount), QString(), QString(), QString::fromUtf8(account), QString::fromUtf8(toAccount)};
    e.fen = fen;
    return e;
}

// Cell texts are trimmed before comparing, so padding added by the table does not matter.
QStringList tableColumn(QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text().trimmed());
    return texts;
}

// Only column 0 is searched. A missing text throws SetupFailed instead of handing back a row index
// that would then be clicked.
int rowOf(QTableWidget* table, const QString& text)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text().trimmed() == text)
            return row;
    }
    throw fixture::SetupFailed(QStringLiteral("no row ") + text);
}

// visualItemRect is in viewport coordinates, so the clicks go to the viewport and not to the
// table. The single click selects the row, and with twice set a double click follows at the same
// point.
void clickCell(QTableWidget* table, int row, int column, bool twice = false)
{
    const QPoint at = table->visualItemRect(table->item(row, column)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
}

// The kind is chosen with findText; a kind not in the combo gives index -1, which leaves no kind
// selected.
void addAccount(QWidget* tab, const QString& name, const QString& kind, const QString& opening)
{
    fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditAccountName")), name);
    auto* kinds = child<QComboBox>(tab, QStringLiteral("ComboBoxAccountKind"));
    kinds->setCurrentIndex(kinds->findText(kind));
    fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditOpeningBalance")), opening);
    click(tab, QStringLiteral("ButtonAddAccount"));
}

// Switches to TabSheet1 before pressing Buttonaddnewinfo, which opens Form2 as a blank editor.
void openEditor()
{
    fixture::showPage(Form1->ui->TabSheet1);
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
}

} // namespace

class TestAccountWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void editorTransferAndExactAmount()
    {
        Program program(QList<Entry>{entry("工资", "收入", "8000", "储蓄卡", "2026/12/5")});
        const QStringList totals{QStringLiteral("支出金额共:0元"), QStringLiteral("收入金额共:8000元")};
        // Panels 2 and 3 hold the expense and income totals; they are compared again after the
        // transfer.
        QCOMPARE(fixture::panelTexts().mid(2, 2), totals);
        openEditor();
        Ui::TForm2& editor = *Form2->ui;
        fixture::retype(editor.ComboBoxxiangmu, QStringLiteral("还信用卡"));
        fixture::retype(editor.ComboBoxxiangmuleibie, QStringLiteral("其他"));
        fixture::retype(editor.ComboBoxzhichushouru, QStringLiteral("转账"));
        // Choosing 转账 enables the to-account combo; for 支出 it stays disabled, as checked further
        // down.
        QVERIFY(Form2->ComboBoxToAccount->isEnabled());
        fixture::retype(Form2->ComboBoxAccount, QStringLiteral("储蓄卡"));
        // Without the account it went to, a 转账 is refused and the editor stays open.
        fixture::typeText(Form2->EditExactAmount, QStringLiteral("299.55"));
        // Typing 299.55 in the exact box fills the whole-yuan 金额 with 300, so the row stores 300
        // in 金额 and 29955 in 金额分.
        QCOMPARE(editor.ComboBoxjine->currentText(), QStringLiteral("300"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        // The test fails unless exactly this one box was shown.
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("转账须选择账户和对方账户, 且两者不同")});
        QVERIFY(Form2->isVisible());
        fixture::retype(Form2->ComboBoxToAccount, QStringLiteral("信用卡"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 项目名称, 支出或收入, 金额, 账户, 对方账户, 金额分 FROM data "
                                                     "LEFT JOIN amount_fen USING (编号) WHERE 编号 > 1")),
                 QList<QStringList>({{"还信用卡", "转账", "300", "储蓄卡", "信用卡", "29955"}}));
        // Neither total moves; both balances do.
        QCOMPARE(fixture::panelTexts().mid(2, 2), totals);
        // Both balances are in fen and come from the entries alone. 储蓄卡 has 8000 yuan of income,
        // which is 800000 fen, less the 29955 moved out; 信用卡 gets the 29955.
        const accounts::Balances balances = accounts::balances(*Form1->ADOConnection1);
        QCOMPARE(balances.of(QStringLiteral("储蓄卡")), qint64(800000 - 29955));
        QCOMPARE(balances.of(QStringLiteral("信用卡")), qint64(29955));

        // An amount with fen in 金额 is refused as before; in 精确金额 it is taken.
        program.boxes.clear();
        openEditor();
        fixture::retype(editor.ComboBoxxiangmu, QStringLiteral("咖啡"));
        fixture::retype(editor.ComboBoxxiangmuleibie, QStringLiteral("其他"));
        fixture::retype(editor.ComboBoxzhichushouru, QStringLiteral("支出"));
        // For a 支出 the to-account combo is disabled again.
        QVERIFY(!Form2->ComboBoxToAccount->isEnabled());
        fixture::retype(editor.ComboBoxjine, QStringLiteral("12.50"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("金额须为整数元,例如 13")});
        // 12.5 in the exact box is stored as 1250 fen, and 金额 becomes 13.
        fixture::typeText(Form2->EditExactAmount, QStringLiteral("12.5"));
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 金额, 账户, 金额分 FROM data LEFT JOIN amount_fen USING (编号) "
                                                     "WHERE 项目名称 = '咖啡'")),
                 QList<QStringList>({{"13", "储蓄卡", "1250"}}));
        // The design's totals count 金额.
        QCOMPARE(fixture::panelTexts().at(2), QStringLiteral("支出金额共:13元"));
        openEditor();
        fixture::retype(editor.ComboBoxxiangmu, QStringLiteral("茶"));
        fixture::retype(editor.ComboBoxzhichushouru, QStringLiteral("支出"));
        // 1.234 has three decimals, so it is refused with the message below.
        fixture::typeText(Form2->EditExactAmount, QStringLiteral("1.234"));
        program.boxes.clear();
        QTest::mouseClick(editor.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("精确金额须为金额, 最多两位小数, 例如 12.50")});
        // A screenshot is saved only when KESTRILAN_GRAB names a folder.
        if (!qEnvironmentVariableIsEmpty("KESTRILAN_GRAB"))
            Form2->grab().save(qEnvironmentVariable("KESTRILAN_GRAB") + QStringLiteral("/editor.png"));
    }

    void accountsTabAndReconciliation()
    {
        // The card starts at -50 and counts 超市 as 99.99 and 加油 as 300.10 through fen, and 午饭 as
        // 30. 旧账 has no account, so it appears only under (未指定).
        Program program(QList<Entry>{entry("工资", "收入", "8000", "中行储蓄卡", "2026/11/5"),
                                     entry("超市", "支出", "100", "招行信用卡", "2026/11/3", 9999),
                                     entry("加油", "支出", "300", "招行信用卡", "2026/11/28", 30010),
                                     entry("午饭", "支出", "30", "招行信用卡", "2026/12/1"),
                                     entry("旧账", "支出", "10", "", "2026/10/1")});
        QWidget* tab = fixture::showToolsTab(QStringLiteral("账户"));
        addAccount(tab, QStringLiteral("中行储蓄卡"), QStringLiteral("储蓄卡"), QStringLiteral("1000.00"));
        addAccount(tab, QStringLiteral("招行信用卡"), QStringLiteral("信用卡"), QStringLiteral("-50"));
        // Panel 4 is the status panel; it shows the last action.
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已添加账户 招行信用卡"));
        auto* table = child<QTableWidget>(tab, QStringLiteral("TableAccounts"));
        // Grouped by kind, each with its sum; the entries without an account below.
        QCOMPARE(tableColumn(table, 0), QStringList({"储蓄卡", "中行储蓄卡", "信用卡", "招行信用卡", "(未指定)"}));
        // The savings card is 1000.00 + 8000 = 9000.00. The credit card is -50 - 99.99 - 300.10 -
        // 30 = -480.09.
        QCOMPARE(tableColumn(table, 3), QStringList({"9000.00", "9000.00", "-480.09", "-480.09", "-10.00"}));
        // Net worth is 9000.00 - 480.09 = 8519.91. The -10.00 of the entries without an account is
        // not counted.
        QCOMPARE(child<QLabel>(tab, QStringLiteral("LabelNetWorth"))->text(),
                 QStringLiteral("净资产 8519.91 元 (资产 9000.00, 信用卡欠款 480.09)"));

        // A double click shows the account's entries in the grid, as a search does.
        clickCell(table, rowOf(table, QStringLiteral("招行信用卡")), 0, true);
        // The double click switches to page 0 and leaves only the card's three entries in the
        // query.
        QCOMPARE(Form1->ui->PageControl1->currentIndex(), 0);
        QCOMPARE(Form1->ADOQuery1.recordCount(), 3);
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("账户 招行信用卡 的记录"));

        // 对账: the statement of 30 November says the card owes 450.09 before 午饭.
        QWidget* reconcile = fixture::showToolsTab(QStringLiteral("对账"));
        // The card is already the selected account in the reconcile combo.
        QCOMPARE(child<QComboBox>(reconcile, QStringLiteral("ComboBoxReconcileAccount"))->currentText(), QStringLiteral("招行信用卡"));
        fixture::retype(child<QLineEdit>(reconcile, QStringLiteral("EditStatementDate")), QStringLiteral("2026/11/30"));
        // Up to 2026/11/30 the ledger has -50 - 99.99 - 300.10 = -450.09, because 午饭 on 12/1 falls
        // after that date. The statement minus the ledger gives -400.09 - (-450.09) = 50.00.
        fixture::retype(child<QLineEdit>(reconcile, QStringLiteral("EditStatementBalance")), QStringLiteral("-400.09"));
        click(reconcile, QStringLiteral("ButtonReconcileCheck"));
        QCOMPARE(child<QLabel>(reconcile, QStringLiteral("LabelDifference"))->text(), QStringLiteral("差额 50.00 (对账单减账本)"));
        fixture::retype(child<QLineEdit>(reconcile, QStringLiteral("EditStatementBalance")), QStringLiteral("-450.09"));
        click(reconcile, QStringLiteral("ButtonReconcileCheck"));
        QCOMPARE(child<QLabel>(reconcile, QStringLiteral("LabelLedgerBalance"))->text(),
                 QStringLiteral("账本在 2026/11/30 的余额 -450.09"));
        QCOMPARE(child<QLabel>(reconcile, QStringLiteral("LabelDifference"))->text(), QStringLiteral("差额 0.00 (与对账单一致)"));
        auto* entries = child<QTableWidget>(reconcile, QStringLiteral("TableReconcile"));
        QCOMPARE(tableColumn(entries, 2), QStringList({"超市", "加油", "午饭"}));
        // Column 4 is the running balance after each entry, from the opening -50 onward.
        QCOMPARE(tableColumn(entries, 4), QStringList({"-149.99", "-450.09", "-480.09"}));
        // Only the two entries up to the statement date are ticked, so 午饭 stays open.
        for (int row : {0, 1})
            entries->item(row, 0)->setCheckState(Qt::Checked);
        click(reconcile, QStringLiteral("ButtonMarkReconciled"));
        QCOMPARE(tableColumn(entries, 5), QStringList({"已对账 2026/11/30", "已对账 2026/11/30", ""}));
        QCOMPARE(child<QLabel>(reconcile, QStringLiteral("LabelDifference"))->text(), QStringLiteral("差额 0.00 (与对账单一致)"));
        // The dates are shown as 2026/11/30 but stored as 2026-11-30. Only the ticked 编号 2 and 3
        // get rows.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 编号, 账户, 对账日期 FROM reconciled")),
                 QList<QStringList>({{"2", "招行信用卡", "2026-11-30"}, {"3", "招行信用卡", "2026-11-30"}}));

        // An edit of a reconciled entry asks first, naming the statement; No drops the change, as
        // 取消 does, so that no later move of the grid posts it unasked.
        fixture::showPage(Form1->ui->TabSheet1);
        // The grid still holds the card's entries from the double click, and row 0 is a reconciled
        // one, as the box text below shows.
        fixture::doubleClickGridRow(0);
        fixture::retype(Form2->ui->DBComboBoxjine, QStringLiteral("101"));
        program.boxes.clear();
        program.boxes.answerNext(platform::BoxAnswer::No);
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("这条记录已与招行信用卡 2026/11/30 的对账单核对过, 仍要修改吗?")});
        // Answering No closes the editor without saving.
        QVERIFY(!Form2->isVisible());
        // Moving the grid here would post a change that was only dropped from view. The query
        // after it proves that 金额 is still 100.
        fixture::clickGridRow(2);
        QCOMPARE(program.folder.query(QStringLiteral("SELECT 金额 FROM data WHERE 编号 = 2")), QList<QStringList>{{"100"}});
        // And a delete: the full list again, where 超市 is the second row.
        fixture::clickGridRow(1);
        // Buttondel opens the Form3 yes/no window. Pressing its yes button raises the reconciled
        // question, which is answered No.
        QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
        program.boxes.clear();
        program.boxes.answerNext(platform::BoxAnswer::No);
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("这条记录已与招行信用卡 2026/11/30 的对账单核对过, 仍要删除吗?")});
        // All five seeded entries remain.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT count(*) FROM data")), QList<QStringList>{{"5"}});

        // An account with entries is not removed.
        tab = fixture::showToolsTab(QStringLiteral("账户"));
        table = child<QTableWidget>(tab, QStringLiteral("TableAccounts"));
        // Selects the account's row so that the remove button acts on it.
        clickCell(table, rowOf(table, QStringLiteral("中行储蓄卡")), 0);
        program.boxes.clear();
        // The first box, which asks whether to remove, is answered Yes. The account still has the
        // 工资 entry, so a second box refuses the removal.
        program.boxes.answerNext(platform::BoxAnswer::Yes);
        click(tab, QStringLiteral("ButtonRemoveAccount"));
        QCOMPARE(program.boxes.texts(), QStringList({QStringLiteral("删除账户“中行储蓄卡”?"),
                                                     QStringLiteral("账户“中行储蓄卡”还有 1 条记录,不能删除;可以把它关闭.")}));
        // Both added accounts are still listed.
        QCOMPARE(accounts::list(*Form1->ADOConnection1).size(), std::size_t(2));

        // Screenshots of both tabs are saved only when KESTRILAN_GRAB is set.
        if (!qEnvironmentVariableIsEmpty("KESTRILAN_GRAB"))
            tab->grab().save(qEnvironmentVariable("KESTRILAN_GRAB") + QStringLiteral("/accounts.png"));
        if (!qEnvironmentVariableIsEmpty("KESTRILAN_GRAB"))
            fixture::showToolsTab(QStringLiteral("对账"))->grab().save(qEnvironmentVariable("KESTRILAN_GRAB") + QStringLiteral("/reconcile.png"));
    }
};

QTEST_MAIN(TestAccountWindows)
#include "test_accountwindows.moc"
