#include "import/ledgerhistory.h"

#include "platform/core/convert.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

namespace billcategories {

Day dayOf(const std::optional<QDate>& date)
{
    if (!date || !date->isValid())
        return std::numeric_limits<Day>::min();
    // Kept in order should a date ever lie beyond 32 bits' worth of days.
    return Day(std::clamp<qint64>(date->toJulianDay(), std::numeric_limits<Day>::min() + 1,
                                  std::numeric_limits<Day>::max()));
}

void Score::add(Day day, std::uint64_t order)
{
    ++count;
    if (count == 1 || std::tie(day, order) > std::tie(latestDay, latestOrder)) {
        latestDay = day;
        latestOrder = order;
    }
}

bool Score::beats(const Score& other) const
{
    return std::tie(count, latestDay, latestOrder) > std::tie(other.count, other.latestDay, other.latestOrder);
}

std::optional<int> winnerOf(const Tally& tally)
{
    std::optional<int> best;
    for (std::size_t c = 0; c < tally.size; ++c) {
        if (tally.scores[c].count > 0 && (!best || tally.scores[c].beats(tally.scores[std::size_t(*best)])))
            best = int(c);
    }
    return best;
}

QString textOf(std::string_view utf8)
{
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")
        return platform::storedText(utf8);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::uint64_t hashOf(std::string_view bytes)
{
    const auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 31);
    };
    // The length seeds it, so that texts that differ only by trailing zero bytes differ here.
    std::uint64_t h = (bytes.size() + 1) * 0x9E3779B97F4A7C15ull;
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        h = mix(h, word);
    }
    // The last one to seven bytes in at most two loads: the last eight bytes when the text has
    // that many (overlapping bytes already read), else the first and last four, or three single
    // bytes; with the length, every byte counts.
    if (left > 0) {
        std::uint64_t word = 0;
        if (bytes.size() >= 8) {
            std::memcpy(&word, bytes.data() + bytes.size() - 8, 8);
        } else if (left >= 4) {
            std::uint32_t first = 0;
            std::uint32_t last = 0;
            std::memcpy(&first, at, 4);
            std::memcpy(&last, at + left - 4, 4);
            word = std::uint64_t(first) << 32 | last;
        } else {
            word = std::uint64_t(static_cast<unsigned char>(at[0])) << 16
                   | std::uint64_t(static_cast<unsigned char>(at[left / 2])) << 8 | static_cast<unsigned char>(at[left - 1]);
        }
        h = mix(h, word);
    }
    // The low bits pick a place and the high ones are its tag: both must depend on every byte.
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

namespace {

// True when every character of `utf8` is ASCII, or of two bytes, or of three bytes below U+E000
// (the Chinese characters among them): surely UTF-8, told without a call. Anything else is left
// to the full check.
bool plainUtf8(std::string_view utf8)
{
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = at + utf8.size();
    while (at < end) {
        const unsigned lead = *at;
        if (lead < 0x80) {
            // Eight ASCII bytes at a time: a date and time in a name.
            std::uint64_t word = 0;
            if (end - at >= 8 && (std::memcpy(&word, at, 8), (word & 0x8080808080808080ull) == 0))
                at += 8;
            else
                ++at;
        } else if (lead - 0xE1 <= 0xED - 0xE1) {
            std::uint16_t tail = 0;
            if (end - at < 3 || (std::memcpy(&tail, at + 1, 2), (tail & 0xC0C0) != 0x8080))
                return false;
            // After 0xED only 0x80-0x9F: the bytes above would be surrogates.
            if (lead == 0xED && at[1] > 0x9F)
                return false;
            at += 3;
        } else if (lead - 0xC2 <= 0xDF - 0xC2) {
            if (end - at < 2 || (at[1] & 0xC0) != 0x80)
                return false;
            at += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Appends to `out` the bytes of `name` that are no ASCII or ASCII letters, returning the end:
// eight bytes at a time where they are all kept (Chinese) or all left out (digits, blanks and
// marks of a date and time).
char* appendLetterBytes(std::string_view name, char* out)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto keep = [](unsigned char b) { return b >= 0x80 || unsigned((b | 0x20) - 'a') < 26; };
    const char* at = name.data();
    const char* end = at + name.size();
    for (; end - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        const std::uint64_t high = word & kHigh;
        if (high == kHigh) {
            std::memcpy(out, at, 8);
            out += 8;
            continue;
        }
        if (high == 0) {
            // Each byte below 0x80: lowered, no sum below carries into the next byte.
            const std::uint64_t lowered = word | 0x2020202020202020ull;
            const std::uint64_t fromA = (lowered + 0x1F1F1F1F1F1F1F1Full) & kHigh; // 'a' or above
            const std::uint64_t pastZ = (lowered + 0x0505050505050505ull) & kHigh; // above 'z'
            if ((fromA & ~pastZ) == 0)
                continue;
        }
        for (int i = 0; i < 8; ++i) {
            *out = at[i];
            out += keep(static_cast<unsigned char>(at[i])) ? 1 : 0;
        }
    }
    for (; at < end; ++at) {
        *out = *at;
        out += keep(static_cast<unsigned char>(*at)) ? 1 : 0;
    }
    return out;
}

// Bytes that are not UTF-8 compare as the text they read as: such bytes are written again from
// that text, so that two damaged texts that read alike are alike here too.
std::string_view asRead(std::string_view utf8, std::string& kept)
{
    if (plainUtf8(utf8) || QByteArrayView(utf8.data(), qsizetype(utf8.size())).isValidUtf8())
        return utf8;
    kept = textOf(utf8).toStdString();
    return kept;
}

std::string utf8Of(const QString& text)
{
    return text.toStdString();
}

} // namespace

LedgerHistory::ByteIndex::ByteIndex()
    : m_slots(64)
{
}

std::string_view LedgerHistory::ByteIndex::keyAt(std::size_t at) const
{
    std::uint32_t size = 0;
    std::memcpy(&size, m_keyBytes.data() + at, sizeof size);
    return std::string_view(m_keyBytes).substr(at + sizeof size, size);
}

int LedgerHistory::ByteIndex::find(std::string_view key, std::uint64_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const auto tag = std::uint32_t(hash >> 32);
    for (std::size_t i = hash & mask; m_slots[i].value >= 0; i = (i + 1) & mask) {
        if (m_slots[i].tag == tag && keyAt(m_slots[i].at) == key)
            return m_slots[i].value;
    }
    return -1;
}

void LedgerHistory::ByteIndex::prefetch(std::uint64_t hash) const
{
    __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void LedgerHistory::ByteIndex::place(const Slot& slot, std::uint64_t hash)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].value >= 0)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void LedgerHistory::ByteIndex::insert(std::string_view key, std::uint64_t hash, int value)
{
    // At most half full, so that a probe soon meets an empty place.
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.value >= 0)
                place(slot, hashOf(keyAt(slot.at)));
        }
    }
    const auto size = std::uint32_t(key.size());
    const std::size_t at = m_keyBytes.size();
    m_keyBytes.append(reinterpret_cast<const char*>(&size), sizeof size);
    m_keyBytes.append(key);
    place({std::uint32_t(hash >> 32), value, at}, hash);
    ++m_count;
}

LedgerHistory::LedgerHistory(const QStringList& list, const std::vector<importrows::Row>& rows)
    : m_list(list)
    , m_training(int(list.size()))
{
    for (const importrows::Row& row : rows) {
        if (row.billRow && !row.counterparty.isEmpty() && !m_slotOf.contains(row.counterparty)) {
            const int slot = int(m_slotOf.size());
            m_slotOf.insert(QStringView(row.counterparty), slot);
            const std::string utf8 = utf8Of(row.counterparty);
            m_slotOfUtf8.insert(utf8, hashOf(utf8), slot);
            if (m_counterpartyLength.size() <= utf8.size())
                m_counterpartyLength.resize(utf8.size() + 1);
            m_counterpartyLength[utf8.size()] = true;
        }
    }
    m_byCounterparty.resize(std::size_t(m_slotOf.size()) * std::size_t(list.size()));
    m_byKind.fill(std::vector<Score>(std::size_t(list.size())));
}

Tally LedgerHistory::byKind(ledgerrules::Kind kind) const
{
    const std::vector<Score>& scores = m_byKind[kind == ledgerrules::Kind::Expense ? 0 : 1];
    return {scores.data(), scores.size()};
}

Tally LedgerHistory::byCounterparty(std::size_t slot) const
{
    const auto size = std::size_t(m_list.size());
    return {m_byCounterparty.data() + slot * size, size};
}

void LedgerHistory::add(const Entry& entry)
{
    const std::string goods = utf8Of(entry.remark.section(u';', 0, 0));
    add(utf8Of(entry.itemName), utf8Of(entry.category), utf8Of(entry.dateText), utf8Of(entry.kind), goods);
}

void LedgerHistory::add(std::string_view nameBytes, std::string_view category, std::string_view date,
                        std::string_view kind, std::string_view goodsBytes)
{
    const std::uint64_t order = m_order++;
    const int c = m_categories.ofRepeated(category, [this](std::string_view bytes) {
        return int(m_list.indexOf(textOf(bytes)));
    });
    if (c < 0)
        return;

    std::string nameKept;
    const std::string_view name = asRead(nameBytes, nameKept);
    // The classifier reads letters alone: an imported name without its date and time, digits
    // and blanks being ASCII, is one text however many entries carry it.
    std::string goodsKept;
    const std::string_view goods = asRead(goodsBytes, goodsKept);
    // Written into a buffer that only grows, and is only ever read up to the key's end.
    if (m_textKey.size() < name.size() + 1 + goods.size())
        m_textKey.resize(name.size() + 1 + goods.size());
    char* out = appendLetterBytes(name, m_textKey.data());
    // No byte of the name left is ASCII, so the mark between the two is no part of either.
    *out++ = '\x1f';
    std::memcpy(out, goods.data(), goods.size());
    const std::string_view textKey(m_textKey.data(), std::size_t(out - m_textKey.data()) + goods.size());
    // The two large tables are asked for first, so that their waits for memory overlap with each
    // other and with the small tables' lookups.
    const std::uint64_t textHash = hashOf(textKey);
    m_trainingText.prefetch(textHash);
    const std::size_t firstBlank = name.find(' ');
    const std::string_view firstHead = name.substr(0, firstBlank);
    const std::uint64_t firstHeadHash = hashOf(firstHead);
    m_slotOfUtf8.prefetch(firstHeadHash);

    const Day day = m_dates.ofRepeated(date, [this](std::string_view bytes) { return dayOf(m_dateReader.read(textOf(bytes))); });
    const ledgerrules::Kind k = m_kinds.ofRepeated(kind, [](std::string_view bytes) { return ledgerrules::kindOf(textOf(bytes)); });
    if (k != ledgerrules::Kind::Neither)
        m_byKind[k == ledgerrules::Kind::Expense ? 0 : 1][std::size_t(c)].add(day, order);

    // The entry is from a counterparty whose text is its whole name, or its name up to a blank.
    if (!m_slotOfUtf8.empty()) {
        const auto listSize = std::size_t(m_list.size());
        for (std::size_t end = firstBlank; ; end = name.find(' ', end + 1)) {
            const std::string_view head = end == std::string_view::npos ? name : name.substr(0, end);
            const int slot = head.size() < m_counterpartyLength.size() && m_counterpartyLength[head.size()]
                                 ? m_slotOfUtf8.find(head, end == firstBlank ? firstHeadHash : hashOf(head))
                                 : -1;
            if (slot >= 0)
                m_byCounterparty[std::size_t(slot) * listSize + std::size_t(c)].add(day, order);
            if (end == std::string_view::npos)
                break;
        }
    }

    const int text = m_trainingText.of(textKey, textHash, [this](std::string_view key) {
        const std::size_t mark = key.find('\x1f');
        return m_training.textOf(categoryproposer::lettersOf(textOf(key.substr(0, mark))),
                                 categoryproposer::goodsLettersOf(textOf(key.substr(mark + 1))));
    });
    if (text >= 0)
        m_training.count(text, c);
}

} // namespace billcategories
