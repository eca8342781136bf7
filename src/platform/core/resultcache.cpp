#include "platform/core/resultcache.h"

#include "platform/core/sqllike.h"

#include <utility>
#include <vector>

namespace platform {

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

// The rows of `whole` whose `column` the matcher accepts, in their order.
template <typename Matcher>
RowStore chosenRows(const RowStore& whole, int column, const Matcher& matches)
{
    RowStore chosen;
    chosen.fields = whole.fields;
    chosen.seen = whole.seen;
    const int count = whole.size();
    for (int row = 0; row < count; ++row) {
        if (matches(whole.value(row, column)))
            chosen.appendStored(whole.rowid(row), whole.record(row));
    }
    return chosen;
}

// Makes the rising rows of a whole table take the changed rows as the table holds them now;
// false when they cannot.
bool applyRowChanges(const Database& db, const QString& table, RowStore& rows, const RowChanges& changes) noexcept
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
        Statement read(db, RowStore::rowSql(table));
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

} // namespace

Selection Selection::of(const QString& table, const QString& where, const QStringList& params)
{
    Selection selection;
    selection.table = table;
    selection.sql = RowStore::selectSql(table, where);
    selection.params = params;
    selection.wholeTable = where.isEmpty();
    return selection;
}

Selection Selection::containingText(const QString& table, const QString& column, const QString& text)
{
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    Selection selection = of(table, quoteIdentifier(column) + QStringLiteral(" LIKE ?"), {pattern});
    selection.containing = Containing{column, pattern.toStdString()};
    return selection;
}

Selection Selection::wholeParts(const QString& table, const QString& column, const QString& text)
{
    const std::string utf8 = text.toStdString();
    QStringList alternatives;
    QStringList patterns;
    for (const std::string& pattern : WholePartsPattern(utf8).globPatterns()) {
        alternatives.append(quoteIdentifier(column) + QStringLiteral(" GLOB ?"));
        patterns.append(QString::fromStdString(pattern));
    }
    Selection selection = of(table, u'(' + alternatives.join(QStringLiteral(" OR ")) + u')', patterns);
    selection.containing = Containing{column, utf8, true};
    return selection;
}

RowStore ResultCache::open(const Database& db, const Selection& selection,
                           std::optional<Database::ChangeStamp>& stamp)
{
    // Stamped before the read: a commit that lands between the two makes the stamp stale, which
    // only costs a read, never shows old rows.
    const std::optional<Database::ChangeStamp> now = db.changeStamp();
    const bool sameStatement = m_kept && m_kept->sql == selection.sql && m_kept->params == selection.params;
    if (sameStatement && now && m_kept->stamp == *now) {
        RowStore rows = std::move(m_kept->rows);
        m_kept.reset();
        stamp = now;
        return rows;
    }
    std::optional<KeptResult>* whole = now ? keptWholeTableAt(selection.table, *now) : nullptr;
    if (whole) {
        if (selection.wholeTable) {
            RowStore rows = std::move((*whole)->rows);
            m_kept.reset();
            m_base.reset();
            stamp = now;
            return rows;
        }
        if (selection.containing) {
            if (std::optional<RowStore> chosen = choose((*whole)->rows, *selection.containing)) {
                // The whole table stays beside the rows chosen from it, for the next selection.
                if (whole != &m_base)
                    m_base = std::move(*whole);
                m_kept.reset();
                stamp = now;
                return std::move(*chosen);
            }
        }
    }
    // The old rows go first, so the two are never held at once; only the whole table, while it
    // is the file's, stays beside a selection read from the file.
    if (whole && !selection.wholeTable && whole != &m_base)
        m_base = std::move(*whole);
    else if (!whole || selection.wholeTable)
        m_base.reset();
    m_kept.reset();
    RowStore rows = RowStore::readFrom(db, selection.sql, selection.params);
    rows.read = ++m_reads;
    stamp = now;
    return rows;
}

void ResultCache::keep(const Selection& selection, const std::optional<Database::ChangeStamp>& stamp, RowStore rows)
{
    if (!stamp || selection.table.isEmpty()) {
        m_kept.reset();
        return;
    }
    m_kept = KeptResult{selection.sql, selection.params, selection.table, selection.wholeTable, *stamp,
                        std::move(rows)};
}

std::unique_ptr<KeptResult> ResultCache::readAhead(const Database& db, const QString& table)
{
    const QString sql = RowStore::selectSql(table);
    // Stamped before the read, as an open does.
    const std::optional<Database::ChangeStamp> stamp = db.changeStamp();
    if (!stamp)
        return nullptr;
    return std::make_unique<KeptResult>(KeptResult{sql, {}, table, true, *stamp, RowStore::readFrom(db, sql, {})});
}

void ResultCache::keepReadAhead(std::unique_ptr<KeptResult> ahead)
{
    if (!ahead)
        return;
    ahead->rows.read = ++m_reads;
    m_kept = std::move(*ahead);
}

void ResultCache::clear()
{
    m_kept.reset();
    m_base.reset();
}

std::optional<KeptResult>* ResultCache::keptWholeTableAt(const QString& table, const Database::ChangeStamp& stamp)
{
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->wholeTable && (*kept)->table == table && (*kept)->stamp == stamp)
            return kept;
    }
    return nullptr;
}

const RowStore* ResultCache::wholeTableAt(const QString& table, const Database::ChangeStamp& stamp) const
{
    for (const std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->wholeTable && (*kept)->table == table && (*kept)->stamp == stamp)
            return &(*kept)->rows;
    }
    return nullptr;
}

std::optional<RowStore> ResultCache::choose(const RowStore& whole, const Selection::Containing& containing)
{
    const int column = whole.fields.indexOf(containing.column);
    const std::string& pattern = containing.pattern;
    if (column < 0 || pattern.size() > kLikePatternLimit)
        return std::nullopt;
    const bool nullSeen = whole.seen.at(std::size_t(column)) & RowStore::SeenNull;
    if (containing.wholeParts) {
        const WholePartsPattern parts(pattern);
        // NULL matches no GLOB, but reads here as empty text; the engine reads a pattern only up
        // to a NUL byte, and refuses a long one.
        if (pattern.find('\0') != std::string::npos || (nullSeen && parts.matches({})))
            return std::nullopt;
        for (const std::string& glob : parts.globPatterns()) {
            if (glob.size() > kLikePatternLimit)
                return std::nullopt;
        }
        return chosenRows(whole, column, [&parts](std::string_view value) { return parts.matches(value); });
    }
    // NULL is never LIKE anything, but reads here as empty text.
    if (nullSeen && likeMatches(pattern, {}))
        return std::nullopt;
    const LikePattern like(pattern);
    return chosenRows(whole, column, [&like](std::string_view value) { return like.matches(value); });
}

std::optional<bool> ResultCache::hasText(const RowStore& whole, const QString& column, const QString& text)
{
    const int index = whole.fields.indexOf(column);
    // Only text compares as bytes: a NULL, a number or a blob would need the engine's rules.
    if (index < 0 || whole.seen.at(std::size_t(index)) != 0)
        return std::nullopt;
    const std::string wanted = text.toStdString();
    const int count = whole.size();
    for (int row = 0; row < count; ++row) {
        if (whole.value(row, index) == wanted)
            return true;
    }
    return false;
}

namespace {

// Whether `after` follows `before` on the same opening of the connection with no other
// connection's commit in between: only then can rows follow the write from one to the other.
bool sameConnectionAlone(const Database::ChangeStamp& before, const Database::ChangeStamp& after)
{
    return after.openId == before.openId && after.dataVersion == before.dataVersion;
}

} // namespace

void ResultCache::followWriteElsewhere(const Database::ChangeStamp& before, const Database::ChangeStamp& after)
{
    if (!sameConnectionAlone(before, after))
        return;
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->stamp == before)
            (*kept)->stamp = after;
    }
}

bool ResultCache::followRowsChanged(const Database* db, const QString& table, const Database::ChangeStamp& before,
                                    const Database::ChangeStamp& after, const RowChanges& changes, RowStore* shown)
{
    if (!sameConnectionAlone(before, after))
        return false;
    std::vector<RowStore*> wholes;
    if (shown)
        wholes.push_back(shown);
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (*kept && (*kept)->wholeTable && (*kept)->table == table && (*kept)->stamp == before)
            wholes.push_back(&(*kept)->rows);
    }
    if (wholes.empty())
        return false;
    bool followed = db && writesOnlyWhatTheyName(*db, table);
    for (RowStore* rows : wholes) {
        if (followed && !applyRowChanges(*db, table, *rows, changes))
            followed = false;
    }
    for (std::optional<KeptResult>* kept : {&m_kept, &m_base}) {
        if (!*kept || (*kept)->table != table || (*kept)->stamp != before)
            continue;
        // Rows that could not be followed are read again when next opened.
        if (followed)
            (*kept)->stamp = after;
        else
            kept->reset();
    }
    return followed;
}

bool ResultCache::writesOnlyWhatTheyName(const Database& db, const QString& table)
{
    try {
        // A trigger writes rows that nobody names; replacing on a conflict deletes some.
        Statement triggers(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"));
        return triggers.step() && triggers.columnInt64(0) == 0 && !mayReplaceOnConflict(db, table);
    } catch (...) {
        return false;
    }
}

std::optional<Database::ChangeStamp> ResultCache::stampBeforeInsert(const Database& db, const QString& table) const
{
    const std::optional<KeptResult>& whole = insertTarget();
    if (!whole || whole->table != table)
        return std::nullopt;
    return stampInStep(&db, whole->wholeTable, whole->stamp);
}

void ResultCache::followInsert(const Database& db, std::int64_t rowid, int written,
                               const std::optional<Database::ChangeStamp>& before) noexcept
{
    if (!before) {
        clear();
        return;
    }
    std::optional<KeptResult>& whole = insertTarget();
    KeptResult& kept = *whole;
    // Only a row past every kept one can be new: the kept rows were the whole table until now.
    if (kept.rows.size() > 0 && rowid <= kept.rows.rowid(kept.rows.size() - 1)) {
        whole.reset();
        return;
    }
    try {
        Statement row(db, RowStore::rowSql(kept.table));
        row.bind(1, rowid);
        if (!row.step() || row.columnCount() != kept.rows.fields.size() + 1) {
            whole.reset();
            return;
        }
        RowBuffer buffer;
        kept.rows.appendRow(row, buffer);
    } catch (...) {
        whole.reset();
        return;
    }
    const std::optional<Database::ChangeStamp> after =
        stampAfterOwnWrite(&db, kept.table, kept.rows, before, -1, written);
    if (after)
        kept.stamp = *after;
    else
        whole.reset();
}

std::optional<Database::ChangeStamp> ResultCache::stampInStep(const Database* db, bool wholeTable,
                                                              const std::optional<Database::ChangeStamp>& readStamp)
{
    if (!wholeTable || !readStamp || !db)
        return std::nullopt;
    std::optional<Database::ChangeStamp> now = db->changeStamp();
    if (!now || *now != *readStamp)
        return std::nullopt;
    return now;
}

std::optional<Database::ChangeStamp> ResultCache::stampAfterOwnWrite(const Database* db, const QString& table,
                                                                     RowStore& rows,
                                                                     const std::optional<Database::ChangeStamp>& before,
                                                                     int checkRow, int written)
{
    if (!before || !rows.ascending || !db)
        return std::nullopt;
    try {
        // Just the write's row changes on this connection and no commit by another: the write was all.
        std::optional<Database::ChangeStamp> after = db->changeStamp();
        if (!after || after->openId != before->openId || after->dataVersion != before->dataVersion
            || after->totalChanges != before->totalChanges + written)
            return std::nullopt;
        // A conflict resolved by replacing deletes a row without counting it. Only the table's own
        // declaration can ask for that (the writes never do), and then the rows are counted.
        if (mayReplaceOnConflict(*db, table)) {
            Statement count(*db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table));
            if (!count.step() || count.columnInt64(0) != std::int64_t(rows.size()))
                return std::nullopt;
        }
        if (checkRow >= 0) {
            // The row as the table stores it now, which a column's type may have changed.
            Statement row(*db, RowStore::rowSql(table));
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

} // namespace platform
