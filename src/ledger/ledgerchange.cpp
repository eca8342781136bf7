/*
 * Builds undo steps for committed ledger changes and takes them back. Each factory records the
 * touched rows as the change found them and as it left them. takeBack first checks that every row,
 * and any member move, is still exactly as the change left it, and throws UndoRefused before any
 * write. Only then does it reverse each row: added or imported rows go to the 回收站, deleted rows
 * come back from it, and edited rows get their earlier values. A member move also restores table
 * `member` and moves the affected `deleted` and `recurring` rows back. Every write is noted in the
 * LedgerChange.
 */
#include "ledger/ledgerchange.h"

#include "ledger/entrytable.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgertrash.h"
#include "ledger/members.h"

#include "platform/core/convert.h"

namespace {

// Gives the verb that text() puts in front of the subject. An enum value outside the cases falls
// through to an empty string.
QString kindText(UndoStep::Kind kind)
{
    switch (kind) {
    case UndoStep::Kind::Add:
        return QStringLiteral("添加");
    case UndoStep::Kind::Edit:
        return QStringLiteral("修改");
    case UndoStep::Kind::Delete:
        return QStringLiteral("删除");
    case UndoStep::Kind::Import:
        return QStringLiteral("导入");
    case UndoStep::Kind::RenameMember:
        return QStringLiteral("成员改名");
    case UndoStep::Kind::RemoveMember:
        return QStringLiteral("删除成员");
    }
    return {};
}

// The message is the fixed prefix, then the step's text such as "删除 午饭", then the reason on a line
// of its own.
[[noreturn]] void refuse(const UndoStep& step, const QString& reason)
{
    throw UndoRefused(QStringLiteral("无法撤销: ") + step.text() + u'\n' + reason);
}

const QString kChanged = QStringLiteral("这条记录在此之后已被更改,没有撤销任何内容");

// Two empty optionals count as the same, and one empty against one filled differs. The `!a`
// short-circuit means *b is only dereferenced when both hold an entry.
bool same(const std::optional<Entry>& a, const std::optional<Entry>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Whether the row is exactly as the change left it. Its earlier state then comes back as it was,
// whatever names other entries have now: the undo brings back the ledger before the change.
void check(const platform::Database& db, const UndoStep& step, const UndoStep::Row& row)
{
    // entrytable::read includes the fen, so a changed fen alone also refuses the undo.
    const std::optional<Entry> now = entrytable::read(db, row.id);
    if (row.after) {
        if (!same(now, row.after))
            refuse(step, kChanged);
    } else {
        // A delete: the entry is gone from `data`, and its copy waits unchanged in the 回收站.
        const std::optional<ledgertrash::DeletedEntry> kept = ledgertrash::readDeleted(db, row.trashId);
        // This refuses when the row is back in `data`, when its trash copy is gone, or when the
        // copy belongs to another id, holds other values, or was deleted at another time.
        if (now || !kept || kept->id != row.id || !same(kept->entry, row.before) || kept->deletedAt != row.deletedAt)
            refuse(step, kChanged);
    }
}

// Rows of `deleted` or `recurring` whose 成员 a member's change moved: each must still be there
// and still name the member the change gave it.
void checkMoved(const platform::Database& db, const UndoStep& step, ledgerschema::Table table,
                const std::vector<qint64>& rowids, const QString& member)
{
    if (rowids.empty())
        return;
    platform::Statement read(db, QStringLiteral("SELECT ") + platform::quoteIdentifier(ledgerschema::memberColumn())
                                     + QStringLiteral(" FROM ") + platform::quoteIdentifier(ledgerschema::tableName(table))
                                     + QStringLiteral(" WHERE rowid = ?"));
    // A row that no longer exists (step gives false) counts as changed. reset lets the same
    // statement be bound and stepped again for the next rowid.
    for (const qint64 rowid : rowids) {
        read.bind(1, std::int64_t(rowid));
        if (!read.step() || read.columnText(0) != member)
            refuse(step, kChanged);
        read.reset();
    }
}

void checkMemberMove(const platform::Database& db, const UndoStep& step, const UndoStep::MemberMove& move)
{
    // The whole member table is compared row by row with what the change left, so any later edit
    // to a member refuses the undo.
    if (members::tableRows(db) != move.familyAfter)
        refuse(step, QStringLiteral("家庭成员在此之后已被更改,没有撤销任何内容"));
    checkMoved(db, step, ledgerschema::Table::Deleted, move.deletedRows, move.to);
    checkMoved(db, step, ledgerschema::Table::Recurring, move.ruleRows, move.to);
}

void moveBack(const platform::Database& db, ledgerschema::Table table, const std::vector<qint64>& rowids,
              const QString& member, LedgerChange& change)
{
    if (rowids.empty())
        return;
    const QString name = ledgerschema::tableName(table);
    platform::Statement write(db, QStringLiteral("UPDATE ") + platform::quoteIdentifier(name) + QStringLiteral(" SET ")
                                      + platform::quoteIdentifier(ledgerschema::memberColumn())
                                      + QStringLiteral(" = ? WHERE rowid = ?"));
    // Each listed row gets `member` back. The table name is added to the change only when at least
    // one row was written.
    for (const qint64 rowid : rowids) {
        write.bind(1, member);
        write.bind(2, std::int64_t(rowid));
        write.step();
        write.reset();
    }
    change.tables.insert(name);
}

void takeBackRow(const platform::Database& db, const UndoStep::Row& row, const QString& deletedAt, LedgerChange& change)
{
    // The case is chosen by which states the row recorded: no earlier state means an add or
    // import, no later state means a delete, and both mean an edit.
    if (!row.before) {
        // An add or an import: the entry goes into the 回收站, as a delete would put it.
        ledgertrash::moveToTrash(db, row.id, deletedAt, change);
    } else if (!row.after) {
        ledgertrash::putBack(db, row.trashId, change);
    } else {
        // Writes the earlier entry back, fen included, so a fen the edit added is removed again.
        entrytable::write(db, row.id, *row.before);
        change.updated.push_back(row.id);
        change.tables.insert(ledgerschema::tableName(ledgerschema::Table::Data));
    }
}

} // namespace

QString UndoStep::text() const
{
    return kindText(kind) + u' ' + subject;
}

UndoStep UndoStep::added(qint64 id, const Entry& entry)
{
    // Recorded as no earlier state and the entry as the later one, with no trash row or deletion
    // time.
    return {Kind::Add, entry.itemName, {Row{id, std::nullopt, entry, 0, {}}}, std::nullopt};
}

std::optional<UndoStep> UndoStep::edited(qint64 id, const Entry& before, const Entry& after)
{
    if (before == after)
        return std::nullopt;
    return UndoStep{Kind::Edit, before.itemName, {Row{id, before, after, 0, {}}}, std::nullopt};
}

UndoStep UndoStep::deletedInto(const ledgertrash::DeletedEntry& deleted)
{
    return {Kind::Delete, deleted.entry.itemName,
            {Row{deleted.id, deleted.entry, std::nullopt, deleted.trashId, deleted.deletedAt}}, std::nullopt};
}

// The subject is the id count, e.g. "37 条". Ids and entries are paired by index up to the shorter
// of the two lists.
UndoStep UndoStep::imported(const std::vector<qint64>& ids, const std::vector<Entry>& entries)
{
    UndoStep step{Kind::Import, platform::intText(qint64(ids.size())) + QStringLiteral(" 条"), {}, std::nullopt};
    step.rows.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size() && i < entries.size(); ++i)
        step.rows.push_back(Row{ids[i], std::nullopt, entries[i], 0, {}});
    return step;
}

// All checks run before any write, so a refusal leaves the ledger as it was. Rows are taken back
// first, then the member table is restored, then the moved `deleted` and `recurring` rows are set
// from `to` back to `from`.
void UndoStep::takeBack(const platform::Database& db, const QString& deletedAt, LedgerChange& change) const
{
    for (const Row& row : rows)
        check(db, *this, row);
    if (memberMove)
        checkMemberMove(db, *this, *memberMove);
    for (const Row& row : rows)
        takeBackRow(db, row, deletedAt, change);
    if (memberMove) {
        members::writeTableRows(db, memberMove->familyBefore);
        change.tables.insert(ledgerschema::tableName(ledgerschema::Table::Member));
        moveBack(db, ledgerschema::Table::Deleted, memberMove->deletedRows, memberMove->from, change);
        moveBack(db, ledgerschema::Table::Recurring, memberMove->ruleRows, memberMove->from, change);
    }
}
