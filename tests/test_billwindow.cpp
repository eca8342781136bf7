// Bills of Alipay and WeChat Pay brought in through the tools page's "导入文件" and the preview's
// "导入", as a user does it: the entries then read in the grid, the totals, the date view and the
// reports exactly as the same entries typed by hand; the same bill a second time writes nothing;
// a damaged bill is refused or skipped row by row, never half-imported. Every bill here is made up.
#include "fixture.h"

#include "gui/importpreview.h"
#include "gui/reportpage.h"
#include "import/csv.h"
#include "ui_importpreview.h"
#include "ui_reportpage.h"
#include "ui_Unit1.h"
#include "Unit1.h"

#include "platform/core/textfile.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

using fixture::Entry;
using fixture::dateView;
using fixture::Files;
using fixture::previewColumn;
using fixture::PreviewWatch;

Q_DECLARE_METATYPE(QList<fixture::Entry>)

namespace {

// The preview's order of a bill of which nothing is known: the rows to import, each marked
// "待定", come first, then the skipped ones, each in the bill's order.
QStringList inPreviewOrder(const QStringList& cells, const QStringList& verdicts)
{
    QStringList imported;
    QStringList skipped;
    for (int i = 0; i < cells.size(); ++i)
        (verdicts.at(i) == QStringLiteral("导入") ? imported : skipped).append(cells.at(i));
    return imported + skipped;
}

// Every cell of the column fits its width: the user reads a bill row's name and why it is skipped
// without widening the column.
void columnShowsWhole(const ImportPreview& preview, const QString& name)
{
    const QTableView* table = preview.ui->TableRows;
    const QAbstractItemModel* model = table->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != name)
            continue;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            QVERIFY2(table->fontMetrics().horizontalAdvance(text) < table->columnWidth(c), qPrintable(text));
        }
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no column ") + name));
}

using fixture::showPage;

// Picks the bill on the tools page and answers its preview with `look`.
bool importThroughWindow(const QString& path, std::function<void(ImportPreview&)> look)
{
    showPage(Form1->ui->TabSheet3);
    Files files(path);
    PreviewWatch watch(std::move(look));
    auto* button = Form1->ui->TabSheet3->findChild<QPushButton*>(QStringLiteral("ButtonImportCsv"));
    fixture::require(button, QStringLiteral("no button 导入文件 on the tools page"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    return watch.shown;
}

void clickImport(ImportPreview& preview)
{
    fixture::require(preview.ui->ButtonImport->isEnabled(), QStringLiteral("导入 is disabled"));
    QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
}

void clickCancel(ImportPreview& preview)
{
    QTest::mouseClick(preview.ui->ButtonCancel, Qt::LeftButton);
}

// ---- The bills ----

QByteArray gbk(const QStringList& lines)
{
    return platform::encodeTextLines(lines, platform::TextEncoding::Ansi);
}

QByteArray utf8WithMark(const QStringList& lines)
{
    return platform::encodeTextLines(lines, platform::TextEncoding::Utf8);
}

QStringList alipayHead()
{
    return {
        QStringLiteral("------------------------------------------------------------------------------------"),
        QStringLiteral("导出信息："),
        QStringLiteral("姓名：测试用户"),
        QStringLiteral("起始时间：[2024-03-01 00:00:00]    终止时间：[2024-03-31 23:59:59]"),
        QStringLiteral("共6笔记录"),
        QStringLiteral("收入：1笔 2,000.00元"),
        QStringLiteral("支出：4笔 1,329.48元"),
        QStringLiteral("不计收支：1笔 500.00元"),
        QString(),
        QStringLiteral("------------------------支付宝  电子客户回单------------------------"),
        QStringLiteral("交易时间            ,交易分类     ,交易对方      ,对方账号    ,商品说明    ,收/支   ,"
                       "金额    ,收/付款方式   ,交易状态\t,交易订单号  ,商家订单号   ,备注   ,"),
    };
}

QString alipayRow(const QString& time, const QString& category, const QString& counterparty, const QString& goods,
                  const QString& kind, const QString& amount, const QString& status, const QString& order)
{
    return QStringList{time + u' ', category, counterparty, QStringLiteral("/"), csv::quoted(goods), kind + u' ',
                       csv::quoted(amount), QStringLiteral("花呗"), status + u'\t', order + u'\t', u'T' + order + u'\t',
                       QString(), QString()}
        .join(u',');
}

QByteArray alipayBill()
{
    return gbk(alipayHead() + QStringList{
        alipayRow("2024-03-02 12:30:45", "餐饮美食", "示例面馆", "牛肉面", "支出", "12.50", "交易成功", "2024030222001"),
        alipayRow("2024-03-05 09:00:00", "日用百货", "示例超市", "纸巾,\"柔\"软", "支出", "1,286.49", "交易成功",
                  "2024030522002"),
        alipayRow("2024-03-10 08:00:00", "转账红包", "张三", "转账", "收入", "2,000.00", "交易成功", "2024031022003"),
        alipayRow("2024-03-12 10:00:00", "投资理财", "余额宝", "转入", "不计收支", "500.00", "交易成功", "2024031222004"),
        alipayRow("2024-03-15 18:00:00", "餐饮美食", "示例咖啡", "拿铁", "支出", "30.00", "交易关闭", "2024031522005"),
        alipayRow("2024-03-20 07:30:00", "交通出行", "示例公交", "车费", "支出", "0.49", "交易成功", "2024032022006"),
        QStringLiteral("------------------------------------------------------------------------------------"),
        QStringLiteral("导出时间：[2024-04-01 10:00:00]"),
    });
}

// The family's list holds none of the bill's categories: each row gets the category the ledger
// uses most for its kind (家庭支出; 工资收入 and 店铺收入 once each, 工资收入 the later).
// The entries as a bill files them: under the account that paid them, as the bill names it.
QList<Entry> paidFrom(QList<Entry> entries, const QString& account)
{
    for (Entry& entry : entries)
        entry.account = account;
    return entries;
}

QList<Entry> alipayEntries()
{
    return paidFrom({
        {"示例面馆 2024/3/2 12:30:45", "家庭支出", "2024/3/2", "支出", "13",
         "牛肉面; 花呗; 2024030222001; 账单分类: 餐饮美食; 原金额 12.50"},
        {"示例超市 2024/3/5 09:00:00", "家庭支出", "2024/3/5", "支出", "1286",
         "纸巾,\"柔\"软; 花呗; 2024030522002; 账单分类: 日用百货; 原金额 1286.49"},
        {"张三 2024/3/10 08:00:00", "工资收入", "2024/3/10", "收入", "2000", "转账; 花呗; 2024031022003; 账单分类: 转账红包"},
        {"示例公交 2024/3/20 07:30:00", "家庭支出", "2024/3/20", "支出", "0",
         "车费; 花呗; 2024032022006; 账单分类: 交通出行; 原金额 0.49"},
    }, QStringLiteral("花呗"));
}

QStringList wechatHead()
{
    return {
        QStringLiteral("微信支付账单明细,,,,,,,,,,"),
        QStringLiteral("微信昵称：[测试],,,,,,,,,,"),
        QStringLiteral("起始时间：[2024-03-01 00:00:00] 终止时间：[2024-03-31 23:59:59],,,,,,,,,,"),
        QStringLiteral(",,,,,,,,,,"),
        QStringLiteral("共7笔记录,,,,,,,,,,"),
        QStringLiteral("收入：1笔 88.88元,,,,,,,,,,"),
        QStringLiteral("支出：5笔 96.00元,,,,,,,,,,"),
        QStringLiteral("中性交易：1笔 100.00元,,,,,,,,,,"),
        QStringLiteral(",,,,,,,,,,"),
        QStringLiteral("----------------------微信支付账单明细列表--------------------,,,,,,,,,,"),
        QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注"),
    };
}

QString wechatRow(const QString& time, const QString& type, const QString& counterparty, const QString& goods,
                  const QString& kind, const QString& amount, const QString& status, const QString& order)
{
    return QStringList{time, type, counterparty, csv::quoted(goods), kind, amount, QStringLiteral("零钱"), status,
                       order + u'\t', QStringLiteral("/"), QStringLiteral("/")}
        .join(u',');
}

QStringList wechatRows()
{
    return {
        wechatRow("2024-03-03 08:15:00", "商户消费", "示例早餐店", "豆浆,油条", "支出", "¥8.00", "支付成功", "4200000001"),
        // The same shop twice in one second: the second entry gets a name of its own.
        wechatRow("2024-03-03 08:15:00", "商户消费", "示例早餐店", "豆浆,油条", "支出", "¥8.00", "支付成功", "4200000002"),
        wechatRow("2024-03-08 20:00:00", "微信红包", "李四", "/", "收入", "¥88.88", "已存入零钱", "1000050001"),
        wechatRow("2024-03-09 12:00:00", "零钱充值", "示例银行(1234)", "/", "/", "¥100.00", "充值完成", "4200000004"),
        wechatRow("2024-03-11 19:00:00", "商户消费", "示例超市", "他说\"好\",再来", "支出", "¥30.00", "已退款(￥5.50)",
                  "4200000005"),
        wechatRow("2024-03-12 10:00:00", "商户消费", "示例影院", "电影票", "支出", "¥25.00", "已全额退款", "4200000006"),
        wechatRow("2024-03-31 23:59:59", "扫二维码付款", "/", "停车费", "支出", "¥25.00", "支付成功", "4200000007"),
    };
}

QByteArray wechatBill()
{
    return utf8WithMark(wechatHead() + wechatRows());
}

QList<Entry> wechatEntries()
{
    return paidFrom({
        {"示例早餐店 2024/3/3 08:15:00", "家庭支出", "2024/3/3", "支出", "8", "豆浆,油条; 零钱; 4200000001; 交易类型: 商户消费"},
        {"示例早餐店 2024/3/3 08:15:00 (2)", "家庭支出", "2024/3/3", "支出", "8",
         "豆浆,油条; 零钱; 4200000002; 交易类型: 商户消费"},
        {"李四 2024/3/8 20:00:00", "工资收入", "2024/3/8", "收入", "89", "零钱; 1000050001; 交易类型: 微信红包; 原金额 88.88"},
        {"示例超市 2024/3/11 19:00:00", "家庭支出", "2024/3/11", "支出", "25",
         "他说\"好\",再来; 零钱; 4200000005; 交易类型: 商户消费; 原金额 30.00; 已退款 5.50"},
        {"停车费 2024/3/31 23:59:59", "家庭支出", "2024/3/31", "支出", "25", "停车费; 零钱; 4200000007; 交易类型: 扫二维码付款"},
    }, QStringLiteral("零钱"));
}

QString olderRow(const QString& trade, const QString& paid, const QString& counterparty, const QString& goods,
                 const QString& amount, const QString& kind, const QString& refund)
{
    return QStringList{trade + u'\t', QString(), paid, paid, paid, QStringLiteral("其他（包括阿里巴巴和外部商家）"),
                       QStringLiteral("即时到账交易"), counterparty, goods, amount, kind, QStringLiteral("交易成功"),
                       QStringLiteral("0.00"), refund, QString(), QStringLiteral("已支出"), QString()}
        .join(u',');
}

QStringList olderAlipayLines()
{
    return {
        QStringLiteral("支付宝交易记录明细查询"),
        QStringLiteral("账号:[tester@example.com]"),
        QStringLiteral("起始日期:[2024-03-01 00:00:00]    终止日期:[2024-04-01 00:00:00]"),
        QStringLiteral("---------------------------------交易记录明细列表------------------------------------"),
        QStringLiteral("交易号                  ,商家订单号               ,交易创建时间              ,付款时间                ,"
                       "最近修改时间              ,交易来源地     ,类型              ,交易对方            ,商品名称                ,"
                       "金额（元）   ,收/支     ,交易状态    ,服务费（元）   ,成功退款（元）  ,备注                  ,资金状态     ,"),
        olderRow("2024032221001", "2024-03-22 10:00:00", "示例书店", "图书", "45.00", "支出", "0.00"),
        olderRow("2024032521002", "2024-03-25 11:00:00", "示例家电", "电水壶", "100.00", "支出", "100.00"),
        olderRow("2024032821003", "2024-03-28 12:00:00", "王五", "还款", "300.00", "收入", "0.00"),
        QStringLiteral("------------------------------------------------------------------------------------"),
        QStringLiteral("共3笔记录"),
        QStringLiteral("已收入:1笔,300.00元"),
        QStringLiteral("待收入:0笔,0.00元"),
        QStringLiteral("已支出:2笔,145.00元"),
        QStringLiteral("待支出:0笔,0.00元"),
        QStringLiteral("导出时间:[2024-04-01 10:00:00]    用户:tester@example.com"),
    };
}

QByteArray olderAlipayBill()
{
    return gbk(olderAlipayLines());
}

QList<Entry> olderAlipayEntries()
{
    return {
        {"示例书店 2024/3/22 10:00:00", "家庭支出", "2024/3/22", "支出", "45", "图书; 2024032221001; 交易类型: 即时到账交易"},
        {"王五 2024/3/28 12:00:00", "工资收入", "2024/3/28", "收入", "300", "还款; 2024032821003; 交易类型: 即时到账交易"},
    };
}

// ---- What the user sees of a ledger ----

QStringList gridRows()
{
    const QAbstractItemModel* model = Form1->ui->DBGrid1->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Status panels 1 to 4 (panel 0 is the clock).
QString panels()
{
    return fixture::panelTexts().mid(1).join(u'|');
}

QStringList reportTable(const QString& view, const QString& year)
{
    ReportPage* page = Form1->reportPage;
    page->ui->viewBox->setCurrentIndex(page->ui->viewBox->findText(view));
    if (!year.isEmpty())
        page->ui->yearBox->setCurrentIndex(page->ui->yearBox->findText(year));
    const QTableWidget* table = page->ui->figuresTable;
    QStringList rows{view + u' ' + year};
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Everything the main window shows of the ledger: the grid and the totals, the date view of each
// day, the month and the year, and the reports of the year.
QStringList whatTheUserSees(const QList<Entry>& entries)
{
    showPage(Form1->ui->TabSheet1);
    QStringList seen = gridRows();
    // Panel 4 tells the outcome of the last action, which differs; the net follows from 2 and 3.
    seen.append(fixture::panelTexts().mid(1, 3).join(u'|'));
    QStringList dates{QStringLiteral("2024"), QStringLiteral("2024/3/")};
    for (const Entry& entry : entries)
        dates.append(entry.dateText);
    for (const QString& date : dates) {
        dateView(date);
        seen.append(date + u':' + panels());
        seen += gridRows();
    }
    QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);

    showPage(Form1->reportPage);
    seen += reportTable(QStringLiteral("月度收支"), QStringLiteral("2024"));
    seen += reportTable(QStringLiteral("支出构成"), QStringLiteral("2024"));
    seen += reportTable(QStringLiteral("历年对比"), {});
    seen.append(Form1->reportPage->ui->noteLabel->text());
    showPage(Form1->ui->TabSheet1);
    return seen;
}

// Sums of the entries' amounts, as the household's totals (expense 415, income 9507) grow by them.
QPair<int, int> sums(const QList<Entry>& entries)
{
    int expense = 0;
    int income = 0;
    for (const Entry& entry : entries)
        (entry.kind == u"支出" ? expense : income) += entry.amount.toInt();
    return {expense, income};
}

} // namespace

class TestBillWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void billImportsAsTypedEntriesAndOnlyOnce_data();
    void billImportsAsTypedEntriesAndOnlyOnce();
    void damagedBillIsNeverHalfImported_data();
    void damagedBillIsNeverHalfImported();
};

void TestBillWindow::billImportsAsTypedEntriesAndOnlyOnce_data()
{
    QTest::addColumn<QByteArray>("bill");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ownSummary");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("sourceAmounts");
    QTest::addColumn<QList<Entry>>("entries");

    const QString take = QStringLiteral("导入");
    QTest::newRow("alipay, code page 936")
        << alipayBill() << QStringLiteral("支付宝账单")
        << QStringLiteral("账单自述: 共 6 笔记录, 收入 1 笔 2000.00 元, 支出 4 笔 1329.48 元, 不计收支 1 笔 500.00 元")
        << QStringList{take, take, take, "跳过: 不计收支", "跳过: 交易关闭", take}
        << QStringList{"12.50", "1,286.49", "2,000.00", "500.00", "30.00", "0.49"} << alipayEntries();
    QTest::newRow("wechat, UTF-8 with a mark")
        << wechatBill() << QStringLiteral("微信支付账单")
        << QStringLiteral("账单自述: 共 7 笔记录, 收入 1 笔 88.88 元, 支出 5 笔 96.00 元, 中性交易 1 笔 100.00 元")
        << QStringList{take, take, take, "跳过: 不计收支", take, "跳过: 已全额退款", take}
        << QStringList{"¥8.00", "¥8.00", "¥88.88", "¥100.00", "¥30.00", "¥25.00", "¥25.00"} << wechatEntries();
    QTest::newRow("older alipay")
        << olderAlipayBill() << QStringLiteral("支付宝账单")
        << QStringLiteral("账单自述: 共 3 笔记录, 已收入 1 笔 300.00 元, 待收入 0 笔 0.00 元, 已支出 2 笔 145.00 元, "
                          "待支出 0 笔 0.00 元")
        << QStringList{take, "跳过: 全额退款", take} << QStringList{"45.00", "100.00", "300.00"} << olderAlipayEntries();
}

void TestBillWindow::billImportsAsTypedEntriesAndOnlyOnce()
{
    QFETCH(QByteArray, bill);
    QFETCH(QString, title);
    QFETCH(QString, ownSummary);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, sourceAmounts);
    QFETCH(QList<Entry>, entries);
    const QList<Entry> household = fixture::householdEntries();

    // The same entries typed by hand: what the imported ones must look like everywhere.
    QStringList typedSeen;
    {
        fixture::Program typed(household + entries);
        typedSeen = whatTheUserSees(entries);
        QVERIFY(typed.boxes.shown().isEmpty());
    }

    fixture::Program program(household);
    // The reports are looked at once before: they must not keep showing the ledger of then.
    showPage(Form1->reportPage);
    program.folder.writeFile(QStringLiteral("bill.csv"), bill);
    const QPair<int, int> sum = sums(entries);
    const int expense = sum.first;
    const int income = sum.second;
    const int skipped = int(verdicts.size() - entries.size());
    const bool shown = importThroughWindow(program.folder.path(QStringLiteral("bill.csv")), [&](ImportPreview& preview) {
        QCOMPARE(preview.windowTitle(), QStringLiteral("导入预览 - ") + title);
        QVERIFY(!preview.ui->LabelSummary->isHidden());
        QCOMPARE(preview.ui->LabelSummary->text(), ownSummary);
        QCOMPARE(preview.ui->LabelCounts->text(), QStringLiteral("将导入 %1 条, 支出 %2 元, 收入 %3 元, 跳过 %4 条")
                                                      .arg(entries.size())
                                                      .arg(expense)
                                                      .arg(income)
                                                      .arg(skipped));
        QCOMPARE(previewColumn(preview, QStringLiteral("结果")), inPreviewOrder(verdicts, verdicts));
        QCOMPARE(previewColumn(preview, QStringLiteral("原金额")), inPreviewOrder(sourceAmounts, verdicts));
        // No entry of the ledger is from these counterparties: every category is the kind's
        // default, and a skipped row has none.
        QCOMPARE(previewColumn(preview, QStringLiteral("依据")),
                 QStringList(entries.size(), QStringLiteral("待定")) + QStringList(skipped, QString()));
        columnShowsWhole(preview, QStringLiteral("项目名称"));
        columnShowsWhole(preview, QStringLiteral("结果"));
        clickImport(preview);
    });
    QVERIFY(shown);
    QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    QCOMPARE(program.folder.entries(), fixture::rowsOf(household + entries));
    QCOMPARE(Form1->panelText(4), QStringLiteral("已导入 %1 条记录").arg(entries.size()));
    QCOMPARE(Form1->panelText(1), QStringLiteral("共 %1 个记录").arg(household.size() + entries.size()));
    QCOMPARE(Form1->panelText(2), QStringLiteral("支出金额共:%1元").arg(415 + expense));
    QCOMPARE(Form1->panelText(3), QStringLiteral("收入金额共:%1元").arg(9507 + income));

    const QStringList seen = whatTheUserSees(entries);
    QCOMPARE(seen, typedSeen);
    // The reports have the bill's year, its sums in March and in the year's total.
    const QString march = QStringLiteral("3月|%1|%2|%3").arg(income).arg(expense).arg(income - expense);
    QVERIFY2(seen.contains(march), qPrintable(march));

    // The same bill again: every row imported before is found in the ledger, nothing is written.
    const QList<QStringList> before = program.folder.entries();
    const bool again = importThroughWindow(program.folder.path(QStringLiteral("bill.csv")), [&](ImportPreview& preview) {
        QStringList expected = verdicts;
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^导入$")), QStringLiteral("跳过: 已存在相同的项目名称"));
        QCOMPARE(previewColumn(preview, QStringLiteral("结果")), expected);
        QCOMPARE(preview.ui->LabelCounts->text(),
                 QStringLiteral("将导入 0 条, 支出 0 元, 收入 0 元, 跳过 %1 条").arg(verdicts.size()));
        QVERIFY(!preview.ui->ButtonImport->isEnabled());
        columnShowsWhole(preview, QStringLiteral("结果"));
        clickCancel(preview);
    });
    QVERIFY(again);
    QCOMPARE(program.folder.entries(), before);
    QVERIFY(program.boxes.shown().isEmpty());
}

void TestBillWindow::damagedBillIsNeverHalfImported_data()
{
    QTest::addColumn<QByteArray>("bill");
    // Empty: the file is refused with `refusal`, and no preview opens.
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QString>("refusal");
    // The names of the rows "导入" writes.
    QTest::addColumn<QStringList>("written");

    const QString take = QStringLiteral("导入");
    QTest::newRow("header only") << gbk(alipayHead()) << QStringList()
                                 << "不能导入: 支付宝账单中只有标题行,没有交易记录." << QStringList();

    // A row cut short and a line of binary bytes amid the rows; the file cut off in the middle of
    // its last row and of a character.
    const QStringList rows = wechatRows();
    QByteArray wechat = utf8WithMark(wechatHead() + QStringList{rows.at(0), rows.at(2).left(40)});
    wechat += QByteArray("\x00\x01\xff\xfe\x80\x81,\x02\x03\r\n", 12);
    wechat += utf8WithMark({rows.at(4)}).mid(3);
    wechat += utf8WithMark({rows.at(6)}).mid(3).left(22);
    QTest::newRow("wechat: a row cut short, binary bytes, the file cut off")
        << wechat
        << QStringList{take, "跳过: 行不完整", "跳过: 第 14 行无法识别", take, "跳过: 行不完整"} << QString()
        << QStringList{"示例早餐店 2024/3/3 08:15:00", "示例超市 2024/3/11 19:00:00"};

    // A quote opened and never closed: the rows after it cannot be told apart, so none of the bill
    // is imported, and the preview says where.
    QStringList unclosed = olderAlipayLines();
    unclosed[6] = QStringLiteral("2024032521002\t,,2024-03-25 11:00:00,\"电水壶,100.00,支出");
    QTest::newRow("older alipay: a quote never closed")
        << gbk(unclosed) << QStringList{"跳过: 第 7 行的引号没有结束", "跳过: 第 7 行的引号没有结束"} << QString()
        << QStringList();
}

void TestBillWindow::damagedBillIsNeverHalfImported()
{
    QFETCH(QByteArray, bill);
    QFETCH(QStringList, verdicts);
    QFETCH(QString, refusal);
    QFETCH(QStringList, written);
    fixture::Program program;
    program.folder.writeFile(QStringLiteral("bill.csv"), bill);
    const QList<QStringList> before = program.folder.entries();

    const bool shown = importThroughWindow(program.folder.path(QStringLiteral("bill.csv")), [&](ImportPreview& preview) {
        QCOMPARE(previewColumn(preview, QStringLiteral("结果")), inPreviewOrder(verdicts, verdicts));
        QCOMPARE(preview.ui->ButtonImport->isEnabled(), !written.isEmpty());
        if (written.isEmpty())
            clickCancel(preview);
        else
            clickImport(preview);
    });
    QCOMPARE(shown, refusal.isEmpty());
    QCOMPARE(program.boxes.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});

    QList<QStringList> after = program.folder.entries();
    QCOMPARE(after.mid(0, before.size()), before);
    QStringList names;
    for (const QStringList& entry : after.mid(before.size()))
        names.append(entry.first());
    QCOMPARE(names, written);
}

QTEST_MAIN(TestBillWindow)
#include "test_billwindow.moc"
