#include "sync/journal.h"

#include "sync/categorylist.h"
#include "sync/sharedtables.h"

#include "ledger/ledgerchange.h"
#include "ledger/ledgerschema.h"

#include "platform/core/sqlite.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace syncing {

namespace {

const QString& nameField()
{
    return ledgerschema::entryColumns().front();
}

QString randomId(Kind kind)
{
    return QString(kindLetter(kind)) + u':' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const char* const syncTables[] = {"sync_object", "sync_outbox", "sync_peer", "sync_meta", "sync_source", "sync_applied"};

} // namespace

void SyncJournal::stampAndSend(platform::StatementCache& sql, SharedObject& object, const QMap<QString, QVariant>& fields)
{
    const LogRecord record{object.id, fields, m_clock.now()};
    object.merge(record);
    addToOutbox(sql, record);
}

namespace {

// What the journal needs while it compares: the clock and outbox through `send`, and the names
// whose " (2)" may have to move.
struct Comparison {
    const platform::Database& db;
    platform::StatementCache& sql;
    std::function<void(SharedObject&, const QMap<QString, QVariant>&)> send;
    QStringList names;

    // One entry: its row here (empty when gone) against what the shared state knew of it.
    void entry(std::optional<SharedObject> known, qint64 local, const sharedtables::Values& row, const QString& wantedId)
    {
        const QStringList& fields = sharedtables::fieldsOf(Kind::Entry);
        if (!known) {
            if (row.isEmpty())
                return;
            SharedObject object;
            object.kind = Kind::Entry;
            object.id = wantedId.isEmpty() ? randomId(Kind::Entry) : wantedId;
            if (!wantedId.isEmpty()) {
                // The same bill row or rule date may be known already, made on another computer:
                // this row is that entry. A second copy made here on purpose is an entry of its own.
                if (std::optional<SharedObject> existing = loadObject(sql, wantedId)) {
                    if (existing->local == 0 || sharedtables::readEntry(sql, existing->local).isEmpty()) {
                        object = *existing;
                        names.append(object.value(nameField()));
                    } else {
                        object.id = randomId(Kind::Entry);
                    }
                }
            }
            object.local = local;
            QMap<QString, QVariant> values;
            for (const QString& field : fields)
                values.insert(field, row.value(field));
            values.insert(LogRecord::deletedField, false);
            object.shown = row.value(nameField());
            names.append(object.shown);
            send(object, values);
            saveObject(sql, object);
            return;
        }
        SharedObject object = *known;
        // Only its id was kept while the ledger was not shared: its values were never logged.
        if (object.fields.isEmpty()) {
            if (row.isEmpty())
                return;
            QMap<QString, QVariant> values;
            for (const QString& field : fields)
                values.insert(field, row.value(field));
            values.insert(LogRecord::deletedField, false);
            object.local = local;
            object.shown = row.value(nameField());
            names.append(object.shown);
            send(object, values);
            saveObject(sql, object);
            return;
        }
        if (row.isEmpty()) {
            if (!object.deleted()) {
                names.append(object.value(nameField()));
                send(object, {{LogRecord::deletedField, true}});
                saveObject(sql, object);
            }
            return;
        }
        QMap<QString, QVariant> values;
        for (const QString& field : fields) {
            const QString now = row.value(field);
            // The name is compared as shown here: " (2)" is this computer's, never a change.
            if (field == nameField() ? now != object.shown : now != object.value(field))
                values.insert(field, now);
        }
        if (values.isEmpty() && !object.deleted())
            return;
        // Any change brings the entry back where another computer deleted it meanwhile.
        values.insert(LogRecord::deletedField, false);
        names.append(object.value(nameField()));
        names.append(row.value(nameField()));
        object.shown = row.value(nameField());
        send(object, values);
        saveObject(sql, object);
    }

    // One rule, budget or member: its row (empty when gone) against the shared state.
    void keyed(SharedObject object, const std::optional<sharedtables::Values>& row)
    {
        QMap<QString, QVariant> values;
        if (!row) {
            // A rule's 编号 may be given to a new rule: a deleted one keeps none.
            if (object.kind == Kind::Rule && object.local != 0) {
                object.local = 0;
                saveObject(sql, object);
            }
            if (object.deleted() || object.fields.isEmpty())
                return;
            values.insert(LogRecord::deletedField, true);
        } else {
            for (const QString& field : sharedtables::fieldsOf(object.kind)) {
                if (!object.fields.contains(field) || row->value(field) != object.value(field))
                    values.insert(field, row->value(field));
            }
            if (values.isEmpty() && !object.deleted())
                return;
            values.insert(LogRecord::deletedField, false);
        }
        send(object, values);
        saveObject(sql, object);
    }

    void rules()
    {
        QMap<QString, sharedtables::Values> rows = sharedtables::readAll(db, Kind::Rule);
        for (SharedObject& object : loadAll(sql, Kind::Rule)) {
            // A rule that never got a row here (its first record has not come yet) is not gone.
            if (object.local == 0)
                continue;
            const QString local = QString::number(object.local);
            keyed(object, rows.contains(local) ? std::optional(rows.take(local)) : std::nullopt);
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            SharedObject object;
            object.kind = Kind::Rule;
            object.id = randomId(Kind::Rule);
            object.local = it.key().toLongLong();
            keyed(object, it.value());
        }
    }

    void byKey(Kind kind)
    {
        QMap<QString, sharedtables::Values> rows = sharedtables::readAll(db, kind);
        for (const SharedObject& object : loadAll(sql, kind)) {
            const QString key = object.id.mid(2);
            keyed(object, rows.contains(key) ? std::optional(rows.take(key)) : std::nullopt);
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            SharedObject object;
            object.kind = kind;
            object.id = QString(kindLetter(kind)) + u':' + it.key();
            keyed(object, it.value());
        }
    }

    // A key that LedgerChange gives a row made from a bill or a rule, as the entry's global id.
    QString entryIdOf(const QString& key)
    {
        if (key.startsWith(QStringLiteral("bill:")))
            return QStringLiteral("e:") + key;
        if (key.startsWith(QStringLiteral("rule:"))) {
            const QStringList parts = key.split(u':');
            if (parts.size() == 3) {
                if (const std::optional<SharedObject> rule = loadByLocal(sql, Kind::Rule, parts.at(1).toLongLong()))
                    return QStringLiteral("e:occ:") + rule->id.mid(2) + u':' + parts.at(2);
            }
        }
        return {};
    }
};

} // namespace

void SyncJournal::record(const platform::Database& db, LedgerChange& change)
{
    if (!m_logging) {
        keepKeys(db, change);
        // A change not logged: the ledger must be compared whole when it is shared again.
        if (hasTables(db))
            setMeta(db, loggedKey(), QString());
        return;
    }
    ensureTables(db);
    if (change.everything) {
        reconcile(db, change);
        return;
    }
    platform::StatementCache sql(db);
    Comparison compare{db, sql, [&](SharedObject& object, const QMap<QString, QVariant>& fields) { stampAndSend(sql, object, fields); }, {}};
    // Rules first: a rule's occurrences take their ids from the rule's.
    if (change.touches(ledgerschema::tableName(ledgerschema::Table::Recurring)))
        compare.rules();
    if (change.touches(ledgerschema::tableName(ledgerschema::Table::Budget)))
        compare.byKey(Kind::Budget);
    if (change.touches(ledgerschema::tableName(ledgerschema::Table::Member)))
        compare.byKey(Kind::Member);
    QHash<qint64, QString> keys;
    for (const auto& [id, key] : change.keys)
        keys.insert(id, key);
    QSet<qint64> seen;
    for (const std::vector<qint64>* ids : {&change.inserted, &change.updated, &change.deleted}) {
        for (const qint64 id : *ids) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            compare.entry(loadByLocal(sql, Kind::Entry, id), id, sharedtables::readEntry(sql, id),
                          keys.contains(id) ? compare.entryIdOf(keys.value(id)) : QString());
        }
    }
    settleNames(sql, compare.names, m_clock.machine(), change);
    setMeta(db, QStringLiteral("clock"), m_clock.latest().toText());
}

void SyncJournal::keepKeys(const platform::Database& db, const LedgerChange& change)
{
    if (change.keys.empty())
        return;
    ensureTables(db);
    platform::StatementCache sql(db);
    Comparison compare{db, sql, {}, {}};
    for (const auto& [local, key] : change.keys) {
        const QString id = compare.entryIdOf(key);
        if (id.isEmpty() || loadObject(sql, id) || loadByLocal(sql, Kind::Entry, local))
            continue;
        SharedObject object;
        object.id = id;
        object.local = local;
        saveObject(sql, object);
    }
}

QString SyncJournal::loggedKey()
{
    return QStringLiteral("logged");
}

bool SyncJournal::wholeLedgerLogged(const platform::Database& db)
{
    return hasTables(db) && meta(db, loggedKey()) == QLatin1String("1");
}

void SyncJournal::reconcile(const platform::Database& db, LedgerChange& change)
{
    ensureTables(db);
    platform::StatementCache sql(db);
    Comparison compare{db, sql, [&](SharedObject& object, const QMap<QString, QVariant>& fields) { stampAndSend(sql, object, fields); }, {}};
    compare.rules();
    compare.byKey(Kind::Budget);
    compare.byKey(Kind::Member);
    QMap<QString, sharedtables::Values> rows = sharedtables::readAll(db, Kind::Entry);
    for (const SharedObject& object : loadAll(sql, Kind::Entry)) {
        if (object.local == 0)
            continue;
        const QString local = QString::number(object.local);
        compare.entry(object, object.local, rows.contains(local) ? rows.take(local) : sharedtables::Values{}, {});
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        compare.entry(std::nullopt, it.key().toLongLong(), it.value(), {});
    settleNames(sql, compare.names, m_clock.machine(), change);
    setMeta(db, QStringLiteral("clock"), m_clock.latest().toText());
    setMeta(db, loggedKey(), QStringLiteral("1"));
}

void SyncJournal::logCategories(const platform::Database& db, const QString& file)
{
    ensureTables(db);
    platform::StatementCache sql(db);
    categorylist::logChanges(sql, file, [&](SharedObject& object, const QMap<QString, QVariant>& fields) {
        stampAndSend(sql, object, fields);
    });
    setMeta(db, QStringLiteral("clock"), m_clock.latest().toText());
}

void SyncJournal::beforeReplace(const platform::Database& db)
{
    // Temporary tables belong to the connection, not to the file the backup overwrites.
    for (const char* table : syncTables) {
        const QString name = QString::fromLatin1(table);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.kept_") + name);
        if (hasTables(db))
            db.exec(QStringLiteral("CREATE TEMP TABLE kept_") + name + QStringLiteral(" AS SELECT * FROM main.") + name);
    }
}

void SyncJournal::afterReplace(const platform::Database& db, LedgerChange& change)
{
    // The restored file's own sync tables (a backup's, or none) are not this computer's state.
    for (const char* table : syncTables)
        db.exec(QStringLiteral("DROP TABLE IF EXISTS main.") + QString::fromLatin1(table));
    ensureTables(db);
    for (const char* table : syncTables) {
        const QString name = QString::fromLatin1(table);
        bool kept = false;
        {
            platform::Statement find(db, QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?"));
            find.bind(1, QStringLiteral("kept_") + name);
            kept = find.step();
        }
        if (!kept)
            continue;
        db.exec(QStringLiteral("INSERT INTO main.") + name + QStringLiteral(" SELECT * FROM temp.kept_") + name);
        db.exec(QStringLiteral("DROP TABLE temp.kept_") + name);
    }
    if (!m_logging) {
        setMeta(db, loggedKey(), QString());
        return;
    }
    // 编号 stays with its entry, so the restored rows meet what the shared state knew of them: an
    // entry the backup lacks is logged deleted, one it brings back logged back.
    reconcile(db, change);
}

void settleNames(platform::StatementCache& sql, const QStringList& names, const QString& machine, LedgerChange& change)
{
    const platform::Database& db = sql.database();
    QSet<QString> done;
    // Many names (a computer joining): one pass finds the few that two entries share or that show a
    // " (2)", instead of a look at each.
    std::optional<QSet<QString>> shared;
    if (names.size() > 2000) {
        shared.emplace();
        platform::Statement statement(db, QStringLiteral("SELECT name FROM sync_object WHERE kind = 'e' AND live = 1 "
                                                         "AND name IS NOT NULL GROUP BY name "
                                                         "HAVING count(*) > 1 OR max(shown IS NOT name)"));
        while (statement.step()) {
            const std::string_view text = statement.columnUtf8(0);
            shared->insert(QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
    }
    for (const QString& name : names) {
        if (name.isEmpty() || done.contains(name) || (shared && !shared->contains(name)))
            continue;
        done.insert(name);
        std::vector<SharedObject> group = entriesNamed(sql, name);
        std::sort(group.begin(), group.end(), [&machine](const SharedObject& a, const SharedObject& b) {
            const bool ownA = a.created.machine == machine;
            const bool ownB = b.created.machine == machine;
            if (ownA != ownB)
                return ownA;
            if (a.created != b.created)
                return a.created < b.created;
            return a.id < b.id;
        });
        for (size_t i = 0; i < group.size(); ++i) {
            SharedObject& object = group[i];
            const QString wanted = i == 0 ? name : name + QStringLiteral(" (") + QString::number(i + 1) + u')';
            if (object.shown == wanted)
                continue;
            object.shown = wanted;
            if (object.local != 0) {
                platform::Statement& rename = sql(QStringLiteral("UPDATE data SET \"项目名称\" = ? WHERE \"编号\" = ?"));
                rename.bind(1, wanted);
                rename.bind(2, std::int64_t(object.local));
                rename.step();
                if (db.changes() > 0) {
                    change.updated.push_back(object.local);
                    change.tables.insert(ledgerschema::tableName(ledgerschema::Table::Data));
                }
            }
            saveShown(sql, object.id, wanted);
        }
    }
}

} // namespace syncing
