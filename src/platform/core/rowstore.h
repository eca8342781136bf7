#pragma once

#include "platform/core/sqlite.h"

#include <QString>
#include <QStringList>

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// An allocator whose containers leave their new elements unwritten when they grow.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Room for one row's values while it is copied in.
struct RowBuffer {
    std::vector<std::string_view> values;
    std::vector<std::array<char, 24>> integers; // integer values written out as text
};

// A result's rows held compactly: each row is one record in `text`, its values one after the
// other, each as its UTF-8 length (7 bits a byte, low bits first) followed by its bytes. A NULL
// reads as empty text; `seen` tells where one was.
class RowStore {
public:
    // What each field's values hold beyond text, for answering statements from memory.
    enum Seen : std::uint8_t { SeenNull = 1, SeenNotText = 2 };
    QStringList fields;
    std::vector<std::uint8_t> seen; // one per field, Seen flags of any value it held
    std::uint64_t read = 0; // which read of the file they come from
    std::vector<std::uint32_t> starts; // where each row's record begins in `text`
    // Grown without zeroing first: every byte is written once, by the record it belongs to.
    std::vector<char, UninitializedAllocator<char>> text;
    bool ascending = true; // rowids in rising order, as a selection of a whole table reads them

    // Every row of a statement whose first column is the rowid (the statement of `selectSql`);
    // throws on an engine error.
    static RowStore readFrom(const Database& db, const QString& sql, const QStringList& params);
    // A selection of every column of `table`, rowid first, with an optional WHERE text.
    static QString selectSql(const QString& table, const QString& where = {});
    // The selection of one row of `table` by its rowid (bound as the one parameter).
    static QString rowSql(const QString& table);

    int size() const { return int(starts.size()); }
    // Inline: the grid, the totals and every search read each value through these two.
    std::int64_t rowid(int row) const;
    std::string_view value(int row, int column) const;
    // Makes `values` (one per field) row `row`'s new record; the values must not lie in `text`
    // itself, which may move.
    void setRecord(std::size_t row, const std::vector<std::string_view>& values);
    void appendRecord(std::int64_t rowid, const std::vector<std::string_view>& values);
    // A row's record as stored, to copy it whole into another result.
    std::string_view record(int row) const;
    void appendStored(std::int64_t rowid, std::string_view record);
    // Appends the statement's row (rowid first), noting what its values hold beyond text.
    void appendRow(const Statement& statement, RowBuffer& buffer);
    // Puts the statement's row (rowid first) in as row `row`.
    void insertRow(int row, const Statement& statement, RowBuffer& buffer);
    void eraseRow(int row);
    // Notes what the statement's row (rowid first) holds beyond text, without storing it.
    void noteSeen(const Statement& statement);
    // The flag a value of this storage sets.
    static std::uint8_t seenOf(Statement::Storage storage);
    void reserveRowids(std::size_t count) { rowids.reserve(count); }

private:
    // Each row's rowid. While one field's text is the rowid written out in every row (as an
    // INTEGER PRIMARY KEY's is), it is read from there rather than held twice.
    int rowidField = -1;
    std::vector<std::int64_t> rowids; // when no field holds them
    // After the last row was placed: notes its rowid.
    void noteRowid(std::int64_t rowid);
    // Holds the rowids of the rows before `count` in the list, as no field holds them now.
    void holdRowids(int count);
    void writeRecord(std::size_t row, const std::vector<std::string_view>& values);
};

inline std::string_view RowStore::value(int row, int column) const
{
    const char* p = text.data() + starts[std::size_t(row)];
    for (int c = 0;; ++c) {
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*p++);
            length |= std::size_t(byte & 0x7F) << shift;
            if (byte < 0x80)
                break;
        }
        if (c == column)
            return {p, length};
        p += length;
    }
}

inline std::int64_t RowStore::rowid(int row) const
{
    if (rowidField < 0)
        return rowids[std::size_t(row)];
    const std::string_view digits = value(row, rowidField);
    std::int64_t id = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return id;
}

} // namespace platform
