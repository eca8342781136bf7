#include "import/billimport.h"

#include "import/billvalues.h"
#include "import/xlsxreader.h"
#include "ledger/ledgerrules.h"

#include "platform/core/convert.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <array>
#include <limits>

namespace billimport {

namespace {

using namespace Qt::StringLiterals;

// The header is looked for among this many lines; the export information before it is shorter.
constexpr int kHeaderSearchLines = 60;

enum class Layout {
    Alipay,
    // The app's export of mid-2021 to early 2023: 收/支 first, the time last, no 备注, the export
    // information after the table, and 其他 for what neither spends nor earns.
    AlipayApp2021,
    AlipayOlder,
    WeChat,
};

// Where the fields of an entry stand in a bill's table; -1 where the layout has no such column.
struct Columns {
    Layout layout = Layout::Alipay;
    int time = -1;
    // Taken when `time` is empty: the older Alipay layout has no payment time for some rows.
    int fallbackTime = -1;
    int category = -1;
    int counterparty = -1;
    int goods = -1;
    int kind = -1;
    int amount = -1;
    int method = -1;
    int status = -1;
    int order = -1;
    int refund = -1;
    // The merchant's own order number (商户单号, 商家订单号), which a platform's export also gives.
    int merchantOrder = -1;
    // The cells of a complete row: up to the last named column of the header.
    int cells = 0;
};

struct LayoutNames {
    Layout layout;
    QStringList header;
};

// Header names as compared: full-width brackets written half-width, since the two services
// differ in that alone ("金额（元）", "金额(元)").
QString headerName(QStringView cell)
{
    QString name = platform::trimText(cell.toString());
    name.replace(u'（', u'(');
    name.replace(u'）', u')');
    return name;
}

const std::array<LayoutNames, 4>& layouts()
{
    // A header that names every column of two layouts is the one with more columns: the first.
    static const std::array<LayoutNames, 4> known {{
        {Layout::WeChat,
         {u"交易时间"_s, u"交易类型"_s, u"交易对方"_s, u"商品"_s, u"收/支"_s, u"金额(元)"_s,
          u"支付方式"_s, u"当前状态"_s, u"交易单号"_s, u"商户单号"_s, u"备注"_s}},
        {Layout::Alipay,
         {u"交易时间"_s, u"交易分类"_s, u"交易对方"_s, u"对方账号"_s, u"商品说明"_s, u"收/支"_s,
          u"金额"_s, u"收/付款方式"_s, u"交易状态"_s, u"交易订单号"_s, u"商家订单号"_s, u"备注"_s}},
        {Layout::AlipayApp2021,
         {u"收/支"_s, u"交易对方"_s, u"对方账号"_s, u"商品说明"_s, u"收/付款方式"_s, u"金额"_s, u"交易状态"_s,
          u"交易分类"_s, u"交易订单号"_s, u"商家订单号"_s, u"交易时间"_s}},
        {Layout::AlipayOlder,
         {u"交易号"_s, u"商家订单号"_s, u"交易创建时间"_s, u"付款时间"_s, u"最近修改时间"_s,
          u"交易来源地"_s, u"类型"_s, u"交易对方"_s, u"商品名称"_s, u"金额(元)"_s, u"收/支"_s,
          u"交易状态"_s, u"服务费(元)"_s, u"成功退款(元)"_s, u"备注"_s, u"资金状态"_s}},
    }};
    return known;
}

// The layout whose every header name the record's cells hold, with the places of its columns.
std::optional<Columns> recognise(const QStringList& cells)
{
    // Cheap refusal first: most records of a file hold no header.
    if (cells.size() < 11 || !std::any_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.contains(u"收/支"); }))
        return std::nullopt;
    QHash<QString, int> place;
    for (int i = 0; i < cells.size(); ++i)
        place.insert(headerName(cells.at(i)), i); // later duplicates would win; headers hold none
    for (const LayoutNames& known : layouts()) {
        const bool complete = std::all_of(known.header.begin(), known.header.end(),
                                          [&place](const QString& name) { return place.contains(name); });
        if (!complete)
            continue;
        Columns c;
        c.layout = known.layout;
        for (const QString& name : known.header)
            c.cells = std::max(c.cells, place.value(name) + 1);
        c.counterparty = place.value(u"交易对方"_s);
        c.kind = place.value(u"收/支"_s);
        c.status = place.value(u"当前状态"_s, place.value(u"交易状态"_s, -1));
        c.merchantOrder = place.value(u"商户单号"_s, place.value(u"商家订单号"_s, -1));
        switch (known.layout) {
        case Layout::WeChat:
            c.time = place.value(u"交易时间"_s);
            c.category = place.value(u"交易类型"_s);
            c.goods = place.value(u"商品"_s);
            c.amount = place.value(u"金额(元)"_s);
            c.method = place.value(u"支付方式"_s);
            c.order = place.value(u"交易单号"_s);
            break;
        case Layout::Alipay:
        case Layout::AlipayApp2021:
            c.time = place.value(u"交易时间"_s);
            c.category = place.value(u"交易分类"_s);
            c.goods = place.value(u"商品说明"_s);
            c.amount = place.value(u"金额"_s);
            c.method = place.value(u"收/付款方式"_s);
            c.order = place.value(u"交易订单号"_s);
            break;
        case Layout::AlipayOlder:
            c.time = place.value(u"付款时间"_s);
            c.fallbackTime = place.value(u"交易创建时间"_s);
            c.category = place.value(u"类型"_s);
            c.goods = place.value(u"商品名称"_s);
            c.amount = place.value(u"金额(元)"_s);
            c.order = place.value(u"交易号"_s);
            c.refund = place.value(u"成功退款(元)"_s);
            break;
        }
        return c;
    }
    return std::nullopt;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The layouts whose 交易分类 is a category of what the money was for.
bool hasBillCategory(Layout layout)
{
    return layout == Layout::Alipay || layout == Layout::AlipayApp2021;
}

// An empty cell as the bills write it: "/" stands for nothing there.
bool isBlank(const QString& cell)
{
    return cell.isEmpty() || cell == u"/";
}

QString joinedCells(const QStringList& cells)
{
    QStringList kept;
    for (const QString& cell : cells) {
        const QString trimmed = platform::trimText(cell);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(u' ');
}

// A line around the table as written, without the empty cells that pad it to the table's width.
QString lineText(const QStringList& cells)
{
    QStringList trimmed;
    for (const QString& cell : cells)
        trimmed.append(platform::trimText(cell));
    while (!trimmed.isEmpty() && trimmed.last().isEmpty())
        trimmed.removeLast();
    return trimmed.join(u',');
}

// A count or sum the bill states of itself ("共66笔记录", "支出：63笔 16.54元",
// "已收入:3笔,100.00元"), as one short line; nothing for any other line.
std::optional<QString> statedSummary(const QString& line)
{
    static const QRegularExpression total(QStringLiteral(u"^共\\s*(\\d+)\\s*笔记录"));
    static const QRegularExpression part(QStringLiteral(
        u"^(已收入|已支出|待收入|待支出|收入|支出|不计收支|中性交易|其他)\\s*[：:]\\s*(\\d+)\\s*笔\\s*[,，]?\\s*[¥￥]?\\s*([\\d,]+(?:\\.\\d+)?)"));
    if (const auto match = total.match(line); match.hasMatch())
        return QStringLiteral("共 %1 笔记录").arg(match.captured(1));
    if (const auto match = part.match(line); match.hasMatch())
        return QStringLiteral("%1 %2 笔 %3 元").arg(match.captured(1), match.captured(2),
                                                     match.captured(3).remove(u','));
    return std::nullopt;
}

// The holder a line around the table names, kept in `holder`: WeChat's "微信昵称：[测试]",
// Alipay's "姓名：测试用户" and "支付宝账户：tester@example.com", the older layout's "账号:[…]".
void readHolder(const QString& line, importrows::BillHolder& holder)
{
    static const QRegularExpression named(QStringLiteral(u"^(微信昵称|姓名|支付宝账户|账号)\\s*[：:]\\s*(.*)$"));
    const QRegularExpressionMatch match = named.match(line);
    if (!match.hasMatch())
        return;
    QString value = match.captured(2).trimmed();
    if (value.startsWith(u'[') && value.endsWith(u']'))
        value = value.mid(1, value.size() - 2).trimmed();
    // A name, not a paragraph: a damaged line gives no more than this.
    value.truncate(100);
    const QString key = match.captured(1);
    QString& field = key == u"微信昵称" || key == u"姓名" ? holder.name : holder.account;
    if (field.isEmpty())
        field = value;
}

// How a record after the header is taken.
enum class RecordKind {
    Blank,
    // A row of the table: it starts with a date or a trade number.
    Row,
    // A line of text around the table ("共3笔记录", "已收入:3笔,100.00元", a line of dashes).
    Text,
    // Neither: cells that start with no digit, more than a line of text has.
    Unreadable,
};

RecordKind recordKind(const QStringList& cells, const Columns& c)
{
    int filled = 0;
    QString first;
    for (const QString& cell : cells) {
        const QString trimmed = platform::trimText(cell);
        if (trimmed.isEmpty())
            continue;
        if (++filled == 1)
            first = trimmed;
    }
    if (filled == 0)
        return RecordKind::Blank;
    if (c.layout == Layout::AlipayApp2021) {
        // 收/支 stands first and the time last; the numbered notes after the table are no rows.
        const auto cell = [&cells](int index) {
            return index < cells.size() ? platform::trimText(cells.at(index)) : QString();
        };
        const QString kind = cell(c.kind);
        const QString time = cell(c.time);
        if (kind == u"支出" || kind == u"收入" || kind == u"其他" || kind == u"不计收支"
            || (!time.isEmpty() && isDigit(time.at(0))))
            return RecordKind::Row;
    } else if (isDigit(first.at(0))) {
        return RecordKind::Row;
    }
    return filled <= 2 ? RecordKind::Text : RecordKind::Unreadable;
}

bool isRule(const QStringList& cells)
{
    return !cells.isEmpty() && platform::trimText(cells.first()).startsWith(u"--");
}

// One bill row as an entry, or skipped with the first reason that applies.
importrows::Row entryOf(const QStringList& cells, const Columns& c, bool date1904, importrows::SharedTexts& shared)
{
    // Stray tabs go, wherever the service left them ("4200000001\t").
    const auto cell = [&cells](int index) {
        return index >= 0 && index < cells.size() ? platform::trimText(cells.at(index)).remove(u'\t') : QString();
    };
    importrows::Row row;
    QString reason;
    const auto skip = [&reason](const QString& why) {
        if (reason.isEmpty())
            reason = why;
    };

    if (cells.size() < c.cells)
        skip(QStringLiteral("行不完整"));

    const QString counterparty = cell(c.counterparty);
    const QString goods = cell(c.goods);
    // Alipay's 交易分类 is a category, the others' 交易类型 and 类型 say how the money went: the
    // family's own category is proposed later, and the bill's words stay in the remark.
    const QString category = cell(c.category);
    row.billRow = true;
    if (hasBillCategory(c.layout) && !isBlank(category))
        row.billCategory = shared(category);
    else if (!isBlank(category))
        row.billType = shared(category);
    if (!isBlank(goods))
        row.goods = shared(goods);
    // The number as the bill writes it, trimmed of the blanks and the tab the services pad it with.
    if (const QString order = c.order >= 0 && c.order < cells.size() ? platform::trimText(cells.at(c.order)) : QString(); !isBlank(order))
        row.billKey = (c.layout == Layout::WeChat ? QStringLiteral("wechat:") : QStringLiteral("alipay:")) + order;
    // What the rule for one purchase in two files compares.
    row.origin = importrows::Row::Origin::PaymentBill;
    row.sourceName = c.layout == Layout::WeChat ? QStringLiteral("微信") : QStringLiteral("支付宝");
    for (const int column : {c.order, c.merchantOrder}) {
        if (const QString order = cell(column); !isBlank(order))
            row.orders.append(order);
    }
    if (const QString method = cell(c.method); !isBlank(method))
        row.account = shared(method);

    QString timeCell = cell(c.time);
    if (timeCell.isEmpty())
        timeCell = cell(c.fallbackTime);
    std::optional<Moment> moment = momentOf(timeCell);
    if (!moment) {
        // A workbook may keep the time as a date serial.
        if (const auto serialTime = xlsx::dateTimeOfSerial(timeCell, date1904))
            moment = momentOf(*serialTime);
    }
    QString name = !isBlank(counterparty) ? counterparty : !isBlank(goods) ? goods : QString();
    row.counterparty = shared(name);
    if (moment) {
        row.dateText = shared(platform::dateText(moment->date));
        row.moment = QDateTime(moment->date, moment->time);
        const QString when = row.dateText + u' ' + moment->time.toString(QStringLiteral("HH:mm:ss"));
        name = name.isEmpty() ? when : name + u' ' + when;
    } else {
        skip(timeCell.isEmpty() ? QStringLiteral("没有交易时间") : QStringLiteral("交易时间无法识别"));
    }
    row.itemName = name;

    const QString kind = cell(c.kind);
    if (ledgerrules::kindOf(kind) != ledgerrules::Kind::Neither)
        row.kind = shared(kind);
    else if (isBlank(kind) || kind == u"不计收支" || (c.layout == Layout::AlipayApp2021 && kind == u"其他"))
        skip(QStringLiteral("不计收支"));
    else
        skip(QStringLiteral("收/支不明: %1").arg(kind));

    const QString status = cell(c.status);
    std::optional<qint64> refund;
    // Why a refund of the whole amount is skipped: the status that names it, or the refund column.
    QString refundedInFull = status;
    if (moneyStayed(status)) {
        skip(status);
    } else if (status.contains(u"退款")) {
        // Only a refund whose amount the status names can be taken off; any other refund
        // leaves the amount that stayed unknown.
        refund = refundNamedIn(status);
        if (!refund)
            skip(status);
    }
    const QString refundCell = cell(c.refund);
    if (!refund && !refundCell.isEmpty()) {
        refund = hundredthsOf(refundCell);
        refundedInFull = QStringLiteral("全额退款");
        if (!refund)
            skip(QStringLiteral("退款金额无法识别"));
    }

    row.method = shared(cell(c.method).trimmed());
    row.sourceAmount = cell(c.amount);
    const std::optional<qint64> paid = hundredthsOf(row.sourceAmount);
    QStringList remark;
    for (const QString& part : {goods, cell(c.method), cell(c.order)}) {
        if (!isBlank(part))
            remark.append(part);
    }
    if (!isBlank(category))
        remark.append((hasBillCategory(c.layout) ? QStringLiteral("账单分类: ") : QStringLiteral("交易类型: ")) + category);
    if (!paid) {
        skip(row.sourceAmount.isEmpty() ? QStringLiteral("没有金额") : QStringLiteral("金额无法识别"));
    } else {
        const qint64 refunded = refund.value_or(0);
        const qint64 kept = *paid - refunded;
        if (kept <= 0)
            skip(refundedInFull);
        const qint64 whole = (std::max<qint64>(kept, 0) + 50) / 100; // half up
        if (whole > std::numeric_limits<int>::max())
            skip(QStringLiteral("金额超出范围"));
        row.amount = shared(platform::intText(whole));
        // The exact amount goes beside the rounded yuan, so that balances agree with the bill; a
        // row under half a yuan is kept with 金额 "0" for that reason.
        if (kept > 0)
            row.fen = kept;
        if (refunded > 0)
            row.fenBeforeRefund = *paid;
        if (*paid != whole * 100 || refunded > 0)
            remark.append(QStringLiteral("原金额 %1").arg(yuanText(*paid)));
        if (refunded > 0)
            remark.append(QStringLiteral("已退款 %1").arg(yuanText(refunded)));
    }
    row.remark = remark.join(QStringLiteral("; "));
    row.skipReason = reason;
    return row;
}

} // namespace

void makeNamesUnique(std::vector<importrows::Row>& rows)
{
    QHash<QString, int> seen;
    seen.reserve(qsizetype(rows.size()));
    for (importrows::Row& row : rows) {
        int& count = seen[row.itemName];
        if (++count == 1)
            continue;
        // Joined, not formatted: a "%1" in a shop's name must stay as it is.
        const auto numberedName = [&row](int n) { return row.itemName + QStringLiteral(" (") + QString::number(n) + u')'; };
        QString numbered = numberedName(count);
        while (seen.contains(numbered))
            numbered = numberedName(++count);
        seen.insert(numbered, 1);
        row.itemName = numbered;
    }
}

void numberBillKeys(std::vector<importrows::Row>& rows)
{
    QHash<QString, int> seen;
    for (importrows::Row& row : rows) {
        if (row.billKey.isEmpty())
            continue;
        int& count = seen[row.billKey];
        if (++count == 1)
            continue;
        const auto numbered = [&row](int n) { return row.billKey + u'#' + QString::number(n); };
        QString key = numbered(count);
        while (seen.contains(key))
            key = numbered(++count);
        seen.insert(key, 1);
        row.billKey = key;
    }
}

std::optional<importrows::Source> readBill(const csv::Table& table)
{
    // The header, and the export information before it.
    const std::size_t count = table.size();
    std::optional<Columns> columns;
    std::size_t header = 0;
    for (; header < count && table.line(header) <= kHeaderSearchLines; ++header) {
        columns = recognise(table.record(header));
        if (columns)
            break;
    }
    if (!columns)
        return std::nullopt;

    importrows::Source source;
    source.title = columns->layout == Layout::WeChat ? QStringLiteral("微信支付账单") : QStringLiteral("支付宝账单");
    importrows::BillHolder holder;
    for (std::size_t i = 0; i < header; ++i) {
        const QString line = lineText(table.record(i));
        if (const auto stated = statedSummary(line))
            source.ownSummary.append(*stated);
        readHolder(line, holder);
    }

    std::vector<RecordKind> kinds(count, RecordKind::Blank);
    std::size_t lastRow = header;
    for (std::size_t i = header + 1; i < count; ++i) {
        kinds[i] = recordKind(table.record(i), *columns);
        if (kinds[i] == RecordKind::Row)
            lastRow = i;
    }
    // A line of dashes after the last row closes the table: what follows is the export information
    // (all of it in the 2021-2023 layout), whatever commas its notes hold.
    bool closed = false;
    for (std::size_t i = lastRow + 1; i < count; ++i) {
        if (closed && kinds[i] == RecordKind::Unreadable)
            kinds[i] = RecordKind::Text;
        closed = closed || (kinds[i] == RecordKind::Text && isRule(table.record(i)));
    }

    source.rows.reserve(count);
    importrows::SharedTexts shared;
    for (std::size_t i = header + 1; i < count; ++i) {
        const QStringList cells = table.record(i);
        const RecordKind kind = kinds[i];
        if (kind == RecordKind::Row) {
            source.rows.push_back(entryOf(cells, *columns, table.date1904, shared));
        } else if (kind == RecordKind::Text && i > lastRow) {
            // After the table: the bill's closing lines, some of which state its totals and name
            // its holder (all the export information of the 2021-2023 layout).
            const QString line = lineText(cells);
            if (const auto stated = statedSummary(line))
                source.ownSummary.append(*stated);
            readHolder(line, holder);
        } else if (kind == RecordKind::Unreadable || (kind == RecordKind::Text && !isRule(cells))) {
            // Amid the rows, or shaped like one: a row damaged beyond reading.
            importrows::Row damaged;
            damaged.itemName = joinedCells(cells).left(40);
            damaged.skipReason = QStringLiteral("第 %1 行无法识别").arg(table.line(i));
            source.rows.push_back(std::move(damaged));
        }
    }
    makeNamesUnique(source.rows);
    if (!holder.name.isEmpty() || !holder.account.isEmpty())
        source.holders.push_back(std::move(holder));

    if (!table.error.isEmpty()) {
        // The rest of the file could not be read, so the rows before it may not be the whole bill
        // either: nothing of it is imported, and the preview shows why and where.
        for (importrows::Row& row : source.rows) {
            if (row.skipReason.isEmpty())
                row.skipReason = table.error;
        }
        importrows::Row unread;
        unread.itemName = QStringLiteral("(无法读取的部分)");
        unread.skipReason = table.error;
        source.rows.push_back(std::move(unread));
    }
    return source;
}

} // namespace billimport
