#include "dataset.h"

#include "errors.h"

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
    m_sql = QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        m_sql += QStringLiteral(" WHERE ") + where;
    m_params = params;
    m_wholeTable = where.isEmpty();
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
        while (length >= 0x80) {
            *out++ = char(0x80 | (length & 0x7F));
            length >>= 7;
        }
        *out++ = char(length);
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
    }
    text.resize(std::size_t(out - text.data()));
    starts[row] = std::uint32_t(start);
}

void Dataset::Rows::appendRecord(std::int64_t rowid, const std::vector<std::string_view>& values)
{
    if (!rowids.empty() && rowid <= rowids.back())
        ascending = false;
    starts.push_back(0);
    try {
        setRecord(starts.size() - 1, values);
    } catch (...) {
        starts.pop_back();
        throw;
    }
    rowids.push_back(rowid);
}

void Dataset::appendRow(Rows& rows, const Statement& statement, std::vector<std::string_view>& values)
{
    const int columns = int(rows.fields.size());
    values.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c)
        values[std::size_t(c)] = statement.columnUtf8(c + 1);
    rows.appendRecord(statement.columnInt64(0), values);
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
    // The old rows go first, so the two are never held at once. Room for the new ones is taken
    // at once, as much as the file could hold: memory that is never written costs nothing, and
    // rows that never move need no copying while they are read.
    m_kept.reset();
    const std::size_t fileBytes = db.fileBytes();
    const std::size_t rowsHint = fileBytes / 8 + 64;
    const std::size_t textHint = fileBytes + fileBytes / 8 + 4096;

    Statement statement(db, m_sql);
    statement.bindAll(m_params);
    const int columns = statement.columnCount();
    for (int c = 1; c < columns; ++c)
        m_rows.fields.append(statement.columnName(c));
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
    m_current = m_rows.rowids.empty() ? -1 : 0;
    m_eof = m_rows.rowids.empty();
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
        const std::optional<Database::ChangeStamp> before =
            m_kept ? stampInStep(m_kept->wholeTable, m_kept->stamp) : std::nullopt;
        std::optional<PlainRowWriter> plain;
        const int written = writer(db, plain).insertRow(m_table, columns, values, rowid);
        if (before)
            followInsert(db, rowid, written, *before);
        else
            m_kept.reset();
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

std::optional<Database::ChangeStamp> Dataset::stampAfterOwnWrite(const QString& table, const Rows& rows,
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
        // A conflict resolved by replacing deletes a row without counting it: the count shows it.
        Statement count(db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table));
        if (!count.step() || count.columnInt64(0) != std::int64_t(rows.rowids.size()))
            return std::nullopt;
        if (checkRow >= 0) {
            // The row as the table stores it now, which a column's type may have changed.
            Statement row(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(table)
                    + QStringLiteral(" WHERE rowid = ?"));
            row.bind(1, rows.rowids[std::size_t(checkRow)]);
            const int columns = int(rows.fields.size());
            if (!row.step() || row.columnCount() != columns + 1)
                return std::nullopt;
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

void Dataset::followInsert(const Database& db, std::int64_t rowid, int written,
                           const Database::ChangeStamp& before) noexcept
{
    KeptResult& kept = *m_kept;
    // Only a row past every kept one can be new: the kept rows were the whole table until now.
    if (!kept.rows.rowids.empty() && rowid <= kept.rows.rowids.back()) {
        m_kept.reset();
        return;
    }
    try {
        Statement row(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(kept.table)
                + QStringLiteral(" WHERE rowid = ?"));
        row.bind(1, rowid);
        if (!row.step() || row.columnCount() != kept.rows.fields.size() + 1) {
            m_kept.reset();
            return;
        }
        std::vector<std::string_view> values;
        appendRow(kept.rows, row, values);
    } catch (...) {
        m_kept.reset();
        return;
    }
    const std::optional<Database::ChangeStamp> after = stampAfterOwnWrite(kept.table, kept.rows, before, -1, written);
    if (after)
        kept.stamp = *after;
    else
        m_kept.reset();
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
    m_state = m_rows.rowids.empty() ? State::Insert : State::Edit;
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
        RowWriter& rowWriter = writer(db, plain);
        if (m_state == State::Edit) {
            if (!columns.isEmpty()) {
                const int written =
                    rowWriter.updateRow(m_table, m_rows.rowids[std::size_t(m_current)], columns, values);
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
            std::vector<std::string_view> record;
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
    if (m_rows.rowids.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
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
