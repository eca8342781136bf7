#include "dataset.h"

#include "errors.h"

#include <limits>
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
}

void Dataset::setCommand(const QString& sql, const QStringList& params)
{
    close();
    m_table.clear();
    m_sql = sql;
    m_params = params;
}

void Dataset::resetResult()
{
    m_fields.clear();
    m_rowids.clear();
    m_cells.clear();
    m_text.clear();
    m_pending.clear();
    m_modified = false;
    m_current = -1;
    m_eof = true;
}

void Dataset::appendRow(const Statement& statement)
{
    m_rowids.push_back(statement.columnInt64(0));
    const int columns = fieldCount();
    for (int c = 0; c < columns; ++c) {
        const std::string_view text = statement.columnUtf8(c + 1);
        if (m_text.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
            fail(QStringLiteral("Not enough memory for the result"));
        m_cells.push_back({std::uint32_t(m_text.size()), std::uint32_t(text.size())});
        m_text.append(text);
    }
}

void Dataset::open()
{
    close();
    if (m_table.isEmpty())
        fail(QStringLiteral("CommandText does not return a result set"));
    try {
        Statement statement(database(), m_sql);
        statement.bindAll(m_params);
        const int columns = statement.columnCount();
        for (int c = 1; c < columns; ++c)
            m_fields.append(statement.columnName(c));
        while (statement.step())
            appendRow(statement);
    } catch (const Error& e) {
        // A failed open leaves the dataset closed.
        resetResult();
        failWith(e);
    }
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_state = State::Browse;
    m_current = m_rowids.empty() ? -1 : 0;
    m_eof = m_rowids.empty();
    emit layoutChanged();
}

void Dataset::execSql()
{
    close();
    try {
        database().exec(m_sql, m_params);
    } catch (const Error& e) {
        failWith(e);
    }
}

void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    // Closing drops a change that was not posted.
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
    const Span span = m_cells[std::size_t(row) * std::size_t(fieldCount()) + std::size_t(column)];
    return QString::fromUtf8(m_text.data() + span.offset, qsizetype(span.length));
}

std::string_view Dataset::storedUtf8(int column) const
{
    if (m_current < 0 || m_state == State::Insert || column < 0 || column >= fieldCount())
        return {};
    const Span span = m_cells[std::size_t(m_current) * std::size_t(fieldCount()) + std::size_t(column)];
    return {m_text.data() + span.offset, span.length};
}

std::string_view Dataset::storedUtf8(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return {};
    const Span span = m_cells[std::size_t(row) * std::size_t(fieldCount()) + std::size_t(column)];
    return {m_text.data() + span.offset, span.length};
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
    m_state = m_rowids.empty() ? State::Insert : State::Edit;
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

void Dataset::storeText(std::size_t cell, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (m_text.size() + std::size_t(utf8.size()) > std::numeric_limits<std::uint32_t>::max())
        fail(QStringLiteral("Not enough memory for the result"));
    m_cells[cell] = {std::uint32_t(m_text.size()), std::uint32_t(utf8.size())};
    m_text.append(utf8.constData(), std::size_t(utf8.size()));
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
            columns.append(quoteIdentifier(m_fields.at(c)));
            values.append(*m_pending[std::size_t(c)]);
        }
    }

    try {
        if (m_state == State::Edit) {
            if (!columns.isEmpty()) {
                QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(m_table) + QStringLiteral(" SET ")
                    + columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?");
                Statement statement(db, sql);
                statement.bindAll(values);
                statement.bind(int(values.size()) + 1, m_rowids[std::size_t(m_current)]);
                while (statement.step()) {
                }
                if (db.changes() != 1)
                    fail(QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read"));
                const std::size_t base = std::size_t(m_current) * std::size_t(fieldCount());
                for (int c = 0; c < fieldCount(); ++c) {
                    if (m_pending[std::size_t(c)])
                        storeText(base + std::size_t(c), *m_pending[std::size_t(c)]);
                }
            }
        } else {
            QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(m_table);
            if (columns.isEmpty()) {
                sql += QStringLiteral(" DEFAULT VALUES");
            } else {
                QStringList marks;
                for (int i = 0; i < columns.size(); ++i)
                    marks.append(QStringLiteral("?"));
                sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                    + marks.join(QStringLiteral(", ")) + u')';
            }
            db.exec(sql, values);
            // Read the new row back, so the values the database supplied are shown too.
            Statement statement(db, QStringLiteral("SELECT rowid, * FROM ") + quoteIdentifier(m_table)
                    + QStringLiteral(" WHERE rowid = ?"));
            statement.bind(1, db.lastInsertRowid());
            if (statement.step() && statement.columnCount() == fieldCount() + 1)
                appendRow(statement);
            m_current = recordCount() - 1;
            m_eof = false;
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
    if (m_rowids.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    cancel();
    try {
        Statement statement(database(), QStringLiteral("DELETE FROM ") + quoteIdentifier(m_table)
                + QStringLiteral(" WHERE rowid = ?"));
        statement.bind(1, m_rowids[std::size_t(m_current)]);
        while (statement.step()) {
        }
    } catch (const Error& e) {
        failWith(e);
    }
    const auto columns = std::ptrdiff_t(fieldCount());
    m_rowids.erase(m_rowids.begin() + m_current);
    m_cells.erase(m_cells.begin() + m_current * columns, m_cells.begin() + (m_current + 1) * columns);
    if (m_rowids.empty()) {
        m_current = -1;
        m_eof = true;
    } else if (m_current >= recordCount()) {
        m_current = recordCount() - 1;
    }
    emit layoutChanged();
}

} // namespace platform
