/*
 * Keeps the sync state in the ledger's SQLite database. Each shared thing has one row, with its
 * fields' values and stamps packed in a blob. Other tables hold an outbox of encoded records
 * waiting to be sent, the reading position of each log (sync_source and sync_peer), the highest
 * sequence applied for each computer and epoch, and key/value meta. ensureTables must run before
 * the loaders touch a table; outbox() checks for the tables itself. SharedObject::merge applies a
 * record field by field, and the newer stamp wins. saveObject stores the result, and snapshot
 * turns every stored object back into records for writing a log again.
 */
#include "sync/syncstate.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace syncing {

namespace {

// Each statement uses IF NOT EXISTS, so running the list on a database that already has the tables
// changes nothing. The unique index over (kind, local) covers only rows with a local number; the
// name index covers only rows that have a name.
const char* const createStatements[] = {
    "CREATE TABLE IF NOT EXISTS sync_object (id TEXT PRIMARY KEY, kind TEXT NOT NULL, local INTEGER, "
    "shown TEXT, name TEXT, live INTEGER NOT NULL, created TEXT NOT NULL, state BLOB NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS sync_object_local ON sync_object (kind, local) WHERE local IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS sync_object_name ON sync_object (name) WHERE name IS NOT NULL",
    "CREATE TABLE IF NOT EXISTS sync_outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, payload BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_peer (file TEXT PRIMARY KEY, machine TEXT NOT NULL, "
    "offset INTEGER NOT NULL, records INTEGER NOT NULL, last TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_source (file TEXT PRIMARY KEY, computer TEXT NOT NULL, name TEXT NOT NULL, "
    "epoch TEXT NOT NULL, offset INTEGER NOT NULL, size INTEGER NOT NULL, last_seq INTEGER NOT NULL, "
    "records INTEGER NOT NULL, damaged INTEGER NOT NULL, other_key INTEGER NOT NULL, newer INTEGER NOT NULL, "
    "header_damaged INTEGER NOT NULL, last TEXT NOT NULL, ahead_ms INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_applied (computer TEXT NOT NULL, epoch TEXT NOT NULL, seq INTEGER NOT NULL, "
    "PRIMARY KEY (computer, epoch))",
};

// The order of these columns is the one readObject reads by index, 0 to 5; name and live are
// written but never read back into an object.
const QString objectColumns = QStringLiteral("id, kind, local, shown, created, state");

// The fields as one blob: first the distinct stamps (a record sets several fields with one), each
// its computer as UTF-8 with a 4-byte length, its wall time (8 bytes) and counter (4 bytes); then each
// field's name and value likewise and the index of its stamp (4 bytes); all little-endian, after the
// two counts. Written and read by hand: a merge of many records saves and loads as many objects.
void appendText(QByteArray& bytes, const QString& text)
{
    // The length is the count of UTF-8 bytes, not characters: "笔记本" is stored as length 9 followed
    // by 9 bytes.
    const QByteArray utf8 = text.toUtf8();
    char length[4];
    qToLittleEndian(quint32(utf8.size()), length);
    bytes.append(length, 4);
    bytes.append(utf8);
}

void appendNumber(QByteArray& bytes, quint32 number)
{
    char data[4];
    qToLittleEndian(number, data);
    bytes.append(data, 4);
}

// Each distinct stamp is stored once, and each field keeps only its index. With fields a and b set
// by one record and c by another, two stamps are written and the indexes are 0, 0, 1. One field
// "a"="x" stamped by computer "m" makes 39 bytes: 4 + 5 + 12 + 4 + 5 + 5 + 4.
QByteArray encodeFields(const QMap<QString, FieldState>& fields)
{
    std::vector<const HlcStamp*> stamps;
    std::vector<quint32> stampOf;
    for (const FieldState& field : fields) {
        // The search is linear, which stays short because a thing's fields carry few distinct
        // stamps. The pointers stay valid because `fields` is not changed while they are in use.
        auto found = std::find_if(stamps.begin(), stamps.end(), [&](const HlcStamp* s) { return *s == field.stamp; });
        if (found == stamps.end())
            found = stamps.insert(stamps.end(), &field.stamp);
        stampOf.push_back(quint32(found - stamps.begin()));
    }
    QByteArray bytes;
    // The reservation is only an estimate; append grows the array past it when needed.
    bytes.reserve(fields.size() * 32 + 32);
    appendNumber(bytes, quint32(stamps.size()));
    for (const HlcStamp* stamp : stamps) {
        appendText(bytes, stamp->machine);
        char numbers[12];
        qToLittleEndian(qint64(stamp->wallMs), numbers);
        qToLittleEndian(quint32(stamp->counter), numbers + 8);
        bytes.append(numbers, 12);
    }
    appendNumber(bytes, quint32(fields.size()));
    std::size_t at = 0;
    // This walks the map in the same key order as the first loop, so stampOf[at] belongs to the
    // field at hand.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it, ++at) {
        appendText(bytes, it.key());
        appendText(bytes, it->value);
        appendNumber(bytes, stampOf[at]);
    }
    return bytes;
}

// Reads what encodeFields wrote; a blob cut short ends the fields there.
QMap<QString, FieldState> decodeFields(const QByteArray& bytes)
{
    QMap<QString, FieldState> fields;
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    // Reads nothing and fails when fewer than 4 bytes remain.
    auto number = [&](quint32& out) {
        if (end - at < 4)
            return false;
        out = qFromLittleEndian<quint32>(at);
        at += 4;
        return true;
    };
    auto text = [&](QString& out) {
        quint32 length = 0;
        // The length is compared as a 64-bit value, so a declared length larger than what remains
        // fails instead of reading past the end.
        if (!number(length) || quint64(end - at) < length)
            return false;
        out = QString::fromUtf8(at, qsizetype(length));
        at += length;
        return true;
    };
    quint32 stampCount = 0;
    // A blob cut inside the stamp table gives no fields at all. A blob cut inside the field list
    // keeps the fields read before the cut.
    if (!number(stampCount))
        return fields;
    std::vector<HlcStamp> stamps;
    for (quint32 i = 0; i < stampCount; ++i) {
        HlcStamp stamp;
        if (!text(stamp.machine) || end - at < 12)
            return fields;
        stamp.wallMs = qFromLittleEndian<qint64>(at);
        stamp.counter = qFromLittleEndian<quint32>(at + 8);
        at += 12;
        stamps.push_back(std::move(stamp));
    }
    quint32 fieldCount = 0;
    if (!number(fieldCount))
        return fields;
    for (quint32 i = 0; i < fieldCount; ++i) {
        QString name;
        FieldState state;
        quint32 stamp = 0;
        // A stamp index beyond the stamp table also ends reading, so every returned field has a
        // real stamp.
        if (!text(name) || !text(state.value) || !number(stamp) || stamp >= stamps.size())
            break;
        state.stamp = stamps[stamp];
        fields.insert(name, std::move(state));
    }
    return fields;
}

// The kind comes from the id's first letter, not from the kind column; an id that names no kind
// reads as an entry. A NULL local becomes 0, and an unreadable created stamp becomes a null stamp.
SharedObject readObject(const platform::Statement& statement)
{
    SharedObject object;
    object.id = statement.columnText(0);
    object.kind = kindOfId(object.id).value_or(Kind::Entry);
    object.local = statement.columnStorage(2) == platform::Statement::Storage::Null ? 0 : statement.columnInt64(2);
    object.shown = statement.columnText(3);
    object.created = HlcStamp::fromText(statement.columnText(4)).value_or(HlcStamp{});
    object.fields = decodeFields(statement.columnBlob(5));
    return object;
}

std::vector<SharedObject> readObjects(platform::Statement& statement)
{
    std::vector<SharedObject> objects;
    while (statement.step())
        objects.push_back(readObject(statement));
    // Resetting lets the cached statement be bound and stepped again by the next call.
    statement.reset();
    return objects;
}

std::optional<SharedObject> readOne(platform::Statement& statement)
{
    std::optional<SharedObject> object;
    if (statement.step())
        object = readObject(statement);
    statement.reset();
    return object;
}

} // namespace

// These letters are both the id's prefix and the value of the kind column; kindOfId reads them
// back.
QChar kindLetter(Kind kind)
{
    switch (kind) {
    case Kind::Entry:
        return u'e';
    case Kind::Rule:
        return u'r';
    case Kind::Budget:
        return u'b';
    case Kind::Member:
        return u'm';
    case Kind::Category:
        return u'c';
    }
    return u'?';
}

std::optional<Kind> kindOfId(const QString& id)
{
    // An id needs a letter, a colon, and at least one more character: "r:x" is a rule, while "e:"
    // and "ex1" name no kind.
    if (id.size() < 3 || id.at(1) != u':')
        return std::nullopt;
    for (const Kind kind : {Kind::Entry, Kind::Rule, Kind::Budget, Kind::Member, Kind::Category}) {
        if (id.at(0) == kindLetter(kind))
            return kind;
    }
    return std::nullopt;
}

// Uses the last writer per field. A field that is missing is created with a null stamp and so
// always takes the record's value. A known stamp that is equal or later keeps the old value. For
// example, a field stamped at wall time 100 takes a record stamped at 200 and ignores one stamped
// at 50. Returns whether anything changed.
bool SharedObject::merge(const LogRecord& record)
{
    bool newer = false;
    for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it) {
        FieldState& known = fields[it.key()];
        // Ties cannot happen between two records (the stamp names its computer); an equal stamp is
        // the same record read again.
        if (!known.stamp.isNull() && !(known.stamp < record.stamp))
            continue;
        known.stamp = record.stamp;
        // The deleted flag is kept as the text "1" or "0"; snapshot turns it back into a bool.
        known.value = it.key() == LogRecord::deletedField ? QString(it.value().toBool() ? u'1' : u'0')
                                                          : it.value().toString();
        newer = true;
    }
    // Keeps the earliest stamp seen as the thing's making. Setting it on a new object does not
    // count as a change by itself; moving an existing one earlier does.
    if (created.isNull() || record.stamp < created) {
        // Only a record of no fields (a log written again keeps a thing's making so) can be the
        // first to say it was made earlier.
        newer = newer || !created.isNull();
        created = record.stamp;
    }
    return newer;
}

void ensureTables(const platform::Database& db)
{
    for (const char* sql : createStatements)
        db.exec(QString::fromUtf8(sql));
}

// Only sync_object is looked for; its presence is taken to mean ensureTables has run.
bool hasTables(const platform::Database& db)
{
    platform::Statement statement(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sync_object'"));
    return statement.step();
}

// Reads the object with this id, or nothing when no row has that id.
std::optional<SharedObject> loadObject(platform::StatementCache& sql, const QString& id)
{
    platform::Statement& statement = sql(QStringLiteral("SELECT ") + objectColumns + QStringLiteral(" FROM sync_object WHERE id = ?"));
    statement.bind(1, id);
    return readOne(statement);
}

// Uses the unique index over (kind, local), so at most one row can match.
std::optional<SharedObject> loadByLocal(platform::StatementCache& sql, Kind kind, qint64 local)
{
    platform::Statement& statement =
        sql(QStringLiteral("SELECT ") + objectColumns + QStringLiteral(" FROM sync_object WHERE kind = ? AND local = ?"));
    statement.bind(1, QString(kindLetter(kind)));
    statement.bind(2, std::int64_t(local));
    return readOne(statement);
}

std::vector<SharedObject> loadAll(platform::StatementCache& sql, Kind kind)
{
    platform::Statement& statement = sql(QStringLiteral("SELECT ") + objectColumns + QStringLiteral(" FROM sync_object WHERE kind = ?"));
    statement.bind(1, QString(kindLetter(kind)));
    return readObjects(statement);
}

// Returns only live entries of this name. Their fields are not loaded, so each result has an empty
// field map.
std::vector<SharedObject> entriesNamed(platform::StatementCache& sql, const QString& name)
{
    platform::Statement& statement =
        sql(QStringLiteral("SELECT id, local, shown, created FROM sync_object WHERE name = ? AND kind = 'e' AND live = 1"));
    statement.bind(1, name);
    std::vector<SharedObject> objects;
    while (statement.step()) {
        SharedObject object;
        object.id = statement.columnText(0);
        object.local = statement.columnStorage(1) == platform::Statement::Storage::Null ? 0 : statement.columnInt64(1);
        object.shown = statement.columnText(2);
        object.created = HlcStamp::fromText(statement.columnText(3)).value_or(HlcStamp{});
        objects.push_back(std::move(object));
    }
    statement.reset();
    return objects;
}

// Changes only the shown text; an id with no row changes nothing.
void saveShown(platform::StatementCache& sql, const QString& id, const QString& shown)
{
    platform::Statement& statement = sql(QStringLiteral("UPDATE sync_object SET shown = ? WHERE id = ?"));
    statement.bind(1, shown);
    statement.bind(2, id);
    statement.step();
}

void saveObject(platform::StatementCache& sql, const SharedObject& object, bool claimsLocal)
{
    // A row number is one thing's at a time: one that was given again (a rule's 编号 after the rule
    // was deleted) no longer names the thing that had it.
    if (claimsLocal && object.local != 0) {
        platform::Statement& release = sql(QStringLiteral("UPDATE sync_object SET local = NULL WHERE kind = ? AND local = ? AND id <> ?"));
        release.bind(1, QString(kindLetter(object.kind)));
        release.bind(2, std::int64_t(object.local));
        release.bind(3, object.id);
        release.step();
    }
    platform::Statement& statement = sql(QStringLiteral("INSERT OR REPLACE INTO sync_object "
                                                     "(id, kind, local, shown, name, live, created, state) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    statement.bind(1, object.id);
    statement.bind(2, QString(kindLetter(object.kind)));
    // Parameters left unbound are NULL in SQLite. So local 0, the shown text of anything but an
    // entry, and the name of anything but a live entry are stored as NULL.
    if (object.local != 0)
        statement.bind(3, std::int64_t(object.local));
    const bool entry = object.kind == Kind::Entry;
    const bool live = !object.deleted();
    if (entry)
        statement.bind(4, object.shown);
    // The name groups entries for " (2)": only the live ones take part.
    if (entry && live)
        statement.bind(5, object.value(QStringLiteral("项目名称")));
    // live is stored as 1 or 0 because entriesNamed filters on it.
    statement.bind(6, std::int64_t(live ? 1 : 0));
    statement.bind(7, object.created.toText());
    statement.bindBlob(8, encodeFields(object.fields));
    statement.step();
}

// AUTOINCREMENT gives each record a rising seq, which orders the outbox for sending.
void addToOutbox(platform::StatementCache& sql, const LogRecord& record)
{
    platform::Statement& statement = sql(QStringLiteral("INSERT INTO sync_outbox (payload) VALUES (?)"));
    statement.bindBlob(1, encodeRecord(record));
    statement.step();
}

qint64 lastInOutbox(const platform::Database& db)
{
    platform::Statement statement(db, QStringLiteral("SELECT max(seq) FROM sync_outbox"));
    // max() over an empty table is NULL, which gives 0 here.
    return statement.step() && statement.columnStorage(0) != platform::Statement::Storage::Null ? statement.columnInt64(0) : 0;
}

std::vector<Pending> outbox(const platform::Database& db)
{
    std::vector<Pending> pending;
    // Without the tables the outbox is empty, so this may be called before ensureTables.
    if (!hasTables(db))
        return pending;
    platform::Statement statement(db, QStringLiteral("SELECT seq, payload FROM sync_outbox ORDER BY seq"));
    while (statement.step())
        pending.push_back(Pending{statement.columnInt64(0), statement.columnBlob(1)});
    return pending;
}

void markSent(const platform::Database& db, qint64 seq)
{
    // Removes every record up to and including `seq`. For example, markSent(7) removes 1 to 7 and
    // keeps 8, added while 1 to 7 were being sent.
    platform::Statement statement(db, QStringLiteral("DELETE FROM sync_outbox WHERE seq <= ?"));
    statement.bind(1, std::int64_t(seq));
    statement.step();
}

std::vector<Peer> peers(const platform::Database& db)
{
    std::vector<Peer> result;
    platform::Statement statement(db, QStringLiteral("SELECT file, machine, offset, records, last FROM sync_peer ORDER BY file"));
    while (statement.step())
        result.push_back(Peer{statement.columnText(0), statement.columnText(1), statement.columnInt64(2), statement.columnInt64(3),
                              statement.columnText(4)});
    return result;
}

// The file path is the key, so saving again replaces that log's row.
void savePeer(const platform::Database& db, const Peer& peer)
{
    platform::Statement statement(db, QStringLiteral("INSERT OR REPLACE INTO sync_peer (file, machine, offset, records, last) "
                                                     "VALUES (?, ?, ?, ?, ?)"));
    statement.bind(1, peer.file);
    statement.bind(2, peer.machine);
    statement.bind(3, std::int64_t(peer.offset));
    statement.bind(4, std::int64_t(peer.records));
    statement.bind(5, peer.lastStamp);
    statement.step();
}

std::vector<Source> sources(const platform::Database& db)
{
    std::vector<Source> result;
    platform::Statement statement(db, QStringLiteral("SELECT file, computer, name, epoch, offset, size, last_seq, records, damaged, "
                                                     "other_key, newer, header_damaged, last, ahead_ms FROM sync_source ORDER BY file"));
    while (statement.step()) {
        Source source;
        source.file = statement.columnText(0);
        source.computer = statement.columnText(1);
        source.name = statement.columnText(2);
        source.place.epoch = statement.columnText(3);
        source.place.offset = statement.columnInt64(4);
        source.place.size = statement.columnInt64(5);
        // last_seq is stored as a signed SQLite integer and cast back to unsigned here, the
        // reverse of saveSource.
        source.place.lastSeq = quint64(statement.columnInt64(6));
        source.place.records = statement.columnInt64(7);
        source.place.damaged = int(statement.columnInt64(8));
        source.place.otherKey = int(statement.columnInt64(9));
        source.newer = statement.columnInt64(10) != 0;
        source.headerDamaged = statement.columnInt64(11) != 0;
        source.lastStamp = statement.columnText(12);
        source.aheadMs = statement.columnInt64(13);
        result.push_back(std::move(source));
    }
    return result;
}

// Replaces the whole row for this file; every field of `source` is written, not only the ones that
// changed.
void saveSource(const platform::Database& db, const Source& source)
{
    platform::Statement statement(db, QStringLiteral("INSERT OR REPLACE INTO sync_source (file, computer, name, epoch, offset, size, "
                                                     "last_seq, records, damaged, other_key, newer, header_damaged, last, ahead_ms) "
                                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    statement.bind(1, source.file);
    statement.bind(2, source.computer);
    statement.bind(3, source.name);
    statement.bind(4, source.place.epoch);
    statement.bind(5, std::int64_t(source.place.offset));
    statement.bind(6, std::int64_t(source.place.size));
    statement.bind(7, std::int64_t(source.place.lastSeq));
    statement.bind(8, std::int64_t(source.place.records));
    statement.bind(9, std::int64_t(source.place.damaged));
    statement.bind(10, std::int64_t(source.place.otherKey));
    statement.bind(11, std::int64_t(source.newer ? 1 : 0));
    statement.bind(12, std::int64_t(source.headerDamaged ? 1 : 0));
    statement.bind(13, source.lastStamp);
    statement.bind(14, std::int64_t(source.aheadMs));
    statement.step();
}

void forgetSourcesOutside(const platform::Database& db, const QString& dir)
{
    // Keeps only logs whose path starts with the folder plus a slash. With dir "/share/k",
    // "/share/k2/a.log" is removed because its first 9 characters are "/share/k2", not
    // "/share/k/".
    const QString prefix = dir.endsWith(u'/') ? dir : dir + u'/';
    platform::Statement statement(db, QStringLiteral("DELETE FROM sync_source WHERE substr(file, 1, ?) <> ?"));
    statement.bind(1, std::int64_t(prefix.size()));
    statement.bind(2, prefix);
    statement.step();
    platform::Statement peersToo(db, QStringLiteral("DELETE FROM sync_peer WHERE substr(file, 1, ?) <> ?"));
    peersToo.bind(1, std::int64_t(prefix.size()));
    peersToo.bind(2, prefix);
    peersToo.step();
}

// Gives 0 when nothing was applied yet from that computer's epoch.
quint64 appliedSeq(const platform::Database& db, const QString& computer, const QString& epoch)
{
    platform::Statement statement(db, QStringLiteral("SELECT seq FROM sync_applied WHERE computer = ? AND epoch = ?"));
    statement.bind(1, computer);
    statement.bind(2, epoch);
    return statement.step() ? quint64(statement.columnInt64(0)) : 0;
}

void saveAppliedSeq(const platform::Database& db, const QString& computer, const QString& epoch, quint64 seq)
{
    // Replaces the stored number outright, so a lower seq passed here lowers it.
    platform::Statement statement(db, QStringLiteral("INSERT OR REPLACE INTO sync_applied (computer, epoch, seq) VALUES (?, ?, ?)"));
    statement.bind(1, computer);
    statement.bind(2, epoch);
    statement.bind(3, std::int64_t(seq));
    statement.step();
}

// Writes every shared thing as records, kinds in the order category, member, budget, rule, entry.
// Fields that share a stamp go into one record. For example, a and b stamped S1, c stamped S2 and
// creation at S0 give three records: (S0, no fields), (S1, a and b) and (S2, c).
QList<LogRecord> snapshot(platform::StatementCache& sql)
{
    QList<LogRecord> records;
    for (const Kind kind : {Kind::Category, Kind::Member, Kind::Budget, Kind::Rule, Kind::Entry}) {
        for (const SharedObject& object : loadAll(sql, kind)) {
            // A thing's fields share one stamp or a few: a short list is quicker than a map.
            std::vector<LogRecord> byStamp;
            for (auto it = object.fields.cbegin(); it != object.fields.cend(); ++it) {
                auto record = std::find_if(byStamp.begin(), byStamp.end(), [&](const LogRecord& r) { return r.stamp == it->stamp; });
                if (record == byStamp.end())
                    record = byStamp.insert(byStamp.end(), LogRecord{object.id, {}, it->stamp});
                record->fields.insert(it.key(), it.key() == LogRecord::deletedField ? QVariant(it->value == QLatin1String("1"))
                                                                                    : QVariant(it->value));
            }
            // When it was made decides which of two entries of one name keeps it: that stamp
            // travels even when every field it set was changed since.
            const bool madeKept = std::any_of(byStamp.cbegin(), byStamp.cend(), [&](const LogRecord& r) { return r.stamp == object.created; });
            // A fieldless record carries the creation stamp only when no field record already has
            // it. An object without fields produces no records at all.
            if (!object.fields.isEmpty() && !object.created.isNull() && !madeKept)
                records.append(LogRecord{object.id, {}, object.created});
            for (LogRecord& record : byStamp)
                records.append(std::move(record));
        }
    }
    return records;
}

QString meta(const platform::Database& db, const QString& key)
{
    platform::Statement statement(db, QStringLiteral("SELECT value FROM sync_meta WHERE key = ?"));
    statement.bind(1, key);
    // A key that is not stored reads as an empty string.
    return statement.step() ? statement.columnText(0) : QString();
}

void setMeta(const platform::Database& db, const QString& key, const QString& value)
{
    // Replaces any value already stored under the key.
    platform::Statement statement(db, QStringLiteral("INSERT OR REPLACE INTO sync_meta (key, value) VALUES (?, ?)"));
    statement.bind(1, key);
    statement.bind(2, value);
    statement.step();
}

} // namespace syncing
