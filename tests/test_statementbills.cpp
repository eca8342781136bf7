// The platforms' exports and the banks' statements read into rows for the import, the rows that
// move money between the family's own accounts, and the rule that finds one purchase in two files.
#include "statementfiles.h"
#include "testcore.h"

#include "import/csv.h"
#include "import/duplicaterule.h"
#include "import/importpipeline.h"
#include "import/ledgertransfer.h"
#include "import/neutralrows.h"
#include "import/statementbills.h"
#include "ledger/ledgerservice.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Origin = importrows::Row::Origin;

// Registering Trade as a metatype lets duplicateRule_data use it as a QTest column type and lets
// duplicateRule read it back with QFETCH.
Q_DECLARE_METATYPE(duplicaterule::Trade)

namespace {

// Puts the three bytes of the literal before the text, joins the lines with CRLF and ends the last
// line with CRLF. The 京东, 美团 and WeChat builders use it. icbcStatement does not, so that statement
// has neither the prefix nor a final line break.
QByteArray utf8WithMark(const QStringList& lines)
{
    return "\xEF\xBB\xBF" + lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

// 京东's 交易流水: 21 lines of notes, then the header; cells padded with blanks and tabs.
QByteArray jdExport(const QStringList& rows)
{
    // The 共 6 笔记录 line here is what jdExport expects back as the first line of ownSummary. The
    // account line supplies the holder name, and the test expects it without its label.
    QStringList lines{u"导出信息："_s, u"京东账号名：jd_tester"_s, u"日期区间：2026-03-01 至 2026-03-31"_s,
                      u"导出时间：2026-04-01 10:00:00"_s, QString(), u"共 6 笔记录"_s, u"收入：1笔 59.00元"_s,
                      u"支出：3笔 470.77元"_s, u"不计收支：2笔 589.84元"_s, QString(), u"特别提示："_s};
    // Eleven fixed lines come first, so this loop adds notes 1 to 10 to reach 21 lines. The header
    // is therefore always the 22nd line, whatever rows follow.
    for (int i = 1; lines.size() < 21; ++i)
        lines.append(QString::number(i) + u". 本明细仅展示当前账单中的交易"_s);
    lines.append(u"交易时间,商户名称,交易说明,金额,收/付款方式,交易状态,收/支,交易分类,交易订单号,商家订单号,备注"_s);
    return utf8WithMark(lines + rows);
}

// Builds all eleven columns of the header. The remark is always empty, and merchantOrder defaults
// to empty. Each cell gets a trailing tab and is then quoted, so the reader must strip the tab.
// jdExport expects the order list {JD1001, M1001}, with no tabs.
QString jdRow(const QString& time, const QString& shop, const QString& goods, const QString& amount,
              const QString& method, const QString& status, const QString& kind, const QString& category,
              const QString& order, const QString& merchantOrder = QString())
{
    QStringList cells{time, shop, goods, amount, method, status, kind, category, order, merchantOrder, QString()};
    for (QString& cell : cells)
        cell = csv::quoted(cell + u"\t"_s);
    return cells.join(u',');
}

// The header comes after twelve note lines. Some of those lines consist only of two double quotes,
// and the holder name is wrapped in brackets. meituanExport expects the name without the brackets.
QByteArray meituanExport(const QStringList& rows)
{
    const QStringList lines{u"美团交易账单明细"_s, u"美团用户名：[mt_tester]"_s, u"起始时间：[2026-03-01] 终止时间：[2026-03-31]"_s,
                            u"\"\""_s, u"共：3笔记录"_s, u"支出：2笔 153.48元"_s, u"收入：1笔 10.00元"_s, u"\"\""_s,
                            u"特别提示："_s, u"1. 本明细与实际交易结果不符时，以实际交易情况为准"_s, u"\"\""_s,
                            u"【美团交易账单明细列表】"_s,
                            u"交易创建时间,交易成功时间,交易类型,订单标题,收/支,支付方式,订单金额,实付金额,交易单号,商家单号,备注"_s};
    return utf8WithMark(lines + rows);
}

// 工商银行's CSV: every cell padded with blanks and ending in a tab.
QString icbcRow(const QStringList& cells)
{
    // Each cell gets two blanks and a tab before quoting. The expected rows show the reader
    // trimming all of that, for example "88.50  \t" becoming 8850 fen.
    QStringList padded;
    for (const QString& cell : cells)
        padded.append(csv::quoted(cell + u"  \t"_s));
    return padded.join(u',');
}

// Four note lines come before the padded header. A totals line follows the rows, and the reader
// must not take it for a transaction. The lines are joined with CRLF and there is no trailing line
// break. The expected account label carries the last four digits of the 卡号 line.
QByteArray icbcStatement(const QList<QStringList>& rows)
{
    QStringList lines{u"中国工商银行借记账户历史明细"_s, u"卡号: 6222020200001234567"_s, u"户名: 张三"_s,
                      u"起止日期: 2026-03-01 — 2026-03-31"_s,
                      icbcRow({u"交易日期"_s, u"摘要"_s, u"交易详情"_s, u"交易场所"_s, u"交易国家或地区简称"_s, u"钞/汇"_s,
                               u"交易金额(收入)"_s, u"交易金额(支出)"_s, u"交易币种"_s, u"记账金额(收入)"_s, u"记账金额(支出)"_s,
                               u"记账币种"_s, u"余额"_s, u"对方户名"_s, u"对方账户"_s})};
    for (const QStringList& row : rows)
        lines.append(icbcRow(row));
    lines.append(u"人民币合计: 收入 8,000.52 支出 1,000.00"_s);
    return lines.join(u"\r\n"_s).toUtf8();
}

// An ICBC debit row: date, 摘要, place, counterparty, in or out, the booked amount and its currency.
QStringList icbc(const QString& date, const QString& summary, const QString& counterparty, const QString& in,
                 const QString& out, const QString& currency = u"人民币"_s, const QString& tradeCurrency = u"人民币"_s,
                 const QString& tradeOut = QString())
{
    return {date, summary, QString(), counterparty, u"CHN"_s, u"钞"_s, QString(), tradeOut.isEmpty() ? out : tradeOut,
            tradeCurrency, in, out, currency, u"1,000.00"_s, counterparty, QString()};
}

// What a test compares of a row: name, verdict, kind, amount, fen, account, and the reason it is a transfer.
QStringList fieldsOf(const importrows::Row& row)
{
    // amount is expected to be the yuan figure rounded to a whole number. For example, 4193 fen
    // reads "42" and 52 fen reads "1". A row without fen shows "-", and a refund row gets a 退款
    // mark. A missing value stays an empty cell, so a QCOMPARE against a literal list checks every
    // field at once.
    return {row.itemName, ledgertransfer::verdictText(row), row.kind, row.amount,
            row.fen ? QString::number(*row.fen) : u"-"_s, row.account, row.refund ? u"退款"_s : QString()};
}

QList<QStringList> fieldsOf(const std::vector<importrows::Row>& rows)
{
    // Keeps the rows in the order the reader produced. Each expected list therefore also checks
    // that no row is reordered, dropped or merged.
    QList<QStringList> all;
    for (const importrows::Row& row : rows)
        all.append(fieldsOf(row));
    return all;
}

QByteArray wechatBill(const QStringList& rows)
{
    // Every note line is padded with ten commas to the header's eleven columns. In the rows, the
    // two order cells end in a tab.
    const QStringList lines{u"微信支付账单明细,,,,,,,,,,"_s, u"微信昵称：[张三],,,,,,,,,,"_s,
                            u"起始时间：[2026-03-01 00:00:00] 终止时间：[2026-03-31 23:59:59],,,,,,,,,,"_s,
                            u"----------------------微信支付账单明细列表--------------------,,,,,,,,,,"_s,
                            u"交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注"_s};
    return utf8WithMark(lines + rows);
}

// One month of a family that buys on 京东 with WeChat, pays by WeChat from its 工商银行 card, and
// gets the card's statement: 大米 in all three files, a coffee in two, a supermarket in one.
std::vector<importpipeline::ChosenFile> oneMonth()
{
    // 京东's order JD300001 also appears as WeChat's 商户单号, which links those two rows by order
    // number. Each card row is dated a day after its WeChat payment: 45.90 on 3/16 and 18.00 on
    // 3/17. The 88.50 supermarket row appears only on the card, so the expected result is three
    // purchases: 46, 18 and 89 yuan. The empty second member of each ChosenFile is passed as it
    // stands.
    return {{u"京东交易流水.csv"_s, {},
             ::jdExport({jdRow(u"2026-03-15 11:11:11"_s, u"京东超市"_s, u"大米 5kg"_s, u"45.90"_s, u"微信支付"_s, u"交易成功"_s,
                               u"支出"_s, u"食品酒饮"_s, u"JD300001"_s, u"M300001"_s)})},
            {u"微信支付账单.csv"_s, {},
             wechatBill({u"2026-03-15 11:11:30,商户消费,京东,大米 5kg,支出,¥45.90,工商银行储蓄卡(4567),支付成功,4200000001\t,JD300001\t,/"_s,
                         u"2026-03-16 08:30:00,商户消费,瑞幸咖啡,咖啡,支出,¥18.00,工商银行储蓄卡(4567),支付成功,4200000002\t,LK0001\t,/"_s})},
            {u"historydetail.csv"_s, {},
             ::icbcStatement({icbc(u"2026-03-16"_s, u"消费"_s, u"财付通"_s, {}, u"45.90"_s),
                              icbc(u"2026-03-17"_s, u"消费"_s, u"财付通"_s, {}, u"18.00"_s),
                              icbc(u"2026-03-20"_s, u"消费"_s, u"永辉超市"_s, {}, u"88.50"_s)})}};
}

std::optional<importpipeline::Prepared> prepared(const std::vector<importpipeline::ChosenFile>& files, const platform::Database& ledger)
{
    // Passes the chosen files and the open ledger, plus a callback that always returns the two
    // category names 家庭支出 and 工资收入. Both month tests go through this helper, so they see the same
    // categories.
    return importpipeline::prepareImport(files, ledger, [] { return QStringList{u"家庭支出"_s, u"工资收入"_s}; });
}

// The amounts of the ledger's entries, in order: what the family's totals count.
QStringList amountsIn(const fixture::ProgramFolder& folder)
{
    // Columns 3 and 4 are expected to hold the kind and the amount, for example "支出 46". The list
    // is sorted as strings, so the comparison does not depend on the order in which writeRows
    // stored the entries.
    QStringList amounts;
    for (const QStringList& entry : folder.entries())
        amounts.append(entry.at(3) + u' ' + entry.at(4));
    amounts.sort();
    return amounts;
}

} // namespace

// Each slot feeds built files or Trade values to the import code and compares what comes back. The
// slots cover reading single exports and statements, refusing files, merging a month's files,
// classifying transfers and the duplicate rule.
class TestStatementBills : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before any other slot, so every test reads files with the application
    // already set up.
    void initTestCase() { fixture::initApplication(); }

    // 京东: a partly refunded order as what was kept, a refund in full and a refund row of
    // 不计收支 not counted, a 白条 repayment proposed as a transfer, a refund listed as 收入 kept.
    void jdExport()
    {
        // Every row sits under one file name, so the expected title is that name without its
        // extension. The toothbrush keeps 131.77 - 89.84 = 41.93, which is 4193 fen shown as "42".
        // The fully refunded cup is skipped with no amount. The 不计收支 refund row is skipped with an
        // empty kind, even though it has a fen value.
        const importrows::Source source = ledgertransfer::readImport(
            ::jdExport({jdRow(u"2026-03-03 10:00:00"_s, u"京东平台商户"_s, u"电动牙刷"_s, u"131.77(已退款89.84)"_s,
                              u"招商银行信用卡(1234)"_s, u"交易成功"_s, u"支出"_s, u"数码电器"_s, u"JD1001"_s, u"M1001"_s),
                        jdRow(u"2026-03-04 09:00:00"_s, u"京东平台商户"_s, u"保温杯"_s, u"293.10(已全额退款)"_s,
                              u"微信支付"_s, u"交易成功"_s, u"支出"_s, u"家居日用"_s, u"JD1002"_s),
                        jdRow(u"2026-03-05 12:00:00"_s, u"京东平台商户"_s, u"退款-电动牙刷"_s, u"89.84"_s,
                              u"招商银行信用卡(1234)"_s, u"退款成功"_s, u"不计收支"_s, u"数码电器"_s, u"JD1001"_s),
                        jdRow(u"2026-03-10 08:00:00"_s, u"京东白条"_s, u"白条还款"_s, u"500.00"_s,
                              u"工商银行储蓄卡(4567)"_s, u"还款成功"_s, u"不计收支"_s, u"白条"_s, u"JD1004"_s),
                        jdRow(u"2026-03-12 20:00:00"_s, u"京东平台商户"_s, u"退货退款-鼠标"_s, u"59.00"_s,
                              u"京东白条"_s, u"退款成功"_s, u"收入"_s, u"数码电器"_s, u"JD1005"_s),
                        jdRow(u"2026-03-15 11:11:11"_s, u"京东超市"_s, u"大米 5kg"_s, u"45.90"_s, u"微信支付"_s,
                              u"交易成功"_s, u"支出"_s, u"食品酒饮"_s, u"JD1006"_s, u"M1006"_s)}),
            u"京东交易流水.csv"_s);
        QCOMPARE(source.title, u"京东交易流水"_s);
        QCOMPARE(source.ownSummary.first(), u"共 6 笔记录"_s);
        QCOMPARE(source.holders.size(), std::size_t(1));
        QCOMPARE(source.holders.front().name, u"jd_tester"_s);
        // The account column comes from 收/付款方式 on every row. The 收入 row with 退货退款 in its name is
        // imported as income and carries the 退款 mark. 白条还款 is proposed as a transfer, not skipped,
        // and keeps its 500 yuan.
        QCOMPARE(fieldsOf(source.rows),
                 (QList<QStringList>{
                     {u"京东平台商户 2026/3/3 10:00:00"_s, u"导入"_s, u"支出"_s, u"42"_s, u"4193"_s, u"招商银行信用卡(1234)"_s, {}},
                     {u"京东平台商户 2026/3/4 09:00:00"_s, u"跳过: 全额退款"_s, u"支出"_s, {}, u"-"_s, u"微信支付"_s, {}},
                     {u"京东平台商户 2026/3/5 12:00:00"_s, u"跳过: 不计收支"_s, {}, u"90"_s, u"8984"_s, u"招商银行信用卡(1234)"_s, {}},
                     {u"京东白条 2026/3/10 08:00:00"_s, u"不导入: 账户间转账 (白条还款)"_s, u"支出"_s, u"500"_s, u"50000"_s,
                      u"工商银行储蓄卡(4567)"_s, {}},
                     {u"京东平台商户 2026/3/12 20:00:00"_s, u"导入"_s, u"收入"_s, u"59"_s, u"5900"_s, u"京东白条"_s, u"退款"_s},
                     {u"京东超市 2026/3/15 11:11:11"_s, u"导入"_s, u"支出"_s, u"46"_s, u"4590"_s, u"微信支付"_s, {}}}));
        // The partly refunded row keeps the charged amount in fenBeforeRefund (13177) next to its
        // imported fen (4193). duplicateRule_data relies on that pair to match a card statement's
        // full charge.
        const importrows::Row& toothbrush = source.rows.front();
        QCOMPARE(toothbrush.fenBeforeRefund, std::optional<qint64>(13177));
        QCOMPARE(toothbrush.orders, (QStringList{u"JD1001"_s, u"M1001"_s}));
        QCOMPARE(toothbrush.billCategory, u"数码电器"_s);
        QCOMPARE(toothbrush.origin, Origin::Platform);
        QVERIFY2(toothbrush.remark.contains(u"已退款 89.84"_s), qPrintable(toothbrush.remark));
    }

    // 美团: "¥" amounts, 实付金额 rather than 订单金额, a 月付 repayment that says 支出.
    void meituanExport()
    {
        // The first row is quoted with tabbed order numbers and the others are plain. Both forms
        // must read the same. The expected name uses 交易成功时间 (12:01:05), not 交易创建时间. The amount is
        // 实付金额: 33.48 gives 3348 fen, not the 3600 of 订单金额.
        const importrows::Source source = ledgertransfer::readImport(
            ::meituanExport(
                {u"2026-03-06 12:01:02,2026-03-06 12:01:05,支付,河南烩面单人餐,支出,招商银行信用卡(1234),¥36.00,¥33.48,\"MT2001\t\",\"MC2001\t\",/"_s,
                 u"2026-03-20 09:00:00,2026-03-20 09:00:01,还款,3月账单,支出,工商银行储蓄卡(4567),¥120.00,¥120.00,MT2002,MC2002,/"_s,
                 u"2026-03-07 10:00:00,2026-03-07 10:00:02,退款,河南烩面单人餐-退款,收入,招商银行信用卡(1234),¥10.00,¥10.00,MT2003,MC2003,/"_s}),
            u"美团账单(20260301-20260331).csv"_s);
        // The bracketed date range in the file name is expected to drop out of the title.
        QCOMPARE(source.title, u"美团账单"_s);
        QCOMPARE(source.holders.front().name, u"mt_tester"_s);
        // The rows stay in file order (3/6, 3/20, 3/7) rather than being sorted by date. The 月付
        // repayment says 支出 in the file and is still proposed as a transfer.
        QCOMPARE(fieldsOf(source.rows),
                 (QList<QStringList>{
                     {u"河南烩面单人餐 2026/3/6 12:01:05"_s, u"导入"_s, u"支出"_s, u"33"_s, u"3348"_s, u"招商银行信用卡(1234)"_s, {}},
                     {u"3月账单 2026/3/20 09:00:01"_s, u"不导入: 账户间转账 (月付还款)"_s, u"支出"_s, u"120"_s, u"12000"_s,
                      u"工商银行储蓄卡(4567)"_s, {}},
                     {u"河南烩面单人餐-退款 2026/3/7 10:00:02"_s, u"导入"_s, u"收入"_s, u"10"_s, u"1000"_s, u"招商银行信用卡(1234)"_s,
                      u"退款"_s}}));
        QCOMPARE(source.rows.front().orders, (QStringList{u"MT2001"_s, u"MC2001"_s}));
    }

    // 工商银行: padded cells; a foreign purchase by its amount in yuan, one without it held back;
    // a withdrawal and a transfer to the holder's own name as transfers; interest stays income.
    void icbcStatement()
    {
        // The salary's "8,000.00" must lose its thousands separator to give 800000 fen. The ATM
        // and 结息 rows have no counterparty, so their expected names use the 摘要 instead. The 3/14
        // transfer counts as the holder's own account because its counterparty matches the 户名
        // line. Interest of 0.52 stays income as 52 fen, shown as "1".
        const importrows::Source source = ledgertransfer::readImport(
            ::icbcStatement({icbc(u"2026-03-08"_s, u"消费"_s, u"永辉超市"_s, {}, u"88.50"_s),
                             icbc(u"2026-03-10"_s, u"代发工资"_s, u"某某公司"_s, u"8,000.00"_s, {}),
                             icbc(u"2026-03-11"_s, u"ATM取款"_s, {}, {}, u"500.00"_s),
                             icbc(u"2026-03-12"_s, u"消费"_s, u"AMAZON"_s, {}, u"72.35"_s, u"人民币"_s, u"美元"_s, u"10.00"_s),
                             icbc(u"2026-03-13"_s, u"消费"_s, u"AMAZON"_s, {}, u"10.00"_s, u"美元"_s, u"美元"_s),
                             icbc(u"2026-03-14"_s, u"跨行汇款"_s, u"张三"_s, {}, u"1,000.00"_s),
                             icbc(u"2026-03-21"_s, u"结息"_s, {}, u"0.52"_s, {})}),
            u"historydetail.csv"_s);
        // The file name historydetail.csv names no bank, so the expected title comes from the
        // statement's content.
        QCOMPARE(source.title, u"工商银行借记卡明细"_s);
        const QString card = u"工商银行借记卡 (尾号 4567)"_s;
        QCOMPARE(fieldsOf(source.rows),
                 (QList<QStringList>{
                     {u"永辉超市 2026/3/8"_s, u"导入"_s, u"支出"_s, u"89"_s, u"8850"_s, card, {}},
                     {u"某某公司 2026/3/10"_s, u"导入"_s, u"收入"_s, u"8000"_s, u"800000"_s, card, {}},
                     {u"ATM取款 2026/3/11"_s, u"不导入: 账户间转账 (取现)"_s, u"支出"_s, u"500"_s, u"50000"_s, card, {}},
                     {u"AMAZON 2026/3/12"_s, u"导入"_s, u"支出"_s, u"72"_s, u"7235"_s, card, {}},
                     {u"AMAZON 2026/3/13"_s, u"跳过: 外币 (美元), 没有人民币记账金额"_s, u"支出"_s, u"10"_s, u"1000"_s, card, {}},
                     {u"张三 2026/3/14"_s, u"不导入: 账户间转账 (本人账户)"_s, u"支出"_s, u"1000"_s, u"100000"_s, card, {}},
                     {u"结息 2026/3/21"_s, u"导入"_s, u"收入"_s, u"1"_s, u"52"_s, card, {}}}));
        QCOMPARE(source.rows.front().origin, Origin::Statement);
    }

    // The .xls statements, read through the workbook reader: 建设银行's signed amounts and compact
    // dates, 中信银行's credit card where a plus is spending and a 还款 a transfer.
    void xlsStatements()
    {
        // The one sign on 交易金额 decides the direction here: -25.00 is spending and +100.00 is
        // income. The compact 20260309 becomes 2026/3/9. The first data row is one cell short of
        // the header and has no 对方户名, so its expected name comes from 交易地点/附言. The account's last
        // four digits appear both in the 卡号 cell and in the file name.
        const importrows::Source ccb = ledgertransfer::readImport(
            filemaker::xls({{u"中国建设银行个人活期账户全部交易明细"_s},
                            {u"卡号: 6217000000009876"_s, QString(), u"客户姓名: 李四"_s},
                            {u"序号"_s, u"摘要"_s, u"币别"_s, u"钞汇"_s, u"交易日期"_s, u"交易金额"_s, u"账户余额"_s,
                             u"交易地点/附言"_s, u"对方户名"_s},
                            {u"1"_s, u"消费"_s, u"人民币元"_s, u"钞"_s, u"20260309"_s, u"-25.00"_s, u"975.00"_s, u"美团支付"_s},
                            {u"2"_s, u"支付机构提现"_s, u"人民币元"_s, u"钞"_s, u"20260310"_s, u"+100.00"_s, u"1,075.00"_s,
                             u"零钱通提现"_s, u"财付通支付科技有限公司"_s}}),
            u"交易明细_9876_20260301_20260331.xls"_s);
        QCOMPARE(ccb.title, u"建设银行借记卡明细"_s);
        QCOMPARE(fieldsOf(ccb.rows),
                 (QList<QStringList>{{u"美团支付 2026/3/9"_s, u"导入"_s, u"支出"_s, u"25"_s, u"2500"_s, u"建设银行借记卡 (尾号 9876)"_s, {}},
                                     {u"财付通支付科技有限公司 2026/3/10"_s, u"不导入: 账户间转账 (零钱通)"_s, u"收入"_s, u"100"_s,
                                      u"10000"_s, u"建设银行借记卡 (尾号 9876)"_s, {}}}));

        // This workbook has only the header row and no title, and the file name is generic, so the
        // layout must be recognised from the column names. The last digits come from 卡末四位. On this
        // card a plus amount is spending, and the -1,000.00 还款 reads as 收入 and is proposed as a
        // transfer.
        const importrows::Source citic = ledgertransfer::readImport(
            filemaker::xls(
                {{u"交易日期"_s, u"入账日期"_s, u"交易描述"_s, u"卡末四位"_s, u"交易币种"_s, u"结算币种"_s, u"交易金额"_s, u"结算金额"_s},
                 {u"2026-03-06"_s, u"2026-03-07"_s, u"财付通-美团"_s, u"1234"_s, u"人民币"_s, u"人民币"_s, u"33.48"_s, u"33.48"_s},
                 {u"2026-03-25"_s, u"2026-03-25"_s, u"还款"_s, u"1234"_s, u"人民币"_s, u"人民币"_s, u"-1,000.00"_s, u"-1,000.00"_s},
                 {u"2026-03-14"_s, u"2026-03-16"_s, u"AMAZON.COM"_s, u"1234"_s, u"美元"_s, u"美元"_s, u"10.00"_s, u"10.00"_s},
                 {u"2026-03-18"_s, u"2026-03-18"_s, u"年费"_s, u"1234"_s, u"人民币"_s, u"人民币"_s, u"200.00"_s, u"200.00"_s}}),
            u"账单.xls"_s);
        const QString card = u"中信银行信用卡 (尾号 1234)"_s;
        QCOMPARE(fieldsOf(citic.rows),
                 (QList<QStringList>{{u"财付通-美团 2026/3/6"_s, u"导入"_s, u"支出"_s, u"33"_s, u"3348"_s, card, {}},
                                     {u"还款 2026/3/25"_s, u"不导入: 账户间转账 (信用卡还款)"_s, u"收入"_s, u"1000"_s, u"100000"_s, card, {}},
                                     {u"AMAZON.COM 2026/3/14"_s, u"跳过: 外币 (美元), 没有人民币记账金额"_s, u"支出"_s, u"10"_s,
                                      u"1000"_s, card, {}},
                                     {u"年费 2026/3/18"_s, u"导入"_s, u"支出"_s, u"200"_s, u"20000"_s, card, {}}}));
    }

    // Each bank's PDF statement: its table laid out again from the words' places.
    void pdfStatements_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QStringList>>("rows");
        // Places count columns 100 points apart starting at 40. For example, columns(6) gives 40,
        // 140, 240, 340, 440 and 540.
        const auto columns = [](int count) {
            QList<double> x;
            for (int c = 0; c < count; ++c)
                x.append(40 + c * 100);
            return x;
        };
        // A minus amount is spending. When 对手信息 is empty, as on the ATM row, the name falls back
        // to the 交易摘要. The expected tail 1111 matches the end of the 账号 line.
        QTest::newRow("招商银行 debit")
            << filemaker::pdfStatement({u"招商银行交易流水"_s, u"账号: 6214830000001111"_s},
                                       {u"记账日期"_s, u"货币"_s, u"交易金额"_s, u"联机余额"_s, u"交易摘要"_s, u"对手信息"_s},
                                       {{u"2026-03-02"_s, u"CNY"_s, u"-10.14"_s, u"1,218.24"_s, u"快捷支付"_s, u"某电商商家"_s},
                                        {u"2026-03-05"_s, u"CNY"_s, u"1,234.00"_s, u"2,452.24"_s, u"代发工资"_s, u"某某公司"_s},
                                        {u"2026-03-06"_s, u"CNY"_s, u"-1,000.00"_s, u"1,452.24"_s, u"银联ATM取款"_s, QString()}},
                                       columns(6))
            << u"招商银行交易流水"_s
            << QList<QStringList>{{u"某电商商家 2026/3/2"_s, u"导入"_s, u"支出"_s, u"10"_s, u"1014"_s, u"招商银行借记卡 (尾号 1111)"_s, {}},
                                  {u"某某公司 2026/3/5"_s, u"导入"_s, u"收入"_s, u"1234"_s, u"123400"_s, u"招商银行借记卡 (尾号 1111)"_s, {}},
                                  {u"银联ATM取款 2026/3/6"_s, u"不导入: 账户间转账 (取现)"_s, u"支出"_s, u"1000"_s, u"100000"_s,
                                   u"招商银行借记卡 (尾号 1111)"_s, {}}};
        // Dates without a year: the statement's month is 2026年01月, so 12/29 is of 2025.
        QTest::newRow("招商银行 credit card")
            << filemaker::pdfStatement({u"招商银行信用卡对账单(个人消费卡账户 2026年01月)"_s},
                                       {u"交易日"_s, u"记账日"_s, u"交易摘要"_s, u"人民币金额"_s, u"卡号末四位"_s, u"交易地金额"_s},
                                       {{QString(), u"12/29"_s, u"掌上生活还款"_s, u"-345.67"_s, u"1234"_s, u"-345.67"_s},
                                        {u"01/02"_s, u"01/03"_s, u"掌上生活影票-电影票"_s, u"56.78"_s, u"1234"_s, u"56.78"_s},
                                        {u"01/03"_s, u"01/04"_s, u"退款-手机银行饭票"_s, u"-3.90"_s, u"1234"_s, u"-3.90"_s}},
                                       columns(6))
            << u"招商银行信用卡账单"_s
            << QList<QStringList>{{u"掌上生活还款 2025/12/29"_s, u"不导入: 账户间转账 (信用卡还款)"_s, u"收入"_s, u"346"_s, u"34567"_s,
                                   u"招商银行信用卡 (尾号 1234)"_s, {}},
                                  {u"掌上生活影票-电影票 2026/1/2"_s, u"导入"_s, u"支出"_s, u"57"_s, u"5678"_s, u"招商银行信用卡 (尾号 1234)"_s, {}},
                                  {u"退款-手机银行饭票 2026/1/3"_s, u"导入"_s, u"收入"_s, u"4"_s, u"390"_s, u"招商银行信用卡 (尾号 1234)"_s,
                                   u"退款"_s}};
        // The dashes in 附言 are expected to give way to 对方账户名 for the name, and 记账时间 is appended to
        // it. No card number appears, so the account carries no tail. The 美元 row is skipped
        // because no booked 人民币 amount exists.
        QTest::newRow("中国银行 debit, times and dashes")
            << filemaker::pdfStatement({u"中国银行交易流水明细清单"_s},
                                       {u"记账日期"_s, u"记账时间"_s, u"币别"_s, u"金额"_s, u"余额"_s, u"交易名称"_s, u"附言"_s, u"对方账户名"_s},
                                       {{u"2026-03-22"_s, u"17:57:17"_s, u"人民币"_s, u"-71.89"_s, u"3,240.28"_s, u"无卡支付"_s, u"----------"_s,
                                         u"某超市"_s},
                                        {u"2026-03-23"_s, u"08:00:00"_s, u"美元"_s, u"-5.00"_s, u"100.00"_s, u"消费"_s, QString(), u"STORE"_s}},
                                       columns(8))
            << u"中国银行交易流水"_s
            << QList<QStringList>{{u"某超市 2026/3/22 17:57:17"_s, u"导入"_s, u"支出"_s, u"72"_s, u"7189"_s, u"中国银行借记卡"_s, {}},
                                  {u"STORE 2026/3/23 08:00:00"_s, u"跳过: 外币 (美元), 没有人民币记账金额"_s, u"支出"_s, u"5"_s, u"500"_s,
                                   u"中国银行借记卡"_s, {}}};
        // 存入 and 支出 are separate columns here. 0.01 is one fen, but it rounds to 0 yuan, so the
        // row is expected to be skipped as 金额为0. That row has no 卡号后四位, so its account has no tail
        // while the first row's account does.
        QTest::newRow("中国银行 credit card")
            << filemaker::pdfStatement({u"中国银行信用卡账单(2026年03月)"_s},
                                       {u"交易日"_s, u"银行记账日"_s, u"卡号后四位"_s, u"交易描述"_s, u"存入"_s, u"支出"_s, u"币种"_s},
                                       {{u"2026-03-13"_s, u"2026-03-14"_s, u"4260"_s, u"上海公共交通卡CHN"_s, QString(), u"50.00"_s, u"CNY"_s},
                                        {u"2026-03-20"_s, u"2026-03-20"_s, QString(), u"存款利息"_s, u"0.01"_s, QString(), u"CNY"_s}},
                                       columns(7))
            << u"中国银行信用卡账单"_s
            << QList<QStringList>{{u"上海公共交通卡CHN 2026/3/13"_s, u"导入"_s, u"支出"_s, u"50"_s, u"5000"_s, u"中国银行信用卡 (尾号 4260)"_s, {}},
                                  {u"存款利息 2026/3/20"_s, u"跳过: 金额为0"_s, u"收入"_s, u"0"_s, u"1"_s, u"中国银行信用卡"_s, {}}};
        // The compact time 132324 is expected to read 13:23:24. A blank time leaves the name
        // without one. 正常还款 on this debit account, with no counterparty, stays ordinary spending
        // of 1234589 fen, shown as 12346.
        QTest::newRow("农业银行 debit, compact dates and times")
            << filemaker::pdfStatement({u"中国农业银行账户活期交易明细清单"_s},
                                       {u"交易日期"_s, u"交易时间"_s, u"交易摘要"_s, u"交易金额"_s, u"本次余额"_s, u"对手信息"_s, u"交易附言"_s},
                                       {{u"20260302"_s, u"132324"_s, u"财付通"_s, u"-10.00"_s, u"11000.00"_s, u"微信支付某店"_s, u"微信支付"_s},
                                        {u"20260303"_s, QString(), u"正常还款"_s, u"-12345.89"_s, u"1943.12"_s, QString(), QString()}},
                                       columns(7))
            << u"农业银行交易流水"_s
            << QList<QStringList>{{u"微信支付某店 2026/3/2 13:23:24"_s, u"导入"_s, u"支出"_s, u"10"_s, u"1000"_s, u"农业银行借记卡"_s, {}},
                                  {u"正常还款 2026/3/3"_s, u"导入"_s, u"支出"_s, u"12346"_s, u"1234589"_s, u"农业银行借记卡"_s, {}}};
        // Amounts are unsigned, and the 借贷 column decides the direction: 贷 is income and 借 is
        // spending. The 00:00:00 time on the first row is expected to leave the name without a
        // time. 信用卡转账还款 is a transfer even though the counterparty names a person.
        QTest::newRow("交通银行 debit, 借 and 贷")
            << filemaker::pdfStatement({u"交通银行借记卡交易明细"_s},
                                       {u"序号"_s, u"交易日期"_s, u"交易时间"_s, u"交易类型"_s, u"借贷"_s, u"交易金额"_s, u"余额"_s, u"对方户名"_s},
                                       {{u"1"_s, u"2026-03-01"_s, u"00:00:00"_s, u"存款利息"_s, u"贷 Cr"_s, u"1.23"_s, u"1334.63"_s, u"应付利息"_s},
                                        {u"2"_s, u"2026-03-02"_s, u"13:15:12"_s, u"信用卡转账还款"_s, u"借 Dr"_s, u"3.21"_s, u"1331.42"_s, u"某人"_s},
                                        {u"3"_s, u"2026-03-05"_s, u"12:48:15"_s, u"异地跨行消费"_s, u"借 Dr"_s, u"10.00"_s, u"1321.42"_s, u"网上国网"_s}},
                                       columns(8))
            << u"交通银行交易流水"_s
            << QList<QStringList>{{u"应付利息 2026/3/1"_s, u"导入"_s, u"收入"_s, u"1"_s, u"123"_s, u"交通银行借记卡"_s, {}},
                                  {u"某人 2026/3/2 13:15:12"_s, u"不导入: 账户间转账 (信用卡还款)"_s, u"支出"_s, u"3"_s, u"321"_s,
                                   u"交通银行借记卡"_s, {}},
                                  {u"网上国网 2026/3/5 12:48:15"_s, u"导入"_s, u"支出"_s, u"10"_s, u"1000"_s, u"交通银行借记卡"_s, {}}};
    }

    void pdfStatements()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, title);
        QFETCH(QList<QStringList>, rows);
        // Every data row uses the same file name, so the title and rows can only come from the
        // PDF's content.
        const importrows::Source source = ledgertransfer::readImport(pdf, u"对账单.pdf"_s);
        QCOMPARE(source.title, title);
        QCOMPARE(fieldsOf(source.rows), rows);
    }

    // Many rows over several pages, the header again on each, and a description wrapped onto a
    // second line: every row once, whole.
    void pdfPagesAndWrappedText()
    {
        QList<QStringList> rows;
        // The dates cycle through days 1 to 28, zero-padded. Row i spends i+1 yuan, so row 94 must
        // come back as 9500 fen. Checking every index proves that the repeated headers add no row
        // and that no row is lost or reordered across pages.
        for (int i = 0; i < 95; ++i)
            rows.append({u"2026-03-%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0')), u"CNY"_s, u"-%1.00"_s.arg(i + 1), u"100.00"_s,
                         u"快捷支付"_s, u"商户%1"_s.arg(i)});
        QList<double> x{40, 150, 260, 370, 480, 590};
        const QByteArray bytes = filemaker::pdfStatement({u"招商银行交易流水"_s}, {u"记账日期"_s, u"货币"_s, u"交易金额"_s, u"联机余额"_s, u"交易摘要"_s, u"对手信息"_s},
                                                   rows, x, 30);
        const importrows::Source source = ledgertransfer::readImport(bytes, u"流水.pdf"_s);
        QCOMPARE(source.rows.size(), std::size_t(95));
        for (int i = 0; i < 95; ++i) {
            QCOMPARE(source.rows[std::size_t(i)].counterparty, u"商户%1"_s.arg(i));
            QCOMPARE(*source.rows[std::size_t(i)].fen, qint64(i + 1) * 100);
        }

        // The counterparty's name wrapped onto the line below its row.
        QList<filemaker::PdfWord> page{{40, 560, u"招商银行交易流水"_s}};
        const QStringList header{u"记账日期"_s, u"货币"_s, u"交易金额"_s, u"联机余额"_s, u"交易摘要"_s, u"对手信息"_s};
        for (int c = 0; c < header.size(); ++c)
            page.append({x.at(c), 546, header.at(c)});
        const QStringList row{u"2026-03-02"_s, u"CNY"_s, u"-10.14"_s, u"1,218.24"_s, u"快捷支付"_s, u"北京某某科技"_s};
        for (int c = 0; c < row.size(); ++c)
            page.append({x.at(c), 532, row.at(c)});
        page.append({x.at(5), 520, u"有限公司"_s});
        page.append({40, 400, u"温馨提示: 本流水仅供参考"_s});
        const importrows::Source wrapped = ledgertransfer::readImport(filemaker::pdf({page}), u"流水.pdf"_s);
        QCOMPARE(wrapped.rows.size(), std::size_t(1));
        QCOMPARE(wrapped.rows.front().counterparty, u"北京某某科技有限公司"_s);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The PDF has two pages with no words on them.
        QTest::newRow("scanned PDF") << filemaker::pdf({{}, {}}) << u"扫描.pdf"_s
                                     << u"不能导入: “扫描.pdf”: PDF 中没有文字(可能是扫描件)"_s;
        QTest::newRow("a bank not read")
            << filemaker::pdfStatement({u"上海浦东发展银行账户交易明细"_s}, {u"日期"_s, u"摘要"_s, u"金额"_s},
                                       {{u"2026-03-01"_s, u"消费"_s, u"-1.00"_s}}, {40, 150, 260})
            << u"浦发.pdf"_s << u"不能导入: “浦发.pdf”: 不支持的银行对账单: 上海浦东发展银行"_s;
        // A valid statement with a header and no rows. Only its first 20 bytes are used, so the
        // file is cut short.
        const QByteArray whole = filemaker::pdfStatement({u"招商银行交易流水"_s}, {u"日期"_s}, {}, {40});
        QTest::newRow("damaged PDF") << whole.left(20) << u"坏.pdf"_s << u"不能导入: “坏.pdf”: 不是能读取的 PDF 文件, 文件可能已损坏"_s;
        // An .xls workbook cut to its first 1500 bytes.
        QTest::newRow("damaged .xls") << filemaker::xls({{u"a"_s}}).left(1500) << u"坏.xls"_s
                                      << u"不能导入: “坏.xls”: 不是能读取的 Excel 文件 (.xls), 文件可能已损坏"_s;
        // These columns are the 中信 card header without 交易币种 and 交易金额. The expected message names
        // that bank's statement instead of the file.
        QTest::newRow("a statement with a header alone")
            << filemaker::xls({{u"交易日期"_s, u"入账日期"_s, u"交易描述"_s, u"卡末四位"_s, u"结算币种"_s, u"结算金额"_s}}) << u"空.xls"_s
            << u"不能导入: 中信银行信用卡账单中只有标题行,没有交易记录"_s;
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // thrown stays empty when nothing is thrown, so a file the reader accepts fails the
        // comparison against the expected message.
        QString thrown;
        try {
            ledgertransfer::readImport(bytes, name);
        } catch (const platform::Error& e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, message);
    }

    // A listed bank's PDF of a layout not read here, and an .xls of no statement: the import's
    // words for a file it does not know, with the file's first lines.
    void unknownLayouts()
    {
        // Both files carry the first lines of their content but fit no layout the reader knows: a
        // statement with only 日期 and 说明 columns, and a workbook of names and ages.
        for (const auto& [bytes, name] : {std::pair{filemaker::pdfStatement({u"招商银行 某种新版对账单"_s}, {u"日期"_s, u"说明"_s},
                                                                             {{u"2026-03-01"_s, u"消费"_s}}, {40, 150}),
                                                    u"新版.pdf"_s},
                                          std::pair{filemaker::xls({{u"姓名"_s, u"年龄"_s}, {u"张三"_s, u"30"_s}}), u"名单.xls"_s}}) {
            QString thrown;
            try {
                ledgertransfer::readImport(bytes, name);
            } catch (const platform::Error& e) {
                thrown = e.message();
            }
            // Only the start of the message is fixed. The rest quotes the file's first lines, so
            // this check requires just the file name and the 文件开头 marker.
            QVERIFY2(thrown.startsWith(u"不能导入: “"_s + name + u"”: 不是能识别的账单或导出文件。"_s), qPrintable(thrown));
            QVERIFY2(thrown.contains(u"文件开头"_s), qPrintable(thrown));
        }
    }

    // A 京东 export, a WeChat bill and the card's statement of one month imported together: each
    // purchase once, with the platform's item and the payment bill's account, and the preview's
    // count of what it merged.
    void oneMonthTogether()
    {
        // Each test gets a fresh ledger in its own folder. Nothing written here reaches the other
        // tests.
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        const std::optional<importpipeline::Prepared> read = prepared(oneMonth(), ledger);
        QVERIFY(read);
        const std::vector<importrows::Row>& rows = read->source.rows;
        QStringList verdicts;
        for (const importrows::Row& row : rows)
            verdicts.append(ledgertransfer::verdictText(row));
        // Rows come in file order: 京东, then WeChat, then the card. The 京东 rice absorbs both of its
        // copies. The WeChat coffee absorbs the card's 18.00 on the next day. The other copies are
        // marked as possible duplicates of the kept row. The supermarket row exists only on the
        // card, so it imports as is.
        QCOMPARE(verdicts, (QStringList{u"导入 (合并: 京东 + 微信 + 工商银行)"_s,
                                        u"不导入: 可能重复 (京东超市 2026/3/15 11:11:11)"_s,
                                        u"导入 (合并: 微信 + 工商银行)"_s,
                                        u"不导入: 可能重复 (京东超市 2026/3/15 11:11:11)"_s,
                                        u"不导入: 可能重复 (瑞幸咖啡 2026/3/16 08:30:00)"_s,
                                        u"导入"_s}));
        // The merged row keeps 京东's category, and its account is the card named in the WeChat
        // bill, not 京东's 微信支付.
        QCOMPARE(rows.front().account, u"工商银行储蓄卡(4567)"_s);
        QCOMPARE(rows.front().billCategory, u"食品酒饮"_s);
        const ledgertransfer::Counts counts = ledgertransfer::countsOf(rows);
        QCOMPARE(counts.toImport, 3);
        // Three rows are imported and three are merged away. The three duplicate rows hold 45.90 +
        // 45.90 + 18.00 = 109.80, consistent with the 110 元 the text is expected to show.
        QCOMPARE(counts.merged, 3);
        QVERIFY2(ledgertransfer::countsText(read->source, counts).contains(u"已合并 3 条, 共 110 元"_s),
                 qPrintable(ledgertransfer::countsText(read->source, counts)));

        LedgerService service;
        service.setDatabase(&ledger);
        // writeRows is expected to return the number of entries written: the three rows whose
        // verdict is 导入. Whole-yuan amounts follow, with 88.50 stored as 89.
        QCOMPARE(ledgertransfer::writeRows(service, rows), 3);
        QCOMPARE(amountsIn(folder), (QStringList{u"支出 18"_s, u"支出 46"_s, u"支出 89"_s}));
        // The ledger's first entry is expected to carry 京东's name for the rice, which comes from
        // the merged row.
        QCOMPARE(folder.entries().front().at(0), u"京东超市 2026/3/15 11:11:11"_s);
    }

    // The same three files imported one after another, in every order: each purchase once.
    void oneMonthOneAfterAnother_data()
    {
        QTest::addColumn<QList<int>>("order");
        // Starting from the sorted list {0, 1, 2}, next_permutation visits all six orders before
        // it returns false.
        QList<int> order{0, 1, 2};
        do {
            QTest::addRow("%d %d %d", order[0], order[1], order[2]) << order;
        } while (std::next_permutation(order.begin(), order.end()));
    }

    void oneMonthOneAfterAnother()
    {
        QFETCH(QList<int>, order);
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        LedgerService service;
        service.setDatabase(&ledger);
        const std::vector<importpipeline::ChosenFile> files = oneMonth();
        // Each file is prepared alone against the ledger, which by then holds the earlier files'
        // entries. Duplicates must therefore be found against ledger entries in whole yuan, not
        // only between files of the same batch.
        for (const int file : order) {
            const std::optional<importpipeline::Prepared> read = prepared({files[std::size_t(file)]}, ledger);
            QVERIFY(read);
            ledgertransfer::writeRows(service, read->source.rows);
        }
        QCOMPARE(amountsIn(folder), (QStringList{u"支出 18"_s, u"支出 46"_s, u"支出 89"_s}));
        // And the same file again changes nothing.
        const std::optional<importpipeline::Prepared> again = prepared({files[std::size_t(order.front())]}, ledger);
        // Once all three files are in, preparing the first of them again must leave nothing to
        // import.
        QCOMPARE(ledgertransfer::countsOf(again->source.rows).toImport, 0);
    }

    void neutralRows_data()
    {
        QTest::addColumn<QString>("counterparty");
        QTest::addColumn<QString>("goods");
        // credit marks a row from a credit-card statement. Only there does a bare 还款 count as a
        // repayment.
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("card repayment") << u"招商银行"_s << u"信用卡还款"_s << false << u"信用卡还款"_s;
        QTest::newRow("还款 on a credit statement") << u"还款"_s << QString() << true << u"信用卡还款"_s;
        QTest::newRow("还款 elsewhere is no transfer") << u"房东"_s << u"还款"_s << false << QString();
        QTest::newRow("白条") << u"京东白条"_s << u"白条还款"_s << false << u"白条还款"_s;
        QTest::newRow("月付") << u"美团"_s << u"美团月付还款"_s << false << u"月付还款"_s;
        QTest::newRow("余额宝") << u"余额宝"_s << u"转入"_s << false << u"余额宝"_s;
        QTest::newRow("零钱通") << u"财付通"_s << u"零钱通提现"_s << false << u"零钱通"_s;
        QTest::newRow("fund") << u"某基金公司"_s << u"申购"_s << false << u"基金"_s;
        QTest::newRow("withdrawal") << QString() << u"ATM取款"_s << false << u"取现"_s;
        QTest::newRow("own name") << u"张三"_s << u"跨行汇款"_s << false << u"本人账户"_s;
        QTest::newRow("another's name") << u"李四"_s << u"跨行汇款"_s << false << QString();
        QTest::newRow("interest stays income") << u"余额宝"_s << u"收益发放 利息"_s << false << QString();
        QTest::newRow("a fee stays spending") << QString() << u"ATM取款手续费"_s << false << QString();
        QTest::newRow("a shop") << u"永辉超市"_s << u"消费"_s << true << QString();
    }

    void neutralRows()
    {
        QFETCH(QString, counterparty);
        QFETCH(QString, goods);
        QFETCH(bool, credit);
        QFETCH(QString, reason);
        // The fifth value is the holder's name, which the "own name" row matches and the
        // "another's name" row does not. The third value is always empty here.
        QCOMPARE(neutralrows::transferReason({counterparty, goods, QString(), credit, u"张三"_s}), reason);
    }

    void duplicateRule_data()
    {
        using duplicaterule::Match;
        using duplicaterule::Trade;
        QTest::addColumn<Trade>("a");
        QTest::addColumn<Trade>("b");
        QTest::addColumn<int>("match");
        const QDateTime noon(QDate(2026, 3, 15), QTime(12, 0), Qt::UTC);
        // Statement trades get only a date and never a moment, as on a card statement. Each trade
        // gets its account through setAccount.
        const auto trade = [](Origin origin, const QString& source, const QString& account, qint64 fen,
                              const QDateTime& when, const QStringList& orders = {}, const QString& kind = u"支出"_s) {
            Trade t;
            t.origin = origin;
            t.source = source;
            duplicaterule::setAccount(t, account);
            t.kind = kind;
            t.fen = fen;
            t.date = when.date();
            if (origin != Origin::Statement)
                t.moment = when;
            t.orders = orders;
            return t;
        };
        // The 京东 trade and the WeChat trade share order JD300001 and are 40 seconds apart. The
        // card trade is two days later, has no order and uses the statement's form of the account
        // name.
        const Trade jd = trade(Origin::Platform, u"京东"_s, u"微信支付"_s, 4590, noon, {u"JD300001"_s});
        const Trade wechat = trade(Origin::PaymentBill, u"微信"_s, u"招商银行信用卡(1234)"_s, 4590, noon.addSecs(40),
                                   {u"420000001"_s, u"JD300001"_s});
        const Trade card = trade(Origin::Statement, u"招商银行"_s, u"招商银行信用卡 (尾号 1234)"_s, 4590, noon.addDays(2));
        Trade refunded = jd;
        refunded.fen = 4193;
        refunded.fenBeforeRefund = 13177;

        QTest::newRow("same order, same amount") << jd << wechat << int(Match::OrderNumber);
        Trade otherAmount = wechat;
        otherAmount.fen = 1200;
        otherAmount.moment = noon.addDays(1);
        // Sharing an order number is not enough when the amounts differ: 4590 against 1200 fen,
        // one day apart, is expected to give no match.
        QTest::newRow("same order, another amount (one number on every row)") << jd << otherAmount << int(Match::None);
        QTest::newRow("card statement two days later") << wechat << card << int(Match::StatementAmount);
        Trade late = card;
        late.date = noon.date().addDays(4);
        // The card row two days later matches, and four days later does not. The allowed gap lies
        // somewhere in that range.
        QTest::newRow("card statement four days later") << wechat << late << int(Match::None);
        Trade otherCard = card;
        duplicaterule::setAccount(otherCard, u"招商银行信用卡 (尾号 9999)"_s);
        QTest::newRow("another card") << wechat << otherCard << int(Match::None);
        Trade otherBank = card;
        duplicaterule::setAccount(otherBank, u"中信银行信用卡 (尾号 1234)"_s);
        QTest::newRow("another bank, same last digits") << wechat << otherBank << int(Match::None);
        // 京东's account 微信支付 names no card, so nothing rules out the statement's card and the
        // amount alone decides.
        QTest::newRow("no card named: cannot be told apart") << jd << card << int(Match::StatementAmount);
        Trade charged = card;
        charged.fen = 13177;
        // The card charged 13177 fen, the order's value before the refund, while the platform row
        // keeps 4193. The statement's refund row of 13177 - 4193 = 8984 fen as 收入 is expected to
        // match the same purchase.
        QTest::newRow("partly refunded, by the amount before the refund") << refunded << charged << int(Match::StatementAmount);
        Trade refundRow = card;
        refundRow.fen = 13177 - 4193;
        refundRow.kind = u"收入"_s;
        QTest::newRow("the statement's refund row") << refunded << refundRow << int(Match::StatementAmount);
        Trade wechatNoOrder = wechat;
        wechatNoOrder.orders.clear();
        // Without orders, a platform row and a payment row 40 seconds apart match by time. At 6
        // minutes they no longer match.
        QTest::newRow("platform and payment within 5 minutes") << jd << wechatNoOrder << int(Match::PaymentTime);
        Trade sixMinutes = wechatNoOrder;
        sixMinutes.moment = noon.addSecs(6 * 60);
        QTest::newRow("6 minutes apart") << jd << sixMinutes << int(Match::None);
        Trade alipay = wechatNoOrder;
        alipay.source = u"支付宝"_s;
        QTest::newRow("two payment bills are two payments") << alipay << wechatNoOrder << int(Match::None);
        Trade income = wechatNoOrder;
        income.kind = u"收入"_s;
        QTest::newRow("spending and income") << jd << income << int(Match::None);
        Trade sameFile = jd;
        sameFile.orders = {u"JD300002"_s};
        QTest::newRow("two rows of one file") << jd << sameFile << int(Match::None);
        // A stored ledger entry keeps its amount in whole yuan: 45.90 becomes 4600 fen, so exact
        // is false. It still matches the WeChat trade through order 420000001.
        Trade entry = trade(Origin::Plain, QString(), u"大米; 招商银行信用卡(1234); 420000001"_s, 4600, noon.addSecs(40),
                            {u"420000001"_s});
        entry.exact = false;
        QTest::newRow("ledger entry in whole yuan, by its order") << wechat << entry << int(Match::OrderNumber);
    }

    void duplicateRule()
    {
        QFETCH(duplicaterule::Trade, a);
        QFETCH(duplicaterule::Trade, b);
        QFETCH(int, match);
        // Each case is checked in both argument orders, so sameTrade must give the same answer
        // whichever trade comes first.
        QCOMPARE(int(duplicaterule::sameTrade(a, b)), match);
        QCOMPARE(int(duplicaterule::sameTrade(b, a)), match);
    }
};

// Generates a main that runs every private slot of TestStatementBills without a GUI application.
QTEST_GUILESS_MAIN(TestStatementBills)
#include "test_statementbills.moc"
