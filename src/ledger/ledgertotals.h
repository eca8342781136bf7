#pragma once

#include "ledger/ledgerrules.h"
#include "ledger/ledgerservice.h"

#include "platform/core/sqlite.h"
#include "platform/core/utf8list.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// The amounts that the totals count, one list for each kind in the table's row order, as the
// hidden total lists hold them. Kept in step with the ledger's committed writes by the rows each
// one changed, so that a refresh need not go through every row again; whatever cannot be followed
// is dropped, and the next refresh goes through the rows.
class AmountLists {
public:
    struct List {
        // The rows' 编号, rising; a list is kept only while they fit 32 bits, as they do but in a
        // ledger of billions of rows, and so take half the room.
        std::vector<std::uint32_t> ids;
        static bool fits(qint64 id) { return id >= 0 && id <= qint64(std::numeric_limits<std::uint32_t>::max()); }
        platform::Utf8List amounts; // their trimmed amounts
        // The sum of the amounts and of their magnitudes, known while every amount converts.
        struct Sums {
            qint64 sum = 0;
            qint64 magnitude = 0;
        };
        std::optional<Sums> sums;

        // The total as the running, checked sum gives it, when the sums show that no step can
        // leave the 32-bit range.
        std::optional<int> total() const;
        // Puts a row's amount in at `index` (the end: a row past every other), counting it in the
        // sums; an amount that does not convert leaves them unknown.
        void insert(int index, std::uint32_t id, std::string_view amount);
        void append(std::uint32_t id, std::string_view amount) { insert(int(ids.size()), id, amount); }
        void erase(int index);
    };

    // Where a list was taken from: the list's rows as one read of the table showed them, which
    // the list follows only while they follow the same writes, and the table's stamp and size.
    struct Source {
        platform::Database::ChangeStamp stamp;
        std::uint64_t read = 0;
        int rowCount = 0;
    };
    // The kept list of `kind` when it was taken from `source` or followed it since.
    const List* at(ledgerrules::Kind kind, const Source& source) const;
    // The kept list of `kind` when it holds exactly `amounts`.
    const List* holding(ledgerrules::Kind kind, const platform::Utf8List& amounts) const;
    // Keeps `list` as the table's at `stamp`; a list not in the rows' rising order is not kept.
    void keep(ledgerrules::Kind kind, List list, const Source& source);
    void setSums(ledgerrules::Kind kind, List::Sums sums);
    // Follows one committed write of `db` by the rows it changed.
    void follow(const LedgerChange& change, const platform::Database& db) noexcept;
    void clear() noexcept;

private:
    struct Kept {
        List list;
        Source source;
    };
    std::optional<Kept>& slot(ledgerrules::Kind kind);
    const std::optional<Kept>& slot(ledgerrules::Kind kind) const;

    std::array<std::optional<Kept>, 2> m_kept;
};
