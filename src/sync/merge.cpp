#include "sync/merge.h"

#include "sync/journal.h"
#include "sync/sharedtables.h"
#include "sync/syncstate.h"

#include "ledger/ledgerchange.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgertrash.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace syncing {

namespace {

const QString& nameField()
{
    return ledgerschema::entryColumns().front();
}

void noteTable(LedgerChange& change, ledgerschema::Table table)
{
    change.tables.insert(ledgerschema::tableName(table));
}

// Makes the entry's row here what the shared state says; `before` is the name it had before the
// merge. The names to settle go to `names`.
void materializeEntry(platform::StatementCache& sql, SharedObject& object, const QString& before, const QString& deletedAt,
                      LedgerChange& change, QStringList& names)
{
    const platform::Database& db = sql.database();
    const sharedtables::Values row = object.local ? sharedtables::readEntry(sql, object.local) : sharedtables::Values{};
    names.append(before);
    if (object.deleted()) {
        if (!row.isEmpty()) {
            ledgertrash::moveToTrash(db, object.local, deletedAt, change);
            noteTable(change, ledgerschema::Table::Deleted);
        }
        return;
    }
    const QStringList& fields = sharedtables::fieldsOf(Kind::Entry);
    QStringList values;
    values.reserve(fields.size());
    for (const QString& field : fields)
        values.append(object.value(field));
    const QString name = values.front();
    names.append(name);
    if (row.isEmpty() && object.local == 0) {
        // A new entry here, the most common row of a merge.
        object.local = sharedtables::insertEntry(sql, values);
        change.inserted.push_back(object.local);
        object.shown = name;
        noteTable(change, ledgerschema::Table::Data);
        return;
    }
    sharedtables::Values wanted;
    for (qsizetype i = 0; i < fields.size(); ++i)
        wanted.insert(fields.at(i), values.at(i));
    // A name that did not change keeps what this computer shows of it (" (2)").
    if (!row.isEmpty() && name == before)
        wanted.insert(nameField(), row.value(nameField()));
    if (row.isEmpty()) {
        if (object.local != 0 && ledgerschema::hasTable(db, ledgerschema::Table::Deleted)) {
            // Back from the dead: its copy in this computer's 回收站 is no longer deleted.
            platform::Statement drop(db, QStringLiteral("DELETE FROM deleted WHERE \"编号\" = ?"));
            drop.bind(1, std::int64_t(object.local));
            drop.step();
            noteTable(change, ledgerschema::Table::Deleted);
        }
        object.local = sharedtables::writeEntry(sql, 0, wanted);
        change.inserted.push_back(object.local);
    } else if (row != wanted) {
        sharedtables::writeEntry(sql, object.local, wanted);
        change.updated.push_back(object.local);
    }
    object.shown = wanted.value(nameField());
    noteTable(change, ledgerschema::Table::Data);
}

void materialize(platform::StatementCache& sql, SharedObject& object)
{
    const platform::Database& db = sql.database();
    sharedtables::Values values;
    for (const QString& field : sharedtables::fieldsOf(object.kind))
        values.insert(field, object.value(field));
    const QString key = object.id.mid(2);
    switch (object.kind) {
    case Kind::Rule:
        if (object.deleted()) {
            if (object.local != 0)
                sharedtables::removeRow(db, Kind::Rule, QString::number(object.local));
            object.local = 0;
        } else {
            object.local = sharedtables::writeRule(sql, object.local, values);
        }
        break;
    case Kind::Budget:
    case Kind::Member:
        if (object.deleted())
            sharedtables::removeRow(db, object.kind, key);
        else
            sharedtables::writeKeyed(sql, object.kind, key, values);
        break;
    case Kind::Entry:
    case Kind::Category: // the list is a file, written once the merge has committed
        break;
    }
}

ledgerschema::Table tableOf(Kind kind)
{
    switch (kind) {
    case Kind::Rule:
        return ledgerschema::Table::Recurring;
    case Kind::Budget:
        return ledgerschema::Table::Budget;
    case Kind::Member:
        return ledgerschema::Table::Member;
    case Kind::Entry:
    case Kind::Category:
        break;
    }
    return ledgerschema::Table::Data;
}

} // namespace

namespace {

// One part of a merge: its records merged into what is known, then the rows made to follow. The
// names whose " (2)" may move go to `names`.
int applyPart(platform::StatementCache& sql, QList<LogRecord>::const_iterator begin, QList<LogRecord>::const_iterator end,
              HybridClock& clock, const QString& deletedAt, LedgerChange& change, QStringList& names)
{
    QHash<QString, SharedObject> objects;
    QHash<QString, QString> namesBefore;
    QStringList order;
    QSet<QString> ordered;
    int changed = 0;
    for (auto record = begin; record != end; ++record) {
        clock.receive(record->stamp);
        const std::optional<Kind> kind = kindOfId(record->entryId);
        if (!kind)
            continue; // a kind of a newer program: nothing here to apply it to
        auto found = objects.find(record->entryId);
        if (found == objects.end()) {
            SharedObject object = loadObject(sql, record->entryId).value_or(SharedObject{});
            if (object.id.isEmpty()) {
                object.id = record->entryId;
                object.kind = *kind;
            }
            namesBefore.insert(object.id, object.deleted() ? QString() : object.value(nameField()));
            found = objects.insert(object.id, object);
        }
        if (found->merge(*record)) {
            ++changed;
            if (!ordered.contains(record->entryId)) {
                ordered.insert(record->entryId);
                order.append(record->entryId);
            }
        }
    }
    // Rules, budgets and members before entries, so that an entry's member exists when it comes.
    for (const bool entries : {false, true}) {
        for (const QString& id : std::as_const(order)) {
            SharedObject& object = objects[id];
            if ((object.kind == Kind::Entry) != entries)
                continue;
            // A thing whose first record has not come yet (only a later change from a third
            // computer has) waits for it: a row of only some values would be no entry.
            bool complete = true;
            for (const QString& field : sharedtables::fieldsOf(object.kind))
                complete = complete && object.fields.contains(field);
            if (!complete) {
                saveObject(sql, object);
                continue;
            }
            if (entries) {
                // An entry's columns take any text: nothing here can refuse it.
                materializeEntry(sql, object, namesBefore.value(id), deletedAt, change, names);
            } else {
                // A value this ledger cannot hold (from a damaged or newer program) leaves that one
                // row as it was; the shared state still advances, so every computer agrees on it.
                sql(QStringLiteral("SAVEPOINT merge_one")).step();
                try {
                    materialize(sql, object);
                    sql(QStringLiteral("RELEASE merge_one")).step();
                } catch (const platform::Error&) {
                    sql(QStringLiteral("ROLLBACK TO merge_one")).step();
                    sql(QStringLiteral("RELEASE merge_one")).step();
                }
                if (object.kind != Kind::Category)
                    noteTable(change, tableOf(object.kind));
            }
            // Entries the merge inserted have new row numbers of their own.
            saveObject(sql, object, !entries);
        }
    }
    return changed;
}

} // namespace

int applyRecords(const platform::Database& db, const QList<LogRecord>& records, HybridClock& clock,
                 const QString& deletedAt, LedgerChange& change)
{
    ensureTables(db);
    // A large merge (a computer joining) writes rows all over the indexes: a page cache that holds
    // them saves reading each page again.
    const bool large = records.size() > 10000;
    qint64 cacheSize = 0;
    if (large) {
        platform::Statement size(db, QStringLiteral("PRAGMA cache_size"));
        cacheSize = size.step() ? size.columnInt64(0) : -2000;
        db.exec(QStringLiteral("PRAGMA cache_size = -131072"));
    }
    platform::StatementCache sql(db);
    // In parts, so that what a merge holds in memory does not grow with a joining computer's whole
    // history; merged in order, the parts come to the same as the whole.
    constexpr qsizetype partSize = 4096;
    QStringList names;
    int changed = 0;
    for (qsizetype at = 0; at < records.size(); at += partSize)
        changed += applyPart(sql, records.cbegin() + at, records.cbegin() + std::min(records.size(), at + partSize), clock,
                             deletedAt, change, names);
    settleNames(sql, names, clock.machine(), change);
    setMeta(db, QStringLiteral("clock"), clock.latest().toText());
    if (large)
        db.exec(QStringLiteral("PRAGMA cache_size = ") + QString::number(cacheSize));
    return changed;
}

} // namespace syncing
