/*
 * Runs a selection on a connection and holds its whole result in memory. open() gets rows from the
 * ResultCache, which reuses kept rows while they still match the file's change stamp; close()
 * hands the rows back under the selection they were read for. Edits gather in a per-field buffer
 * until post() writes them by rowid through the RowWriter. Each write then recomputes m_rowsStamp,
 * and runs inside OwnWrite so followRowsChanged() ignores the notices it causes. Every failure
 * goes through fail() or failWith(), so its message starts with the dataset's name.
 */
#include "platform/core/dataset.h"

#include "platform/core/errors.h"
#include "platform/core/resultcache.h"
#include "platform/core/rowstore.h"

#include <algorithm>
#include <string>
#include <utility>

namespace platform {

struct Dataset::Private {
    Selection selection;
    RowStore rows;
    ResultCache cache;
};

namespace {

// Marks a write of the dataset's own for as long as it runs.
class OwnWrite {
public:
    // The flag is set for the whole scope and cleared by the destructor, also when the write
    // throws, so it is never left on after a failed write.
    explicit OwnWrite(bool& flag) : m_flag(flag) { m_flag = true; }
    ~OwnWrite() { m_flag = false; }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

private:
    bool& m_flag;
};

} // namespace

Dataset::Dataset(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , d(std::make_unique<Private>())
{
}

Dataset::~Dataset() = default;

void Dataset::fail(const QString& text) const
{
    // For a dataset named "qryA" and the text "Field 'x' not found", the thrown message is "qryA:
    // Field 'x' not found".
    throw Error(m_name + QStringLiteral(": ") + text);
}

void Dataset::failWith(const Error& error) const
{
    // An error that already carries this dataset's prefix, such as one raised by fail() inside a
    // try block, is rethrown unchanged, so the name never appears twice; any other error gets the
    // prefix once through fail().
    if (error.message().startsWith(m_name + QStringLiteral(": ")))
        throw error;
    fail(error.message());
}

const Database& Dataset::database() const
{
    // A connection that is set but closed fails the same way as no connection at all.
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
    // Closing before the selection is replaced lets close() keep the rows under the selection they
    // were read for.
    close();
    d->selection = Selection::of(table, where, params);
}

void Dataset::setSelectContaining(const QString& table, const QString& column, const QString& text)
{
    close();
    d->selection = Selection::containingText(table, column, text);
}

void Dataset::setSelectWholeParts(const QString& table, const QString& column, const QString& text)
{
    close();
    d->selection = Selection::wholeParts(table, column, text);
}

Selection Dataset::selection() const
{
    return d->selection;
}

void Dataset::setSelection(const Selection& selection)
{
    close();
    d->selection = selection;
}

RowWriter& Dataset::writer() const
{
    if (!m_writer)
        fail(QStringLiteral("Cannot modify a read-only dataset"));
    return *m_writer;
}

void Dataset::resetResult()
{
    d->rows = RowStore();
    // The stamp goes with the rows, so an emptied result never claims to match the file.
    m_rowsStamp.reset();
    m_pending.clear();
    m_modified = false;
    m_current = -1;
    m_eof = true;
}

Dataset::ReadAhead::ReadAhead() = default;
Dataset::ReadAhead::~ReadAhead() = default;
Dataset::ReadAhead::ReadAhead(ReadAhead&&) noexcept = default;
Dataset::ReadAhead& Dataset::ReadAhead::operator=(ReadAhead&&) noexcept = default;

Dataset::ReadAhead Dataset::readAhead(const Database& db, const QString& table)
{
    ReadAhead ahead;
    // The read touches no dataset, which lets it run on another thread before keepReadAhead()
    // hands the rows over.
    ahead.m_result = ResultCache::readAhead(db, table);
    return ahead;
}

void Dataset::keepReadAhead(ReadAhead ahead)
{
    // An open dataset ignores rows read ahead; they are dropped together with `ahead`.
    if (m_state != State::Inactive)
        return;
    d->cache.keepReadAhead(std::move(ahead.m_result));
}

std::optional<Dataset::WholeTable> Dataset::wholeTable() const
{
    // Only an open whole-table selection whose rows still carry a stamp can answer.
    if (!d->selection.wholeTable || m_state == State::Inactive || !m_rowsStamp || !m_database)
        return std::nullopt;
    const std::optional<Database::ChangeStamp> now = m_database->changeStamp();
    // The rows are the table now only while the file's current stamp equals theirs; a stamp the
    // connection cannot give counts as a mismatch.
    if (!now || *now != *m_rowsStamp)
        return std::nullopt;
    return WholeTable{*now, d->rows.read};
}

std::optional<bool> Dataset::tableHasText(const QString& column, const QString& text) const
{
    if (!m_database)
        return std::nullopt;
    const std::optional<Database::ChangeStamp> now = m_database->changeStamp();
    if (!now)
        return std::nullopt;
    // The shown rows answer when they are an open whole-table read in step with the file.
    // Otherwise the cache is asked for whole-table rows kept at the current stamp, and without
    // either the answer is empty.
    const RowStore* whole = d->selection.wholeTable && m_state != State::Inactive && m_rowsStamp == now
        ? &d->rows
        : d->cache.wholeTableAt(d->selection.table, *now);
    if (!whole)
        return std::nullopt;
    return ResultCache::hasText(*whole, column, text);
}

void Dataset::followWriteElsewhere(const Database::ChangeStamp& before, const Database::ChangeStamp& after)
{
    // A stamp change beyond this write leaves everything as it is, so the old stamp no longer
    // matches and the rows are read again.
    if (after.openId != before.openId || after.dataVersion != before.dataVersion)
        return;
    // Only rows exactly in step before the write move forward; rows already behind keep their old
    // stamp.
    if (m_rowsStamp == before)
        m_rowsStamp = after;
    d->cache.followWriteElsewhere(before, after);
}

void Dataset::followRowsChanged(const QString& table, const Database::ChangeStamp& before,
                                const Database::ChangeStamp& after, const RowChanges& changes)
{
    // This dataset's own writes follow themselves, row by row as they are made.
    if (m_ownWrite || table != d->selection.table || after.openId != before.openId
        || after.dataVersion != before.dataVersion)
        return;
    // The shown rows follow only while browsed, whole-table, in step with `before` and free of a
    // pending change; otherwise only the cache's kept results are offered the change.
    const bool showing =
        m_state == State::Browse && d->selection.wholeTable && m_rowsStamp == before && !m_modified;
    const bool followed =
        d->cache.followRowsChanged(m_database, table, before, after, changes, showing ? &d->rows : nullptr);
    if (!showing)
        return;
    if (!followed) {
        // Rows that could not be followed are read again when next opened.
        m_rowsStamp.reset();
        return;
    }
    m_rowsStamp = after;
    // The edit buffer is rebuilt to the field count the followed rows now have.
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    // The current row is clamped into the changed result. With 5 rows and row 4 current, a change
    // that leaves 4 rows makes row 3 current. A result that was empty (-1) and now has rows starts
    // at row 0.
    m_current = std::min(m_current, recordCount() - 1);
    if (m_current < 0 && recordCount() > 0)
        m_current = 0;
    // The end flag survives only when it was set and the current row is still the last one; an
    // empty result always has it set.
    m_eof = recordCount() == 0 || (m_eof && m_current == recordCount() - 1);
    emit layoutChanged();
}

void Dataset::open()
{
    close();
    // Without a table there is no statement to run.
    if (d->selection.table.isEmpty())
        fail(QStringLiteral("CommandText does not return a result set"));
    try {
        std::optional<Database::ChangeStamp> stamp;
        // The cache fills `stamp` with the file's stamp for the rows it returns.
        d->rows = d->cache.open(database(), d->selection, stamp);
        m_rowsStamp = stamp;
    } catch (const Error& e) {
        // A failed open leaves the dataset closed.
        resetResult();
        failWith(e);
    }
    // The edit buffer gets one empty slot per field of the result just read.
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_state = State::Browse;
    // An empty result has no current row and starts at its end.
    m_current = d->rows.size() == 0 ? -1 : 0;
    m_eof = d->rows.size() == 0;
    emit layoutChanged();
}

std::int64_t Dataset::insertRow(const QStringList& columns, const QStringList& values)
{
    // The writer is checked before closing, so a read-only dataset fails while it is still open.
    RowWriter& rowWriter = writer();
    // Closing first hands the rows to the cache, where followInsert() can add the new row to a
    // kept whole table.
    close();
    const QString& table = d->selection.table;
    if (table.isEmpty())
        fail(QStringLiteral("CommandText does not return a result set"));
    std::int64_t rowid = 0;
    try {
        const Database& db = database();
        // A kept whole table that the insert adds one row to stays usable with that row added.
        const std::optional<Database::ChangeStamp> before = d->cache.stampBeforeInsert(db, table);
        // The guard spans both the write and followInsert(), so notices raised by the insert are
        // not followed a second time.
        const OwnWrite own(m_ownWrite);
        const int written = rowWriter.insertRow(table, columns, values, rowid);
        d->cache.followInsert(db, rowid, written, before);
    } catch (const Error& e) {
        failWith(e);
    }
    return rowid;
}

void Dataset::close()
{
    if (m_state == State::Inactive)
        return;
    // Closing drops a change that was not posted; the rows as read are kept for the next open.
    d->cache.keep(d->selection, m_rowsStamp, std::move(d->rows));
    // The rows were moved into the cache, so the result is reset to empty before the state
    // changes.
    resetResult();
    m_state = State::Inactive;
    emit layoutChanged();
}

void Dataset::announceMove()
{
    // While any disableControls() is unmatched, moves happen silently.
    if (m_disabled == 0)
        emit currentRowChanged();
}

void Dataset::enableControls()
{
    // Disabling nests as a count. After two disables and two enables, only the second enable
    // announces, when the count reaches 0. An enable without a disable does nothing.
    if (m_disabled > 0 && --m_disabled == 0)
        emit currentRowChanged();
}

void Dataset::checkBrowseMode()
{
    checkActive();
    // A changed edit is posted and an unchanged one is dropped. A failing post throws here, so the
    // move that called this does not happen.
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
    // On an empty result (-1) or at the last row, the index stays and only the end flag is set.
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
    // After any pending change is handled, an index outside the result or equal to the current one
    // is ignored without a signal.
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
    // The end flag is set even when the last row was already current; that row is then not
    // announced again.
    m_eof = true;
    if (m_current == recordCount() - 1)
        return;
    m_current = recordCount() - 1;
    announceMove();
}

int Dataset::recordCount() const
{
    return d->rows.size();
}

int Dataset::fieldCount() const
{
    return d->rows.fields.size();
}

const QStringList& Dataset::fieldNames() const
{
    return d->rows.fields;
}

int Dataset::fieldIndex(const QString& field) const
{
    return d->rows.fields.indexOf(field);
}

std::int64_t Dataset::currentRowid() const
{
    return rowidAt(m_current);
}

std::int64_t Dataset::rowidAt(int row) const
{
    // An index out of range, -1 included, gives 0 instead of failing.
    if (row < 0 || row >= recordCount())
        return 0;
    return d->rows.rowid(row);
}

QString Dataset::cellText(int row, int column) const
{
    // There is no bounds check here; the callers test row and column first.
    const std::string_view text = d->rows.value(row, column);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string_view Dataset::storedUtf8(int column) const
{
    // While inserting, the current index still points at an existing row, not at the new one, so
    // nothing is returned.
    if (m_current < 0 || m_state == State::Insert || column < 0 || column >= fieldCount())
        return {};
    return d->rows.value(m_current, column);
}

std::string_view Dataset::storedUtf8(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return {};
    return d->rows.value(row, column);
}

QString Dataset::currentText(int column) const
{
    if (column < 0 || column >= fieldCount())
        return {};
    // In edit and insert state, a pending value of the field wins over the stored one.
    if ((m_state == State::Edit || m_state == State::Insert) && m_pending[std::size_t(column)])
        return *m_pending[std::size_t(column)];
    // A new row has no stored values, so a field not yet set reads as empty.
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
    // Only the current row in edit state shows pending values; a row being inserted is not among
    // the rows, so no index shows it.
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
    // Entering edit starts from an empty buffer, so values from an earlier edit are not carried
    // over.
    m_pending.assign(std::size_t(fieldCount()), std::nullopt);
    m_modified = false;
    // There is no row to edit in an empty result: a new row is begun instead.
    m_state = d->rows.size() == 0 ? State::Insert : State::Edit;
    emit recordChanged();
}

void Dataset::setCurrentText(int column, const QString& text)
{
    if (m_state != State::Edit && m_state != State::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
    if (column < 0 || column >= fieldCount())
        fail(QStringLiteral("Field index out of range"));
    // The field counts as changed even when the new text equals the stored value.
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
    // Only fields given a pending value are written, in field order.
    for (int c = 0; c < fieldCount(); ++c) {
        if (m_pending[std::size_t(c)]) {
            columns.append(d->rows.fields.at(c));
            values.append(*m_pending[std::size_t(c)]);
        }
    }

    // An edit with no changed field writes nothing and needs no writer. An insert always writes,
    // even with no columns.
    const bool writes = !columns.isEmpty() || m_state == State::Insert;
    RowWriter* rowWriter = writes ? &writer() : nullptr;
    // The rows follow a write of their own only where the file can be shown to match them after it.
    const QString& table = d->selection.table;
    const std::optional<Database::ChangeStamp> before =
        writes ? ResultCache::stampInStep(m_database, d->selection.wholeTable, m_rowsStamp) : std::nullopt;
    // The stamp is dropped before writing, so a write that throws leaves the rows no longer
    // claiming to match the file.
    if (writes)
        m_rowsStamp.reset();
    try {
        const OwnWrite own(m_ownWrite);
        if (m_state == State::Edit) {
            if (!columns.isEmpty()) {
                // The row is found by the current row's rowid.
                const int written = rowWriter->updateRow(table, d->rows.rowid(m_current), columns, values);
                // The row's new record, from copies: the old values live in the text that grows.
                std::vector<std::string> record;
                // Each field takes its pending text or a copy of its stored value.
                for (int c = 0; c < fieldCount(); ++c) {
                    const std::optional<QString>& pending = m_pending[std::size_t(c)];
                    record.push_back(pending ? pending->toStdString() : std::string(d->rows.value(m_current, c)));
                }
                d->rows.setRecord(std::size_t(m_current), std::vector<std::string_view>(record.begin(), record.end()));
                // The new stamp comes from `before`, the changed row's index and the count the
                // write returned.
                m_rowsStamp = ResultCache::stampAfterOwnWrite(m_database, table, d->rows, before, m_current, written);
            }
        } else {
            std::int64_t rowid = 0;
            const int written = rowWriter->insertRow(table, columns, values, rowid);
            // Read the new row back, so the values the database supplied are shown too.
            Statement statement(db, RowStore::rowSql(table));
            // The new row's rowid is bound to the statement's first parameter.
            statement.bind(1, rowid);
            RowBuffer record;
            // The row is appended only when the read returns one with exactly one column more than
            // the result has fields; otherwise the result stays as it was.
            if (statement.step() && statement.columnCount() == fieldCount() + 1)
                d->rows.appendRow(statement, record);
            // The last row becomes current: the new one when it was appended, or else the last
            // existing row (-1 when there is none).
            m_current = recordCount() - 1;
            m_eof = false;
            m_rowsStamp = ResultCache::stampAfterOwnWrite(m_database, table, d->rows, before, -1, written);
        }
    } catch (const Error& e) {
        // The change stays pending, so the user can correct it or drop it.
        failWith(e);
    }

    // This is read before the state returns to Browse. An insert changed the row count, so views
    // rebuild; an update changed only the current record.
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
    // Outside edit and insert state there is nothing to drop, and no signal is sent.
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
    if (d->rows.size() == 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // The writer is checked before cancel(), so a read-only dataset keeps its pending change when
    // the delete fails.
    RowWriter& rowWriter = writer();
    cancel();
    const QString& table = d->selection.table;
    // As in post(), the stamp is taken before the write, and the rows' own stamp is dropped before
    // anything is written.
    const std::optional<Database::ChangeStamp> before =
        ResultCache::stampInStep(m_database, d->selection.wholeTable, m_rowsStamp);
    m_rowsStamp.reset();
    int written = 0;
    try {
        // Fails without an open connection, before anything is written.
        database();
        const OwnWrite own(m_ownWrite);
        // The row is found by the current row's rowid.
        written = rowWriter.deleteRow(table, d->rows.rowid(m_current));
    } catch (const Error& e) {
        failWith(e);
    }
    // This is reached only after a successful write, because failWith() always throws.
    d->rows.eraseRow(m_current);
    // Deleting row 2 of 3 leaves 2 rows, and the index is clamped to 1. Deleting the only row
    // leaves no current row and sets the end flag.
    if (d->rows.size() == 0) {
        m_current = -1;
        m_eof = true;
    } else if (m_current >= recordCount()) {
        m_current = recordCount() - 1;
    }
    // The stamp is recomputed from the rows without the erased one, and, as after an insert, no
    // row index is passed.
    m_rowsStamp = ResultCache::stampAfterOwnWrite(m_database, table, d->rows, before, -1, written);
    emit layoutChanged();
}

} // namespace platform
