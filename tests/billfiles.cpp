/*
 * Builds made-up payment bills for the tests. WeChat Pay rows become a sheet through filemaker,
 * and wechatWorkbook turns that sheet into workbook bytes; Alipay bills are CSV lines in several
 * layouts, which gbk encodes. The sample functions wechatMarch, alipay2021May and alipayYear only
 * supply data rows. The sheet and line builders wrap those rows in each layout's export text,
 * notes and column titles.
 */
#include "billfiles.h"

#include "platform/core/textfile.h"

#include <random>

namespace billfiles {

using namespace Qt::StringLiterals;
using filemaker::number;
using filemaker::shared;
using filemaker::Style;

filemaker::Row wechatRow(const filemaker::Cell& time, const QString& type, const QString& counterparty,
                         const QString& goods, const QString& kind, const filemaker::Cell& amount, const QString& order)
{
    // The columns after the amount are fixed: method 零钱, status 支付成功, the order and a merchant
    // number each ending in a tab, and "/" as the remark; this gives the eleven columns of
    // wechatSheet's header.
    return {time, shared(type), shared(counterparty), shared(goods), shared(kind), amount, shared(u"零钱"_s),
            shared(u"支付成功"_s), shared(order + u'\t'), shared(u"10001\t"_s), shared(u"/"_s)};
}

QByteArray wechatWorkbook(const QList<filemaker::Row>& rows, bool layout2026)
{
    // The 11 matches the eleven columns A through K, across which the export lines are merged.
    return filemaker::workbook(wechatSheet(rows, layout2026), 11);
}

QList<filemaker::Row> wechatSheet(const QList<filemaker::Row>& rows, bool layout2026)
{
    QList<filemaker::Row> sheet;
    // Each export line is a Row with a single shared-string cell.
    for (const QString& line : {u"微信支付账单明细"_s, u"微信昵称：[测试]"_s,
                                u"起始时间：[2026-03-01 00:00:00] 终止时间：[2026-03-31 23:59:59]"_s,
                                u"导出类型：[全部]"_s, u"导出时间：[2026-04-01 10:00:00]"_s})
        sheet.append(filemaker::Row{shared(line)});
    // An empty Row stands for a blank line between blocks.
    sheet.append(filemaker::Row());
    for (const QString& line : {u"共3笔记录"_s, u"收入：1笔 1,234.50元"_s, u"支出：2笔 36.16元"_s, u"中性交易：0笔 0.00元"_s,
                                u"注："_s, u"1. 充值/提现/理财通购买/零钱通存取/信用卡还款等交易，将计入中性交易"_s,
                                u"2. 本明细仅展示当前账单中的交易，不包括已删除的记录"_s, u"3. 本明细仅供个人对账使用"_s})
        sheet.append(filemaker::Row{shared(line)});
    // Only the 2026 layout adds note 4, which pushes the divider and the header one row down.
    if (layout2026)
        sheet.append(filemaker::Row{shared(u"4. 本账单中所有时间均为UTC+08:00时间"_s)});
    sheet.append(filemaker::Row());
    sheet.append({shared(u"----------------------微信支付账单明细列表--------------------"_s)});
    filemaker::Row header;
    // The header names are split from one comma-joined string, giving 11 cells in the same order
    // as wechatRow's fields.
    for (const QString& name : u"交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注"_s.split(u','))
        header.append(shared(name));
    sheet.append(header);
    // The data rows follow the header directly, with no totals after them.
    sheet += rows;
    return sheet;
}

QList<filemaker::Row> wechatMarch(bool layout2026)
{
    if (layout2026) {
        // Each row shows a different form of time: a serial in the DateTime style, a serial with
        // no style, and plain text.
        return {wechatRow(number(u"46083.521354166664"_s, Style::DateTime), u"商户消费"_s, u"示例面馆"_s, u"牛肉面"_s,
                          u"支出"_s, number(u"28.16"_s, Style::Currency), u"4200000001"_s),
                wechatRow(number(u"46086.34375"_s), u"微信红包"_s, u"李四"_s, u"/"_s, u"收入"_s,
                          number(u"1234.5"_s, Style::Currency), u"1000050002"_s),
                wechatRow(shared(u"2026-03-31 23:59:59"_s), u"扫二维码付款"_s, u"/"_s, u"停车费"_s, u"支出"_s,
                          number(u"8"_s, Style::Currency), u"4200000003"_s)};
    }
    // Everything here is shared text: the times are strings and the amounts carry ¥ and thousands
    // separators, for example "¥1,234.50".
    return {wechatRow(shared(u"2026-03-02 12:30:45"_s), u"商户消费"_s, u"示例面馆"_s, u"牛肉面"_s, u"支出"_s,
                      shared(u"¥28.16"_s), u"4200000001"_s),
            wechatRow(shared(u"2026-03-05 08:15:00"_s), u"微信红包"_s, u"李四"_s, u"/"_s, u"收入"_s,
                      shared(u"¥1,234.50"_s), u"1000050002"_s),
            wechatRow(shared(u"2026-03-31 23:59:59"_s), u"扫二维码付款"_s, u"/"_s, u"停车费"_s, u"支出"_s,
                      shared(u"¥8.00"_s), u"4200000003"_s)};
}

QStringList alipayLines(const QString& company, bool july2026, const QStringList& rows)
{
    // The summary text is fixed: 3 records, 100.00 of income and 1,246.50 of expenses, which is
    // the default rows' 12.50 + 1,234.00. Callers that pass other rows keep these same figures.
    QStringList lines{
        u"------------------------------------------------------------------------------------"_s,
        u"导出信息："_s,
        u"姓名：测试用户"_s,
        u"支付宝账户：tester@example.com"_s,
        u"起始时间：[2026-03-01 00:00:00]    终止时间：[2026-03-31 23:59:59]"_s,
        u"导出交易类型：[全部]"_s,
        u"导出时间：[2026-04-01 10:00:00]"_s,
        u"共3笔记录"_s,
        u"收入：1笔 100.00元"_s,
        u"支出：2笔 1,246.50元"_s,
        u"不计收支：0笔 0.00元"_s,
        QString(),
        u"特别提示："_s,
        u"1.本回单内容可表明支付宝受理了相关交易申请，不代表交易成功；"_s,
        u"2.支付宝快捷支付等非余额支付方式可能既产生支付宝交易也同步产生银行交易；"_s,
        u"3.本回单仅供参考。"_s,
        QString(),
        u"------------------------"_s + company + u"  电子客户回单------------------------"_s,
        u"交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,"_s,
    };
    // July 2026: one note line fewer, so the header moved up a line.
    if (july2026)
        lines.removeAt(14);
    // Index 14 is the note numbered 2., so the July lines go from note 1 straight to note 3. The
    // rows are then appended after the header unchanged.
    return lines + rows;
}

QStringList alipayLines(const QString& company, bool july2026)
{
    // The second row quotes a goods field that holds a comma and an amount with a thousands
    // separator. Each row has 13 fields, matching the header's 12 names plus its trailing comma.
    return alipayLines(company, july2026,
                       {u"2026-03-02 18:05:10,餐饮美食,示例面馆,/,牛肉面,支出,12.50,花呗,交易成功,2026030222001\t,T2026030222001\t,,"_s,
                        u"2026-03-05 09:00:00,日用百货,示例超市,/,\"纸巾,抽纸\",支出,\"1,234.00\",余额,交易成功,2026030522002\t,,,"_s,
                        u"2026-03-10 08:00:00,转账红包,张三,/,转账,收入,100.00,余额,交易成功,2026031022003\t,,,"_s});
}

QString alipay2021Row(const QString& kind, const QString& counterparty, const QString& goods, const QString& method,
                      const QString& amount, const QString& status, const QString& category, const QString& order,
                      const QString& time)
{
    // Each cell gets the blanks Alipay puts after it. The merchant order is T, then the order,
    // then a tab, or empty when the order is empty. The final empty item leaves a trailing comma.
    return QStringList{kind + u"    "_s, counterparty + u"  "_s, u"/ "_s, goods + u' ', method + u' ', amount + u"  "_s,
                       status + u' ', category + u' ', order + u"\t "_s, (order.isEmpty() ? QString() : u'T' + order + u'\t'),
                       time + u' ', QString()}
        .join(u',');
}

QStringList alipay2021May()
{
    // The refund's order is the payment's order with _1 added. The fifth row leaves the method
    // empty.
    return {alipay2021Row(u"支出"_s, u"示例面馆"_s, u"牛肉面"_s, u"花呗"_s, u"12.50"_s, u"交易成功"_s, u"餐饮美食"_s,
                          u"2022050322001"_s, u"2022-05-03 12:30:45"_s),
            alipay2021Row(u"其他"_s, u"余额宝"_s, u"余额宝-自动转入"_s, u"余额"_s, u"500.00"_s, u"交易成功"_s, u"投资理财"_s,
                          u"2022050422002"_s, u"2022-05-04 09:00:00"_s),
            alipay2021Row(u"支出"_s, u"示例商店"_s, u"雨伞"_s, u"余额"_s, u"45.00"_s, u"交易关闭"_s, u"日用百货"_s,
                          u"2022050522003"_s, u"2022-05-05 10:00:00"_s),
            alipay2021Row(u"其他"_s, u"示例商店"_s, u"退款-雨伞"_s, u"余额"_s, u"45.00"_s, u"退款成功"_s, u"退款"_s,
                          u"2022050522003_1"_s, u"2022-05-06 11:00:00"_s),
            alipay2021Row(u"支出"_s, u"示例书店"_s, u"图书"_s, u""_s, u"30.00"_s, u"交易关闭"_s, u"文化休闲"_s,
                          u"2022050722005"_s, u"2022-05-07 08:00:00"_s),
            alipay2021Row(u"收入"_s, u"张三"_s, u"转账"_s, u"余额"_s, u"100.00"_s, u"交易成功"_s, u"转账红包"_s,
                          u"2022050822006"_s, u"2022-05-08 20:00:00"_s)};
}

QStringList alipay2021Lines(const QStringList& rows)
{
    // 84 hyphens separate the table from the export information, which in this layout comes after
    // the rows.
    const QString dashes(84, u'-');
    // The two adjacent literals form a single header line of eleven padded names and a trailing
    // comma, which matches the 12 fields each row produces.
    QStringList lines{
        u"------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------"_s,
        u"收/支          ,交易对方            ,对方账号            ,商品说明            ,收/付款方式     ,金额          ,"
        u"交易状态        ,交易分类        ,交易订单号          ,商家订单号           ,交易时间            ,"_s,
    };
    lines += rows;
    // The sums follow from the six rows: 收入 is 100.00; 支出 is 12.50 + 45.00 + 30.00 = 87.50, closed
    // orders included; 其他 is 500.00 + 45.00 = 545.00.
    lines += QStringList{
        dashes,
        u"导出信息："_s,
        u"姓名：测试用户"_s,
        u"支付宝账户：tester@example.com"_s,
        u"起始时间：[2022-05-01 00:00:00]    终止时间：[2022-05-31 23:59:59]"_s,
        u"导出交易类型：[全部]"_s,
        u"导出时间：[2022-06-01 10:00:00]"_s,
        u"共6笔记录"_s,
        u"收入：1笔 100.00元"_s,
        u"支出：3笔 87.50元"_s,
        u"其他：2笔 545.00元"_s,
        QString(),
        u"特别提示："_s,
        u"1.本回单内容可表明支付宝受理了相关交易申请，不代表交易成功；"_s,
        u"2.支付宝快捷支付等非余额支付方式可能既产生支付宝交易也同步产生银行交易，请勿重复记账；"_s,
        u"3.本回单如经任何涂改，均立即失去效力；"_s,
        u"4.充值提现、账户转存等不计入收入或者支出，记为其他类；"_s,
        u"5.因统计逻辑不同, 明细金额直接累加后, 可能和上方统计金额不一致；"_s,
        u"6.禁止将本回单用于非法用途；"_s,
        u"7.本明细仅展示当前账单中的交易，不包括已删除的记录；"_s,
        u"8.本明细仅供个人对账使用。"_s,
    };
    return lines;
}

QStringList alipayYear(int count)
{
    // One pick indexes both arrays, so each shop always comes with its own goods.
    static const char* const shops[] = {"示例面馆", "示例超市", "示例书店", "示例药房", "示例加油站", "示例影院"};
    static const char* const goods[] = {"牛肉面", "纸巾", "图书", "感冒药", "92号汽油", "电影票"};
    // The fixed seed makes the engine yield the same sequence on every run with a given standard
    // library, so the same count gives the same lines.
    std::mt19937 random(20260301u);
    // A fresh distribution is made on each call and draws from low to high inclusive.
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int pick = uniform(0, 5);
        // The months run from 10 to 12, the days from 10 to 28 and the hours from 10 to 23, so
        // every part has two digits and every date is valid.
        const QString time = u"2026-"_s + QString::number(uniform(10, 12)) + u'-' + QString::number(uniform(10, 28)) + u' '
                             + QString::number(uniform(10, 23)) + u":15:00"_s;
        // The cents are drawn from 10 to 99, so they always have two digits. Amounts run from 1.10
        // to 3000.99.
        const QString amount = QString::number(uniform(1, 3000)) + u'.' + QString::number(uniform(10, 99));
        // Every row gets a distinct order number, with six digits after the prefix while count
        // stays at or below 900,000.
        const QString order = u"2026030122"_s + QString::number(100000 + i);
        // There are thirteen fields, as in alipayLines' header. A draw of 0 out of 0 to 9 makes a
        // row income, about one in ten.
        lines.append(QStringList{time, u"餐饮美食"_s, QString::fromUtf8(shops[pick]), u"/"_s, QString::fromUtf8(goods[pick]),
                                 uniform(0, 9) == 0 ? u"收入"_s : u"支出"_s, amount, u"余额"_s, u"交易成功"_s, order + u'\t',
                                 u'T' + order + u'\t', QString(), QString()}
                         .join(u','));
    }
    return lines;
}

QByteArray gbk(const QStringList& lines)
{
    // The encoding and the line ends are left to platform::encodeTextLines with its Ansi setting.
    return platform::encodeTextLines(lines, platform::TextEncoding::Ansi);
}

} // namespace billfiles
