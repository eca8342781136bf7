#include "import/duplicaterule.h"

#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/sqlite.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace duplicaterule {

namespace {

using Origin = importrows::Row::Origin;

constexpr int kStatementDays = 3;
constexpr qint64 kPaymentSeconds = 5 * 60;
// Shorter texts are no order numbers ("1", "支付"): a remark's words are compared only from this length.
constexpr qsizetype kShortestOrder = 6;

qint64 wholeYuan(qint64 fen)
{
    return (fen + 50) / 100; // half up, as the import rounds
}

// Two amounts in fen, one or both maybe known only to the yuan.
bool equalAmounts(qint64 a, bool aExact, qint64 b, bool bExact)
{
    return aExact && bExact ? a == b : wholeYuan(a) == wholeYuan(b);
}

// The same amount: each as kept, or a partly refunded row by what was paid before the refund.
bool amountsAgree(const Trade& a, const Trade& b)
{
    if (equalAmounts(a.fen, a.exact, b.fen, b.exact))
        return true;
    if (a.fenBeforeRefund && equalAmounts(*a.fenBeforeRefund, true, b.fen, b.exact))
        return true;
    return b.fenBeforeRefund && equalAmounts(a.fen, a.exact, *b.fenBeforeRefund, true);
}

// A statement's refund row (income) and a partly refunded purchase that already took it off.
bool refundOf(const Trade& refund, const Trade& purchase)
{
    return refund.kind == u"收入" && purchase.kind == u"支出" && purchase.fenBeforeRefund
           && equalAmounts(refund.fen, refund.exact, *purchase.fenBeforeRefund - purchase.fen, true);
}

// An amount (yuan or fen) and a Julian day as one key; days stay below 4,000,000 until the year 6239.
quint64 bucketKey(qint64 amount, qint64 day)
{
    return quint64(amount) * 4'000'000u + quint64(day);
}

// A row the rule looks at: a bill's row to import, not yet proposed as something else.
bool compared(const importrows::Row& row)
{
    return row.skipReason.isEmpty() && !row.internalTransfer && row.transferReason.isEmpty();
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The last four digits of the card an account's text names ("招商银行信用卡(1234)", "… (尾号 1234)"),
// empty without one. Only four digits in brackets after 卡, 行 or 尾号 count: a remark's order
// numbers are no card. Scanned by hand: a ledger's every remark is read.
QString cardTail(QStringView text)
{
    const auto skipBlanks = [&text](qsizetype at) {
        while (at < text.size() && text[at] == u' ')
            ++at;
        return at;
    };
    QString tail;
    for (qsizetype open = 0; open < text.size(); ++open) {
        if (text[open] != u'(' && text[open] != u'（')
            continue;
        qsizetype at = skipBlanks(open + 1);
        if (text.sliced(at).startsWith(u"尾号")) {
            at = skipBlanks(at + 2);
        } else {
            qsizetype before = open - 1;
            while (before >= 0 && text[before] == u' ')
                --before;
            if (before < 0 || (text[before] != u'卡' && text[before] != u'行'))
                continue;
        }
        qsizetype end = at;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        if (end - at != 4)
            continue;
        end = skipBlanks(end);
        if (end < text.size() && (text[end] == u')' || text[end] == u'）'))
            tail = text.sliced(at, 4).toString();
    }
    return tail;
}

// The bank an account's text names ("招商银行"), empty without.
QString bankOf(QStringView account)
{
    const qsizetype at = account.indexOf(u"银行");
    if (at < 0)
        return {};
    // The bank's name is the run of letters before "银行", after any bracket or blank.
    qsizetype start = at;
    while (start > 0 && account.at(start - 1).isLetter())
        --start;
    return account.mid(start, at - start + 2).toString();
}

// The statement's card in the other's account text: the same last four digits, and the same bank
// where the other names one. A row that names no card (paid "微信支付", which a card may have
// funded) cannot be told apart from it.
bool sameAccount(const Trade& statement, const Trade& other)
{
    if (statement.card.isEmpty())
        return !statement.account.isEmpty() && other.account.contains(statement.account);
    if (other.card.isEmpty())
        return true;
    if (other.card != statement.card)
        return false;
    return statement.bank.isEmpty() || other.bank.isEmpty() || statement.bank == other.bank;
}

bool sharesOrder(const Trade& a, const Trade& b)
{
    return std::any_of(a.orders.begin(), a.orders.end(), [&b](const QString& order) {
        return order.size() >= kShortestOrder && b.orders.contains(order);
    });
}

bool isPaymentPair(const Trade& a, const Trade& b)
{
    const auto either = [](const Trade& t, Origin o) { return t.origin == o || t.origin == Origin::Plain; };
    return (a.origin == Origin::Platform && either(b, Origin::PaymentBill))
           || (b.origin == Origin::Platform && either(a, Origin::PaymentBill))
           || (a.origin == Origin::PaymentBill && b.origin == Origin::Plain)
           || (b.origin == Origin::PaymentBill && a.origin == Origin::Plain);
}

} // namespace

void setAccount(Trade& trade, const QString& account)
{
    trade.account = account;
    trade.card = cardTail(account);
    trade.bank = trade.card.isEmpty() ? QString() : bankOf(account);
}

Match sameTrade(const Trade& a, const Trade& b)
{
    // One file lists each of its trades once; only rows of two files can be one purchase.
    if (!a.source.isEmpty() && a.source == b.source)
        return Match::None;
    if (a.source.isEmpty() && b.source.isEmpty())
        return Match::None; // two ledger entries
    const bool sameKind = a.kind == b.kind;
    if (sameKind && sharesOrder(a, b) && amountsAgree(a, b))
        return Match::OrderNumber;
    const auto statementMatch = [](const Trade& statement, const Trade& other) {
        if (statement.origin != Origin::Statement || !statement.date.isValid() || !other.date.isValid()
            || std::abs(statement.date.daysTo(other.date)) > kStatementDays || !sameAccount(statement, other))
            return false;
        return (statement.kind == other.kind && amountsAgree(statement, other)) || refundOf(statement, other);
    };
    if (statementMatch(a, b) || statementMatch(b, a))
        return Match::StatementAmount;
    if (sameKind && isPaymentPair(a, b) && a.moment.isValid() && b.moment.isValid()
        && std::abs(a.moment.secsTo(b.moment)) <= kPaymentSeconds && amountsAgree(a, b))
        return Match::PaymentTime;
    return Match::None;
}

std::optional<Trade> tradeOf(const importrows::Row& row)
{
    if (row.origin == Origin::Plain || !row.fen || !row.moment.isValid())
        return std::nullopt;
    Trade trade;
    trade.origin = row.origin;
    trade.source = row.sourceName;
    setAccount(trade, row.account);
    trade.kind = row.kind;
    trade.fen = *row.fen;
    trade.fenBeforeRefund = row.fenBeforeRefund;
    trade.date = row.moment.date();
    // A statement gives the day alone: its time is no moment to compare within minutes.
    if (row.origin != Origin::Statement)
        trade.moment = QDateTime(row.moment.date(), row.moment.time(), Qt::UTC);
    trade.orders = row.orders;
    trade.name = row.itemName;
    return trade;
}

namespace {

// "12:30:45" at the end of a name, after a blank and a date: the moment a bill row's name carries.
std::optional<QTime> timeAtEnd(QStringView name, qsizetype& dateEnd)
{
    if (name.size() < 10 || name[name.size() - 9] != u' ' || name[name.size() - 3] != u':' || name[name.size() - 6] != u':')
        return std::nullopt;
    const QStringView clock = name.last(8);
    for (const qsizetype i : {0, 1, 3, 4, 6, 7}) {
        if (!isDigit(clock[i]))
            return std::nullopt;
    }
    const auto two = [&clock](qsizetype i) { return (clock[i].unicode() - u'0') * 10 + (clock[i + 1].unicode() - u'0'); };
    const QTime time(two(0), two(3), two(6));
    if (!time.isValid())
        return std::nullopt;
    dateEnd = name.size() - 9;
    return time;
}

// The words of a remark long enough to be order numbers, split at blanks, ";" and "/".
QStringList orderWords(QStringView remark)
{
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= remark.size(); ++i) {
        if (i < remark.size() && remark[i] != u';' && remark[i] != u'/' && !remark[i].isSpace())
            continue;
        if (i - start >= kShortestOrder)
            words.append(remark.sliced(start, i - start).toString());
        start = i + 1;
    }
    return words;
}

} // namespace

std::vector<Trade> ledgerTrades(const platform::Database& ledger, const std::vector<importrows::Row>& rows)
{
    // What an entry must share with a row to be compared at all: its whole yuan on a day within
    // reach, or an order number. Entries that share neither are passed over without being built.
    std::unordered_set<quint64> amountDays;
    std::vector<QByteArray> orderTexts;
    for (const importrows::Row& row : rows) {
        if (!compared(row))
            continue;
        const std::optional<Trade> trade = tradeOf(row);
        if (!trade)
            continue;
        const qint64 day = trade->date.toJulianDay();
        for (const std::optional<qint64> amount : {std::optional<qint64>(trade->fen), trade->fenBeforeRefund}) {
            for (qint64 d = day - kStatementDays; amount && d <= day + kStatementDays; ++d)
                amountDays.insert(bucketKey(wholeYuan(*amount), d));
        }
        for (const QString& order : trade->orders) {
            if (order.size() >= kShortestOrder)
                orderTexts.push_back(order.toUtf8());
        }
    }
    std::unordered_set<std::string_view> orders;
    for (const QByteArray& text : orderTexts)
        orders.insert(std::string_view(text.constData(), std::size_t(text.size())));
    const auto namesOrder = [&orders](std::string_view remark) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= remark.size(); ++i) {
            if (i < remark.size() && remark[i] != ';' && remark[i] != '/' && remark[i] != ' ' && remark[i] != '\t')
                continue;
            if (i > start && orders.count(remark.substr(start, i - start)))
                return true;
            start = i + 1;
        }
        return false;
    };

    const QStringList& columns = ledgerschema::entryColumns();
    platform::Statement select(ledger, ledgerschema::selectSql(ledgerschema::Table::Data,
                                                               {columns.at(0), columns.at(2), columns.at(3), columns.at(4), columns.at(5)}));
    const LedgerDateReader dates;
    // Dates repeat from entry to entry: each text is read once.
    QHash<QByteArray, QDate> readDates;
    const auto dateOf = [&](std::string_view utf8) {
        const QByteArray key = QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size()));
        auto known = readDates.constFind(key);
        if (known == readDates.constEnd())
            known = readDates.insert(QByteArray(utf8.data(), qsizetype(utf8.size())),
                                     dates.read(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).value_or(QDate()));
        return *known;
    };
    std::vector<Trade> trades;
    while (select.step()) {
        const ledgerrules::Kind kind = ledgerrules::kindOf(select.columnUtf8(2));
        const ledgerrules::Amount amount = ledgerrules::amountOf(select.columnUtf8(3));
        if (kind == ledgerrules::Kind::Neither || !amount.hasValue())
            continue;
        const QDate date = dateOf(select.columnUtf8(1));
        const bool nearAmount = date.isValid() && amountDays.count(bucketKey(amount.value, date.toJulianDay())) > 0;
        if (!nearAmount && (orders.empty() || !namesOrder(select.columnUtf8(4))))
            continue;
        Trade trade;
        trade.name = select.columnText(0);
        trade.kind = kind == ledgerrules::Kind::Expense ? QStringLiteral("支出") : QStringLiteral("收入");
        trade.fen = qint64(amount.value) * 100;
        trade.exact = false;
        trade.date = date;
        qsizetype dateEnd = 0;
        if (const std::optional<QTime> time = timeAtEnd(trade.name, dateEnd)) {
            const qsizetype dateStart = trade.name.lastIndexOf(u' ', dateEnd - 1) + 1;
            const QByteArray dayText = trade.name.sliced(dateStart, dateEnd - dateStart).toUtf8();
            const QDate day = dateOf(std::string_view(dayText.constData(), std::size_t(dayText.size())));
            // Compared as written, without time zones: a local time asks the system's zone each time.
            if (day.isValid())
                trade.moment = QDateTime(day, *time, Qt::UTC);
        }
        // An entry with a moment came from a payment bill or a platform; one without, from a
        // statement or typed by hand, is compared by its day and card as a statement's row is.
        trade.origin = trade.moment.isValid() ? Origin::Plain : Origin::Statement;
        const QString remark = select.columnText(4);
        setAccount(trade, remark);
        trade.orders = orderWords(remark);
        trades.push_back(std::move(trade));
    }
    return trades;
}

namespace {

// The rows of one import that are one purchase, each group with one row of each file at most.
class Groups {
public:
    explicit Groups(std::size_t size)
        : m_parent(size)
        , m_sources(size)
    {
        std::iota(m_parent.begin(), m_parent.end(), std::size_t(0));
    }

    std::size_t root(std::size_t i)
    {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }

    void setSource(std::size_t i, const QString& source) { m_sources[i] = {source}; }

    // Joins the groups of `a` and `b` unless that would put two rows of one file together.
    void join(std::size_t a, std::size_t b)
    {
        a = root(a);
        b = root(b);
        if (a == b)
            return;
        for (const QString& source : m_sources[b]) {
            if (m_sources[a].contains(source))
                return;
        }
        m_parent[b] = a;
        m_sources[a] += m_sources[b];
        m_sources[b].clear();
    }

private:
    std::vector<std::size_t> m_parent;
    std::vector<QStringList> m_sources;
};

// The row that stays for a purchase: the platform's (what was bought), else the payment bill's.
int rank(Origin origin)
{
    switch (origin) {
    case Origin::Platform: return 0;
    case Origin::PaymentBill: return 1;
    case Origin::Statement: return 2;
    case Origin::Plain: break;
    }
    return 3;
}



void mergeWithinImport(std::vector<importrows::Row>& rows, const std::vector<std::optional<Trade>>& trades)
{
    Groups groups(rows.size());
    // Candidates by amount and day (a partly refunded row also by what it paid and by its
    // refund), and by order number: each row meets only the few rows it could be.
    std::unordered_map<quint64, std::vector<std::size_t>> byFenAndDay;
    QHash<QString, std::vector<std::size_t>> byOrder;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!trades[i])
            continue;
        const Trade& trade = *trades[i];
        groups.setSource(i, trade.source);
        const qint64 day = trade.date.toJulianDay();
        byFenAndDay[bucketKey(trade.fen, day)].push_back(i);
        if (trade.fenBeforeRefund) {
            byFenAndDay[bucketKey(*trade.fenBeforeRefund, day)].push_back(i);
            byFenAndDay[bucketKey(*trade.fenBeforeRefund - trade.fen, day)].push_back(i);
        }
        for (const QString& order : trade.orders) {
            if (order.size() >= kShortestOrder)
                byOrder[order].push_back(i);
        }
    }
    bool any = false;
    const auto meet = [&](std::size_t i, const std::vector<std::size_t>& candidates) {
        for (const std::size_t j : candidates) {
            if (j != i && sameTrade(*trades[i], *trades[j]) != Match::None) {
                groups.join(i, j);
                any = true;
            }
        }
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!trades[i])
            continue;
        const Trade& trade = *trades[i];
        std::vector<qint64> keys{trade.fen};
        if (trade.fenBeforeRefund)
            keys.push_back(*trade.fenBeforeRefund);
        const qint64 day = trade.date.toJulianDay();
        for (const qint64 key : keys) {
            for (qint64 d = day - kStatementDays; d <= day + kStatementDays; ++d) {
                if (const auto found = byFenAndDay.find(bucketKey(key, d)); found != byFenAndDay.end())
                    meet(i, found->second);
            }
        }
        for (const QString& order : trade.orders) {
            if (const auto found = byOrder.constFind(order); found != byOrder.constEnd())
                meet(i, *found);
        }
    }
    if (!any)
        return;
    std::unordered_map<std::size_t, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (trades[i])
            members[groups.root(i)].push_back(i);
    }
    for (auto& [root, group] : members) {
        if (group.size() < 2)
            continue;
        std::stable_sort(group.begin(), group.end(), [&rows](std::size_t a, std::size_t b) {
            return rank(rows[a].origin) < rank(rows[b].origin);
        });
        importrows::Row& kept = rows[group.front()];
        QStringList sources;
        QString account;
        for (const std::size_t i : group) {
            sources.append(rows[i].sourceName);
            // The payment bill names the card or balance the money came from; a statement its card.
            if (rows[i].origin == Origin::PaymentBill && !rows[i].account.isEmpty())
                account = rows[i].account;
            else if (account.isEmpty() && rows[i].origin == Origin::Statement)
                account = rows[i].account;
        }
        if (!account.isEmpty())
            kept.account = account;
        kept.mergedFrom = sources.join(QStringLiteral(" + "));
        for (auto at = group.begin() + 1; at != group.end(); ++at) {
            importrows::Row& other = rows[*at];
            other.merged = true;
            other.duplicateOf = kept.itemName;
            other.internalTicked = false;
        }
    }
}

} // namespace

void markDuplicates(std::vector<importrows::Row>& rows, const std::vector<Trade>& ledger)
{
    std::vector<std::optional<Trade>> trades(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (compared(rows[i]))
            trades[i] = tradeOf(rows[i]);
    }
    mergeWithinImport(rows, trades);
    if (ledger.empty())
        return;

    std::unordered_map<quint64, std::vector<std::size_t>> byAmountAndDay;
    QHash<QString, std::vector<std::size_t>> byOrder;
    for (std::size_t i = 0; i < ledger.size(); ++i) {
        const Trade& trade = ledger[i];
        if (trade.date.isValid())
            byAmountAndDay[bucketKey(wholeYuan(trade.fen), trade.date.toJulianDay())].push_back(i);
        for (const QString& order : trade.orders)
            byOrder[order].push_back(i);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        importrows::Row& row = rows[i];
        if (!trades[i] || row.merged)
            continue;
        const Trade& trade = *trades[i];
        const auto check = [&](const std::vector<std::size_t>& candidates) {
            for (const std::size_t j : candidates) {
                if (sameTrade(trade, ledger[j]) != Match::None) {
                    row.duplicateOf = ledger[j].name;
                    row.internalTicked = false;
                    return true;
                }
            }
            return false;
        };
        bool found = false;
        for (const QString& order : trade.orders) {
            if (const auto at = byOrder.constFind(order); !found && at != byOrder.constEnd())
                found = check(*at);
        }
        std::vector<qint64> amounts{trade.fen};
        if (trade.fenBeforeRefund)
            amounts.push_back(*trade.fenBeforeRefund);
        const qint64 day = trade.date.toJulianDay();
        for (const qint64 amount : amounts) {
            for (qint64 d = day - kStatementDays; !found && d <= day + kStatementDays; ++d) {
                if (const auto at = byAmountAndDay.find(bucketKey(wholeYuan(amount), d)); at != byAmountAndDay.end())
                    found = check(at->second);
            }
        }
    }
}

} // namespace duplicaterule
