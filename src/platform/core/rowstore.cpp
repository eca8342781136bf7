#include "platform/core/rowstore.h"

#include "platform/core/errors.h"
#include "platform/core/hugepages.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>

namespace platform {

namespace {

// An integer written out as the engine writes it as text.
std::string_view integerText(std::int64_t value, std::array<char, 24>& digits)
{
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return {digits.data(), std::size_t(written.ptr - digits.data())};
}

} // namespace

QString RowStore::selectSql(const QString& table, const QString& where)
{
    QString sql = QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

QString RowStore::rowSql(const QString& table)
{
    return selectSql(table, QStringLiteral("rowid = ?"));
}

RowStore RowStore::readFrom(const Database& db, const QString& sql, const QStringList& params)
{
    // Room for the rows is taken at once, as much as the file could hold: memory that is never
    // written costs nothing, and rows that never move need no copying while they are read.
    const std::size_t fileBytes = db.fileBytes();
    const std::size_t rowsHint = fileBytes / 8 + 64;
    const std::size_t textHint = fileBytes + fileBytes / 8 + 4096;

    const Database::ScanOnly scan(db);
    Statement statement(db, sql);
    statement.bindAll(params);
    RowStore rows;
    const int columns = statement.columnCount();
    for (int c = 1; c < columns; ++c)
        rows.fields.append(statement.columnName(c));
    rows.seen.assign(std::size_t(rows.fields.size()), 0);
    try {
        rows.reserveRowids(rowsHint);
        rows.starts.reserve(rowsHint);
        rows.text.reserve(textHint);
        // Huge pages only where the text will surely reach: a huge page barely used would be held
        // whole.
        preferHugePages(rows.text.data(), std::min(rows.text.capacity(), fileBytes / 4 * 3));
    } catch (const std::bad_alloc&) {
        // Only a head start: the rows then grow as they are read.
    }
    RowBuffer buffer;
    while (statement.step())
        rows.appendRow(statement, buffer);
    return rows;
}

void RowStore::setRecord(std::size_t row, const std::vector<std::string_view>& values)
{
    // A field that no longer shows the row's rowid cannot stand for it.
    if (rowidField >= 0
        && (std::size_t(rowidField) >= values.size() || values[std::size_t(rowidField)] != value(int(row), rowidField)))
        holdRowids(size());
    writeRecord(row, values);
}

void RowStore::writeRecord(std::size_t row, const std::vector<std::string_view>& values)
{
    const auto lengthBytes = [](std::size_t length) {
        std::size_t bytes = 1;
        for (; length >= 0x80; length >>= 7)
            ++bytes;
        return bytes;
    };
    std::size_t size = 0;
    for (const std::string_view value : values)
        size += lengthBytes(value.size()) + value.size();
    // Records are found by 32-bit offsets.
    if (text.size() + size > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("Not enough memory for the result"));
    const std::size_t start = text.size();
    // One resize for the whole record, then the bytes are written in place.
    text.resize(start + size);
    char* out = text.data() + start;
    for (const std::string_view value : values) {
        std::size_t length = value.size();
        while (length >= 0x80) {
            *out++ = char(0x80 | (length & 0x7F));
            length >>= 7;
        }
        *out++ = char(length);
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
    }
    starts[row] = std::uint32_t(start);
}

void RowStore::appendRecord(std::int64_t rowid, const std::vector<std::string_view>& values)
{
    if (size() > 0 && rowid <= this->rowid(size() - 1))
        ascending = false;
    starts.push_back(0);
    try {
        writeRecord(starts.size() - 1, values);
        noteRowid(rowid);
    } catch (...) {
        starts.pop_back();
        throw;
    }
}

std::string_view RowStore::record(int row) const
{
    const std::string_view lastValue = value(row, int(fields.size()) - 1);
    const char* begin = text.data() + starts[std::size_t(row)];
    return {begin, std::size_t(lastValue.data() + lastValue.size() - begin)};
}

void RowStore::appendStored(std::int64_t rowid, std::string_view record)
{
    if (text.size() + record.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("Not enough memory for the result"));
    if (size() > 0 && rowid <= this->rowid(size() - 1))
        ascending = false;
    starts.push_back(std::uint32_t(text.size()));
    try {
        text.insert(text.end(), record.begin(), record.end());
        noteRowid(rowid);
    } catch (...) {
        starts.pop_back();
        throw;
    }
}

void RowStore::appendRow(const Statement& statement, RowBuffer& buffer)
{
    const int columns = int(fields.size());
    seen.resize(std::size_t(columns), 0);
    buffer.values.resize(std::size_t(columns));
    buffer.integers.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c) {
        // Asked before the value is read as text, which may convert it.
        const Statement::Storage storage = statement.columnStorage(c + 1);
        seen[std::size_t(c)] |= seenOf(storage);
        std::string_view& value = buffer.values[std::size_t(c)];
        if (storage == Statement::Storage::Null)
            value = {};
        else if (storage == Statement::Storage::Integer)
            // Written as the engine writes an integer as text, without its conversion's allocation.
            value = integerText(statement.columnInt64(c + 1), buffer.integers[std::size_t(c)]);
        else
            value = statement.columnUtf8(c + 1);
    }
    appendRecord(statement.columnInt64(0), buffer.values);
}

void RowStore::insertRow(int row, const Statement& statement, RowBuffer& buffer)
{
    // Placed last, then moved into its place: records are found through `starts` alone.
    const bool wasAscending = ascending;
    appendRow(statement, buffer);
    ascending = wasAscending;
    const int last = size() - 1;
    if (row == last)
        return;
    const std::int64_t id = rowid(last);
    if (rowidField < 0) {
        rowids.pop_back();
        rowids.insert(rowids.begin() + row, id);
    }
    const std::uint32_t start = starts.back();
    starts.pop_back();
    starts.insert(starts.begin() + row, start);
}

void RowStore::eraseRow(int row)
{
    starts.erase(starts.begin() + row);
    if (rowidField < 0)
        rowids.erase(rowids.begin() + row);
}

void RowStore::noteRowid(std::int64_t rowid)
{
    const int row = size() - 1;
    std::array<char, 24> digits;
    const std::string_view asText = integerText(rowid, digits);
    if (rowidField >= 0 && value(row, rowidField) == asText)
        return;
    if (row == 0 && rowids.empty()) {
        for (int c = 0; c < fields.size(); ++c) {
            if (value(row, c) == asText) {
                rowidField = c;
                return;
            }
        }
        rowidField = -1;
    } else if (rowidField >= 0) {
        holdRowids(row);
    }
    rowids.push_back(rowid);
}

void RowStore::holdRowids(int count)
{
    std::vector<std::int64_t> held;
    held.reserve(std::max(starts.size(), rowids.capacity()));
    for (int row = 0; row < count; ++row)
        held.push_back(rowid(row));
    rowids = std::move(held);
    rowidField = -1;
}

std::uint8_t RowStore::seenOf(Statement::Storage storage)
{
    switch (storage) {
    case Statement::Storage::Null:
        return SeenNull;
    case Statement::Storage::Text:
        return 0;
    case Statement::Storage::Integer:
    case Statement::Storage::Other:
        break;
    }
    return SeenNotText;
}

void RowStore::noteSeen(const Statement& statement)
{
    seen.resize(std::size_t(fields.size()), 0);
    // Asked before the values are read as text, which may convert them.
    for (int c = 0; c < fields.size(); ++c)
        seen[std::size_t(c)] |= seenOf(statement.columnStorage(c + 1));
}

} // namespace platform
