#include "platform/core/dataset.h"

#include "platform/core/errors.h"
#include "platform/core/hugepages.h"
#include "platform/core/sqllike.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace platform {

Dataset::Dataset(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

void Dataset::fail(const QString& text) const
{
    throw Error(m_name + QStringLiteral(": ") + text);
}

void Dataset::failWith(const Error& error) const
{
    if (error.message().startsWith(m_name + QStringLiteral(": ")))
        throw error;
    fail(error.message());
}

const Database& Dataset::database() const
{
    if (!m_database || !m_database->isOpen())
        fail(QStringLiteral("Missing Connection or ConnectionString"));
    return *m_database;
}

void Dataset::checkActive() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::setSelect(const QString& table, const QString& where, const QStringList& params)
{
    close();
    m_table = table;
    m_sql = selectSql(table, where);
    m_params = params;
    m_wholeTable = where.isEmpty();
    m_containing.reset();
}

QString Dataset::selectSql(const QString& table, const QString& where)
{
    QString sql = QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

void Dataset::setSelectContaining(const QString& table, const QString& column, const QString& text)
{
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    setSelect(table, quoteIdentifier(column) + QStringLiteral(" LIKE ?"), {pattern});
    m_containing = Containing{column, pattern.toStdString()};
}

void Dataset::setSelectWholeParts(const QString& table, const QString& column, const QString& text)
{
    const std::string utf8 = text.toStdString();
    QStringList alternatives;
    QStringList patterns;
    for (const std::string& pattern : WholePartsPattern(utf8).globPatterns()) {
        alternatives.append(quoteIdentifier(column) + QStringLiteral(" GLOB ?"));
        patterns.append(QString::fromStdString(pattern));
    }
    setSelect(table, u'(' + alternatives.join(QStringLiteral(" OR ")) + u')', patterns);
    m_containing = Containing{column, utf8, true};
}

RowWriter& Dataset::writer(const Database& db, std::optional<PlainRowWriter>& plain) const
{
    if (m_writer)
        return *m_writer;
    return plain.emplace(db);
}

void Dataset::resetResult()
{
    m_rows = Rows();
    m_rowsStamp.reset();
    m_pending.clear();
    m_modified = false;
    m_current = -1;
    m_eof = true;
}

std::string_view Dataset::Rows::value(int row, int column) const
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

namespace {

// Whether a write to `table` may resolve a conflict by replacing: its declaration says REPLACE
// anywhere (read generously: a word in a default text or a name counts too), or cannot be read.
bool mayReplaceOnConflict(const Database& db, const QString& table)
{
    Statement declaration(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
    declaration.bind(1, table);
    if (!declaration.step())
        return true;
    return QString::fromUtf8(declaration.columnUtf8(0)).contains(QLatin1String("replace"), Qt::CaseInsensitive);
}

// Marks a write of the dataset's own for as long as it runs.
class OwnWrite {
public:
    explicit OwnWrite(bool& flag) : m_flag(flag) { m_flag = true; }
    ~OwnWrite() { m_flag = false; }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

private:
    bool& m_flag;
};

// An integer written out as the engine writes it as text.
std::string_view integerText(std::int64_t value, std::array<char, 24>& digits)
{
    const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return {digits.data(), std::size_t(written.ptr - digits.data())};
}

} // namespace

std::int64_t Dataset::Rows::rowid(int row) const
{
    if (rowidField < 0)
        return rowids[std::size_t(row)];
    const std::string_view digits = value(row, rowidField);
    std::int64_t id = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return id;
}

void Dataset::Rows::setRecord(std::size_t row, const std::vector<std::string_view>& values)
{
    // A field that no longer shows the row's rowid cannot stand for it.
    if (rowidField >= 0
        && (std::size_t(rowidField) >= values.size() || values[std::size_t(rowidField)] != value(int(row), rowidField)))
        holdRowids(size());
    writeRecord(row, values);
}

void Dataset::Rows::writeRecord(std::size_t row, const std::vector<std::string_view>& values)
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

void Dataset::Rows::appendRecord(std::int64_t rowid, const std::vector<std::string_view>& values)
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

std::string_view Dataset::Rows::record(int row) const
{
    const std::string_view lastValue = value(row, int(fields.size()) - 1);
    const char* begin = text.data() + starts[std::size_t(row)];
    return {begin, std::size_t(lastValue.data() + lastValue.size() - begin)};
}

void Dataset::Rows::appendStored(std::int64_t rowid, std::string_view record)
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

void Dataset::Rows::insertRow(int row, const Statement& statement, RowBuffer& buffer)
{
    // Placed last, then moved into its place: records are found through `starts` alone.
    const bool wasAscending = ascending;
    appendRow(*this, statement, buffer);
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

void Dataset::Rows::eraseRow(int row)
{
    starts.erase(starts.begin() + row);
    if (rowidField < 0)
        rowids.erase(rowids.begin() + row);
}

void Dataset::Rows::noteRowid(std::int64_t rowid)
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

void Dataset::Rows::holdRowids(int count)
{
    std::vector<std::int64_t> held;
    held.reserve(std::max(starts.size(), rowids.capacity()));
    for (int row = 0; row < count; ++row)
        held.push_back(rowid(row));
    rowids = std::move(held);
    rowidField = -1;
}

std::uint8_t Dataset::Rows::seenOf(Statement::Storage storage)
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

void Dataset::Rows::noteSeen(const Statement& statement)
{
    seen.resize(std::size_t(fields.size()), 0);
    // Asked before the values are read as text, which may convert them.
    for (int c = 0; c < fields.size(); ++c)
        seen[std::size_t(c)] |= seenOf(statement.columnStorage(c + 1));
}

void Dataset::appendRow(Rows& rows, const Statement& statement, RowBuffer& buffer)
{
    const int columns = int(rows.fields.size());
    rows.seen.resize(std::size_t(columns), 0);
    buffer.values.resize(std::size_t(columns));
    buffer.integers.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c) {
        // Asked before the value is read as text, which may convert it.
        const Statement::Storage storage = statement.columnStorage(c + 1);
        rows.seen[std::size_t(c)] |= Rows::seenOf(storage);
        std::string_view& value = buffer.values[std::size_t(c)];
        if (storage == Statement::Storage::Null)
            value = {};
        else if (storage == Statement::Storage::Integer)
            // Written as the engine writes an integer as text, without its conversion's allocation.
            value = integerText(statement.columnInt64(c + 1), buffer.integers[std::size_t(c)]);
        else
            value = statement.columnUtf8(c + 1);
    }
    rows.appendRecord(statement.columnInt64(0), buffer.values);
}

void Dataset::load(const Database& db)
{
    // Stamped before the read: a commit that lands between the two makes the stamp stale, which
    // only costs a read, never shows old rows.
    const std::optional<Database::ChangeStamp> stamp = db.changeStamp();
    const bool sameStatement = m_kept && m_kept->sql == m_sql && m_kept->params == m_params;
    if (sameStatement && stamp && m_kept->stamp == *stamp) {
        m_rows = std::move(m_kept->rows);
        m_rowsStamp = stamp;
        m_kept.reset();
        return;
    }
    std::optional<KeptResult>* whole = stamp ? wholeTableAt(*stamp) : nullptr;
    if (whole) {
        if (m_wholeTable) {
            m_rows = std::move((*whole)->rows);
            m_rowsStamp = stamp;
            m_kept.reset();
            m_base.reset();
            return;
        }
        if (m_containing) {
            if (std::optional<Rows> chosen = containing((*whole)->rows)) {
                // The whole table stays beside the rows chosen from it, for the next selection.
                if (whole != &m_base)
                    m_base = std::move(*whole);
                m_kept.reset();
                m_rows = std::move(*chosen);
                m_rowsStamp = stamp;
                return;
            }
        }
    }
    // The old rows go first, so the two are never held at once; only the whole table, while it
    // is the file's, stays beside a selection read from the file.
    if (whole && !m_wholeTable && whole != &m_base)
        m_base = std::move(*whole);
    else if (!whole || m_wholeTable)
        m_base.reset();
    m_kept.reset();
    m_rows = readRows(db, m_sql, m_params);
    m_rows.read = ++m_reads;
    m_rowsStamp = stamp;
}

Dataset::Rows Dataset::readRows(const Database& db, const QString& sql, const QStringList& params)
{
    // Room for the rows is taken at once, as much as the file could hold: memory that is never
    // written costs nothing, and rows that never move need no copying while they are read.
    const std::size_t fileBytes = db.fileBytes();
    const std::size_t rowsHint = fileBytes / 8 + 64;
    const std::size_t textHint = fileBytes + fileBytes / 8 + 4096;

    const Database::ScanOnly scan(db);
    Statement statement(db, sql);
    statement.bindAll(params);
    Rows rows;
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
        appendRow(rows, statement, buffer);
    return rows;
}

Dataset::ReadAhead::ReadAhead() = default;
Dataset::ReadAhead::~ReadAhead() = default;
Dataset::ReadAhead::ReadAhead(ReadAhead&&) noexcept = default;
Dataset::ReadAhead& Dataset::ReadAhead::operator=(ReadAhead&&) noexcept = default;

Dataset::ReadAhead Dataset::readAhead(const Database& db, const QString& table)
{
    ReadAhead ahead;
    const QString sql = selectSql(table, {});
    // Stamped before the read, as an open does.
    const std::optional<Database::ChangeStamp> stamp = db.changeStamp();
    if (!stamp)
        return ahead;
    ahead.m_result = std::make_unique<KeptResult>(KeptResult{sql, {}, table, true, *stamp, readRows(db, sql, {})});
    return ahead;
}

void Dataset::keepReadAhead(ReadAhead ahead)
{
    if (!ahead.m_result || m_state != State::Inactive)
        return;
    ahead.m_result->rows.read = ++m_reads;
    m_kept = std::move(*ahead.m_result);
}

std::optional<Dataset::KeptResult>* Dataset::wholeTableAt(const Database::ChangeStamp& stamp)
{
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->wholeTable && (*kept)->table == m_table && (*kept)->stamp == stamp)
            return kept;
    }
    return nullptr;
}

std::optional<Dataset::Rows> Dataset::containing(const Rows& whole) const
{
    const int column = whole.fields.indexOf(m_containing->column);
    const std::string& pattern = m_containing->pattern;
    if (column < 0 || pattern.size() > kLikePatternLimit)
        return std::nullopt;
    if (m_containing->wholeParts)
        return wholeParts(whole, column);
    // NULL is never LIKE anything, but reads here as empty text.
    if ((whole.seen.at(std::size_t(column)) & Rows::SeenNull) && likeMatches(pattern, {}))
        return std::nullopt;
    Rows chosen;
    chosen.fields = whole.fields;
    chosen.seen = whole.seen;
    const LikePattern like(pattern);
    const int count = whole.size();
    for (int row = 0; row < count; ++row) {
        if (like.matches(whole.value(row, column)))
            chosen.appendStored(whole.rowid(row), whole.record(row));
    }
    return chosen;
}

std::optional<Dataset::Rows> Dataset::wholeParts(const Rows& whole, int column) const
{
    const std::string& text = m_containing->pattern;
    const WholePartsPattern parts(text);
    // NULL matches no GLOB, but reads here as empty text; the engine reads a pattern only up to a
    // NUL byte, and refuses a long one.
    if (text.find('\0') != std::string::npos
        || ((whole.seen.at(std::size_t(column)) & Rows::SeenNull) && parts.matches({})))
        return std::nullopt;
    for (const std::string& glob : parts.globPatterns()) {
        if (glob.size() > kLikePatternLimit)
            return std::nullopt;
    }
    Rows chosen;
    chosen.fields = whole.fields;
    chosen.seen = whole.seen;
    const int count = whole.size();
    for (int row = 0; row < count; ++row) {
        if (parts.matches(whole.value(row, column)))
            chosen.appendStored(whole.rowid(row), whole.record(row));
    }
    return chosen;
}

std::optional<Dataset::WholeTable> Dataset::wholeTable() const
{
    if (!m_wholeTable || m_state == State::Inactive || !m_rowsStamp || !m_database)
        return std::nullopt;
    const std::optional<Database::ChangeStamp> now = m_database->changeStamp();
    if (!now || *now != *m_rowsStamp)
        return std::nullopt;
    return WholeTable{*now, m_rows.read};
}

std::optional<bool> Dataset::tableHasText(const QString& column, const QString& text) const
{
    if (!m_database)
        return std::nullopt;
    const std::optional<Database::ChangeStamp> now = m_database->changeStamp();
    if (!now)
        return std::nullopt;
    const Rows* whole = nullptr;
    if (m_wholeTable && m_state != State::Inactive && m_rowsStamp == now)
        whole = &m_rows;
    for (const std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (!whole && *kept && (*kept)->wholeTable && (*kept)->table == m_table && (*kept)->stamp == *now)
            whole = &(*kept)->rows;
    }
    const int index = whole ? whole->fields.indexOf(column) : -1;
    // Only text compares as bytes: a NULL, a number or a blob would need the engine's rules.
    if (index < 0 || whole->seen.at(std::size_t(index)) != 0)
        return std::nullopt;
    const std::string wanted = text.toStdString();
    const int count = whole->size();
    for (int row = 0; row < count; ++row) {
        if (whole->value(row, index) == wanted)
            return true;
    }
    return false;
}

void Dataset::followWriteElsewhere(const Database::ChangeStamp& before, const Database::ChangeStamp& after)
{
    if (after.openId != before.openId || after.dataVersion != before.dataVersion)
        return;
    if (m_rowsStamp == before)
        m_rowsStamp = after;
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->stamp == before)
            (*kept)->stamp = after;
    }
}

void Dataset::followRowsChanged(const QString& table, const Database::ChangeStamp& before,
                                const Database::ChangeStamp& after, const RowChanges& changes)
{
    // This dataset's own writes follow themselves, row by row as they are made.
    if (m_ownWrite || table != m_table || after.openId != before.openId || after.dataVersion != before.dataVersion)
        return;
    const bool showing = m_state == State::Browse && m_wholeTable && m_rowsStamp == before && !m_modified;
    std::vector<Rows*> wholes;
    if (showing)
        wholes.push_back(&m_rows);
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->wholeTable && (*kept)->table == table && (*kept)->stamp == before)
            wholes.push_back(&(*kept)->rows);
    }
    if (wholes.empty())
        return;
    bool followed = m_database && writesOnlyWhatTheyName(*m_database, table);
    for (Rows* rows : wholes) {
        if (followed && !applyRowChanges(*m_database, table, *rows, changes))
            followed = false;
    }
    if (!followed) {
        // Rows that could not be followed are read again when next opened.
        if (showing)
            m_rowsStamp.reset();
        for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
            if (*kept && (*kept)->table == table && (*kept)->stamp == before)
                kept->reset();
        }
        return;
    }
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->table == table && (*kept)->stamp == before)
            (*kept)->stamp = after;
    }
    if (showing) {
        m_rowsStamp = after;
        m_pending.assign(std::size_t(fieldCount()), std::nullopt);
        m_current = std::min(m_current, recordCount() - 1);
        if (m_current < 0 && recordCount() > 0)
            m_current = 0;
        m_eof = recordCount() == 0 || (m_eof && m_current == recordCount() - 1);
        emit layoutChanged();
    }
}

bool Dataset::writesOnlyWhatTheyName(const Database& db, const QString& table)
{
    try {
        // A trigger writes rows that nobody names; replacing on a conflict deletes some.
        Statement triggers(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"));
        return triggers.step() && triggers.columnInt64(0) == 0 && !mayReplaceOnConflict(db, table);
    } catch (...) {
        return false;
    }
}

bool Dataset::applyRowChanges(const Database& db, const QString& table, Rows& rows, const RowChanges& changes) noexcept
{
    if (!rows.ascending)
        return false;
    try {
        const auto position = [&rows](std::int64_t rowid) {
            int low = 0;
            int high = rows.size();
            while (low < high) {
                const int middle = low + (high - low) / 2;
                if (rows.rowid(middle) < rowid)
                    low = middle + 1;
                else
                    high = middle;
            }
            return low;
        };
        Statement read(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table)
                + QStringLiteral(" WHERE rowid = ?"));
        RowBuffer buffer;
        for (const std::vector<std::int64_t>* ids : {&changes.deleted, &changes.updated, &changes.inserted}) {
            for (const std::int64_t id : *ids) {
                int row = position(id);
                const bool present = row < rows.size() && rows.rowid(row) == id;
                if (present)
                    rows.eraseRow(row);
                if (ids == &changes.deleted)
                    continue;
                // A row that is there now, as the table holds it; one written but gone took
                // another rowid, which the change does not name.
                read.reset();
                read.bind(1, id);
                if (!read.step() || read.columnCount() != rows.fields.size() + 1)
                    return false;
                rows.insertRow(row, read, buffer);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void Dataset::open()
{
    close();
    if (m_table.isEmpty())
        fail(QStringLiteral("CommandText does not return a result set"));
    try {
        load(database());
    } catch (const Error& e) {
        // A failed open leaves the dataset closed.
        resetResult();
        failWith(e);
    }
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_state = State::Browse;
    m_current = m_rows.size() == 0 ? -1 : 0;
    m_eof = m_rows.size() == 0;
    emit layoutChanged();
}

std::int64_t Dataset::insertRow(const QStringList& columns, const QStringList& values)
{
    close();
    if (m_table.isEmpty())
        fail(QStringLiteral("CommandText does not return a result set"));
    std::int64_t rowid = 0;
    try {
        const Database& db = database();
        // A kept whole table that the insert adds one row to stays usable with that row added.
        std::optional<KeptResult>& whole = m_kept && m_kept->wholeTable ? m_kept : m_base;
        const std::optional<Database::ChangeStamp> before =
            whole && whole->table == m_table ? stampInStep(whole->wholeTable, whole->stamp) : std::nullopt;
        std::optional<PlainRowWriter> plain;
        const OwnWrite own(m_ownWrite);
        const int written = writer(db, plain).insertRow(m_table, columns, values, rowid);
        if (before) {
            followInsert(whole, db, rowid, written, *before);
        } else {
            m_kept.reset();
            m_base.reset();
        }
    } catch (const Error& e) {
        failWith(e);
    }
    return rowid;
}

std::optional<Database::ChangeStamp> Dataset::stampInStep(bool wholeTable,
                                                          const std::optional<Database::ChangeStamp>& readStamp) const
{
    if (!wholeTable || !readStamp || !m_database)
        return std::nullopt;
    std::optional<Database::ChangeStamp> now = m_database->changeStamp();
    if (!now || *now != *readStamp)
        return std::nullopt;
    return now;
}


std::optional<Database::ChangeStamp> Dataset::stampAfterOwnWrite(const QString& table, Rows& rows,
                                                                 const std::optional<Database::ChangeStamp>& before,
                                                                 int checkRow, int written) const
{
    if (!before || !rows.ascending || !m_database)
        return std::nullopt;
    try {
        const Database& db = *m_database;
        // Just the write's row changes on this connection and no commit by another: the write was all.
        std::optional<Database::ChangeStamp> after = db.changeStamp();
        if (!after || after->openId != before->openId || after->dataVersion != before->dataVersion
            || after->totalChanges != before->totalChanges + written)
            return std::nullopt;
        // A conflict resolved by replacing deletes a row without counting it. Only the table's own
        // declaration can ask for that (the writes never do), and then the rows are counted.
        if (mayReplaceOnConflict(db, table)) {
            Statement count(db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table));
            if (!count.step() || count.columnInt64(0) != std::int64_t(rows.size()))
                return std::nullopt;
        }
        if (checkRow >= 0) {
            // The row as the table stores it now, which a column's type may have changed.
            Statement row(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table)
                    + QStringLiteral(" WHERE rowid = ?"));
            row.bind(1, rows.rowid(checkRow));
            const int columns = int(rows.fields.size());
            if (!row.step() || row.columnCount() != columns + 1)
                return std::nullopt;
            rows.noteSeen(row);
            for (int c = 0; c < columns; ++c) {
                if (row.columnUtf8(c + 1) != rows.value(checkRow, c))
                    return std::nullopt;
            }
        }
        return after;
    } catch (...) {
        // Following the write is only a saving: when it cannot be shown sound, the rows are read.
        return std::nullopt;
    }
}

void Dataset::followInsert(std::optional<KeptResult>& whole, const Database& db, std::int64_t rowid, int written,
                           const Database::ChangeStamp& before) noexcept
{
    KeptResult& kept = *whole;
    // Only a row past every kept one can be new: the kept rows were the whole table until now.
    if (kept.rows.size() > 0 && rowid <= kept.rows.rowid(kept.rows.size() - 1)) {
        whole.reset();
        return;
    }
    try {
        Statement row(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(kept.table)
                + QStringLiteral(" WHERE rowid = ?"));
        row.bind(1, rowid);
        if (!row.step() || row.columnCount() != kept.rows.fields.size() + 1) {
            whole.reset();
            return;
        }
        RowBuffer buffer;
        appendRow(kept.rows, row, buffer);
    } catch (...) {
        whole.reset();
        return;
    }
    const std::optional<Database::ChangeStamp> after = stampAfterOwnWrite(kept.table, kept.rows, before, -1, written);
    if (after)
        kept.stamp = *after;
    else
        whole.reset();
}

void Dataset::keepResult()
{
    if (!m_rowsStamp || m_table.isEmpty()) {
        m_kept.reset();
        return;
    }
    m_kept = KeptResult{m_sql, m_params, m_table, m_wholeTable, *m_rowsStamp, std::move(m_rows)};
}

void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    // Closing drops a change that was not posted; the rows as read are kept for the next open.
    keepResult();
    resetResult();
    m_state = State::Inactive;
    emit layoutChanged();
}

void Dataset::announceMove()
{
    if (m_disabled == 0)
        emit currentRowChanged();
}

void Dataset::enableControls()
{
    if (m_disabled > 0 && --m_disabled == 0)
        emit currentRowChanged();
}

void Dataset::checkBrowseMode()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_modified)
            post();
        else
            cancel();
    }
}

void Dataset::next()
{
    checkBrowseMode();
    if (m_current >= 0 && m_current + 1 < recordCount()) {
        ++m_current;
        m_eof = false;
        announceMove();
    } else {
        m_eof = true;
    }
}

void Dataset::moveTo(int row)
{
    checkBrowseMode();
    if (row < 0 || row >= recordCount() || row == m_current)
        return;
    m_current = row;
    m_eof = false;
    announceMove();
}

void Dataset::last()
{
    checkBrowseMode();
    if (recordCount() == 0)
        return;
    m_eof = true;
    if (m_current == recordCount() - 1)
        return;
    m_current = recordCount() - 1;
    announceMove();
}

std::int64_t Dataset::currentRowid() const
{
    return rowidAt(m_current);
}

std::int64_t Dataset::rowidAt(int row) const
{
    if (row < 0 || row >= recordCount())
        return 0;
    return m_rows.rowid(row);
}

QString Dataset::cellText(int row, int column) const
{
    const std::string_view text = m_rows.value(row, column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string_view Dataset::storedUtf8(int column) const
{
    if (m_current < 0 || m_state == State::Insert || column < 0 || column >= fieldCount())
        return {};
    return m_rows.value(m_current, column);
}

std::string_view Dataset::storedUtf8(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return {};
    return m_rows.value(row, column);
}

QString Dataset::currentText(int column) const
{
    if (column < 0 || column >= fieldCount())
        return {};
    if ((m_state == State::Edit || m_state == State::Insert) && m_pending[std::size_t(column)])
        return *m_pending[std::size_t(column)];
    if (m_state == State::Insert || m_current < 0)
        return {};
    return cellText(m_current, column);
}

QString Dataset::fieldByName(const QString& field) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        fail(QStringLiteral("Field '%1' not found").arg(field));
    return currentText(column);
}

QString Dataset::displayText(int row, int column) const
{
    if (row == m_current && m_state == State::Edit)
        return currentText(column);
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return {};
    return cellText(row, column);
}

void Dataset::edit()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_modified = false;
    // There is no row to edit in an empty result: a new row is begun instead.
    m_state = m_rows.size() == 0 ? State::Insert : State::Edit;
    emit recordChanged();
}

void Dataset::setCurrentText(int column, const QString& text)
{
    if (m_state != State::Edit && m_state != State::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= fieldCount())
        fail(QStringLiteral("Field index out of range"));
    m_pending[std::size_t(column)] = text;
    m_modified = true;
    emit recordChanged();
}

void Dataset::setFieldByName(const QString& field, const QString& text)
{
    const int column = fieldIndex(field);
    if (column < 0)
        fail(QStringLiteral("Field '%1' not found").arg(field));
    setCurrentText(column, text);
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    const Database& db = database();

    QStringList columns;
    QStringList values;
    for (int c = 0; c < fieldCount(); ++c) {
        if (m_pending[std::size_t(c)]) {
            columns.append(m_rows.fields.at(c));
            values.append(*m_pending[std::size_t(c)]);
        }
    }

    // The rows follow a write of their own only where the file can be shown to match them after it.
    const std::optional<Database::ChangeStamp> before =
        columns.isEmpty() && m_state == State::Edit ? std::nullopt : stampInStep(m_wholeTable, m_rowsStamp);
    if (!columns.isEmpty() || m_state == State::Insert)
        m_rowsStamp.reset();
    try {
        std::optional<PlainRowWriter> plain;
        const OwnWrite own(m_ownWrite);
        RowWriter& rowWriter = writer(db, plain);
        if (m_state == State::Edit) {
            if (!columns.isEmpty()) {
                const int written =
                    rowWriter.updateRow(m_table, m_rows.rowid(m_current), columns, values);
                // The row's new record, from copies: the old values live in the text that grows.
                std::vector<std::string> record;
                for (int c = 0; c < fieldCount(); ++c) {
                    const std::optional<QString>& pending = m_pending[std::size_t(c)];
                    record.push_back(pending ? pending->toStdString() : std::string(m_rows.value(m_current, c)));
                }
                m_rows.setRecord(std::size_t(m_current), std::vector<std::string_view>(record.begin(), record.end()));
                m_rowsStamp = stampAfterOwnWrite(m_table, m_rows, before, m_current, written);
            }
        } else {
            std::int64_t rowid = 0;
            const int written = rowWriter.insertRow(m_table, columns, values, rowid);
            // Read the new row back, so the values the database supplied are shown too.
            Statement statement(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(m_table)
                    + QStringLiteral(" WHERE rowid = ?"));
            statement.bind(1, rowid);
            RowBuffer record;
            if (statement.step() && statement.columnCount() == fieldCount() + 1)
                appendRow(m_rows, statement, record);
            m_current = recordCount() - 1;
            m_eof = false;
            m_rowsStamp = stampAfterOwnWrite(m_table, m_rows, before, -1, written);
        }
    } catch (const Error& e) {
        // The change stays pending, so the user can correct it or drop it.
        failWith(e);
    }

    const bool inserted = m_state == State::Insert;
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_modified = false;
    m_state = State::Browse;
    if (inserted)
        emit layoutChanged();
    else
        emit recordChanged();
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_modified = false;
    m_state = State::Browse;
    emit recordChanged();
}

void Dataset::deleteCurrent()
{
    checkActive();
    // A pending change of the row is dropped; a new, unposted row is simply abandoned.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_rows.size() == 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    cancel();
    const std::optional<Database::ChangeStamp> before = stampInStep(m_wholeTable, m_rowsStamp);
    m_rowsStamp.reset();
    int written = 0;
    try {
        const Database& db = database();
        std::optional<PlainRowWriter> plain;
        const OwnWrite own(m_ownWrite);
        written = writer(db, plain).deleteRow(m_table, m_rows.rowid(m_current));
    } catch (const Error& e) {
        failWith(e);
    }
    m_rows.eraseRow(m_current);
    if (m_rows.size() == 0) {
        m_current = -1;
        m_eof = true;
    } else if (m_current >= recordCount()) {
        m_current = recordCount() - 1;
    }
    m_rowsStamp = stampAfterOwnWrite(m_table, m_rows, before, -1, written);
    emit layoutChanged();
}

} // namespace platform
