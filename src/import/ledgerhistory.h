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

// A date as a number that orders as the dates do, an unreadable date before every readable one.
// Ledger dates have four-digit years at most, whose day numbers fit in 32 bits.
using Day = std::int32_t;
Day dayOf(const std::optional<QDate>& date);

// How often a category was given, and when last: the date of the entry, then its place. Sixteen
// bytes, so that a tally of a dozen categories spans few cache lines.
struct Score {
    int count = 0;
    Day latestDay = 0;
    std::uint64_t latestOrder = 0;

    void add(Day day, std::uint64_t order);
    bool beats(const Score& other) const;
};

// The Scores of the list's categories, in list order.
struct Tally {
    const Score* scores = nullptr;
    std::size_t size = 0;
};

// The category of the list given most often, ties to the latest; nothing when none was given.
std::optional<int> winnerOf(const Tally& tally);

// A ledger text as stored (platform::storedText), read faster where it cannot start with a
// byte-order mark, the only case in which the two differ.
QString textOf(std::string_view utf8);

// The hash of a byte string in the history's tables: eight bytes a step, as the ledger's texts
// are short and looked up once or more each.
std::uint64_t hashOf(std::string_view bytes);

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
    Tally byKind(ledgerrules::Kind kind) const;
    // The slot of each bill counterparty; the keys view the rows' own texts.
    const QHash<QStringView, qsizetype>& counterpartySlots() const { return m_slotOf; }
    Tally byCounterparty(std::size_t slot) const;
    const categoryproposer::Training& training() const { return m_training; }

private:
    // Byte strings to numbers in one flat table: a lookup that misses, as most of a name's heads
    // do, touches one place in memory rather than a chain of nodes.
    class ByteIndex {
    public:
        ByteIndex();
        // The number of `key`, or -1.
        int find(std::string_view key, std::uint64_t hash) const;
        // Adds a key not yet in the index with its number (0 or more).
        void insert(std::string_view key, std::uint64_t hash, int value);
        // Asks for the place a find of `hash` starts at to be brought near the processor: a lookup
        // in a large table mostly waits for memory, and several such waits can overlap.
        void prefetch(std::uint64_t hash) const;
        bool empty() const { return m_count == 0; }

    private:
        // Sixteen bytes a place: the hash's high half, the key's number (-1 for an empty place),
        // and where the key is in m_keyBytes: a four-byte length, then the key.
        struct Slot {
            std::uint32_t tag = 0;
            int value = -1;
            std::size_t at = 0;
        };
        std::string_view keyAt(std::size_t at) const;
        void place(const Slot& slot, std::uint64_t hash);
        std::vector<Slot> m_slots;
        std::string m_keyBytes;
        std::size_t m_count = 0;
    };

    // Texts repeat through a ledger (categories, dates, kinds, a merchant's name without its date,
    // goods): each distinct byte string is read once and keeps what was read of it.
    template <typename Value>
    class Known {
    public:
        // The value read of `bytes`, whose hash is `hash`; `read` makes it the first time.
        template <typename Read>
        const Value& of(std::string_view bytes, std::uint64_t hash, const Read& read)
        {
            return m_values[placeOf(bytes, hash, read)];
        }
        // The same, where the text is often that of the entry before (the kind, a day's date):
        // the last text read is compared before any lookup.
        template <typename Read>
        const Value& ofRepeated(std::string_view bytes, const Read& read)
        {
            if (!m_hasLast || bytes != m_lastBytes) {
                m_last = placeOf(bytes, hashOf(bytes), read);
                m_lastBytes.assign(bytes);
                m_hasLast = true;
            }
            return m_values[m_last];
        }
        void prefetch(std::uint64_t hash) const { m_index.prefetch(hash); }

    private:
        template <typename Read>
        std::size_t placeOf(std::string_view bytes, std::uint64_t hash, const Read& read)
        {
            int at = m_index.find(bytes, hash);
            if (at < 0) {
                at = int(m_values.size());
                m_values.push_back(read(bytes));
                m_index.insert(bytes, hash, at);
            }
            return std::size_t(at);
        }

        ByteIndex m_index;
        std::vector<Value> m_values;
        std::string m_lastBytes;
        std::size_t m_last = 0;
        bool m_hasLast = false;
    };

    QStringList m_list;
    QHash<QStringView, qsizetype> m_slotOf;
    // The counterparties' slots by their UTF-8, and which lengths in bytes they have: most heads of
    // a name have a length no counterparty has, and need no lookup.
    ByteIndex m_slotOfUtf8;
    std::vector<bool> m_counterpartyLength;
    // One Score per counterparty slot and category of the list, slot after slot.
    std::vector<Score> m_byCounterparty;
    std::array<std::vector<Score>, 2> m_byKind; // expense, income
    categoryproposer::Training m_training;

    Known<int> m_categories; // index in the list, -1 for none
    Known<Day> m_dates;
    Known<ledgerrules::Kind> m_kinds;
    // The classifier's place of each pair of a name without the ASCII that is no letter (digits,
    // blanks) and goods, as bytes; -1 where the pair has no letter.
    Known<int> m_trainingText;
    std::string m_textKey;
    LedgerDateReader m_dateReader;
    std::uint64_t m_order = 0;
};

} // namespace billcategories
