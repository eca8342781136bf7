/*
 * Keeps one amount list per kind, sorted by row id for binary search, with running sums so that
 * total() need not add the amounts again. follow() carries each kept list from the stamp it was
 * taken at to the stamp after a committed write: it removes the changed ids, reads their current
 * kind and amount from the data table, and inserts them in order. Whatever it cannot follow
 * exactly clears the lists, so at() returns null until keep() stores new ones.
 */
#include "ledger/ledgertotals.h"

#include "ledger/ledgerschema.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

using ledgerrules::Kind;

namespace {

void removeId(AmountLists::List& list, qint64 id)
{
    // Ids past 32 bits were never stored, so there is nothing to remove; the search relies on
    // keep() accepting only strictly rising ids.
    if (!AmountLists::List::fits(id))
        return;
    const auto found = std::lower_bound(list.ids.begin(), list.ids.end(), std::uint32_t(id));
    if (found != list.ids.end() && *found == id)
        list.erase(int(found - list.ids.begin()));
}

// `id` fits the list (List::fits).
void addId(AmountLists::List& list, qint64 id, std::string_view amount)
{
    // lower_bound keeps the ids rising, and follow() removes each id before adding it, so no id
    // repeats.
    const auto at = std::lower_bound(list.ids.begin(), list.ids.end(), std::uint32_t(id));
    list.insert(int(at - list.ids.begin()), std::uint32_t(id), amount);
}

} // namespace

void AmountLists::List::insert(int index, std::uint32_t id, std::string_view amount)
{
    ids.insert(ids.begin() + index, id);
    amounts.insert(index, amount);
    if (!sums)
        return;
    const ledgerrules::Amount value = ledgerrules::amountOf(amount);
    // Dropping the sums instead of skipping the amount stops them undercounting; total() then
    // returns nothing until setSums() sets them again.
    if (!value.hasValue()) {
        // The sum's own pass meets the failure where it lies.
        sums.reset();
        return;
    }
    sums->sum += value.value;
    sums->magnitude += std::abs(qint64(value.value));
}

void AmountLists::List::erase(int index)
{
    if (sums) {
        // It converted when it was counted in.
        const int value = ledgerrules::amountOf(amounts.at(index)).value;
        sums->sum -= value;
        sums->magnitude -= std::abs(qint64(value));
    }
    ids.erase(ids.begin() + index);
    amounts.erase(index);
}

std::optional<int> AmountLists::List::total() const
{
    // The magnitude bounds every running sum, so below INT_MAX no step can overflow. Amounts
    // 1500000000, 1000000000 and -1000000000 sum to 1500000000 but reach 2500000000 on the way,
    // and their magnitude of 3500000000 refuses the total.
    if (!sums || sums->magnitude > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(sums->sum);
}

std::optional<AmountLists::Kept>& AmountLists::slot(Kind kind)
{
    // Expense takes the first slot and any other kind takes the second; keep() never stores
    // Neither.
    return m_kept[kind == Kind::Expense ? 0 : 1];
}

const std::optional<AmountLists::Kept>& AmountLists::slot(Kind kind) const
{
    return m_kept[kind == Kind::Expense ? 0 : 1];
}

const AmountLists::List* AmountLists::at(Kind kind, const Source& source) const
{
    const std::optional<Kept>& kept = slot(kind);
    if (!kept || kept->source.stamp != source.stamp || kept->source.read != source.read
        || kept->source.rowCount != source.rowCount)
        return nullptr;
    return &kept->list;
}

const AmountLists::List* AmountLists::holding(Kind kind, const platform::Utf8List& amounts) const
{
    const std::optional<Kept>& kept = slot(kind);
    if (!kept || kept->list.amounts != amounts)
        return nullptr;
    return &kept->list;
}

void AmountLists::keep(Kind kind, List list, const Source& source)
{
    if (kind == Kind::Neither)
        return;
    std::optional<Kept>& kept = slot(kind);
    // A list out of order or with a repeated id would break the binary searches in removeId and
    // addId, so it is refused, and the list kept before is dropped too.
    if (!std::is_sorted(list.ids.begin(), list.ids.end())
        || std::adjacent_find(list.ids.begin(), list.ids.end()) != list.ids.end()) {
        kept.reset();
        return;
    }
    kept = Kept{std::move(list), source};
}

void AmountLists::setSums(Kind kind, List::Sums sums)
{
    if (std::optional<Kept>& kept = slot(kind))
        kept->list.sums = sums;
}

void AmountLists::clear() noexcept
{
    for (std::optional<Kept>& kept : m_kept)
        kept.reset();
}

void AmountLists::follow(const LedgerChange& change, const platform::Database& db) noexcept
{
    const std::optional<platform::Database::ChangeStamp>& before = change.before;
    const std::optional<platform::Database::ChangeStamp>& after = change.after;
    // Only a write that began where the lists were and that nobody else's commit came near.
    if (change.everything || !before || !after || before->openId != after->openId
        || before->dataVersion != after->dataVersion) {
        clear();
        return;
    }
    for (std::optional<Kept>& kept : m_kept) {
        // A list taken at any other stamp missed some write and cannot be brought forward.
        if (kept && kept->source.stamp != *before)
            kept.reset();
    }
    if (!m_kept[0] && !m_kept[1])
        return;
    try {
        if (change.touches(ledgerschema::tableName(ledgerschema::Table::Data))) {
            // Each changed row as the table holds it now; a row that is gone has no entry.
            struct Row {
                Kind kind;
                std::string amount;
            };
            std::map<qint64, Row> rows;
            platform::Statement read(db, QStringLiteral("SELECT \"支出或收入\", \"金额\" FROM data WHERE rowid = ?"));
            for (const std::vector<qint64>* ids : {&change.updated, &change.inserted}) {
                for (const qint64 id : *ids) {
                    if (!List::fits(id)) {
                        clear();
                        return;
                    }
                    read.reset();
                    read.bind(1, id);
                    if (!read.step()) {
                        // Written but gone: it took another 编号, which the change does not name.
                        clear();
                        return;
                    }
                    rows[id] = Row{ledgerrules::kindOf(read.columnUtf8(0)),
                                   std::string(ledgerrules::trimmedUtf8(read.columnUtf8(1)))};
                }
            }
            // One row inserted and two deleted gives -1, which keeps the source's row count equal
            // to the table's size.
            const int added = int(change.inserted.size()) - int(change.deleted.size());
            for (const Kind kind : {Kind::Expense, Kind::Income}) {
                std::optional<Kept>& kept = slot(kind);
                if (!kept)
                    continue;
                // Every touched id leaves the list first, and then rows of this kind come back
                // with their new amount. A row whose kind changed therefore moves between the
                // lists, and a row with an empty amount stays out.
                for (const std::vector<qint64>* ids : {&change.deleted, &change.updated, &change.inserted}) {
                    for (const qint64 id : *ids)
                        removeId(kept->list, id);
                }
                for (const auto& [id, row] : rows) {
                    if (row.kind == kind && !row.amount.empty())
                        addId(kept->list, id, row.amount);
                }
                kept->source.rowCount += added;
            }
        }
        for (std::optional<Kept>& kept : m_kept) {
            if (kept)
                kept->source.stamp = *after;
        }
    } catch (...) {
        // A failed read leaves the lists half followed, so they are dropped rather than let the
        // exception escape this noexcept function.
        clear();
    }
}
