/*
 * Reads and writes table `member`, and moves a member's rows in `data`, `deleted` and the
 * recurring table when the member is renamed or removed. Each *Step function runs inside one write
 * of the ledger service. It checks the command against list and nameProblem, throws
 * platform::Error when the command cannot be made, and records the tables it touched in the
 * change. Rename and removal also build an UndoStep holding the member table before and after,
 * plus the moved rows; writeTableRows and followUndo serve Ctrl+Z when it takes such a step back.
 * This computer's own member is kept in a text file beside the program.
 */
#include "ledger/members.h"

#include "ledger/ledgerschema.h"
#include "ledger/ledgerchange.h"
#include "ledger/entrytable.h"

#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QFileInfo>

#include <algorithm>

namespace members {

namespace {

using ledgerschema::Table;

// The member table's name, put into change.tables by each step that writes that table.
const QString kMember = ledgerschema::tableName(Table::Member);

// Index into memberColumns(): this code uses 0 for the name, 1 for the order and 2 for the holder
// names.
QString quotedColumn(int index)
{
    return platform::quoteIdentifier(ledgerschema::memberColumns().at(index));
}

// Trims each name and drops blanks and repeats, keeping each name's first place; {" a", "", "a",
// "b"} gives {"a", "b"}.
QStringList cleanHolderNames(const QStringList& holderNames)
{
    QStringList clean;
    for (const QString& holder : holderNames) {
        const QString trimmed = holder.trimmed();
        if (!trimmed.isEmpty() && !clean.contains(trimmed))
            clean.append(trimmed);
    }
    return clean;
}

// The pointer points into `family` and is only good while that vector lives unchanged.
const Member* find(const std::vector<Member>& family, const QString& name)
{
    const auto at = std::find_if(family.begin(), family.end(), [&](const Member& m) { return m.name == name; });
    return at == family.end() ? nullptr : &*at;
}

// Callers use this as a check: they drop the result and rely on the throw when the member is not
// there.
const Member& existing(const std::vector<Member>& family, const QString& name)
{
    const Member* member = find(family, name);
    if (!member)
        throw platform::Error(QStringLiteral("没有成员“") + name + QStringLiteral("”"));
    return *member;
}

// The holder names share one column joined by newlines; list splits them again and skips empty
// parts, so an empty list is stored as empty text.
void writeHolderNames(const platform::Database& db, const QString& name, const QStringList& holderNames)
{
    db.exec(QStringLiteral("UPDATE member SET ") + quotedColumn(2) + QStringLiteral(" = ? WHERE ") + quotedColumn(0)
                + QStringLiteral(" = ?"),
            {holderNames.join(u'\n'), name});
}

// A holder already owned by this same member passes, so saving a member's own names again is
// allowed.
void refuseTakenHolders(const std::vector<Member>& family, const QString& name, const QStringList& holderNames)
{
    for (const QString& holder : holderNames) {
        const std::optional<QString> owner = ownerOf(family, holder);
        if (owner && *owner != name)
            throw platform::Error(QStringLiteral("账单户名“") + holder + QStringLiteral("”已属于成员“") + *owner
                                  + QStringLiteral("”"));
    }
}

// The rowids of `table` whose 成员 is `member`.
std::vector<qint64> rowsOf(const platform::Database& db, Table table, const QString& member)
{
    std::vector<qint64> rowids;
    platform::Statement select(db, QStringLiteral("SELECT rowid FROM ") + platform::quoteIdentifier(ledgerschema::tableName(table))
                                       + QStringLiteral(" WHERE ") + platform::quoteIdentifier(ledgerschema::memberColumn())
                                       + QStringLiteral(" = ?"));
    select.bind(1, member);
    while (select.step())
        rowids.push_back(select.columnInt64(0));
    return rowids;
}

// Moves every entry, deleted entry and recurring rule of `from` to `to`, in the command's
// transaction; the entries' 编号 go into the change so that the grid follows them, and what moved
// into `move`, so that Ctrl+Z can take it back.
void moveEntries(const platform::Database& db, const QString& from, const QString& to, LedgerChange& change,
                 UndoStep& step)
{
    const QString member = platform::quoteIdentifier(ledgerschema::memberColumn());
    // The caller's step must already carry a member move (memberStep makes one); this fills its
    // row lists.
    UndoStep::MemberMove& move = *step.memberMove;
    // Each matching `data` row is reported as updated even when entrytable::read finds nothing;
    // only rows it reads get an undo row with the entry before and after.
    for (const qint64 id : rowsOf(db, Table::Data, from)) {
        change.updated.push_back(id);
        const std::optional<Entry> before = entrytable::read(db, id);
        if (!before)
            continue;
        Entry after = *before;
        after.member = to;
        step.rows.push_back(UndoStep::Row{id, before, after, 0, {}});
    }
    // These rowids are taken before the UPDATE below, because after it the rows no longer name
    // `from`.
    for (const Table table : {Table::Deleted, Table::Recurring}) {
        if (ledgerschema::hasTable(db, table))
            (table == Table::Deleted ? move.deletedRows : move.ruleRows) = rowsOf(db, table, from);
    }
    // Tables not made yet are skipped, and a table goes into change.tables only when its UPDATE
    // changed at least one row.
    for (const Table table : {Table::Data, Table::Deleted, Table::Recurring}) {
        if (!ledgerschema::hasTable(db, table))
            continue;
        const QString name = ledgerschema::tableName(table);
        db.exec(QStringLiteral("UPDATE ") + platform::quoteIdentifier(name) + QStringLiteral(" SET ") + member
                    + QStringLiteral(" = ? WHERE ") + member + QStringLiteral(" = ?"),
                {to, from});
        if (db.changes() > 0)
            change.tables.insert(name);
    }
}

// The undo step of a rename or a removal, begun before it writes: the family as it was.
UndoStep memberStep(const platform::Database& db, UndoStep::Kind kind, const QString& from, const QString& to)
{
    // The member table is read now, before the step writes anything; the row lists and the table
    // after stay empty until the caller fills them, and the last value records whether this
    // computer's setting named `from`.
    UndoStep step{kind, from, {}, UndoStep::MemberMove{from, to, tableRows(db), {}, {}, {}, ownMember() == from}};
    return step;
}

QString ownMemberPath()
{
    return platform::programFolder() + QStringLiteral("本机成员.txt");
}

} // namespace

QString unsetText()
{
    return QStringLiteral("(未指定)");
}

QString shownName(const QString& member)
{
    return member.isEmpty() ? unsetText() : member;
}

std::vector<Member> list(const platform::Database& ledger)
{
    std::vector<Member> family;
    // A ledger without the member table yields an empty family instead of a query error.
    if (!ledgerschema::hasTable(ledger, Table::Member))
        return family;
    // Sorted by the order column, with rowid breaking ties, so members with equal order values
    // keep the order they were inserted in.
    platform::Statement select(ledger, ledgerschema::selectSql(Table::Member, ledgerschema::memberColumns())
                                           + QStringLiteral(" ORDER BY ") + quotedColumn(1) + QStringLiteral(", rowid"));
    while (select.step())
        family.push_back({select.columnText(0), select.columnText(2).split(u'\n', Qt::SkipEmptyParts)});
    return family;
}

QStringList names(const platform::Database& ledger)
{
    QStringList result;
    for (const Member& member : list(ledger))
        result.append(member.name);
    return result;
}

std::optional<QString> ownerOf(const std::vector<Member>& family, const QString& holder)
{
    // The trimmed text is compared exactly with the stored lists, which hold trimmed names when
    // written through cleanHolderNames.
    const QString wanted = holder.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // The first member in the family's order that holds the name wins.
    for (const Member& member : family) {
        if (member.holderNames.contains(wanted))
            return member.name;
    }
    return std::nullopt;
}

qint64 entryCount(const platform::Database& ledger, const QString& name)
{
    // Only `data` is counted, so a member's deleted entries and recurring rules alone never make a
    // removal need an heir.
    platform::Statement count(ledger, QStringLiteral("SELECT count(*) FROM data WHERE ")
                                          + ledgerschema::columnSql(ledger, Table::Data, ledgerschema::memberColumn())
                                          + QStringLiteral(" = ?"));
    count.bind(1, name);
    return count.step() ? count.columnInt64(0) : 0;
}

QString nameProblem(const std::vector<Member>& family, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("成员名称不能为空");
    // These texts stand for no member and for all of them in the choosers.
    if (trimmed == unsetText() || trimmed == QStringLiteral("全部") || trimmed == QStringLiteral("新成员…"))
        return QStringLiteral("“") + trimmed + QStringLiteral("”不能用作成员名称");
    if (trimmed.contains(u'\n'))
        return QStringLiteral("成员名称不能含有换行");
    // Compared exactly after trimming, so names that differ only in letter case are different
    // members.
    if (find(family, trimmed))
        return QStringLiteral("已有成员“") + trimmed + QStringLiteral("”");
    return {};
}

QString addStep(const platform::Database& db, const QString& name, LedgerChange& change)
{
    // The table is made first so that a ledger without it can take its first member; the name is
    // then checked against the current family.
    const QString trimmed = name.trimmed();
    ledgerschema::ensureTable(db, Table::Member);
    const QString problem = nameProblem(list(db), trimmed);
    if (!problem.isEmpty())
        throw platform::Error(problem);
    // The new member's order is one more than the largest, or 1 in an empty table; orders 1, 2 and
    // 5 give 6.
    db.exec(QStringLiteral("INSERT INTO member (") + quotedColumn(0) + QStringLiteral(", ") + quotedColumn(1)
                + QStringLiteral(") SELECT ?, coalesce(max(") + quotedColumn(1) + QStringLiteral("), 0) + 1 FROM member"),
            {trimmed});
    change.tables.insert(kMember);
    return trimmed;
}

void renameStep(const platform::Database& db, const QString& from, const QString& to, LedgerChange& change)
{
    // A name unchanged after trimming writes nothing and sets no undo, so the history records no
    // step for it.
    const QString trimmed = to.trimmed();
    if (trimmed == from)
        return;
    const std::vector<Member> family = list(db);
    existing(family, from);
    const QString problem = nameProblem(family, trimmed);
    if (!problem.isEmpty())
        throw platform::Error(problem);
    // Order matters here: memberStep reads the table before the rename, moveEntries moves the rows
    // after it, and the table after is read last.
    UndoStep step = memberStep(db, UndoStep::Kind::RenameMember, from, trimmed);
    db.exec(QStringLiteral("UPDATE member SET ") + quotedColumn(0) + QStringLiteral(" = ? WHERE ") + quotedColumn(0)
                + QStringLiteral(" = ?"),
            {trimmed, from});
    change.tables.insert(kMember);
    moveEntries(db, from, trimmed, change, step);
    step.memberMove->familyAfter = tableRows(db);
    // UndoHistory::record finds the step in the change the service announces and adds it to the
    // history.
    change.undo = std::move(step);
}

void moveStep(const platform::Database& db, const QString& name, int step, LedgerChange& change)
{
    std::vector<Member> family = list(db);
    const auto at = std::find_if(family.begin(), family.end(), [&](const Member& m) { return m.name == name; });
    if (at == family.end())
        throw platform::Error(QStringLiteral("没有成员“") + name + QStringLiteral("”"));
    const qsizetype from = at - family.begin();
    // Any negative step moves one place up and any other value, zero included, one place down;
    // from index 0 with step -1 the target is -1, out of range, so nothing is written.
    const qsizetype to = from + (step < 0 ? -1 : 1);
    if (to < 0 || to >= qsizetype(family.size()))
        return;
    std::swap(family[std::size_t(from)], family[std::size_t(to)]);
    // The order is written afresh as 1, 2, 3…: whatever order values another program left.
    platform::Statement order(db, QStringLiteral("UPDATE member SET ") + quotedColumn(1) + QStringLiteral(" = ? WHERE ")
                                      + quotedColumn(0) + QStringLiteral(" = ?"));
    // Every member's order is rewritten, not just the two swapped, as positions counted from 1;
    // the statement is reset after each row to be used again.
    for (std::size_t i = 0; i < family.size(); ++i) {
        order.bind(1, std::int64_t(i + 1));
        order.bind(2, family[i].name);
        order.step();
        order.reset();
    }
    // No undo step is set, so UndoHistory records nothing for a move.
    change.tables.insert(kMember);
}

void removeStep(const platform::Database& db, const QString& name, const std::optional<QString>& heir,
                LedgerChange& change)
{
    const std::vector<Member> family = list(db);
    existing(family, name);
    const qint64 entries = entryCount(db, name);
    if (entries > 0 && !heir)
        throw platform::Error(QStringLiteral("成员“") + name + QStringLiteral("”有 ") + QString::number(entries)
                              + QStringLiteral(" 条记录, 请先选择由谁接收这些记录"));
    // The heir cannot be the removed member itself, and a non-empty heir must be an existing
    // member; an empty heir leaves the rows without a member.
    if (heir && (*heir == name || (!heir->isEmpty() && !find(family, *heir))))
        throw platform::Error(QStringLiteral("不能把记录归入“") + shownName(*heir) + QStringLiteral("”"));
    // Without an heir the rows go to the empty name; that happens only when `data` holds no entry
    // of the member, so just its deleted entries and recurring rules move.
    UndoStep step = memberStep(db, UndoStep::Kind::RemoveMember, name, heir.value_or(QString()));
    db.exec(QStringLiteral("DELETE FROM member WHERE ") + quotedColumn(0) + QStringLiteral(" = ?"), {name});
    change.tables.insert(kMember);
    moveEntries(db, name, heir.value_or(QString()), change, step);
    step.memberMove->familyAfter = tableRows(db);
    change.undo = std::move(step);
}

void setHolderNamesStep(const platform::Database& db, const QString& name, const QStringList& holderNames,
                        LedgerChange& change)
{
    // The cleaned list replaces the member's whole list, so an empty or all-blank input clears it.
    const QStringList clean = cleanHolderNames(holderNames);
    const std::vector<Member> family = list(db);
    existing(family, name);
    refuseTakenHolders(family, name, clean);
    writeHolderNames(db, name, clean);
    change.tables.insert(kMember);
}

void assignHolderNamesStep(const platform::Database& db, const QString& name, const QStringList& holders,
                           LedgerChange& change)
{
    // The member is found by its trimmed name and, when not there, added at the end of the order
    // within the same write.
    const QString trimmedName = name.trimmed();
    const QStringList given = cleanHolderNames(holders);
    ledgerschema::ensureTable(db, Table::Member);
    std::vector<Member> family = list(db);
    if (!find(family, trimmedName)) {
        const QString problem = nameProblem(family, trimmedName);
        if (!problem.isEmpty())
            throw platform::Error(problem);
        db.exec(QStringLiteral("INSERT INTO member (") + quotedColumn(0) + QStringLiteral(", ") + quotedColumn(1)
                    + QStringLiteral(") SELECT ?, coalesce(max(") + quotedColumn(1)
                    + QStringLiteral("), 0) + 1 FROM member"),
                {trimmedName});
        // Adding the new member to the local family lets the loop below write its holder names as
        // well.
        family.push_back({trimmedName, {}});
    }
    // Every other member loses any of the given names; only lists that actually changed are
    // written. Giving {"x"} to A while B holds {"x", "y"} leaves B with {"y"} and A with its own
    // names plus "x".
    for (const Member& member : family) {
        QStringList kept = member.holderNames;
        if (member.name == trimmedName)
            kept = cleanHolderNames(kept + given);
        else
            kept.removeIf([&given](const QString& holder) { return given.contains(holder); });
        if (kept != member.holderNames)
            writeHolderNames(db, member.name, kept);
    }
    change.tables.insert(kMember);
}

std::vector<QStringList> tableRows(const platform::Database& db)
{
    std::vector<QStringList> rows;
    if (!ledgerschema::hasTable(db, Table::Member))
        return rows;
    const QStringList& columns = ledgerschema::memberColumns();
    // Ordered by rowid rather than by the order column, so the rows come back as stored for
    // comparing and restoring.
    platform::Statement select(db, ledgerschema::selectSql(Table::Member, columns) + QStringLiteral(" ORDER BY rowid"));
    while (select.step()) {
        QStringList row;
        for (int c = 0; c < columns.size(); ++c)
            row.append(select.columnText(c));
        rows.push_back(row);
    }
    return rows;
}

// Every row is deleted and the given rows are inserted in list order, each row's values bound in
// memberColumns() order; an empty list leaves the table present and empty.
void writeTableRows(const platform::Database& db, const std::vector<QStringList>& rows)
{
    ledgerschema::ensureTable(db, Table::Member);
    db.exec(QStringLiteral("DELETE FROM member"));
    platform::Statement insert(db, ledgerschema::insertSql(Table::Member, ledgerschema::memberColumns()));
    for (const QStringList& row : rows) {
        insert.bindAll(row);
        insert.step();
        insert.reset();
    }
}

void followUndo(const UndoStep& step)
{
    // Only rename and removal steps carry a member move; any other step leaves the setting alone.
    if (!step.memberMove)
        return;
    const UndoStep::MemberMove& move = *step.memberMove;
    // After a rename is taken back, the setting moves back only when it still names the new name;
    // after a removal, only when the removed member was this computer's and no member has been set
    // since.
    if (step.kind == UndoStep::Kind::RenameMember && ownMember() == move.to)
        setOwnMember(move.from);
    else if (step.kind == UndoStep::Kind::RemoveMember && move.wasOwnMember && ownMember().isEmpty())
        setOwnMember(move.from);
}

QString ownMember()
{
    // A missing file means no member is set; a file that cannot be read also gives empty instead
    // of throwing.
    if (!QFileInfo::exists(ownMemberPath()))
        return {};
    try {
        // Only the first line counts, trimmed; value(0) gives an empty name for an empty file.
        return platform::readTextLines(ownMemberPath()).lines.value(0).trimmed();
    } catch (const platform::Error&) {
        return {};
    }
}

void setOwnMember(const QString& name)
{
    // The trimmed name is written as UTF-8; an empty name still writes the file, which ownMember
    // then reads as none.
    platform::writeTextLines(ownMemberPath(), {name.trimmed()}, platform::TextEncoding::Utf8);
}

} // namespace members
