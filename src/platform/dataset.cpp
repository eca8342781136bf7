/*
 * Reads the rows of one table (a whole table, a WHERE selection, or a LIKE search on one column)
 * into packed memory, and lets a caller browse, edit, insert and delete them through a RowWriter.
 * Each result carries the database's change stamp from when it was read. Close moves the rows into
 * m_kept, and a whole table can also stay in m_base, so a later open reuses them while the stamp
 * still matches instead of reading again. After its own writes the dataset keeps its stamp only
 * when stampAfterOwnWrite can show the file still matches the rows. A caller sets the statement
 * with setSelect or setSelectContaining and then calls open. Changes are made with edit and
 * setCurrentText, then finished with post or cancel.
 */
#include "dataset.h"

#include "errors.h"
#include "sqllike.h"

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

// Never returns: the message always carries the dataset's name as a prefix.
void Dataset::fail(const QString& text) const
{
    throw Error(m_name + QStringLiteral(": ") + text);
}

// An error already thrown by fail keeps its single prefix instead of gaining a second one.
void Dataset::failWith(const Error& error) const
{
    if (error.message().startsWith(m_name + QStringLiteral(": ")))
        throw error;
    fail(error.message());
}

// Throws when there is no open connection, so the dereference below only runs on an open database.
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

// close runs before the fields are reassigned, so keepResult stores the old rows under the old
// statement, parameters and table. The dataset stays closed until open is called.
void Dataset::setSelect(const QString& table, const QString& where, const QStringList& params)
{
    close();
    m_table = table;
    m_sql = QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        m_sql += QStringLiteral(" WHERE ") + where;
    m_params = params;
    // Only an unfiltered select counts as the whole table, which load and tableHasText can reuse.
    m_wholeTable = where.isEmpty();
    m_containing.reset();
}

// For text "ab" the pattern is "%ab%", bound as the single parameter.
void Dataset::setSelectContaining(const QString& table, const QString& column, const QString& text)
{
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    setSelect(table, quoteIdentifier(column) + QStringLiteral(" LIKE ?"), {pattern});
    // Set after setSelect, because setSelect clears it.
    m_containing = Containing{column, pattern.toStdString()};
}

// With no writer installed, a PlainRowWriter is built inside the caller's optional, so it lives
// only as long as that caller's scope.
RowWriter& Dataset::writer(const Database& db, std::optional<PlainRowWriter>& plain) const
{
    if (m_writer)
        return *m_writer;
    return plain.emplace(db);
}

// Leaves the dataset with no rows, no stamp, no pending values and no current row, at end of file.
void Dataset::resetResult()
{
    m_rows = Rows();
    m_rowsStamp.reset();
    m_pending.clear();
    m_modified = false;
    m_current = -1;
    m_eof = true;
}

// A record is its values back to back, each preceded by its length in 7-bit groups, lowest group
// first, with the high bit set on every byte but the last. For example, bytes 0xAC 0x02 give 44 +
// (2 << 7) = 300. Finding a column walks past every earlier value. There is no bounds check, so
// column must be below the field count.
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

// The record is always written at the end of text, even when it replaces an existing row; the old
// bytes stay where they are. Each value is given its length plus 10 bytes, the most a 64-bit
// length can take in 7-bit groups. The unused tail is cut off afterwards. starts[row] must already
// exist.
void Dataset::Rows::setRecord(std::size_t row, const std::vector<std::string_view>& values)
{
    std::size_t size = 0;
    for (const std::string_view value : values)
        size += value.size() + 10;
    // Records are found by 32-bit offsets.
    if (text.size() + size > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("Not enough memory for the result"));
    const std::size_t start = text.size();
    // One resize for the whole record, then the bytes are written in place.
    text.resize(start + size);
    char* out = text.data() + start;
    for (const std::string_view value : values) {
        std::size_t length = value.size();
        // For example, length 300 is written as 0xAC, then 300 >> 7 = 2 as 0x02.
        while (length >= 0x80) {
            *out++ = char(0x80 | (length & 0x7F));
            length >>= 7;
        }
        *out++ = char(length);
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
    }
    // Trims the over-estimate down to the bytes actually written.
    text.resize(std::size_t(out - text.data()));
    starts[row] = std::uint32_t(start);
}

// ascending stays true only while each rowid is larger than the last; stampAfterOwnWrite requires
// it.
void Dataset::Rows::appendRecord(std::int64_t rowid, const std::vector<std::string_view>& values)
{
    if (!rowids.empty() && rowid <= rowids.back())
        ascending = false;
    // The slot is pushed first because setRecord writes into starts[row]. On a throw it is popped,
    // so starts and rowids keep the same length.
    starts.push_back(0);
    try {
        setRecord(starts.size() - 1, values);
    } catch (...) {
        starts.pop_back();
        throw;
    }
    rowids.push_back(rowid);
}

// Returns the record's bytes from its first length byte to the end of its last value, ready to
// copy with appendStored.
std::string_view Dataset::Rows::record(int row) const
{
    const std::string_view lastValue = value(row, int(fields.size()) - 1);
    const char* begin = text.data() + starts[std::size_t(row)];
    return {begin, std::size_t(lastValue.data() + lastValue.size() - begin)};
}

// Copies an already encoded record as is, with no re-encoding and no per-value size estimate.
void Dataset::Rows::appendStored(std::int64_t rowid, std::string_view record)
{
    if (text.size() + record.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("Not enough memory for the result"));
    if (!rowids.empty() && rowid <= rowids.back())
        ascending = false;
    starts.push_back(std::uint32_t(text.size()));
    text.append(record);
    rowids.push_back(rowid);
}

// The flags are ORed over every row added, so a column that held a NULL or a non-text value
// anywhere stays marked. Result column c + 1 is used because column 0 is the rowid.
void Dataset::Rows::noteSeen(const Statement& statement)
{
    seen.resize(std::size_t(fields.size()), 0);
    // Asked before the values are read as text, which may convert them.
    for (int c = 0; c < fields.size(); ++c) {
        if (statement.columnIsNull(c + 1))
            seen[std::size_t(c)] |= SeenNull;
        else if (!statement.columnIsText(c + 1))
            seen[std::size_t(c)] |= SeenNotText;
    }
}

// The views point into the statement's current row and are copied by appendRecord before the next
// step. The caller's vector is reused so it is not reallocated for every row.
void Dataset::appendRow(Rows& rows, const Statement& statement, std::vector<std::string_view>& values)
{
    const int columns = int(rows.fields.size());
    rows.noteSeen(statement);
    values.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c)
        values[std::size_t(c)] = statement.columnUtf8(c + 1);
    rows.appendRecord(statement.columnInt64(0), values);
}

// Tries three sources in order: the kept result of the identical statement, then a kept whole
// table (used directly, or filtered for a LIKE search), and only then the file.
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
    // Without a stamp nothing in memory can be trusted, so the file is read.
    std::optional<KeptResult>* whole = stamp ? wholeTableAt(*stamp) : nullptr;
    if (whole) {
        if (m_wholeTable) {
            m_rows = std::move((*whole)->rows);
            m_rowsStamp = stamp;
            m_kept.reset();
            // When whole was m_base its rows have just been moved out; when it was m_kept, the
            // base copy is no longer needed.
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
    // is the file's, stays beside a selection read from the file. Room for the new ones is taken
    // at once, as much as the file could hold: memory that is never written costs nothing, and
    // rows that never move need no copying while they are read.
    if (whole && !m_wholeTable && whole != &m_base)
        m_base = std::move(*whole);
    else if (!whole || m_wholeTable)
        m_base.reset();
    m_kept.reset();
    const std::size_t fileBytes = db.fileBytes();
    // For example, an 80,000-byte file reserves room for 10,064 rows and 94,096 bytes of text.
    const std::size_t rowsHint = fileBytes / 8 + 64;
    const std::size_t textHint = fileBytes + fileBytes / 8 + 4096;

    Statement statement(db, m_sql);
    statement.bindAll(m_params);
    const int columns = statement.columnCount();
    // Starts at 1 so the rowid column is not listed as a field.
    for (int c = 1; c < columns; ++c)
        m_rows.fields.append(statement.columnName(c));
    m_rows.seen.assign(std::size_t(m_rows.fields.size()), 0);
    // Each read gets a new number, reported by wholeTable().
    m_rows.read = ++m_reads;
    try {
        m_rows.rowids.reserve(rowsHint);
        m_rows.starts.reserve(rowsHint);
        m_rows.text.reserve(textHint);
    } catch (const std::bad_alloc&) {
        // Only a head start: the rows then grow as they are read.
    }
    std::vector<std::string_view> values;
    while (statement.step())
        appendRow(m_rows, statement, values);
    m_rowsStamp = stamp;
}

// m_kept is checked before m_base. A match needs a whole-table result of the same table at exactly
// this stamp.
std::optional<Dataset::KeptResult>* Dataset::wholeTableAt(const Database::ChangeStamp& stamp)
{
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->wholeTable && (*kept)->table == m_table && (*kept)->stamp == stamp)
            return kept;
    }
    return nullptr;
}

// Filters in memory and returns nullopt, so load reads the file, when the column is unknown or the
// pattern is longer than kLikePatternLimit. Chosen rows keep their order and are copied byte for
// byte.
std::optional<Dataset::Rows> Dataset::containing(const Rows& whole) const
{
    const int column = whole.fields.indexOf(m_containing->column);
    const std::string& pattern = m_containing->pattern;
    if (column < 0 || pattern.size() > kLikePatternLimit)
        return std::nullopt;
    // NULL is never LIKE anything, but reads here as empty text.
    if ((whole.seen.at(std::size_t(column)) & Rows::SeenNull) && likeMatches(pattern, {}))
        return std::nullopt;
    Rows chosen;
    chosen.fields = whole.fields;
    chosen.seen = whole.seen;
    const int count = int(whole.rowids.size());
    for (int row = 0; row < count; ++row) {
        if (likeMatches(pattern, whole.value(row, column)))
            chosen.appendStored(whole.rowids[std::size_t(row)], whole.record(row));
    }
    return chosen;
}

// Gives the stamp and read number only while this whole-table result is open and still matches the
// file.
std::optional<Dataset::WholeTable> Dataset::wholeTable() const
{
    if (!m_wholeTable || m_state == State::Inactive || !m_rowsStamp || !m_database)
        return std::nullopt;
    const std::optional<Database::ChangeStamp> now = m_database->changeStamp();
    if (!now || *now != *m_rowsStamp)
        return std::nullopt;
    return WholeTable{*now, m_rows.read};
}

// Answers from memory and returns nullopt when memory cannot decide, leaving the question to the
// database. It looks at the open rows first, then m_kept, then m_base, and only at a whole table
// of this dataset's table at the current stamp.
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
    const int count = int(whole->rowids.size());
    for (int row = 0; row < count; ++row) {
        if (whole->value(row, index) == wanted)
            return true;
    }
    return false;
}

// Moves every stamp equal to before, open or kept, over to after, so those rows stay usable.
// Nothing changes when the connection or the data version differs between the two stamps.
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

// close keeps the current rows first, so load can take them back when nothing changed.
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
    // The first row becomes current, or no row is current when the result is empty.
    m_current = m_rows.rowids.empty() ? -1 : 0;
    m_eof = m_rows.rowids.empty();
    emit layoutChanged();
}

// Leaves the dataset closed. A kept whole table of this table is updated with the new row or
// dropped, never left stale.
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
        const int written = writer(db, plain).insertRow(m_table, columns, values, rowid);
        if (before) {
            followInsert(whole, db, rowid, written, *before);
        } else {
            // Nothing kept can be shown to match after the insert, so both are dropped.
            m_kept.reset();
            m_base.reset();
        }
    } catch (const Error& e) {
        failWith(e);
    }
    return rowid;
}

// Returns the current stamp only when it equals readStamp, meaning the rows matched the file right
// before a write.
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

namespace {

// Whether a write to `table` may resolve a conflict by replacing: its declaration says REPLACE
// anywhere (read generously: a word in a default text or a name counts too), or cannot be read.
bool mayReplaceOnConflict(const Database& db, const QString& table)
{
    Statement declaration(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
    declaration.bind(1, table);
    // A table whose declaration is not found is treated as one that may replace.
    if (!declaration.step())
        return true;
    // A plain substring test: a column named "replaced" counts too.
    return QString::fromUtf8(declaration.columnUtf8(0)).contains(QLatin1String("replace"), Qt::CaseInsensitive);
}

} // namespace

// Returns the stamp the rows may carry after this dataset's own write, or nullopt, and never
// throws. The write must account for exactly the change count: for example, before.totalChanges 10
// and written 1 require 11.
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
            // The table's row count must equal the number of rows held.
            Statement count(db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table));
            if (!count.step() || count.columnInt64(0) != std::int64_t(rows.rowids.size()))
                return std::nullopt;
        }
        if (checkRow >= 0) {
            // The row as the table stores it now, which a column's type may have changed.
            Statement row(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table)
                    + QStringLiteral(" WHERE rowid = ?"));
            row.bind(1, rows.rowids[std::size_t(checkRow)]);
            const int columns = int(rows.fields.size());
            if (!row.step() || row.columnCount() != columns + 1)
                return std::nullopt;
            // The re-read row may hold a NULL or non-text value, so the flags are updated before
            // comparing.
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

// Appends the inserted row to the kept whole table and moves its stamp forward. Any doubt or
// failure drops the kept table instead.
void Dataset::followInsert(std::optional<KeptResult>& whole, const Database& db, std::int64_t rowid, int written,
                           const Database::ChangeStamp& before) noexcept
{
    KeptResult& kept = *whole;
    // Only a row past every kept one can be new: the kept rows were the whole table until now.
    if (!kept.rows.rowids.empty() && rowid <= kept.rows.rowids.back()) {
        whole.reset();
        return;
    }
    try {
        Statement row(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(kept.table)
                + QStringLiteral(" WHERE rowid = ?"));
        row.bind(1, rowid);
        // The count includes the rowid column, hence the + 1.
        if (!row.step() || row.columnCount() != kept.rows.fields.size() + 1) {
            whole.reset();
            return;
        }
        std::vector<std::string_view> values;
        appendRow(kept.rows, row, values);
    } catch (...) {
        whole.reset();
        return;
    }
    // checkRow is -1: the row was just read from the file, so there is nothing to compare.
    const std::optional<Database::ChangeStamp> after = stampAfterOwnWrite(kept.table, kept.rows, before, -1, written);
    if (after)
        kept.stamp = *after;
    else
        whole.reset();
}

// The rows are moved, not copied, so the resetResult that follows in close does not lose them. A
// result with no stamp or no table is not kept.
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
    // Any pending edit is discarded here without being posted.
    resetResult();
    m_state = State::Inactive;
    emit layoutChanged();
}

// While m_disabled is above zero, moves emit nothing; enableControls emits once when the count
// drops back to zero.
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

// A modified edit is posted and an unmodified one is cancelled. When post throws, the caller's
// move does not happen.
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

// At the last row only eof is set. For example, with 3 rows and current 2, current stays 2. An
// empty result also just sets eof.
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

// An out-of-range row or the current row changes nothing, not even eof.
void Dataset::moveTo(int row)
{
    checkBrowseMode();
    if (row < 0 || row >= recordCount() || row == m_current)
        return;
    m_current = row;
    m_eof = false;
    announceMove();
}

// eof is set even when the current row is already last, in which case no signal is emitted.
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

// 0 means no current row.
std::int64_t Dataset::currentRowid() const
{
    if (m_current < 0 || m_current >= recordCount())
        return 0;
    return m_rows.rowids[std::size_t(m_current)];
}

// No bounds checks; callers check row and column first.
QString Dataset::cellText(int row, int column) const
{
    const std::string_view text = m_rows.value(row, column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Empty while inserting, since the new row is not among the stored rows. Returned views point into
// the text and last only until it grows or is reset.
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
    // In Edit or Insert, a value that was set wins over the stored one.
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
    // The row being edited shows its pending values.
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
    m_state = m_rows.rowids.empty() ? State::Insert : State::Edit;
    emit recordChanged();
}

// Setting a value, even an unchanged one, marks the row modified, so checkBrowseMode will post it.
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
    // Only the columns that were set are written.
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
        RowWriter& rowWriter = writer(db, plain);
        if (m_state == State::Edit) {
            if (!columns.isEmpty()) {
                const int written =
                    rowWriter.updateRow(m_table, m_rows.rowids[std::size_t(m_current)], columns, values);
                // The row's new record, from copies: the old values live in the text that grows.
                std::vector<std::string> record;
                for (int c = 0; c < fieldCount(); ++c) {
                    const std::optional<QString>& pending = m_pending[std::size_t(c)];
                    // Copies are needed because setRecord may reallocate text, which would leave
                    // views into the old values dangling.
                    record.push_back(pending ? pending->toStdString() : std::string(m_rows.value(m_current, c)));
                }
                m_rows.setRecord(std::size_t(m_current), std::vector<std::string_view>(record.begin(), record.end()));
                // Passing m_current makes the stored row be compared with the row written.
                m_rowsStamp = stampAfterOwnWrite(m_table, m_rows, before, m_current, written);
            }
        } else {
            std::int64_t rowid = 0;
            const int written = rowWriter.insertRow(m_table, columns, values, rowid);
            // Read the new row back, so the values the database supplied are shown too.
            Statement statement(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(m_table)
                    + QStringLiteral(" WHERE rowid = ?"));
            statement.bind(1, rowid);
            std::vector<std::string_view> record;
            // When the row cannot be read back, nothing is appended.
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
    // An insert changes the row count, so the whole layout is announced.
    if (inserted)
        emit layoutChanged();
    else
        emit recordChanged();
}

// Doing nothing outside Edit or Insert lets checkBrowseMode and deleteCurrent call this freely.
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
    if (m_rows.rowids.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Drops any pending edit of the row before it is deleted.
    cancel();
    const std::optional<Database::ChangeStamp> before = stampInStep(m_wholeTable, m_rowsStamp);
    m_rowsStamp.reset();
    int written = 0;
    try {
        const Database& db = database();
        std::optional<PlainRowWriter> plain;
        written = writer(db, plain).deleteRow(m_table, m_rows.rowids[std::size_t(m_current)]);
    } catch (const Error& e) {
        failWith(e);
    }
    // Only the index entries are removed; the record's bytes stay in text.
    m_rows.rowids.erase(m_rows.rowids.begin() + m_current);
    m_rows.starts.erase(m_rows.starts.begin() + m_current);
    if (m_rows.rowids.empty()) {
        m_current = -1;
        m_eof = true;
    } else if (m_current >= recordCount()) {
        m_current = recordCount() - 1;
    }
    m_rowsStamp = stampAfterOwnWrite(m_table, m_rows, before, -1, written);
    emit layoutChanged();
}

} // namespace platform
