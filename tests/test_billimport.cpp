// The bills of Alipay and WeChat Pay read into rows for the import: recognising a bill, turning
// each row into an entry or a reasoned skip, and damaged files. Every bill here is made up.
#include "billfiles.h"
#include "import/billimport.h"
#include "import/csv.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"

#include "platform/core/textfile.h"

#include <QLocale>
#include <QSet>
#include <QTest>

#include <random>

namespace {

using platform::TextEncoding;

QByteArray gbk(const QStringList& lines)
{
    // The lines are encoded as encodeTextLines does for TextEncoding::Ansi, the form in which the
    // current and the older Alipay samples are given here.
    return platform::encodeTextLines(lines, TextEncoding::Ansi);
}

QByteArray utf8WithMark(const QStringList& lines)
{
    return platform::encodeTextLines(lines, TextEncoding::Utf8);
}

// The import's own path: the file's bytes decoded and parsed into a table, then offered to the
// bill reader.
std::optional<importrows::Source> read(const QByteArray& bytes)
{
    // decodeForeignText gets only the bytes, so the same lines in either encoding must decode
    // alike. readBill returns no value for a table it does not take as a bill, which
    // leavesOtherFilesToThePlainImport relies on.
    return billimport::readBill(importtable::fromText(QStringLiteral("bill.csv"), platform::decodeForeignText(bytes)).cells);
}

// ---- Alipay, as exported since 2020: code page 936, padded cells, a trailing comma ----

QStringList alipayBill(const QStringList& rows, const QStringList& after = {})
{
    // The header is the sixteenth line, after fourteen export lines and a title line of dashes.
    // Its counts (共4笔 and so on) need not match the rows appended, since recognisesBill reads them
    // into ownSummary as written.
    QStringList lines {
        QStringLiteral("------------------------------------------------------------------------"),
        QStringLiteral("导出信息："),
        QStringLiteral("姓名：测试用户"),
        QStringLiteral("支付宝账户：tester@example.com"),
        QStringLiteral("起始时间：[2024-01-01 00:00:00]    终止时间：[2024-01-31 23:59:59]"),
        QStringLiteral("导出交易类型：[全部]"),
        QStringLiteral("共4笔记录"),
        QStringLiteral("收入：1笔 100.00元"),
        QStringLiteral("支出：2笔 1,246.50元"),
        QStringLiteral("不计收支：1笔 5.00元"),
        QString(),
        QStringLiteral("特别提示："),
        QStringLiteral("1.本回单内容仅供测试；"),
        QString(),
        QStringLiteral("------------------------支付宝  电子客户回单------------------------"),
        QStringLiteral("交易时间            ,交易分类     ,交易对方      ,对方账号    ,商品说明    ,收/支   ,"
                       "金额    ,收/付款方式   ,交易状态\t,交易订单号  ,商家订单号   ,备注   ,"),
    };
    // The after lines follow the table, such as a closing line of dashes and the export time,
    // which must not be read as rows.
    return lines + rows + after;
}

QString alipayRow(const QString& time, const QString& category, const QString& counterparty, const QString& goods,
                  const QString& kind, const QString& amount, const QString& status,
                  const QString& order = QStringLiteral("2024010522001"))
{
    // The cells carry trailing blanks or tabs in the way the header is padded. Goods and amount
    // are quoted so that commas inside them survive, and the merchant order is the trade number
    // with a leading T. Two empty cells end the row: the remark and the one after the trailing
    // comma.
    return QStringList {time + u' ', category + QStringLiteral("  "), counterparty, QStringLiteral("/"), csv::quoted(goods),
                        kind + QStringLiteral("   "), csv::quoted(amount + u' '), QStringLiteral("余额"), status + u'\t', order + u'\t',
                        u'T' + order + u'\t', QString(), QString()}
        .join(u',');
}

// ---- WeChat Pay: UTF-8 with a mark, "¥" amounts, the list's header after a line of dashes ----

QStringList wechatBill(const QStringList& rows)
{
    QStringList lines {
        QStringLiteral("微信支付账单明细,,,,,,,,,,"),
        QStringLiteral("微信昵称：[测试],,,,,,,,,,"),
        QStringLiteral("起始时间：[2024-01-01 00:00:00] 终止时间：[2024-01-31 23:59:59],,,,,,,,,,"),
        QStringLiteral("导出类型：[全部],,,,,,,,,,"),
        QStringLiteral(",,,,,,,,,,"),
        QStringLiteral("共3笔记录,,,,,,,,,,"),
        QStringLiteral("收入：1笔 20.00元,,,,,,,,,,"),
        QStringLiteral("支出：2笔 43.50元,,,,,,,,,,"),
        QStringLiteral("中性交易：0笔 0.00元,,,,,,,,,,"),
        QStringLiteral("注：,,,,,,,,,,"),
        QStringLiteral("1. 充值/提现等交易计入中性交易,,,,,,,,,,"),
        QStringLiteral(",,,,,,,,,,"),
        QStringLiteral("----------------------微信支付账单明细列表--------------------,,,,,,,,,,"),
        QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注"),
    };
    return lines + rows;
}

QString wechatRow(const QString& time, const QString& type, const QString& counterparty, const QString& goods,
                  const QString& kind, const QString& amount, const QString& status,
                  const QString& order = QStringLiteral("4200000001"))
{
    // There are eleven cells in header order. The order and merchant numbers end in a tab, and the
    // remark is "/".
    return QStringList {time, type, counterparty, csv::quoted(goods), kind, csv::quoted(amount), QStringLiteral("零钱"),
                        status, order + u'\t', QStringLiteral("M1\t"), QStringLiteral("/")}
        .join(u',');
}

// ---- The older Alipay layout: trade number first, its totals after the table ----

QStringList olderAlipayBill(const QStringList& rows)
{
    // The header leads with 交易号, and the totals and export time come after a closing line of
    // dashes instead of before the table.
    QStringList lines {
        QStringLiteral("支付宝交易记录明细查询"),
        QStringLiteral("账号:[tester@example.com]"),
        QStringLiteral("起始日期:[2015-01-01 00:00:00]    终止日期:[2015-02-01 00:00:00]"),
        QStringLiteral("---------------------------------交易记录明细列表------------------------------------"),
        QStringLiteral("交易号                  ,商家订单号               ,交易创建时间              ,付款时间                ,"
                       "最近修改时间              ,交易来源地     ,类型              ,交易对方            ,商品名称                ,"
                       "金额（元）   ,收/支     ,交易状态    ,服务费（元）   ,成功退款（元）  ,备注                  ,资金状态     ,"),
    };
    lines += rows;
    lines += QStringList {
        QStringLiteral("------------------------------------------------------------------------------------"),
        QStringLiteral("共2笔记录"),
        QStringLiteral("已收入:0笔,0.00元"),
        QStringLiteral("待收入:0笔,0.00元"),
        QStringLiteral("已支出:2笔,45.00元"),
        QStringLiteral("待支出:0笔,0.00元"),
        QStringLiteral("导出时间:[2015-02-01 10:00:00]    用户:tester@example.com"),
    };
    return lines;
}

QString olderRow(const QString& created, const QString& paid, const QString& counterparty, const QString& goods,
                 const QString& amount, const QString& kind, const QString& status, const QString& refund)
{
    // The 交易号 with its tab comes first and the merchant order stays empty. The payment time fills
    // both 付款时间 and 最近修改时间, and refund goes under 成功退款（元）.
    return QStringList {QStringLiteral("2015011021001\t"), QString(), created, paid, paid, QStringLiteral("其他（包括阿里巴巴和外部商家）"),
                        QStringLiteral("即时到账交易"), counterparty, goods, amount, kind, status, QStringLiteral("0.00"),
                        refund, QString(), QStringLiteral("已支出"), QString()}
        .join(u',');
}

QByteArray billBytes(const QString& service, const QString& row)
{
    // Any service other than wechat and older gets the current Alipay layout.
    if (service == u"wechat")
        return utf8WithMark(wechatBill({row}));
    if (service == u"older")
        return gbk(olderAlipayBill({row}));
    return gbk(alipayBill({row}));
}

// The fields of a row in one list, so that a failed comparison shows all of them. The category is
// the family's, chosen later: here the bill's own category stands in its place.
QStringList fields(const importrows::Row& row)
{
    // The order matches the expected lists in readsRow_data, alipay2021Layout and the failure
    // messages of QCOMPARE.
    return {row.itemName, row.billCategory, row.dateText, row.kind, row.amount, row.remark, row.sourceAmount, row.skipReason};
}

const QString kTime = QStringLiteral("2024-01-05 12:30:45");
// The entry name is counterparty, then date and time: the date with slashes and no leading zeros,
// as kDate shows, and the time kept in full.
const QString kName = QStringLiteral("示例面馆 2024/1/5 12:30:45");
const QString kDate = QStringLiteral("2024/1/5");

} // namespace

class TestBillImport : public QObject {
    Q_OBJECT
private slots:
    // The default QLocale is set to Chinese (China) for every test of this run.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void recognisesBill_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("ownSummary");

        // Three rows, while the bill's own line says 共4笔: rows come from the table, and ownSummary
        // only restates the lines.
        const QStringList alipayRows {
            alipayRow(kTime, QStringLiteral("餐饮美食"), QStringLiteral("示例面馆"), QStringLiteral("牛肉面"),
                      QStringLiteral("支出"), QStringLiteral("12.50"), QStringLiteral("交易成功")),
            alipayRow(QStringLiteral("2024-01-06 08:00:00"), QStringLiteral("转账红包"), QStringLiteral("张三"),
                      QStringLiteral("转账"), QStringLiteral("收入"), QStringLiteral("100.00"), QStringLiteral("交易成功")),
            alipayRow(QStringLiteral("2024-01-07 09:00:00"), QStringLiteral("投资理财"), QStringLiteral("余额宝"),
                      QStringLiteral("转入"), QStringLiteral("不计收支"), QStringLiteral("5.00"), QStringLiteral("交易成功")),
        };
        // Each count line is restated with the colon dropped and blanks around the numbers, and
        // 1,246.50 loses its separator.
        const QStringList alipaySummary {QStringLiteral("共 4 笔记录"), QStringLiteral("收入 1 笔 100.00 元"),
                                         QStringLiteral("支出 2 笔 1246.50 元"), QStringLiteral("不计收支 1 笔 5.00 元")};
        QTest::newRow("alipay, code page 936, export lines before and after the table")
            << gbk(alipayBill(alipayRows, {QStringLiteral("------------------------------------------------"),
                                           QStringLiteral("导出时间：[2024-02-01 10:00:00]")}))
            << QStringLiteral("支付宝账单") << 3 << alipaySummary;
        QTest::newRow("alipay saved again as UTF-8 with a mark")
            << utf8WithMark(alipayBill(alipayRows)) << QStringLiteral("支付宝账单") << 3 << alipaySummary;

        QTest::newRow("wechat, UTF-8 with a mark")
            << utf8WithMark(wechatBill({wechatRow(kTime, QStringLiteral("商户消费"), QStringLiteral("示例面馆"),
                                                  QStringLiteral("牛肉面"), QStringLiteral("支出"),
                                                  QStringLiteral("¥12.50"), QStringLiteral("支付成功"))}))
            << QStringLiteral("微信支付账单") << 1
            << QStringList {QStringLiteral("共 3 笔记录"), QStringLiteral("收入 1 笔 20.00 元"),
                            QStringLiteral("支出 2 笔 43.50 元"), QStringLiteral("中性交易 0 笔 0.00 元")};

        QTest::newRow("older alipay, totals after the table")
            << gbk(olderAlipayBill({olderRow(QStringLiteral("2015-01-10 08:00:00"), QStringLiteral("2015-01-10 08:01:02"),
                                             QStringLiteral("示例书店"), QStringLiteral("图书"), QStringLiteral("45.00"),
                                             QStringLiteral("支出"), QStringLiteral("交易成功"), QStringLiteral("0.00"))}))
            << QStringLiteral("支付宝账单") << 1
            << QStringList {QStringLiteral("共 2 笔记录"), QStringLiteral("已收入 0 笔 0.00 元"),
                            QStringLiteral("待收入 0 笔 0.00 元"), QStringLiteral("已支出 2 笔 45.00 元"),
                            QStringLiteral("待支出 0 笔 0.00 元")};

        // With no rows the file is still recognised as a bill by its header, and its summary is
        // still read.
        QTest::newRow("header only") << gbk(alipayBill({})) << QStringLiteral("支付宝账单") << 0 << alipaySummary;

        QStringList sixty(59, QStringLiteral("导出信息"));
        sixty.append(wechatBill({}).last());
        QTest::newRow("header on line 60") << utf8WithMark(sixty) << QStringLiteral("微信支付账单") << 0 << QStringList();
    }

    void recognisesBill()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(int, rows);
        QFETCH(QStringList, ownSummary);
        const auto bill = read(bytes);
        QVERIFY(bill);
        QCOMPARE(bill->title, title);
        QCOMPARE(int(bill->rows.size()), rows);
        QCOMPARE(bill->ownSummary, ownSummary);
    }

    void leavesOtherFilesToThePlainImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("withinReach"); // the header is there, but not in the first 60 lines

        // The ledger's own column names are no bill header, so the file is left to the plain
        // import.
        QTest::newRow("entries of the ledger")
            << gbk({QStringLiteral("项目名称,项目类别,时间日期,支出或收入,金额,项目备注"),
                    QStringLiteral("大米,家庭支出,2024/1/5,支出,50,")})
            << true;
        QTest::newRow("empty file") << QByteArray() << true;
        // This is WeChat's header without its last three columns, 交易单号, 商户单号 and 备注, so it is not
        // taken as a bill.
        QTest::newRow("a header that lacks a column")
            << utf8WithMark({QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态")}) << true;
        QStringList late(60, QStringLiteral("导出信息"));
        late.append(wechatBill({}).last());
        QTest::newRow("header on line 61") << utf8WithMark(late) << false;
    }

    void leavesOtherFilesToThePlainImport()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!read(bytes).has_value());
    }

    void readsRow_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("row");
        // itemName, billCategory, dateText, kind, amount, remark, sourceAmount, skipReason
        QTest::addColumn<QStringList>("expected");

        const QString ali = QStringLiteral("alipay");
        const QString wx = QStringLiteral("wechat");
        const QString older = QStringLiteral("older");
        const QString food = QStringLiteral("餐饮美食");
        const QString shop = QStringLiteral("示例面馆");
        const QString noodles = QStringLiteral("牛肉面");
        const QString out = QStringLiteral("支出");
        const QString in = QStringLiteral("收入");
        const QString ok = QStringLiteral("交易成功");
        const QString paid = QStringLiteral("支付成功");
        const QString trade = QStringLiteral("商户消费");
        // aliRow and wxRow vary only kind, amount and status, with kTime, 示例面馆 and 牛肉面 fixed, so
        // every expectation shares kName and kDate.
        const auto aliRow = [&](const QString& kind, const QString& amount, const QString& status) {
            return alipayRow(kTime, food, shop, noodles, kind, amount, status);
        };
        const auto wxRow = [&](const QString& kind, const QString& amount, const QString& status) {
            return wechatRow(kTime, trade, shop, noodles, kind, amount, status);
        };
        // The remark joins goods, payment method, order number and the bill's category or 交易类型
        // with "; ". An amount that is not whole yuan adds 原金额 and its value.
        const QString aliRemark = QStringLiteral("牛肉面; 余额; 2024010522001; 账单分类: 餐饮美食");
        const QString wxRemark = QStringLiteral("牛肉面; 零钱; 4200000001; 交易类型: 商户消费");
        // WeChat's 交易类型 says how the money went, not what for: no category of the bill.
        const QString none;

        // Amounts: rounding half up to whole yuan, the bill's text kept beside.
        QTest::newRow("alipay .50 rounds up") << ali << aliRow(out, "12.50", ok)
            << QStringList {kName, food, kDate, out, "13", aliRemark + "; 原金额 12.50", "12.50", ""};
        QTest::newRow("alipay .49 rounds down") << ali << aliRow(out, "12.49", ok)
            << QStringList {kName, food, kDate, out, "12", aliRemark + "; 原金额 12.49", "12.49", ""};
        QTest::newRow("whole yuan with separator: remark keeps no original amount") << ali << aliRow(in, "1,234.00", ok)
            << QStringList {kName, food, kDate, in, "1234", aliRemark, "1,234.00", ""};
        // 0.50 rounds half up to 1.
        QTest::newRow("0.50 is one yuan") << ali << aliRow(out, "0.50", ok)
            << QStringList {kName, food, kDate, out, "1", aliRemark + "; 原金额 0.50", "0.50", ""};
        // 0.49 rounds to 0, yet the row is kept, not skipped, and 原金额 0.49 holds the exact fen.
        QTest::newRow("rounding to 0 is kept, its fen exact") << ali << aliRow(out, "0.49", ok)
            << QStringList {kName, food, kDate, out, "0", aliRemark + "; 原金额 0.49", "0.49", ""};
        QTest::newRow("wechat ¥ amount") << wx << wxRow(out, "¥8.00", paid)
            << QStringList {kName, none, kDate, out, "8", wxRemark, "¥8.00", ""};
        // With the sign and the separator dropped, ￥1,000.49 is 1000.49, which rounds down to
        // 1000. 原金额 shows 1000.49, while sourceAmount keeps the text as written.
        QTest::newRow("wechat full-width ￥ and separator") << wx << wxRow(in, "￥1,000.49", QStringLiteral("已存入零钱"))
            << QStringList {kName, none, kDate, in, "1000", wxRemark + "; 原金额 1000.49", "￥1,000.49", ""};
        // 12,50 is read neither as 12.50 nor as 1250: the amount stays empty and the row is
        // skipped as 金额无法识别.
        QTest::newRow("decimal comma is no separator") << ali << aliRow(out, "12,50", ok)
            << QStringList {kName, food, kDate, out, "", aliRemark, "12,50", "金额无法识别"};
        // A letter O stands where the last digit would be, so the amount is unreadable.
        QTest::newRow("unreadable amount") << ali << aliRow(out, "12.5O", ok)
            << QStringList {kName, food, kDate, out, "", aliRemark, "12.5O", "金额无法识别"};

        // 收/支 values that are neither expense nor income.
        QTest::newRow("alipay 不计收支") << ali << aliRow("不计收支", "5.00", ok)
            << QStringList {kName, food, kDate, "", "5", aliRemark, "5.00", "不计收支"};
        // WeChat's "/" in 收/支 is skipped as 不计收支. The amount is still read, and the kind is left
        // empty.
        QTest::newRow("wechat /") << wx << wxRow("/", "¥5.00", paid)
            << QStringList {kName, none, kDate, "", "5", wxRemark, "¥5.00", "不计收支"};
        // An unknown 收/支 value keeps the amount, empties the kind and names the value in the
        // reason.
        QTest::newRow("unknown 收/支") << ali << aliRow("其他", "5.00", ok)
            << QStringList {kName, food, kDate, "", "5", aliRemark, "5.00", "收/支不明: 其他"};

        // Statuses under which the money did not finally move: the status is the reason.
        for (const char* status : {"交易关闭", "退款成功", "等待付款", "还款失败"}) {
            // Each status is kept whole as the skip reason, while kind and amount are read as
            // usual.
            QTest::addRow("alipay %s", status) << ali << aliRow(out, "12.00", QString::fromUtf8(status))
                << QStringList {kName, food, kDate, out, "12", aliRemark, "12.00", QString::fromUtf8(status)};
        }
        for (const char* status : {"已全额退款", "对方已退还", "支付失败", "已退款"}) {
            // The same rule for WeChat's statuses under which the money did not finally move.
            QTest::addRow("wechat %s", status) << wx << wxRow(out, "¥12.00", QString::fromUtf8(status))
                << QStringList {kName, none, kDate, out, "12", wxRemark, "¥12.00", QString::fromUtf8(status)};
        }
        // 30.00 less 5.50 is 24.50, which rounds half up to 25. Both the original amount and the
        // refund go into the remark.
        QTest::newRow("wechat partly refunded: the refund taken off")
            << wx << wxRow(out, "¥30.00", QStringLiteral("已退款(￥5.50)"))
            << QStringList {kName, none, kDate, out, "25", wxRemark + "; 原金额 30.00; 已退款 5.50", "¥30.00", ""};
        // The amount after the currency sign, whatever digits come before it.
        QTest::newRow("wechat refund named after a count")
            << wx << wxRow(out, "¥30.00", QStringLiteral("已退款2笔(￥5.00)"))
            << QStringList {kName, none, kDate, out, "25", wxRemark + "; 原金额 30.00; 已退款 5.00", "¥30.00", ""};
        // "￥.50" reads as 0.50, and 30.00 less 0.50 is 29.50, which rounds up to 30.
        QTest::newRow("wechat refund without whole yuan")
            << wx << wxRow(out, "¥30.00", QStringLiteral("已退款(￥.50)"))
            << QStringList {kName, none, kDate, out, "30", wxRemark + "; 原金额 30.00; 已退款 0.50", "¥30.00", ""};
        // A refund of the whole amount leaves 0, and the status itself becomes the skip reason.
        QTest::newRow("wechat refund of the whole amount")
            << wx << wxRow(out, "¥30.00", QStringLiteral("已退款￥30.00"))
            << QStringList {kName, none, kDate, out, "0", wxRemark + "; 原金额 30.00; 已退款 30.00", "¥30.00",
                            "已退款￥30.00"};

        // Name, category and remark.
        QTest::newRow("no counterparty: the goods name the entry")
            << wx << wechatRow(kTime, QStringLiteral("零钱充值"), "/", QStringLiteral("话费充值"), out, "¥50.00", paid)
            << QStringList {"话费充值 2024/1/5 12:30:45", none, kDate, out, "50",
                            "话费充值; 零钱; 4200000001; 交易类型: 零钱充值", "¥50.00", ""};
        // With no category the remark drops its 账单分类 part, and billCategory is empty.
        QTest::newRow("empty category") << ali << alipayRow(kTime, "", shop, noodles, out, "9.00", ok)
            << QStringList {kName, none, kDate, out, "9", "牛肉面; 余额; 2024010522001", "9.00", ""};
        // The quoted goods keep their commas and inner quotes in the remark, with the CSV doubling
        // undone.
        QTest::newRow("quoted goods text with commas and quotes")
            << wx << wechatRow(kTime, trade, shop, QStringLiteral("他说\"好\",再来,一份"), out, "¥6.00", paid)
            << QStringList {kName, none, kDate, out, "6", "他说\"好\",再来,一份; 零钱; 4200000001; 交易类型: 商户消费", "¥6.00", ""};
        // Tabs inside counterparty, goods and amount are removed, so the name and amount read as
        // in an untouched row.
        QTest::newRow("stray tabs inside cells")
            << wx << wechatRow(kTime, trade, QStringLiteral("示例\t面馆"), QStringLiteral("牛肉\t面"), out, "¥\t12.00", paid)
            << QStringList {kName, none, kDate, out, "12", wxRemark, "¥12.00", ""};
        // Serial 45296, counted in the 1900 date system, is 2024-01-05. 0.5213541667 of 86400
        // seconds is 45045 s, which is 12:30:45.
        QTest::newRow("time as a date serial")
            << wx << wechatRow(QStringLiteral("45296.5213541667"), trade, shop, noodles, out, "¥12.00", paid)
            << QStringList {kName, none, kDate, out, "12", wxRemark, "¥12.00", ""};
        // Seconds are missing and the hour is unpadded, so the name writes the time 9:05 as
        // 09:05:00.
        QTest::newRow("time as a spreadsheet saves it")
            << ali << alipayRow(QStringLiteral("2024/1/5 9:05"), food, shop, noodles, out, "9.00", ok)
            << QStringList {"示例面馆 2024/1/5 09:05:00", food, kDate, out, "9", aliRemark, "9.00", ""};
        // February 30 does not exist: the name is the counterparty alone, the date is empty and
        // the row is skipped.
        QTest::newRow("impossible date")
            << ali << alipayRow(QStringLiteral("2024-02-30 10:00:00"), food, shop, noodles, out, "9.00", ok)
            << QStringList {shop, food, "", out, "9", aliRemark, "9.00", "交易时间无法识别"};
        // Only six of the eleven cells are there. What is present is read, payment method and
        // order number are absent from the remark, and the row is skipped as incomplete.
        QTest::newRow("row cut short")
            << wx << QStringLiteral("2024-01-05 12:30:45,商户消费,示例面馆,牛肉面,支出,¥12")
            << QStringList {kName, none, kDate, out, "12", "牛肉面; 交易类型: 商户消费", "¥12", "行不完整"};

        // The older Alipay layout: payment time, type as category, its refund column.
        QTest::newRow("older alipay")
            << older << olderRow("2015-01-10 08:00:00", "2015-01-10 08:01:02", "示例书店", "图书", "45.00", out, ok, "0.00")
            << QStringList {"示例书店 2015/1/10 08:01:02", none, "2015/1/10", out, "45", "图书; 2015011021001; 交易类型: 即时到账交易",
                            "45.00", ""};
        // With no payment time, the creation time 08:00:00 names the entry, and the status 等待买家付款
        // is the reason.
        QTest::newRow("older alipay, unpaid: creation time")
            << older << olderRow("2015-01-10 08:00:00", "", "示例书店", "图书", "45.00", out, "等待买家付款", "0.00")
            << QStringList {"示例书店 2015/1/10 08:00:00", none, "2015/1/10", out, "45", "图书; 2015011021001; 交易类型: 即时到账交易",
                            "45.00", "等待买家付款"};
        // 45.00 less the 10.00 refunded is 35, and both numbers go into the remark.
        QTest::newRow("older alipay, part refunded")
            << older << olderRow("2015-01-10 08:00:00", "2015-01-10 08:01:02", "示例书店", "图书", "45.00", out, ok, "10.00")
            << QStringList {"示例书店 2015/1/10 08:01:02", none, "2015/1/10", out, "35",
                            "图书; 2015011021001; 交易类型: 即时到账交易; 原金额 45.00; 已退款 10.00", "45.00", ""};
        // A full refund leaves 0 and is skipped as 全额退款, where a full WeChat refund gives its
        // status as the reason.
        QTest::newRow("older alipay, refunded in full")
            << older << olderRow("2015-01-10 08:00:00", "2015-01-10 08:01:02", "示例书店", "图书", "45.00", out, ok, "45.00")
            << QStringList {"示例书店 2015/1/10 08:01:02", none, "2015/1/10", out, "0",
                            "图书; 2015011021001; 交易类型: 即时到账交易; 原金额 45.00; 已退款 45.00", "45.00", "全额退款"};
    }

    void readsRow()
    {
        QFETCH(QString, service);
        QFETCH(QString, row);
        QFETCH(QStringList, expected);
        // Each data row becomes a one-row bill of its service, so the bill must hold exactly that
        // row.
        const auto bill = read(billBytes(service, row));
        QVERIFY(bill);
        QCOMPARE(int(bill->rows.size()), 1);
        QCOMPARE(fields(bill->rows.front()), expected);
    }

    void namesStayUniqueAndStable_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::newRow("plain") << QStringLiteral("示例面馆");
        // A name is joined, never formatted: its own "%1" and "%2" stay as they are.
        QTest::newRow("percent signs in the name") << QStringLiteral("九折%1店%2");
    }

    void namesStayUniqueAndStable()
    {
        QFETCH(QString, shop);
        const QString twin = wechatRow(kTime, QStringLiteral("商户消费"), shop, QStringLiteral("牛肉面"),
                                       QStringLiteral("支出"), QStringLiteral("¥12.00"), QStringLiteral("支付成功"));
        // Three identical rows in one bill get the suffixes " (2)" and " (3)". Reading the same
        // bytes again must give the same names and fields, so nothing outside the file affects
        // them.
        const QByteArray bytes = utf8WithMark(wechatBill({twin, twin, twin}));
        const auto first = read(bytes);
        const auto second = read(bytes);
        QVERIFY(first && second);
        QStringList names;
        for (const importrows::Row& row : first->rows)
            names.append(row.itemName);
        const QString name = shop + QStringLiteral(" 2024/1/5 12:30:45");
        // For the data row with percent signs, the expected names prove that "%1" and "%2" stay in
        // place.
        QCOMPARE(names, (QStringList {name, name + " (2)", name + " (3)"}));
        for (std::size_t i = 0; i < first->rows.size(); ++i)
            QCOMPARE(fields(second->rows[i]), fields(first->rows[i]));
    }

    void billKeys_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QStringList>("keys");

        const auto alipay = [](const QString& order) {
            return alipayRow(kTime, QStringLiteral("餐饮美食"), QStringLiteral("示例面馆"), QStringLiteral("牛肉面"),
                             QStringLiteral("支出"), QStringLiteral("12.50"), QStringLiteral("交易成功"), order);
        };
        const auto wechat = [](const QString& order, const QString& status = QStringLiteral("支付成功")) {
            return wechatRow(kTime, QStringLiteral("商户消费"), QStringLiteral("示例面馆"), QStringLiteral("牛肉面"),
                             QStringLiteral("支出"), QStringLiteral("¥12.00"), status, order);
        };
        // The second order number has blanks on both sides, and its key is trimmed.
        const QByteArray twoAlipay = gbk(alipayBill({alipay(QStringLiteral("2024010522001")), alipay(QStringLiteral(" 2024010522002 "))}));

        QTest::newRow("both services, numbers trimmed of blanks and tabs")
            << QList<QByteArray>{twoAlipay, utf8WithMark(wechatBill({wechat(QStringLiteral("4200000001"))}))}
            << QStringList{QStringLiteral("alipay:2024010522001"), QStringLiteral("alipay:2024010522002"),
                           QStringLiteral("wechat:4200000001")};
        // The refund repeats its payment's order number, so its key gets #2.
        QTest::newRow("a refund repeating its payment's number")
            << QList<QByteArray>{utf8WithMark(wechatBill({wechat(QStringLiteral("4200000001")),
                                                          wechat(QStringLiteral("4200000001"), QStringLiteral("已全额退款"))}))}
            << QStringList{QStringLiteral("wechat:4200000001"), QStringLiteral("wechat:4200000001#2")};
        // Keys count over all tables of one import: the second copy's rows get #2 in file order.
        QTest::newRow("the same bill given twice, numbered in file order")
            << QList<QByteArray>{twoAlipay, twoAlipay}
            << QStringList{QStringLiteral("alipay:2024010522001"), QStringLiteral("alipay:2024010522002"),
                           QStringLiteral("alipay:2024010522001#2"), QStringLiteral("alipay:2024010522002#2")};
        // "7#2" is taken by the first row, so the second bare 7 skips #2 and becomes 7#3.
        QTest::newRow("a number that already ends in #2 is not taken twice")
            << QList<QByteArray>{gbk(alipayBill({alipay(QStringLiteral("7#2")), alipay(QStringLiteral("7")), alipay(QStringLiteral("7"))}))}
            << QStringList{QStringLiteral("alipay:7#2"), QStringLiteral("alipay:7"), QStringLiteral("alipay:7#3")};
        // An empty number and WeChat's "/" give an empty key, and later rows still get theirs.
        QTest::newRow("no number: empty, or the services' \"/\"")
            << QList<QByteArray>{gbk(alipayBill({alipay(QString()), alipay(QStringLiteral("2024010522001"))})),
                                 utf8WithMark(wechatBill({wechat(QStringLiteral("/"))}))}
            << QStringList{QString(), QStringLiteral("alipay:2024010522001"), QString()};
        QTest::newRow("older alipay: 交易号")
            << QList<QByteArray>{gbk(olderAlipayBill({olderRow(QStringLiteral("2015-01-10 08:00:00"), QStringLiteral("2015-01-10 08:01:02"),
                                                               QStringLiteral("示例商店"), QStringLiteral("雨伞"), QStringLiteral("45.00"),
                                                               QStringLiteral("支出"), QStringLiteral("交易成功"), QStringLiteral("0.00"))}))}
            << QStringList{QStringLiteral("alipay:2015011021001")};
        // The refund carries its own number, 2022050522003_1, unlike its payment's, so no #2 is
        // added.
        QTest::newRow("alipay 2021-2023: 交易订单号, the refund's own number")
            << QList<QByteArray>{billfiles::gbk(billfiles::alipay2021Lines(billfiles::alipay2021May()))}
            << QStringList{QStringLiteral("alipay:2022050322001"), QStringLiteral("alipay:2022050422002"),
                           QStringLiteral("alipay:2022050522003"), QStringLiteral("alipay:2022050522003_1"),
                           QStringLiteral("alipay:2022050722005"), QStringLiteral("alipay:2022050822006")};
        // A plain CSV row has no bill key, even with an order number in its remark column.
        QTest::newRow("a plain CSV row has none")
            << QList<QByteArray>{utf8WithMark({QStringLiteral("项目名称,项目类别,日期,支出或收入,金额,备注"),
                                               QStringLiteral("大米,家庭支出,2024/1/5,支出,120,2024010522001")})}
            << QStringList{QString()};
    }

    // Each bill row's key, the same wherever the bill is imported: the service and its own number,
    // unique within one import.
    void billKeys()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, keys);
        std::vector<importtable::Table> tables;
        for (const QByteArray& bytes : files)
            tables.push_back(importtable::fromText(QStringLiteral("bill.csv"), platform::decodeForeignText(bytes)));
        QStringList read;
        // readTables gets all tables at once, so keys are made unique over the whole import, not
        // per file.
        for (const importrows::Row& row : ledgertransfer::readTables(std::move(tables)).rows)
            read.append(row.billKey);
        QCOMPARE(read, keys);
    }

    // A header cell in quotes may hold a comma: the columns are those of the parsed record.
    void quotedHeaderCellKeepsTheColumns()
    {
        // The row gains a leading quoted "1,a" cell and the header a quoted "序号,备用" cell. Each is
        // one column, so every column shifts by one and the row reads as if neither were there.
        QStringList lines = wechatBill({QStringLiteral("\"1,a\",") + wechatRow(kTime, QStringLiteral("商户消费"), QStringLiteral("示例面馆"),
                                                                        QStringLiteral("牛肉面"), QStringLiteral("支出"),
                                                                        QStringLiteral("¥12.00"), QStringLiteral("支付成功"))});
        // The line at lines.size() - 2 is the header, because wechatBill's last line is the single
        // row.
        lines[lines.size() - 2].prepend(QStringLiteral("\"序号,备用\","));
        const auto bill = read(utf8WithMark(lines));
        QVERIFY(bill);
        QCOMPARE(int(bill->rows.size()), 1);
        QCOMPARE(fields(bill->rows.front()),
                 (QStringList {kName, QString(), kDate, QStringLiteral("支出"), QStringLiteral("12"),
                               QStringLiteral("牛肉面; 零钱; 4200000001; 交易类型: 商户消费"), QStringLiteral("¥12.00"), QString()}));
    }

    void unclosedQuoteImportsNothing()
    {
        const QStringList rows {
            wechatRow(kTime, QStringLiteral("商户消费"), QStringLiteral("示例面馆"), QStringLiteral("牛肉面"),
                      QStringLiteral("支出"), QStringLiteral("¥12.00"), QStringLiteral("支付成功")),
            QStringLiteral("2024-01-06 12:00:00,商户消费,示例面馆,\"牛肉面,支出,¥12.00,零钱,支付成功,4200000002,M1,/"),
            wechatRow(QStringLiteral("2024-01-07 12:00:00"), QStringLiteral("商户消费"), QStringLiteral("示例面馆"),
                      QStringLiteral("牛肉面"), QStringLiteral("支出"), QStringLiteral("¥12.00"), QStringLiteral("支付成功")),
        };
        const auto bill = read(utf8WithMark(wechatBill(rows)));
        QVERIFY(bill);
        // The quote opens on line 16 of the file (14 lines before the table, then one row).
        QCOMPARE(bill->rows.size(), std::size_t(2));
        // Two rows come back and both carry the reason, the well-formed first row included, so
        // nothing of the file is imported.
        for (const importrows::Row& row : bill->rows)
            QCOMPARE(row.skipReason, QStringLiteral("第 16 行的引号没有结束"));
    }

    // Alipay's app export of mid-2021 to early 2023: 收/支 first and the time last, 其他 neutral, the
    // export information after the table, and the bill's own counts and holder read from there.
    void alipay2021Layout()
    {
        // The 2021 sample from billfiles, in the Ansi encoding like the other Alipay bills.
        const auto bill = read(billfiles::gbk(billfiles::alipay2021Lines(billfiles::alipay2021May())));
        QVERIFY(bill);
        QCOMPARE(bill->title, QStringLiteral("支付宝账单"));
        QList<QStringList> rows;
        for (const importrows::Row& row : bill->rows)
            rows.append(fields(row));
        // itemName, billCategory, dateText, kind, amount, remark, sourceAmount, skipReason
        const QList<QStringList> expected {
            {"示例面馆 2022/5/3 12:30:45", "餐饮美食", "2022/5/3", "支出", "13",
             "牛肉面; 花呗; 2022050322001; 账单分类: 餐饮美食; 原金额 12.50", "12.50", ""},
            {"余额宝 2022/5/4 09:00:00", "投资理财", "2022/5/4", "", "500", "余额宝-自动转入; 余额; 2022050422002; 账单分类: 投资理财",
             "500.00", "不计收支"},
            // The refund pair: the payment closed, the refund neutral; neither is taken.
            {"示例商店 2022/5/5 10:00:00", "日用百货", "2022/5/5", "支出", "45", "雨伞; 余额; 2022050522003; 账单分类: 日用百货",
             "45.00", "交易关闭"},
            {"示例商店 2022/5/6 11:00:00", "退款", "2022/5/6", "", "45", "退款-雨伞; 余额; 2022050522003_1; 账单分类: 退款",
             "45.00", "不计收支"},
            // An order closed unpaid.
            {"示例书店 2022/5/7 08:00:00", "文化休闲", "2022/5/7", "支出", "30", "图书; 2022050722005; 账单分类: 文化休闲", "30.00",
             "交易关闭"},
            {"张三 2022/5/8 20:00:00", "转账红包", "2022/5/8", "收入", "100", "转账; 余额; 2022050822006; 账单分类: 转账红包",
             "100.00", ""},
        };
        QCOMPARE(rows, expected);
        // The counts come from the export information after the table, and 1,2-style separators
        // and spacing are normalised as in recognisesBill.
        QCOMPARE(bill->ownSummary, (QStringList {QStringLiteral("共 6 笔记录"), QStringLiteral("收入 1 笔 100.00 元"),
                                                 QStringLiteral("支出 3 笔 87.50 元"), QStringLiteral("其他 2 笔 545.00 元")}));
        QCOMPARE(int(bill->holders.size()), 1);
        QCOMPARE(bill->holders.front().name, QStringLiteral("测试用户"));
        QCOMPARE(bill->holders.front().account, QStringLiteral("tester@example.com"));

        // 其他 is neutral in this layout alone; elsewhere it stays unknown (see readsRow).
        // A row damaged amid the table is still said so, and the notes after the line of dashes
        // (one with commas) are no rows.
        QStringList lines = billfiles::alipay2021May();
        // The damaged line goes in at index 1 of the row lines, so it is the second of seven rows,
        // and the rows after it are still read.
        lines.insert(1, QStringLiteral("乱码,乱码,乱码,乱码"));
        const auto damaged = read(billfiles::gbk(billfiles::alipay2021Lines(lines)));
        QVERIFY(damaged);
        QCOMPARE(int(damaged->rows.size()), 7);
        QCOMPARE(damaged->rows.at(1).skipReason, QStringLiteral("第 4 行无法识别"));
    }

    // The header of the 2021-2023 layout in another order and without its padding is still found
    // by its names; a header that names every column of today's layout is today's.
    void alipay2021HeaderByNames()
    {
        // There is no preamble, and the columns are unpadded and in another order: the header is
        // found by its names alone.
        const QStringList lines {
            QStringLiteral("交易时间,收/支,交易对方,对方账号,商品说明,收/付款方式,金额,交易状态,交易分类,交易订单号,商家订单号"),
            QStringLiteral("2022-05-03 12:30:45,支出,示例面馆,/,牛肉面,花呗,12.50,交易成功,餐饮美食,1,2"),
        };
        const auto bill = read(utf8WithMark(lines));
        QVERIFY(bill);
        QCOMPARE(int(bill->rows.size()), 1);
        QCOMPARE(bill->rows.front().itemName, QStringLiteral("示例面馆 2022/5/3 12:30:45"));
        QVERIFY(bill->rows.front().skipReason.isEmpty());
    }

    // Whose each bill is, as its lines name the holder.
    void readsHolder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("account");
        QTest::newRow("alipay") << gbk(alipayBill({})) << QStringLiteral("测试用户") << QStringLiteral("tester@example.com");
        QTest::newRow("wechat") << utf8WithMark(wechatBill({})) << QStringLiteral("测试") << QString();
        QTest::newRow("older alipay") << gbk(olderAlipayBill({})) << QString() << QStringLiteral("tester@example.com");
        // Index 3, the 支付宝账户 line, is removed before index 2, the 姓名 line, so the lower index
        // still points at the name.
        QStringList none = alipayBill({});
        none.removeAt(3);
        none.removeAt(2);
        QTest::newRow("a bill that names no one") << gbk(none) << QString() << QString();
    }

    void readsHolder()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, account);
        const auto bill = read(bytes);
        QVERIFY(bill);
        // An empty name and an empty account mean the data row expects no holder at all, not one
        // with empty fields.
        if (name.isEmpty() && account.isEmpty()) {
            QVERIFY(bill->holders.empty());
            return;
        }
        QCOMPARE(int(bill->holders.size()), 1);
        QCOMPARE(bill->holders.front().name, name);
        QCOMPARE(bill->holders.front().account, account);
        // read() gives readBill only the cells, and the holder's file stays empty.
        QVERIFY(bill->holders.front().file.isEmpty());
    }

    // A time kept as a date serial in a workbook of the 1904 date system counts from 1904.
    void serialTimeIn1904Workbook()
    {
        const QString row = wechatRow(QStringLiteral("44621.52135416667"), QStringLiteral("商户消费"), QStringLiteral("示例面馆"),
                                      QStringLiteral("牛肉面"), QStringLiteral("支出"), QStringLiteral("¥12.00"),
                                      QStringLiteral("支付成功"));
        // The text goes to fromText without encoding, and date1904 is set on the cells before
        // readBill, as a 1904 workbook would mark them.
        importtable::Table table = importtable::fromText(QStringLiteral("bill.csv"), QString(wechatBill({row}).join(u'\n')));
        table.cells.date1904 = true;
        const auto bill = billimport::readBill(table.cells);
        QVERIFY(bill);
        // 1904 serials are 1462 days behind 1900 ones: 44621 + 1462 = 46083, which is 2026-03-02.
        // The fraction gives 12:30:45 as in readsRow.
        QCOMPARE(bill->rows.front().itemName, QStringLiteral("示例面馆 2026/3/2 12:30:45"));
    }

    void binaryBytesAreSkippedRowByRow()
    {
        const QString good1 = alipayRow(kTime, QStringLiteral("餐饮美食"), QStringLiteral("示例面馆"), QStringLiteral("牛肉面"),
                                        QStringLiteral("支出"), QStringLiteral("12.00"), QStringLiteral("交易成功"));
        const QString good2 = alipayRow(QStringLiteral("2024-01-09 10:00:00"), QStringLiteral("日用百货"),
                                        QStringLiteral("示例超市"), QStringLiteral("纸巾"), QStringLiteral("支出"),
                                        QStringLiteral("20.00"), QStringLiteral("交易成功"));
        const QByteArray clean = gbk(alipayBill({good1, good2}));
        const auto expected = read(clean);
        // The clean two-row bill gives the fields that the damaged bill's good rows must match.
        QVERIFY(expected && expected->rows.size() == 2);

        // Noise of every byte value but the quote (which the next test covers) between the rows.
        std::mt19937 random(1313u);
        QByteArray noise;
        // The fixed seed above makes the 400 noise bytes the same on every run. Quotes become
        // commas, so no quoted field opens.
        for (int i = 0; i < 400; ++i) {
            char byte = char(std::uniform_int_distribution<int>(0, 255)(random));
            noise.append(byte == '"' ? ',' : byte);
        }
        // A CRLF ends the noise's last line, so "9,9,9" stands as a line of its own before the
        // second row.
        noise.append("\r\n9,9,9\r\n");
        QByteArray damaged = gbk(alipayBill({good1}));
        // The noise and the second row are appended as raw bytes after the encoded first part, and
        // the second row starts on a line of its own.
        damaged += noise + gbk({good2});

        const auto bill = read(damaged);
        QVERIFY(bill);
        QStringList imported;
        int skipped = 0;
        for (const importrows::Row& row : bill->rows) {
            if (row.skipReason.isEmpty())
                imported.append(fields(row).join(u'|'));
            else
                ++skipped;
        }
        // Only the two good rows may be imported, and exactly as the clean bill reads them.
        QCOMPARE(imported, (QStringList {fields(expected->rows[0]).join(u'|'), fields(expected->rows[1]).join(u'|')}));
        QVERIFY(skipped >= 1); // at least the "9,9,9" line, a row with nothing readable
    }

    // A bill cut off at any byte never yields an entry that the whole bill does not hold.
    void cutAnywhereNeverHalfReads()
    {
        const QStringList rows {
            alipayRow(kTime, QStringLiteral("餐饮美食"), QStringLiteral("示例面馆"), QStringLiteral("牛肉面"),
                      QStringLiteral("支出"), QStringLiteral("112.50"), QStringLiteral("交易成功")),
            alipayRow(QStringLiteral("2024-01-09 10:00:00"), QStringLiteral("日用百货"), QStringLiteral("示例超市"),
                      QStringLiteral("纸巾,\"柔\"软"), QStringLiteral("支出"), QStringLiteral("1,020.00"), QStringLiteral("交易成功")),
        };
        // Both encodings of the same bill, so cuts fall inside multi-byte characters of either
        // kind.
        for (const QByteArray& whole : {gbk(alipayBill(rows)), utf8WithMark(alipayBill(rows))}) {
            const auto full = read(whole);
            QVERIFY(full);
            QSet<QString> entries;
            for (const importrows::Row& row : full->rows)
                entries.insert(fields(row).join(u'|'));
            // Every prefix from empty up to one byte short is tried, and a prefix not taken as a
            // bill is passed over.
            for (qsizetype size = 0; size < whole.size(); ++size) {
                const auto cut = read(whole.first(size));
                if (!cut)
                    continue;
                for (const importrows::Row& row : cut->rows) {
                    // For example, a cut inside "112.50" after "11" must not import an entry of 11
                    // yuan: any row not skipped must equal a row of the full bill field for field.
                    if (row.skipReason.isEmpty())
                        QVERIFY2(entries.contains(fields(row).join(u'|')), qPrintable(QString::number(size)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestBillImport)
#include "test_billimport.moc"
