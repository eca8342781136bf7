#include "import/billcategories.h"

#include "import/categoryproposer.h"

#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <tuple>

namespace billcategories {

namespace {

using namespace Qt::StringLiterals;

// How often a category was given, and when last: the date of the entry, then its place.
struct Score {
    int count = 0;
    QDate latestDate;
    std::size_t latestOrder = 0;

    void add(const QDate& date, std::size_t order)
    {
        ++count;
        if (count == 1 || std::make_tuple(date.isValid(), date, order)
                              > std::make_tuple(latestDate.isValid(), latestDate, latestOrder)) {
            latestDate = date;
            latestOrder = order;
        }
    }

    bool beats(const Score& other) const
    {
        return std::make_tuple(count, latestDate.isValid(), latestDate, latestOrder)
               > std::make_tuple(other.count, other.latestDate.isValid(), other.latestDate, other.latestOrder);
    }
};

using Tally = QHash<QString, Score>;

std::optional<QString> winnerOf(const Tally& tally)
{
    std::optional<QString> best;
    const Score* bestScore = nullptr;
    for (auto i = tally.cbegin(); i != tally.cend(); ++i) {
        if (!bestScore || i.value().beats(*bestScore)) {
            best = i.key();
            bestScore = &i.value();
        }
    }
    return best;
}

// Ledger dates repeat a great deal: each distinct text is read once.
class DateCache {
public:
    QDate dateOf(const QString& text)
    {
        const auto known = m_dates.constFind(text);
        if (known != m_dates.cend())
            return *known;
        const QDate date = m_reader.read(text).value_or(QDate());
        m_dates.insert(text, date);
        return date;
    }

private:
    LedgerDateReader m_reader;
    QHash<QString, QDate> m_dates;
};

// The entry of the list for a kind on a ledger that has none of that kind yet.
QString fallbackFor(ledgerrules::Kind kind, const QStringList& list)
{
    if (list.isEmpty())
        return {};
    if (kind != ledgerrules::Kind::Neither) {
        const QString kindText = kind == ledgerrules::Kind::Expense ? u"支出"_s : u"收入"_s;
        for (const QString& category : list) {
            if (category.contains(kindText))
                return category;
        }
    }
    return list.first();
}

// The start of a remark that the proposer reads: an imported row's goods come before the first
// ";", and a long remark typed by hand says little more after its start. Cut where a character
// begins, so that no character is split.
std::string_view goodsPart(std::string_view remark)
{
    constexpr std::size_t kBytes = 160;
    std::size_t end = std::min(remark.find(';'), remark.size());
    if (end > kBytes) {
        end = kBytes;
        while (end > 0 && (static_cast<unsigned char>(remark[end]) & 0xC0) == 0x80)
            --end;
    }
    return remark.substr(0, end);
}

// A ledger text as stored (platform::storedText), read faster where it cannot start with a
// byte-order mark, the only case in which the two differ.
QString textOf(std::string_view utf8)
{
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")
        return platform::storedText(utf8);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

QStringList listed(const QStringList& categories)
{
    QStringList offered;
    for (const QString& category : categories) {
        if (!platform::trimText(category).isEmpty() && !offered.contains(category))
            offered.append(category);
    }
    return offered;
}

std::vector<Entry> readLedger(const platform::Database& ledger)
{
    // Name, category, date and kind, and the start of the remark, which holds an imported row's goods.
    const QStringList& all = ledgerschema::entryColumns();
    const QStringList columns = all.mid(0, 4) << all.at(5);
    platform::Statement select(ledger, ledgerschema::selectSql(ledgerschema::Table::Data, columns) + u" ORDER BY rowid"_s);
    std::vector<Entry> entries;
    // Categories, dates and kinds repeat through the ledger: each distinct text is made once and
    // shared, which spares most of the reading and keeps the rules' passes in the cache.
    QHash<QByteArray, QString> shared;
    const auto sharedText = [&shared](std::string_view utf8) {
        // Looked up without a copy of the bytes; only a new text keeps its own.
        const QByteArray bytes = QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size()));
        auto known = shared.constFind(bytes);
        if (known == shared.cend())
            known = shared.insert(QByteArray(utf8.data(), qsizetype(utf8.size())), textOf(utf8));
        return *known;
    };
    while (select.step()) {
        Entry entry;
        entry.itemName = textOf(select.columnUtf8(0));
        entry.category = sharedText(select.columnUtf8(1));
        entry.dateText = sharedText(select.columnUtf8(2));
        entry.kind = sharedText(select.columnUtf8(3));
        // The goods repeat too, as long as they are short; a long note typed by hand seldom does.
        constexpr std::size_t kSharedGoodsBytes = 24;
        const std::string_view goods = goodsPart(select.columnUtf8(4));
        entry.remark = goods.size() <= kSharedGoodsBytes ? sharedText(goods) : textOf(goods);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const std::vector<Entry>& ledger)
{
    const QStringList list = listed(categories);
    const QSet<QString> isListed(list.cbegin(), list.cend());

    // One tally per counterparty of the bill; the keys view the rows' own texts.
    QHash<QStringView, qsizetype> slotOf;
    for (const importrows::Row& row : rows) {
        if (row.billRow && !row.counterparty.isEmpty() && !slotOf.contains(row.counterparty))
            slotOf.insert(QStringView(row.counterparty), slotOf.size());
    }
    std::vector<Tally> byCounterparty(std::size_t(slotOf.size()));
    std::array<Tally, 2> byKind; // expense, income

    DateCache dates;
    for (std::size_t order = 0; order < ledger.size(); ++order) {
        const Entry& entry = ledger[order];
        if (!isListed.contains(entry.category))
            continue;
        const QDate date = dates.dateOf(entry.dateText);
        const ledgerrules::Kind kind = ledgerrules::kindOf(entry.kind);
        if (kind != ledgerrules::Kind::Neither)
            byKind[kind == ledgerrules::Kind::Expense ? 0 : 1][entry.category].add(date, order);
        // The entry is from a counterparty whose text is its whole name, or its name up to a blank.
        const QStringView name(entry.itemName);
        for (qsizetype end = name.indexOf(u' '); ; end = name.indexOf(u' ', end + 1)) {
            const QStringView head = end < 0 ? name : name.first(end);
            const auto slot = slotOf.constFind(head);
            if (slot != slotOf.cend())
                byCounterparty[std::size_t(*slot)][entry.category].add(date, order);
            if (end < 0)
                break;
        }
    }

    const auto defaultFor = [&](ledgerrules::Kind kind) {
        std::optional<QString> used;
        if (kind != ledgerrules::Kind::Neither)
            used = winnerOf(byKind[kind == ledgerrules::Kind::Expense ? 0 : 1]);
        return used ? *used : fallbackFor(kind, list);
    };
    const QString expenseDefault = defaultFor(ledgerrules::Kind::Expense);
    const QString incomeDefault = defaultFor(ledgerrules::Kind::Income);
    const QString otherDefault = defaultFor(ledgerrules::Kind::Neither);
    std::vector<std::optional<QString>> pastChoice(byCounterparty.size());
    for (std::size_t i = 0; i < byCounterparty.size(); ++i)
        pastChoice[i] = winnerOf(byCounterparty[i]);

    const categoryproposer::Proposer proposer(list, ledger);
    // A bill repeats its merchants: each text the row says of itself is ranked once.
    QHash<QString, categoryproposer::Proposal> ranked;
    for (importrows::Row& row : rows) {
        if (!row.billRow)
            continue;
        const auto slot = row.counterparty.isEmpty() ? slotOf.cend() : slotOf.constFind(row.counterparty);
        if (slot != slotOf.cend() && pastChoice[std::size_t(*slot)]) {
            row.category = *pastChoice[std::size_t(*slot)];
            row.categoryBasis = u"以往记录"_s;
            continue;
        }
        const bool income = ledgerrules::kindOf(row.kind) == ledgerrules::Kind::Income;
        const QString key = QStringList{row.counterparty, row.goods, row.billCategory, row.billType,
                                        income ? u"1"_s : u"0"_s}.join(u'\x1f');
        auto known = ranked.constFind(key);
        if (known == ranked.cend()) {
            const auto candidates
                = proposer.rank({row.counterparty, row.goods, row.billCategory, row.billType, income});
            known = ranked.insert(key, candidates.empty() ? categoryproposer::Proposal() : candidates.front());
        }
        if (!known->category.isEmpty()) {
            row.category = known->category;
            row.categoryBasis = known->basis;
        } else {
            const ledgerrules::Kind kind = ledgerrules::kindOf(row.kind);
            row.category = kind == ledgerrules::Kind::Expense  ? expenseDefault
                           : kind == ledgerrules::Kind::Income ? incomeDefault
                                                               : otherDefault;
            row.categoryBasis = row.category.isEmpty() ? QString() : u"默认"_s;
        }
    }
}

void choose(std::vector<importrows::Row>& rows, std::size_t index, const QString& category)
{
    const importrows::Row& chosen = rows.at(index);
    const QString counterparty = chosen.billRow ? chosen.counterparty : QString();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        importrows::Row& row = rows[i];
        if (i == index || (!counterparty.isEmpty() && row.billRow && row.counterparty == counterparty)) {
            row.category = category;
            row.categoryBasis = u"手动选择"_s;
        }
    }
}

} // namespace billcategories
