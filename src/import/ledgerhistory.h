#pragma once

#include "import/categoryproposer.h"
#include "import/importrows.h"
#include "ledger/entry.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the category proposals use of the family's past entries, gathered in one pass over the
// ledger without keeping the entries: the tallies of the categories by kind and by the bill's
// counterparties, and what the classifier learns. No window code.
namespace billcategories {

// How often a category was given, and when last: the date of the entry, then its place.
struct Score {
    int count = 0;
    QDate latestDate;
    std::size_t latestOrder = 0;

    void add(const QDate& date, std::size_t order);
    bool beats(const Score& other) const;
};

// A Score per category of the list.
using Tally = std::vector<Score>;

// The category of the list given most often, ties to the latest; nothing when none was given.
std::optional<int> winnerOf(const Tally& tally);

// A ledger text as stored (platform::storedText), read faster where it cannot start with a
// byte-order mark, the only case in which the two differ.
QString textOf(std::string_view utf8);

class LedgerHistory {
public:
    // `list` is the family's list as offered (each once, no blanks); entries filed under anything
    // else teach nothing. The tallies by counterparty are kept for the bill rows' counterparties.
    LedgerHistory(const QStringList& list, const std::vector<importrows::Row>& rows);

    // The next entry in the order written, its texts as stored, in UTF-8; of the remark, the part
    // before its first ";".
    void add(std::string_view name, std::string_view category, std::string_view date, std::string_view kind,
             std::string_view goods);
    void add(const Entry& entry);

    const QStringList& list() const { return m_list; }
    const Tally& byKind(ledgerrules::Kind kind) const { return m_byKind[kind == ledgerrules::Kind::Expense ? 0 : 1]; }
    // The slot of each bill counterparty; the keys view the rows' own texts.
    const QHash<QStringView, qsizetype>& counterpartySlots() const { return m_slotOf; }
    const Tally& byCounterparty(std::size_t slot) const { return m_byCounterparty[slot]; }
    const categoryproposer::Training& training() const { return m_training; }

private:
    // Byte strings to numbers in one flat table: a lookup that misses, as most of a name's heads
    // do, touches one place in memory rather than a chain of nodes.
    class ByteIndex {
    public:
        ByteIndex();
        // The number of `key`, or -1.
        int find(std::string_view key, std::size_t hash) const;
        // Adds a key not yet in the index.
        void insert(std::string_view key, std::size_t hash, int value);
        bool empty() const { return m_values.empty(); }

    private:
        // Eight bytes a place: the hash's high half, and the key's number (-1 for an empty place).
        struct Slot {
            std::uint32_t tag = 0;
            int key = -1;
        };
        std::string_view keyAt(int key) const;
        void place(std::size_t hash, int key);
        std::vector<Slot> m_slots;
        // The keys one after another, where each ends, and the hash and number of each.
        std::string m_keyBytes;
        std::vector<std::size_t> m_keyEnds;
        std::vector<std::size_t> m_hashes;
        std::vector<int> m_values;
    };

    // Texts repeat through a ledger (categories, dates, kinds, a merchant's name without its date,
    // goods): each distinct byte string is read once and keeps what was read of it.
    template <typename Value>
    class Known {
    public:
        template <typename Read>
        const Value& of(std::string_view bytes, const Read& read)
        {
            const std::size_t hash = std::hash<std::string_view>()(bytes);
            int at = m_index.find(bytes, hash);
            if (at < 0) {
                at = int(m_values.size());
                m_values.push_back(read(bytes));
                m_index.insert(bytes, hash, at);
            }
            return m_values[std::size_t(at)];
        }

    private:
        ByteIndex m_index;
        std::vector<Value> m_values;
    };

    QStringList m_list;
    QHash<QStringView, qsizetype> m_slotOf;
    // The counterparties' slots by their UTF-8.
    ByteIndex m_slotOfUtf8;
    std::vector<Tally> m_byCounterparty;
    std::array<Tally, 2> m_byKind; // expense, income
    categoryproposer::Training m_training;

    Known<int> m_categories; // index in the list, -1 for none
    Known<std::optional<QDate>> m_dates;
    Known<ledgerrules::Kind> m_kinds;
    // The classifier's place of each pair of a name without the ASCII that is no letter (digits,
    // blanks) and goods, as bytes; -1 where the pair has no letter.
    Known<int> m_trainingText;
    std::string m_textKey;
    LedgerDateReader m_dateReader;
    std::size_t m_order = 0;
};

} // namespace billcategories
