/*
 * Reads a table of bill or bank-statement rows, held as csv::Table records, into an
 * importrows::Source. readStatement searches the first lines for a header that recognise matches
 * against knownLayouts, reads the notes above it for the holder, the card, stated summaries and
 * the statement's month, and hands each row that starts with a digit to a Reader. The Reader fills
 * a Facts through one read method per layout, and entryOf then applies the shared rules that set
 * the row's kind, its amount in fen and whole yuan, its remark and its skip reason. Afterwards,
 * names are made unique and the holder gains a title, a span of dates and an account.
 */
#include "import/statementbills.h"

#include "import/billimport.h"
#include "import/billvalues.h"
#include "import/neutralrows.h"
#include "ledger/ledgerrules.h"

#include "platform/core/convert.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>

namespace statementbills {

namespace {

using namespace Qt::StringLiterals;
using Origin = importrows::Row::Origin;

// The header is looked for among this many lines; 京东's notes before it are 21 lines.
constexpr int kHeaderSearchLines = 60;

// Each value selects one read method in Reader::row. isCredit marks the three credit-card layouts,
// whose signed amounts count a plus as spending.
enum class Layout {
    Jd,
    Meituan,
    IcbcDebit,
    CmbDebit,
    CmbCredit,
    BocDebit,
    BocCredit,
    AbcDebit,
    BocomDebit,
    CcbDebit,
    CiticCredit,
};

// One recognisable header: its layout, the title the Source takes, and the origin copied onto
// every row read under it.
struct Known {
    Layout layout;
    QString title;
    // The file's short name in the merge's words, and the account a row without a payment method has.
    QString source;
    QString defaultAccount;
    Origin origin;
    // Each entry: a column the header must name, as one of its spellings ("余额|账户余额").
    QStringList required;
};

// A function-local static built once. Header::known points into it, so those pointers stay valid
// after recognise returns.
const std::array<Known, 11>& knownLayouts()
{
    // A header that names every column of two layouts is the one listed first.
    static const std::array<Known, 11> known {{
        {Layout::Jd, u"京东交易流水"_s, u"京东"_s, u"京东"_s, Origin::Platform,
         {u"交易时间"_s, u"商户名称"_s, u"交易说明"_s, u"金额"_s, u"收/付款方式"_s, u"交易状态"_s, u"收/支"_s,
          u"交易分类"_s, u"交易订单号"_s}},
        {Layout::Meituan, u"美团账单"_s, u"美团"_s, u"美团"_s, Origin::Platform,
         {u"交易创建时间"_s, u"交易成功时间"_s, u"交易类型"_s, u"订单标题"_s, u"收/支"_s, u"支付方式"_s,
          u"实付金额"_s, u"交易单号"_s}},
        {Layout::IcbcDebit, u"工商银行借记卡明细"_s, u"工商银行"_s, u"工商银行借记卡"_s, Origin::Statement,
         {u"交易日期"_s, u"摘要"_s, u"记账金额(收入)"_s, u"记账金额(支出)"_s, u"记账币种"_s}},
        {Layout::CmbDebit, u"招商银行交易流水"_s, u"招商银行"_s, u"招商银行借记卡"_s, Origin::Statement,
         {u"记账日期"_s, u"货币"_s, u"交易金额"_s, u"联机余额"_s, u"交易摘要"_s}},
        {Layout::CmbCredit, u"招商银行信用卡账单"_s, u"招商银行"_s, u"招商银行信用卡"_s, Origin::Statement,
         {u"交易日"_s, u"记账日"_s, u"交易摘要"_s, u"人民币金额"_s, u"卡号末四位"_s}},
        {Layout::BocDebit, u"中国银行交易流水"_s, u"中国银行"_s, u"中国银行借记卡"_s, Origin::Statement,
         {u"记账日期"_s, u"记账时间"_s, u"币别"_s, u"金额"_s, u"余额"_s, u"交易名称"_s}},
        {Layout::BocCredit, u"中国银行信用卡账单"_s, u"中国银行"_s, u"中国银行信用卡"_s, Origin::Statement,
         {u"交易日"_s, u"银行记账日"_s, u"卡号后四位"_s, u"交易描述"_s, u"存入"_s, u"支出"_s}},
        {Layout::AbcDebit, u"农业银行交易流水"_s, u"农业银行"_s, u"农业银行借记卡"_s, Origin::Statement,
         {u"交易日期"_s, u"交易时间"_s, u"交易摘要"_s, u"交易金额"_s, u"本次余额"_s}},
        {Layout::BocomDebit, u"交通银行交易流水"_s, u"交通银行"_s, u"交通银行借记卡"_s, Origin::Statement,
         {u"交易日期"_s, u"交易时间"_s, u"交易类型"_s, u"借贷"_s, u"交易金额"_s, u"余额"_s}},
        {Layout::CcbDebit, u"建设银行借记卡明细"_s, u"建设银行"_s, u"建设银行借记卡"_s, Origin::Statement,
         {u"交易日期"_s, u"摘要"_s, u"交易金额"_s, u"账户余额|余额"_s, u"币别|币种"_s}},
        {Layout::CiticCredit, u"中信银行信用卡账单"_s, u"中信银行"_s, u"中信银行信用卡"_s, Origin::Statement,
         {u"交易日期"_s, u"入账日期"_s, u"交易描述"_s, u"结算币种"_s, u"结算金额"_s}},
    }};
    return known;
}

// entryOf passes this to the transfer test so the test knows whether the statement is for a credit
// card.
bool isCredit(Layout layout)
{
    return layout == Layout::CmbCredit || layout == Layout::BocCredit || layout == Layout::CiticCredit;
}

// Header names as compared: full-width brackets written half-width, blanks and tabs dropped.
QString headerName(QStringView cell)
{
    // For example, "记账金额（收入）" with a tab in it becomes "记账金额(收入)", the spelling that knownLayouts
    // uses.
    QString name = cell.toString();
    name.remove(u'\t');
    name = platform::trimText(name);
    name.replace(u'（', u'(');
    name.replace(u'）', u')');
    return name;
}

// known points into knownLayouts; place maps each normalised header name to its column.
struct Header {
    const Known* known = nullptr;
    QHash<QString, int> place;

    // The column of the first spelling the header has; -1 for none.
    int column(const QString& spellings) const
    {
        // Spellings are tried in order, so "账户余额|余额" gives 账户余额's column when both names are
        // present.
        for (const QString& name : spellings.split(u'|')) {
            if (const auto at = place.constFind(name); at != place.constEnd())
                return *at;
        }
        return -1;
    }
};

std::optional<Header> recognise(const QStringList& cells)
{
    // Every layout requires at least five distinct columns, so a record with fewer cells can never
    // match.
    if (cells.size() < 5)
        return std::nullopt;
    Header header;
    for (int i = 0; i < cells.size(); ++i) {
        const QString name = headerName(cells.at(i));
        // A repeated name keeps its first column, and empty cells are not indexed.
        if (!name.isEmpty() && !header.place.contains(name))
            header.place.insert(name, i);
    }
    for (const Known& known : knownLayouts()) {
        if (std::all_of(known.required.begin(), known.required.end(),
                        [&header](const QString& name) { return header.column(name) >= 0; })) {
            header.known = &known;
            return header;
        }
    }
    return std::nullopt;
}

// A cell as the statements write it: padded with blanks and tabs, "/" or "--" for nothing there.
QString cleanCell(const QString& cell)
{
    // For example, "/" and " --- " both give an empty string, while "-12.00" stays as it is.
    QString text = cell;
    text.remove(u'\t');
    text = platform::trimText(text);
    // A run of dashes, as 中国银行 fills an empty column.
    if (text == u"/" || (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'-'; })))
        return {};
    return text;
}

// The month a statement covers, as its notes name it ("2024年01月"): the year of its "MM/DD" dates.
struct Period {
    // A year of zero means the notes named no month, which turns off the yearless "MM/DD" date
    // form.
    int year = 0;
    int month = 0;
};

// A date as the statements write it: "2024-01-05", "2024/1/5 12:30", the banks' "20240105" and
// "20240105 123456", or a card statement's "12/29" in the year of its period (the month before
// or at the period's month).
std::optional<billimport::Moment> momentOf(const QString& text, const Period& period)
{
    // The common formats are tried first; only text that billimport::momentOf rejects reaches the
    // bank forms below.
    if (auto moment = billimport::momentOf(text))
        return moment;
    // In the compact form, the time's colons are optional and its seconds may be absent. A missing
    // hour, minute or second reads as 0 through toInt, so a bare date gives midnight.
    static const QRegularExpression compact(
        u"^(\\d{4})(\\d{2})(\\d{2})(?:\\s+(\\d{1,2}):?(\\d{2}):?(\\d{2})?)?$"_s);
    static const QRegularExpression yearless(u"^(\\d{1,2})/(\\d{1,2})$"_s);
    QRegularExpressionMatch match = compact.match(text);
    billimport::Moment moment;
    if (match.hasMatch()) {
        moment = {QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()),
                  QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt())};
    } else if (match = yearless.match(text); match.hasMatch() && period.year > 0) {
        const int month = match.captured(1).toInt();
        // A month after the period's month belongs to the year before: with a period of 2024-01,
        // "12/29" becomes 2023-12-29 and "01/05" becomes 2024-01-05, both at midnight.
        moment = {QDate(month <= period.month ? period.year : period.year - 1, month, match.captured(2).toInt()), QTime(0, 0)};
    } else {
        return std::nullopt;
    }
    // Out-of-range parts, such as month 13 or hour 25, make invalid values and give no moment.
    if (!moment.date.isValid() || !moment.time.isValid())
        return std::nullopt;
    return moment;
}

// A signed amount in fen ("-1,234.50", "+12.00", "¥22.30"); nothing for any other text.
std::optional<qint64> signedFen(QString text)
{
    // Spaces are removed first. Both the ASCII hyphen and the Unicode minus count as a minus, and
    // the rest, including any plus or currency sign, is left to billimport::hundredthsOf.
    text.remove(u' ');
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'−')) {
        negative = true;
        text.remove(0, 1);
    }
    const std::optional<qint64> fen = billimport::hundredthsOf(text);
    if (!fen)
        return std::nullopt;
    return negative ? -*fen : *fen;
}

// A currency that is the yuan, as the banks name it.
bool isYuan(const QString& currency)
{
    // An empty currency cell counts as yuan, so a layout whose header lacks the currency column
    // never holds a row back.
    return currency.isEmpty() || currency.contains(u"人民币") || currency == u"CNY" || currency == u"RMB"
           || currency == u"156";
}

// What one table row says, before the common rules make it an entry.
struct Facts {
    QString time;
    QString counterparty;
    QString goods;
    QString type;
    QString category;
    QString method;
    QString status;
    // 支出, 收入 or 不计收支, as the file says or as its signed amount says.
    QString kind;
    QString amountText;
    // The amount paid in fen; empty when the amount text could not be read, which entryOf skips.
    std::optional<qint64> paid;
    // Fen already refunded; entryOf subtracts this from paid to get what was kept.
    qint64 refunded = 0;
    bool refundedInFull = false;
    // Why the amount is held back (another currency without an amount in yuan).
    QString heldBack;
    // Order numbers, which may include empty ones. entryOf drops the empty ones and builds the
    // bill key from the first that remains.
    QStringList orders;
};

// 京东's "131.77(已退款89.84)" and "293.10(已全额退款)": what was paid, and what came back.
void readJdAmount(const QString& text, Facts& facts)
{
    // Group 1 is the amount paid, group 2 is present only for a full refund, and group 3 holds the
    // refunded amount; half-width and full-width brackets are both accepted. "131.77(已退款89.84)"
    // gives paid 13177 and refunded 8984.
    static const QRegularExpression refunded(u"^([^()（）]+)[(（]\\s*已(全额)?退款\\s*([^()（）]*)[)）]$"_s);
    const QRegularExpressionMatch match = refunded.match(text);
    if (!match.hasMatch()) {
        facts.paid = billimport::hundredthsOf(text);
        return;
    }
    facts.paid = billimport::hundredthsOf(match.captured(1));
    // A full refund needs no amount: entryOf skips the row on refundedInFull alone.
    if (!match.captured(2).isEmpty()) {
        facts.refundedInFull = true;
        return;
    }
    const std::optional<qint64> back = billimport::hundredthsOf(match.captured(3));
    if (back)
        facts.refunded = *back;
    else
        facts.paid.reset(); // a refund whose amount cannot be read leaves what was kept unknown
}

class Reader {
public:
    // Reads the rows under one recognised header. row points m_cells at the record only for the
    // duration of that call, so cell and the read methods run only inside row.
    Reader(const Header& header, const importrows::BillHolder& holder, const Period& period)
        : m_header(header)
        , m_known(*header.known)
        , m_holder(holder)
        , m_period(period)
    {
        // The statement's own card, where its notes name it: "工商银行借记卡 (尾号 1234)".
        const QString digits = QString(holder.account).remove(QRegularExpression(u"[^0-9]"_s));
        m_account = m_known.origin == Origin::Statement && digits.size() >= 4
                        ? m_known.defaultAccount + QStringLiteral(" (尾号 ") + digits.right(4) + u')'
                        : m_known.defaultAccount;
    }

    importrows::Row row(const QStringList& cells)
    {
        m_cells = &cells;
        Facts facts;
        // Each layout's reader fills only the Facts fields its columns give and leaves the rest
        // empty.
        switch (m_known.layout) {
        case Layout::Jd: readJd(facts); break;
        case Layout::Meituan: readMeituan(facts); break;
        case Layout::IcbcDebit: readIcbc(facts); break;
        case Layout::CcbDebit: readCcb(facts); break;
        case Layout::CiticCredit: readCitic(facts); break;
        case Layout::CmbDebit: readCmbDebit(facts); break;
        case Layout::CmbCredit: readCmbCredit(facts); break;
        case Layout::BocDebit: readBocDebit(facts); break;
        case Layout::BocCredit: readBocCredit(facts); break;
        case Layout::AbcDebit: readAbcDebit(facts); break;
        case Layout::BocomDebit: readBocomDebit(facts); break;
        }
        return entryOf(facts);
    }

private:
    QString cell(const QString& spellings) const
    {
        const int at = m_header.column(spellings);
        // A missing column or a short record gives an empty cell rather than an error.
        return at >= 0 && at < m_cells->size() ? cleanCell(m_cells->at(at)) : QString();
    }

    void readJd(Facts& f) const
    {
        f.time = cell(u"交易时间"_s);
        f.counterparty = cell(u"商户名称"_s);
        f.goods = cell(u"交易说明"_s);
        f.category = cell(u"交易分类"_s);
        f.method = cell(u"收/付款方式"_s);
        f.status = cell(u"交易状态"_s);
        f.kind = cell(u"收/支"_s);
        f.amountText = cell(u"金额"_s);
        readJdAmount(f.amountText, f);
        f.orders = {cell(u"交易订单号"_s), cell(u"商家订单号"_s)};
    }

    void readMeituan(Facts& f) const
    {
        // Falls back to the creation time when the success time is empty.
        f.time = cell(u"交易成功时间"_s);
        if (f.time.isEmpty())
            f.time = cell(u"交易创建时间"_s);
        f.counterparty = cell(u"订单标题"_s);
        f.type = cell(u"交易类型"_s);
        f.method = cell(u"支付方式"_s);
        f.kind = cell(u"收/支"_s);
        f.amountText = cell(u"实付金额"_s);
        f.paid = billimport::hundredthsOf(f.amountText);
        f.orders = {cell(u"交易单号"_s), cell(u"商家单号"_s)};
        // The only repayment a 美团 bill holds is of 美团月付, whatever its title says.
        if (f.type.contains(u"还款"))
            f.goods = u"美团月付还款"_s;
    }

    void readIcbc(Facts& f) const
    {
        f.time = cell(u"交易日期"_s);
        f.type = cell(u"摘要"_s);
        f.goods = cell(u"交易详情"_s);
        f.counterparty = cell(u"对方户名"_s);
        if (f.counterparty.isEmpty())
            f.counterparty = cell(u"交易场所"_s);
        const QString in = cell(u"记账金额(收入)"_s);
        const QString out = cell(u"记账金额(支出)"_s);
        // Whichever side is filled gives the kind, checked out before in. When neither is filled,
        // the kind stays empty, and entryOf skips the row as 不计收支 unless it looks like a transfer.
        f.kind = !out.isEmpty() ? u"支出"_s : !in.isEmpty() ? u"收入"_s : QString();
        f.amountText = !out.isEmpty() ? out : in;
        f.paid = billimport::hundredthsOf(f.amountText);
        heldBackUnlessYuan(f, u"记账币种"_s);
    }

    void readCcb(Facts& f) const
    {
        f.time = cell(u"交易日期"_s);
        // The time column is optional; when present, it is joined to the date with a space.
        if (const QString clock = cell(u"交易时间"_s); !clock.isEmpty())
            f.time += u' ' + clock;
        f.type = cell(u"摘要"_s);
        f.goods = cell(u"交易地点/附言|交易地点|附言"_s);
        f.counterparty = cell(u"对方户名|对方账号与户名"_s);
        f.amountText = cell(u"交易金额"_s);
        readSigned(f, false);
        heldBackUnlessYuan(f, u"币别|币种"_s);
    }

    void readCitic(Facts& f) const
    {
        f.time = cell(u"交易日期"_s);
        f.goods = cell(u"交易描述"_s);
        f.counterparty = f.goods;
        // The amount in yuan is the settled one; the trade's own currency may be another.
        f.amountText = cell(u"结算金额"_s);
        readSigned(f, true);
        cardFrom(f, u"卡末四位"_s);
        heldBackUnlessYuan(f, u"结算币种"_s);
    }

    // The card's last four digits, where a column gives them, as the account.
    void cardFrom(Facts& f, const QString& column) const
    {
        // A cell with fewer than four characters leaves the method empty, so entryOf falls back to
        // m_account.
        if (const QString tail = cell(column); tail.size() >= 4)
            f.method = m_known.defaultAccount + QStringLiteral(" (尾号 ") + tail.right(4) + u')';
    }

    void heldBackUnlessYuan(Facts& f, const QString& column) const
    {
        const QString currency = cell(column);
        if (!isYuan(currency))
            f.heldBack = QStringLiteral("外币 (") + currency + QStringLiteral("), 没有人民币记账金额");
    }

    void readCmbDebit(Facts& f) const
    {
        f.time = cell(u"记账日期"_s);
        f.type = cell(u"交易摘要"_s);
        f.counterparty = cell(u"对手信息"_s);
        f.goods = cell(u"客户摘要"_s);
        f.amountText = cell(u"交易金额"_s);
        readSigned(f, false);
        heldBackUnlessYuan(f, u"货币"_s);
    }

    void readCmbCredit(Facts& f) const
    {
        // A repayment has no day of trade, only the day it was booked.
        f.time = cell(u"交易日"_s);
        if (f.time.isEmpty())
            f.time = cell(u"记账日"_s);
        f.goods = cell(u"交易摘要"_s);
        f.counterparty = f.goods;
        f.amountText = cell(u"人民币金额"_s);
        readSigned(f, true);
        cardFrom(f, u"卡号末四位"_s);
    }

    void readBocDebit(Facts& f) const
    {
        f.time = cell(u"记账日期"_s) + u' ' + cell(u"记账时间"_s);
        f.type = cell(u"交易名称"_s);
        f.goods = cell(u"附言"_s);
        f.counterparty = cell(u"对方账户名"_s);
        f.amountText = cell(u"金额"_s);
        readSigned(f, false);
        heldBackUnlessYuan(f, u"币别"_s);
        cardFrom(f, u"借记卡号"_s);
    }

    void readBocCredit(Facts& f) const
    {
        f.time = cell(u"交易日"_s);
        f.goods = cell(u"交易描述"_s);
        f.counterparty = f.goods;
        const QString in = cell(u"存入"_s);
        const QString out = cell(u"支出"_s);
        f.kind = !out.isEmpty() ? u"支出"_s : !in.isEmpty() ? u"收入"_s : QString();
        f.amountText = !out.isEmpty() ? out : in;
        f.paid = billimport::hundredthsOf(f.amountText);
        heldBackUnlessYuan(f, u"币种"_s);
        cardFrom(f, u"卡号后四位"_s);
    }

    void readAbcDebit(Facts& f) const
    {
        f.time = (cell(u"交易日期"_s) + u' ' + cell(u"交易时间"_s)).trimmed();
        f.type = cell(u"交易摘要"_s);
        f.counterparty = cell(u"对手信息"_s);
        f.goods = cell(u"交易附言"_s);
        f.amountText = cell(u"交易金额"_s);
        readSigned(f, false);
    }

    void readBocomDebit(Facts& f) const
    {
        f.time = (cell(u"交易日期"_s) + u' ' + cell(u"交易时间"_s)).trimmed();
        f.type = cell(u"交易类型"_s);
        f.counterparty = cell(u"对方户名"_s);
        f.goods = cell(u"摘要"_s);
        f.amountText = cell(u"交易金额"_s);
        f.paid = billimport::hundredthsOf(f.amountText);
        // "借 Dr" is money out, "贷 Cr" money in.
        const QString side = cell(u"借贷"_s);
        // A side starting with neither character leaves the kind empty.
        f.kind = side.startsWith(u"借") ? u"支出"_s : side.startsWith(u"贷") ? u"收入"_s : QString();
    }

    // A signed amount: on a debit card a minus is money out; on a credit card a plus is spending.
    static void readSigned(Facts& f, bool credit)
    {
        const std::optional<qint64> fen = signedFen(f.amountText);
        if (!fen)
            return;
        // For example, debit -12.50 is 支出 of 1250 fen, credit +12.50 is 支出, and credit -12.50 is
        // 收入; zero counts as 收入 on both kinds of card. An unreadable amount leaves kind and paid
        // unset.
        const bool out = credit ? *fen > 0 : *fen < 0;
        f.kind = out ? u"支出"_s : u"收入"_s;
        f.paid = *fen < 0 ? -*fen : *fen;
    }

    importrows::Row entryOf(const Facts& f)
    {
        importrows::Row row;
        QString reason;
        // Only the first reason is kept, so the order of the checks below decides which reason a
        // skipped row shows; the row is still filled in full.
        const auto skip = [&reason](const QString& why) {
            if (reason.isEmpty())
                reason = why;
        };
        row.billRow = true;
        row.origin = m_known.origin;
        row.sourceName = m_shared(m_known.source);
        row.account = m_shared(f.method.isEmpty() ? m_account : f.method);
        if (!f.category.isEmpty())
            row.billCategory = m_shared(f.category);
        if (!f.type.isEmpty())
            row.billType = m_shared(f.type);
        if (!f.goods.isEmpty())
            row.goods = f.goods;
        for (const QString& order : f.orders) {
            if (!order.isEmpty())
                row.orders.append(order);
        }
        if (!row.orders.isEmpty())
            row.billKey = (m_known.layout == Layout::Jd ? u"jd:"_s : u"meituan:"_s) + row.orders.front();

        // The name falls back from counterparty to goods to type, and then gains the day and,
        // where the row is timed, the time.
        QString name = !f.counterparty.isEmpty() ? f.counterparty : !f.goods.isEmpty() ? f.goods : f.type;
        row.counterparty = m_shared(name);
        if (const std::optional<billimport::Moment> moment = momentOf(f.time, m_period)) {
            row.dateText = m_shared(platform::dateText(moment->date));
            row.moment = QDateTime(moment->date, moment->time);
            // A statement gives most rows a day alone: their names carry no time of their own.
            const bool timed = m_known.origin != Origin::Statement || moment->time != QTime(0, 0);
            // A statement row at midnight is named with its date alone; a platform row always gets
            // HH:mm:ss as well.
            const QString when = timed ? row.dateText + u' ' + moment->time.toString(u"HH:mm:ss"_s) : row.dateText;
            name = name.isEmpty() ? when : name + u' ' + when;
        } else {
            skip(f.time.isEmpty() ? QStringLiteral("没有交易时间") : QStringLiteral("交易时间无法识别"));
        }
        row.itemName = name;

        // The transfer test sees the raw texts, whether the card is a credit card, and the
        // holder's name read from the notes.
        row.transferReason = neutralrows::transferReason(
            {f.counterparty, f.goods, f.type, isCredit(m_known.layout), m_holder.name});
        // A known kind comes first; failing that, a transfer is stored as 支出; failing that, an
        // empty or 不计收支 kind and any other text are skipped with different reasons.
        if (ledgerrules::kindOf(f.kind) != ledgerrules::Kind::Neither)
            row.kind = m_shared(f.kind);
        else if (!row.transferReason.isEmpty())
            row.kind = m_shared(u"支出"_s); // stored as a transfer once ticked
        else if (f.kind.isEmpty() || f.kind == u"不计收支")
            skip(QStringLiteral("不计收支"));
        else
            skip(QStringLiteral("收/支不明: ") + f.kind);

        // A status that mentions 退款 passes this check; refunds are handled by the refund and
        // amount checks further down.
        if (billimport::moneyStayed(f.status) && !f.status.contains(u"退款"))
            skip(f.status);
        if (!f.heldBack.isEmpty())
            skip(f.heldBack);

        row.sourceAmount = f.amountText;
        QStringList remark;
        // A part equal to one already added is left out.
        for (const QString& part : {f.goods, f.type, row.account})
            if (!part.isEmpty() && !remark.contains(part))
                remark.append(part);
        if (!row.orders.isEmpty())
            remark.append(QStringLiteral("单号: ") + row.orders.join(u" / "_s));
        if (!f.category.isEmpty())
            remark.append(QStringLiteral("账单分类: ") + f.category);
        const QString text = f.counterparty + f.goods + f.type;
        // Only an income row can be a refund, and the words are looked for across counterparty,
        // goods and type together.
        if (row.kind == u"收入" && (text.contains(u"退款") || text.contains(u"退货"))) {
            row.refund = true;
            remark.append(QStringLiteral("退款"));
        }
        if (f.refundedInFull) {
            skip(QStringLiteral("全额退款"));
        } else if (!f.paid) {
            skip(f.amountText.isEmpty() ? QStringLiteral("没有金额") : QStringLiteral("金额无法识别"));
        } else {
            // Paid 13177 with 8984 refunded keeps 4193 fen, which rounds half up to 42 yuan. A
            // refund at or above the payment keeps 0 and is skipped as 全额退款.
            const qint64 kept = *f.paid - f.refunded;
            if (kept <= 0)
                skip(QStringLiteral("全额退款"));
            const qint64 whole = (std::max<qint64>(kept, 0) + 50) / 100; // half up
            // The whole-yuan amount must fit in an int. An amount under half a yuan, such as 49
            // fen, rounds to 0 and is skipped.
            if (whole > std::numeric_limits<int>::max())
                skip(QStringLiteral("金额超出范围"));
            else if (whole == 0)
                skip(QStringLiteral("金额为0"));
            // amount and fen are set even on a row that is skipped.
            row.amount = m_shared(platform::intText(whole));
            row.fen = kept;
            if (f.refunded > 0) {
                row.fenBeforeRefund = *f.paid;
                remark.append(QStringLiteral("原金额 %1").arg(billimport::yuanText(*f.paid)));
                remark.append(QStringLiteral("已退款 %1").arg(billimport::yuanText(f.refunded)));
            } else if (*f.paid != whole * 100) {
                remark.append(QStringLiteral("原金额 %1").arg(billimport::yuanText(*f.paid)));
            }
        }
        row.remark = remark.join(u"; "_s);
        row.skipReason = reason;
        return row;
    }

    const Header& m_header;
    const Known& m_known;
    // A reference to readStatement's holder, so a name that readHolder finds in notes between rows
    // is seen by the rows read after it.
    const importrows::BillHolder& m_holder;
    // A copy, fixed before the first row is read.
    const Period m_period;
    QString m_account;
    importrows::SharedTexts m_shared;
    const QStringList* m_cells = nullptr;
};

// A line around the table as written, without the empty cells that pad it.
QString lineText(const QStringList& cells)
{
    // For example, the cells "", "共：6笔记录", "--" give "共：6笔记录".
    QStringList kept;
    for (const QString& cell : cells) {
        const QString text = cleanCell(cell);
        if (!text.isEmpty())
            kept.append(text);
    }
    return kept.join(u' ');
}

// The holder and card a note names: "京东账号名：x", "美团用户名：[x]", "户名: x", "卡号: 6222…".
void readHolder(const QString& line, importrows::BillHolder& holder)
{
    // Card and account keys fill holder.account and the other keys fill holder.name. The first
    // value found for each field wins and is cut to 100 characters; square brackets around a value
    // are optional.
    static const QRegularExpression named(u"(京东账号名|美团用户名|客户姓名|户名|姓名|卡号|账号)\\s*[：:]\\s*\\[?([^\\]\\s]+)\\]?"_s);
    QRegularExpressionMatchIterator matches = named.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString key = match.captured(1);
        QString& field = key == u"卡号" || key == u"账号" ? holder.account : holder.name;
        if (field.isEmpty())
            field = match.captured(2).left(100);
    }
}

// "共：6笔记录", "支出：4笔 153.00元" as the notes state them.
std::optional<QString> statedSummary(const QString& line)
{
    // Both patterns are anchored at the line start. "支出：4笔 1,153.00元" gives "支出 4 笔 1153.00 元",
    // with the commas removed.
    static const QRegularExpression total(u"^共\\s*[：:]?\\s*(\\d+)\\s*笔"_s);
    static const QRegularExpression part(u"^(收入|支出|不计收支)\\s*[：:]\\s*(\\d+)\\s*笔\\s*[¥￥]?\\s*([\\d,]+(?:\\.\\d+)?)"_s);
    if (const auto match = total.match(line); match.hasMatch())
        return QStringLiteral("共 %1 笔记录").arg(match.captured(1));
    if (const auto match = part.match(line); match.hasMatch())
        return QStringLiteral("%1 %2 笔 %3 元").arg(match.captured(1), match.captured(2), match.captured(3).remove(u','));
    return std::nullopt;
}

} // namespace

bool isStatementHeader(const QStringList& cells)
{
    // Lets the PDF reader test a line's words against the same layouts that readStatement
    // recognises.
    return recognise(cells).has_value();
}

std::optional<importrows::Source> readStatement(const csv::Table& table)
{
    std::optional<Header> header;
    std::size_t at = 0;
    // table.line is the record's own line number, so the search is bounded by source lines rather
    // than by record count; the first record that matches is the header.
    for (; at < table.size() && table.line(at) <= kHeaderSearchLines; ++at) {
        header = recognise(table.record(at));
        if (header)
            break;
    }
    if (!header)
        return std::nullopt;

    importrows::Source source;
    source.title = header->known->title;
    importrows::BillHolder holder;
    Period period;
    static const QRegularExpression month(u"(\\d{4})\\s*年\\s*(\\d{1,2})\\s*月"_s);
    // Only notes above the header feed the period; the holder and the summaries are also read from
    // notes below it.
    for (std::size_t i = 0; i < at; ++i) {
        const QString line = lineText(table.record(i));
        if (const auto stated = statedSummary(line))
            source.ownSummary.append(*stated);
        readHolder(line, holder);
        // The first year and month found set the period; any later ones are ignored.
        if (const QRegularExpressionMatch match = month.match(line); match.hasMatch() && period.year == 0)
            period = {match.captured(1).toInt(), match.captured(2).toInt()};
    }
    Reader reader(*header, holder, period);
    // Rows start after the header; blank lines are skipped.
    for (std::size_t i = at + 1; i < table.size(); ++i) {
        const QStringList cells = table.record(i);
        const QString line = lineText(cells);
        if (line.isEmpty())
            continue;
        // A row starts with a date (its first filled cell is a digit); the rest are notes and totals.
        if (!line.front().isDigit()) {
            if (const auto stated = statedSummary(line))
                source.ownSummary.append(*stated);
            readHolder(line, holder);
            continue;
        }
        source.rows.push_back(reader.row(cells));
    }
    billimport::makeNamesUnique(source.rows);
    // One line a file in the preview: what it is, whose, which account, which days. A statement
    // that names no card is known by its account.
    holder.kind = source.title;
    QDate firstDay;
    QDate lastDay;
    // Rows with no valid moment, such as those skipped for their time, are left out of the span.
    for (const importrows::Row& row : source.rows) {
        const QDate day = row.moment.date();
        if (!day.isValid())
            continue;
        firstDay = firstDay.isValid() ? std::min(firstDay, day) : day;
        lastDay = lastDay.isValid() ? std::max(lastDay, day) : day;
    }
    if (firstDay.isValid())
        holder.period = platform::dateText(firstDay) + QStringLiteral(" 至 ") + platform::dateText(lastDay);
    // Platform files keep an empty account. A statement whose notes name no card takes the first
    // row's account, or the layout's default when no row has one.
    if (holder.account.isEmpty() && header->known->origin == Origin::Statement) {
        const auto withAccount = std::find_if(source.rows.begin(), source.rows.end(),
                                              [](const importrows::Row& row) { return !row.account.isEmpty(); });
        holder.account = withAccount != source.rows.end() ? withAccount->account : header->known->defaultAccount;
    }
    source.holders.push_back(std::move(holder));
    // A table that reported an error gives its message as the skip reason of every row without
    // one; existing reasons stay.
    if (!table.error.isEmpty()) {
        for (importrows::Row& row : source.rows) {
            if (row.skipReason.isEmpty())
                row.skipReason = table.error;
        }
    }
    return source;
}

} // namespace statementbills
