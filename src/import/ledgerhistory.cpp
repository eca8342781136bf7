#include "import/ledgerhistory.h"

#include "platform/core/convert.h"

#include <QByteArrayView>

#include <tuple>

namespace billcategories {

void Score::add(const QDate& date, std::size_t order)
{
    ++count;
    if (count == 1 || std::make_tuple(date.isValid(), date, order)
                          > std::make_tuple(latestDate.isValid(), latestDate, latestOrder)) {
        latestDate = date;
        latestOrder = order;
    }
}

bool Score::beats(const Score& other) const
{
    return std::make_tuple(count, latestDate.isValid(), latestDate, latestOrder)
           > std::make_tuple(other.count, other.latestDate.isValid(), other.latestDate, other.latestOrder);
}

std::optional<int> winnerOf(const Tally& tally)
{
    std::optional<int> best;
    for (int c = 0; c < int(tally.size()); ++c) {
        if (tally[std::size_t(c)].count > 0 && (!best || tally[std::size_t(c)].beats(tally[std::size_t(*best)])))
            best = c;
    }
    return best;
}

QString textOf(std::string_view utf8)
{
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")
        return platform::storedText(utf8);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

namespace {

// Bytes that are not UTF-8 compare as the text they read as: such bytes are written again from
// that text, so that two damaged texts that read alike are alike here too.
std::string_view asRead(std::string_view utf8, std::string& kept)
{
    if (QByteArrayView(utf8.data(), qsizetype(utf8.size())).isValidUtf8())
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

std::string_view LedgerHistory::ByteIndex::keyAt(int key) const
{
    const std::size_t begin = key == 0 ? 0 : m_keyEnds[std::size_t(key) - 1];
    return std::string_view(m_keyBytes).substr(begin, m_keyEnds[std::size_t(key)] - begin);
}

int LedgerHistory::ByteIndex::find(std::string_view key, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    const auto tag = std::uint32_t(hash >> 32);
    for (std::size_t i = hash & mask; m_slots[i].key >= 0; i = (i + 1) & mask) {
        if (m_slots[i].tag == tag && keyAt(m_slots[i].key) == key)
            return m_values[std::size_t(m_slots[i].key)];
    }
    return -1;
}

void LedgerHistory::ByteIndex::place(std::size_t hash, int key)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i].key >= 0)
        i = (i + 1) & mask;
    m_slots[i] = {std::uint32_t(hash >> 32), key};
}

void LedgerHistory::ByteIndex::insert(std::string_view key, std::size_t hash, int value)
{
    // At most half full, so that a probe soon meets an empty place.
    if (2 * (m_values.size() + 1) > m_slots.size()) {
        m_slots.assign(m_slots.size() * 2, Slot());
        for (std::size_t k = 0; k < m_values.size(); ++k)
            place(m_hashes[k], int(k));
    }
    m_keyBytes.append(key);
    m_keyEnds.push_back(m_keyBytes.size());
    m_hashes.push_back(hash);
    m_values.push_back(value);
    place(hash, int(m_values.size()) - 1);
}

LedgerHistory::LedgerHistory(const QStringList& list, const std::vector<importrows::Row>& rows)
    : m_list(list)
{
    for (const importrows::Row& row : rows) {
        if (row.billRow && !row.counterparty.isEmpty() && !m_slotOf.contains(row.counterparty)) {
            const int slot = int(m_slotOf.size());
            m_slotOf.insert(QStringView(row.counterparty), slot);
            const std::string utf8 = utf8Of(row.counterparty);
            m_slotOfUtf8.insert(utf8, std::hash<std::string_view>()(utf8), slot);
        }
    }
    m_byCounterparty.assign(std::size_t(m_slotOf.size()), Tally(std::size_t(list.size())));
    m_byKind.fill(Tally(std::size_t(list.size())));
}

void LedgerHistory::add(const Entry& entry)
{
    const std::string goods = utf8Of(entry.remark.section(u';', 0, 0));
    add(utf8Of(entry.itemName), utf8Of(entry.category), utf8Of(entry.dateText), utf8Of(entry.kind), goods);
}

void LedgerHistory::add(std::string_view nameBytes, std::string_view category, std::string_view date,
                        std::string_view kind, std::string_view goodsBytes)
{
    const std::size_t order = m_order++;
    const int c = m_categories.of(category, [this](std::string_view bytes) {
        return int(m_list.indexOf(textOf(bytes)));
    });
    if (c < 0)
        return;
    const QDate day = m_dates.of(date, [this](std::string_view bytes) {
        return m_dateReader.read(textOf(bytes));
    }).value_or(QDate());
    const ledgerrules::Kind k = m_kinds.of(kind, [](std::string_view bytes) { return ledgerrules::kindOf(textOf(bytes)); });
    if (k != ledgerrules::Kind::Neither)
        m_byKind[k == ledgerrules::Kind::Expense ? 0 : 1][std::size_t(c)].add(day, order);

    std::string nameKept;
    const std::string_view name = asRead(nameBytes, nameKept);
    // The entry is from a counterparty whose text is its whole name, or its name up to a blank.
    if (!m_slotOfUtf8.empty()) {
        for (std::size_t end = name.find(' '); ; end = name.find(' ', end + 1)) {
            const std::string_view head = end == std::string_view::npos ? name : name.substr(0, end);
            const int slot = m_slotOfUtf8.find(head, std::hash<std::string_view>()(head));
            if (slot >= 0)
                m_byCounterparty[std::size_t(slot)][std::size_t(c)].add(day, order);
            if (end == std::string_view::npos)
                break;
        }
    }

    // The classifier reads letters alone: an imported name without its date and time, digits
    // and blanks being ASCII, is one text however many entries carry it.
    m_textKey.clear();
    for (const char b : name) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            m_textKey.push_back(b);
    }
    // No byte of the name left is ASCII, so the mark between the two is no part of either.
    m_textKey.push_back('\x1f');
    std::string goodsKept;
    m_textKey.append(asRead(goodsBytes, goodsKept));
    const int text = m_trainingText.of(m_textKey, [this](std::string_view key) {
        const std::size_t mark = key.find('\x1f');
        return m_training.textOf(categoryproposer::lettersOf(textOf(key.substr(0, mark))),
                                 categoryproposer::goodsLettersOf(textOf(key.substr(mark + 1))));
    });
    if (text >= 0)
        m_training.count(text, c);
}

} // namespace billcategories
