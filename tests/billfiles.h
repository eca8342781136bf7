// The bills of today as the payment services send them, made up for the tests and benchmarks:
// WeChat Pay's workbook in its 2025 and March 2026 layouts, Alipay's CSV in its 2024, October 2025
// and July 2026 layouts, and the names of their password ZIPs. No real person's bill.
#pragma once

#include "filemaker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace billfiles {

inline const QString kWechatZip = QStringLiteral("微信支付账单流水文件(20260301-20260331)——【解压密码可在微信支付公众号查看】.zip");
inline const QString kWechatXlsx = QStringLiteral("微信支付账单流水文件(20260301-20260331)_20260401100000.xlsx");
inline const QString kAlipayZip = QStringLiteral("支付宝交易明细(20260301-20260331).zip");
inline const QString kAlipayCsv = QStringLiteral("支付宝交易明细(20260301-20260331).csv");
// The six digits the services send apart from the file.
inline const QByteArray kPassword = QByteArrayLiteral("731942");

// One row of WeChat Pay's table.
filemaker::Row wechatRow(const filemaker::Cell& time, const QString& type, const QString& counterparty,
                         const QString& goods, const QString& kind, const filemaker::Cell& amount, const QString& order);

// The sheet: the export lines, the counts and sums of three rows, the notes (a fourth in March
// 2026, which moves the header from row 17 to row 18), then the table with these rows.
QList<filemaker::Row> wechatSheet(const QList<filemaker::Row>& rows, bool layout2026);
// The workbook of that sheet, its export lines merged across A:K.
QByteArray wechatWorkbook(const QList<filemaker::Row>& rows, bool layout2026);

// Three rows of March 2026: 示例面馆 28.16, a red packet of 1,234.50 from 李四, parking 8.00. In
// 2025 times and amounts are text; in 2026 times are serials (in a date format, or in none) or
// text, and amounts numbers in a currency format.
QList<filemaker::Row> wechatMarch(bool layout2026);

// Alipay's bill as lines: the export information, the notes (one fewer in July 2026), the company's
// name around the table, and three rows: 示例面馆 12.50, 示例超市 1,234.00, 张三 100.00 income.
QStringList alipayLines(const QString& company, bool july2026);
// The same with other rows after the header.
QStringList alipayLines(const QString& company, bool july2026, const QStringList& rows);
inline const QString kAlipay2024 = QStringLiteral("支付宝（中国）网络技术有限公司");
inline const QString kAlipay2025 = QStringLiteral("支付宝支付科技有限公司");

// Alipay's app export of mid-2021 to early 2023: the company's line between dashes, the header
// with 收/支 first and the time last (cells padded with blanks), these rows, a line of dashes, then
// the export information (姓名, 支付宝账户, the period, the counts and the 收入/支出/其他 sums) and
// eight numbered notes, one with commas.
QStringList alipay2021Lines(const QStringList& rows);
// A row of it, padded as Alipay pads it, the order numbers ending in a tab.
QString alipay2021Row(const QString& kind, const QString& counterparty, const QString& goods, const QString& method,
                      const QString& amount, const QString& status, const QString& category, const QString& order,
                      const QString& time);
// Six rows of May 2022: 示例面馆 12.50; a transfer into 余额宝 (其他); 雨伞 45.00 refunded in full (the
// payment 交易关闭, the refund 其他 退款成功); an order closed unpaid; 张三's 100.00.
QStringList alipay2021May();

// `count` made-up rows of Alipay's table (from a fixed seed): six shops, amounts with cents, one
// row in ten income; for a year's bill: alipayLines(kAlipay2025, true, alipayYear(10'000)).
QStringList alipayYear(int count);

// Lines in code page 936 with CRLF, as Alipay writes them.
QByteArray gbk(const QStringList& lines);

} // namespace billfiles
