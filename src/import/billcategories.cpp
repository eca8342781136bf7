#include "import/billcategories.h"

#include "import/categoryproposer.h"
#include "import/ledgerhistory.h"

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

// Name, category, date and kind, and the remark, whose start holds an imported row's goods, in
// the order written.
QString ledgerSelect()
{
    const QStringList& all = ledgerschema::entryColumns();
    const QStringList columns = all.mid(0, 4) << all.at(5);
    return ledgerschema::selectSql(ledgerschema::Table::Data, columns) + u" ORDER BY rowid"_s;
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
    platform::Statement select(ledger, ledgerSelect());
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

namespace {

// Files the rows from what the history gathered of the ledger.
void proposeFrom(std::vector<importrows::Row>& rows, const LedgerHistory& history)
{
    const QStringList& list = history.list();
    const auto defaultFor = [&](ledgerrules::Kind kind) {
        std::optional<int> used;
        if (kind != ledgerrules::Kind::Neither)
            used = winnerOf(history.byKind(kind));
        return used ? list[*used] : fallbackFor(kind, list);
    };
    const QString expenseDefault = defaultFor(ledgerrules::Kind::Expense);
    const QString incomeDefault = defaultFor(ledgerrules::Kind::Income);
    const QString otherDefault = defaultFor(ledgerrules::Kind::Neither);
    const QHash<QStringView, qsizetype>& slotOf = history.counterpartySlots();
    std::vector<std::optional<QString>> pastChoice(std::size_t(slotOf.size()));
    for (std::size_t i = 0; i < pastChoice.size(); ++i) {
        if (const std::optional<int> c = winnerOf(history.byCounterparty(i)))
            pastChoice[i] = list[*c];
    }

    // Trained when a row first needs it: a bill of counterparties met before needs none.
    std::optional<categoryproposer::Proposer> proposer;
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
            if (!proposer)
                proposer.emplace(list, history.training());
            const auto candidates
                = proposer->rank({row.counterparty, row.goods, row.billCategory, row.billType, income});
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


} // namespace

void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const std::vector<Entry>& ledger)
{
    LedgerHistory history(listed(categories), rows);
    for (const Entry& entry : ledger)
        history.add(entry);
    proposeFrom(rows, history);
}

void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const platform::Database& ledger)
{
    LedgerHistory history(listed(categories), rows);
    // One pass through the table: a page once read is not read again.
    const platform::Database::ScanOnly scan(ledger);
    platform::Statement select(ledger, ledgerSelect());
    while (select.step()) {
        history.add(select.columnUtf8(0), select.columnUtf8(1), select.columnUtf8(2), select.columnUtf8(3),
                    goodsPart(select.columnUtf8(4)));
    }
    proposeFrom(rows, history);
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
