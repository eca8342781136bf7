#include "import/billcategories.h"

#include "import/categoryproposer.h"
#include "import/categoryteaching.h"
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
void proposeFrom(std::vector<importrows::Row>& rows, const LedgerHistory& history,
                 const categoryteaching::Teaching& teaching)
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
    // The category the family gave a counterparty most, and whether it gave it clearly: a
    // counterparty filed under several categories (a platform that sells everything) yields to
    // the row's own words.
    struct Record {
        QString category;
        bool sure = false;
    };
    std::vector<std::optional<Record>> pastChoice(std::size_t(slotOf.size()));
    for (std::size_t i = 0; i < pastChoice.size(); ++i) {
        const Tally tally = history.byCounterparty(i);
        if (const std::optional<int> c = winnerOf(tally)) {
            int all = 0;
            for (std::size_t k = 0; k < tally.size; ++k)
                all += tally.scores[k].count;
            pastChoice[i] = Record{list[*c], 3 * tally.scores[*c].count >= 2 * all};
        }
    }

    // Trained when a row first needs it: a bill of counterparties met before needs none.
    std::optional<categoryproposer::Proposer> proposer;
    const auto proposerReady = [&]() -> const categoryproposer::Proposer& {
        if (!proposer)
            proposer.emplace(list, history.training(), teaching.knowledge(), teaching.chosen);
        return *proposer;
    };
    // A bill repeats its merchants: each text the row says of itself is ranked once.
    QHash<QString, std::vector<categoryproposer::Proposal>> ranked;
    // The goods repeat too; their telling word needs the knowledge alone.
    const categoryproposer::Knowledge& knowledge = teaching.knowledge();
    QHash<QString, QString> tellingWords;
    for (importrows::Row& row : rows) {
        if (!row.billRow)
            continue;
        const bool income = ledgerrules::kindOf(row.kind) == ledgerrules::Kind::Income;
        const categoryproposer::RowText text{row.counterparty, row.goods, row.billCategory, row.billType, income};
        const QString key = QStringList{row.counterparty, row.goods, row.billCategory, row.billType,
                                        income ? u"1"_s : u"0"_s}.join(u'\x1f');
        auto word = tellingWords.constFind(row.goods);
        if (word == tellingWords.cend())
            word = tellingWords.insert(row.goods, knowledge.tellingWord(row.goods));
        row.categoryWord = *word;
        const auto slot = row.counterparty.isEmpty() ? slotOf.cend() : slotOf.constFind(row.counterparty);
        const std::optional<Record> record = slot != slotOf.cend() ? pastChoice[std::size_t(*slot)] : std::nullopt;
        const auto fileByRecord = [&] {
            row.category = record->category;
            row.categoryBasis = u"以往记录"_s;
            row.categoryReason = row.counterparty + u" → "_s + record->category;
        };
        // The family's own record decides unless it is split; then sure words come first.
        if (record && record->sure) {
            fileByRecord();
            continue;
        }
        auto known = ranked.constFind(key);
        if (known == ranked.cend())
            known = ranked.insert(key, proposerReady().rank(text));
        const std::vector<categoryproposer::Proposal>& proposals = *known;
        if (!proposals.empty() && (proposals.front().sure || !record)) {
            row.category = proposals.front().category;
            row.categoryBasis = proposals.front().basis;
            row.categoryReason = proposals.front().reason;
        } else if (record) {
            fileByRecord();
        } else {
            const ledgerrules::Kind kind = ledgerrules::kindOf(row.kind);
            row.category = kind == ledgerrules::Kind::Expense  ? expenseDefault
                           : kind == ledgerrules::Kind::Income ? incomeDefault
                                                               : otherDefault;
            row.categoryBasis = row.category.isEmpty() ? QString() : u"待定"_s;
            row.categoryReason.clear();
        }
    }
}


} // namespace

void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const std::vector<Entry>& ledger,
             const categoryteaching::Teaching& teaching)
{
    LedgerHistory history(listed(categories), rows);
    for (const Entry& entry : ledger)
        history.add(entry);
    proposeFrom(rows, history, teaching);
}

void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const platform::Database& ledger,
             const categoryteaching::Teaching& teaching)
{
    LedgerHistory history(listed(categories), rows);
    // One pass through the table: a page once read is not read again.
    const platform::Database::ScanOnly scan(ledger);
    platform::Statement select(ledger, ledgerSelect());
    while (select.step()) {
        history.add(select.columnUtf8(0), select.columnUtf8(1), select.columnUtf8(2), select.columnUtf8(3),
                    goodsPart(select.columnUtf8(4)));
    }
    proposeFrom(rows, history, teaching);
}

int choose(std::vector<importrows::Row>& rows, std::size_t index, const QString& category)
{
    importrows::Row& chosen = rows.at(index);
    chosen.category = category;
    chosen.categoryBasis = u"手动选择"_s;
    chosen.categoryReason.clear();
    if (!chosen.billRow)
        return 0;
    int followed = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        importrows::Row& row = rows[i];
        // What the family set itself stays as it set it.
        if (i == index || !row.billRow || row.categoryBasis == u"手动选择")
            continue;
        const bool sameCounterparty = !chosen.counterparty.isEmpty() && row.counterparty == chosen.counterparty;
        const bool sameWord = !chosen.categoryWord.isEmpty() && row.categoryWord == chosen.categoryWord;
        if (!sameCounterparty && !sameWord)
            continue;
        if (row.category != category)
            ++followed;
        row.category = category;
        row.categoryBasis = u"跟随"_s;
        row.categoryReason = (sameCounterparty ? chosen.counterparty : chosen.categoryWord) + u" → "_s + category;
    }
    return followed;
}

} // namespace billcategories
