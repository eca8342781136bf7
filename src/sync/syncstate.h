#pragma once

#include "sync/hlc.h"
#include "sync/logformat.h"
#include "sync/logrecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace platform {
class Database;
class StatementCache;
}

// What this computer knows of the shared ledger, kept in the ledger file beside the tables it
// describes (so that it commits with them): every shared thing's global id and the latest value of
// each of its fields with the stamp that set it, the records not yet sent, and how far each other
// computer's log has been read.
namespace syncing {

// The kinds of shared things. The global id starts with the kind's letter: "e:…" an entry, "r:…" a
// recurring rule, "b:<类别>" a budget, "m:<成员>" a member, "c:<类别>" a category of the list.
enum class Kind { Entry, Rule, Budget, Member, Category };
QChar kindLetter(Kind kind);
std::optional<Kind> kindOfId(const QString& id);

// The value a field was last set to, and when.
struct FieldState {
    QString value;
    HlcStamp stamp;
};

struct SharedObject {
    QString id;
    Kind kind = Kind::Entry;
    // Its row here: 编号 of `data` (entries) or `recurring` (rules); 0 for none.
    qint64 local = 0;
    // An entry's name as `data` shows it here, which may carry " (2)".
    QString shown;
    // The earliest stamp known of it: the computer that made it and when.
    HlcStamp created;
    QMap<QString, FieldState> fields;

    QString value(const QString& field) const { return fields.value(field).value; }
    bool deleted() const { return fields.value(LogRecord::deletedField).value == QLatin1String("1"); }
    // Takes the fields of `record` that are newer than what is known; true when any was.
    bool merge(const LogRecord& record);
};

// The tables of the sync state; made when missing.
void ensureTables(const platform::Database& db);
bool hasTables(const platform::Database& db);

// The objects are read and written through statements kept for the whole merge or command.
std::optional<SharedObject> loadObject(platform::StatementCache& sql, const QString& id);
std::optional<SharedObject> loadByLocal(platform::StatementCache& sql, Kind kind, qint64 local);
// Every object of a kind.
std::vector<SharedObject> loadAll(platform::StatementCache& sql, Kind kind);
// The live entries whose name (as set by the records, without " (2)") is `name`: each one's id,
// row, shown name and creation, without its fields.
std::vector<SharedObject> entriesNamed(platform::StatementCache& sql, const QString& name);
// Sets only the name an entry shows here.
void saveShown(platform::StatementCache& sql, const QString& id, const QString& shown);
// `claimsLocal`: its row number may have been another's before (see there); a row the merge has
// just inserted is new and needs no such care.
void saveObject(platform::StatementCache& sql, const SharedObject& object, bool claimsLocal = true);

// Records made here and not yet in this computer's log, oldest first.
struct Pending {
    qint64 seq = 0;
    QByteArray payload;
};
void addToOutbox(platform::StatementCache& sql, const LogRecord& record);
std::vector<Pending> outbox(const platform::Database& db);
// The number of the latest record waiting in the outbox; 0 for none.
qint64 lastInOutbox(const platform::Database& db);
// The records up to `seq` are in the log: they leave the outbox.
void markSent(const platform::Database& db, qint64 seq);

// How far a log of the folder has been read, by file name.
struct Peer {
    QString file;
    QString machine;
    qint64 offset = 0;
    qint64 records = 0;
    QString lastStamp;
};
std::vector<Peer> peers(const platform::Database& db);
void savePeer(const platform::Database& db, const Peer& peer);

// A log of the current form as read here, by its file's path: whose it is, where reading stopped,
// and what was found in it.
struct Source {
    QString file;
    QString computer;
    QString name;
    LogPlace place;
    bool newer = false;
    bool headerDamaged = false;
    QString lastStamp;
    // How far the latest stamp read from it was ahead of this computer's clock, in ms.
    qint64 aheadMs = 0;
};
std::vector<Source> sources(const platform::Database& db);
void saveSource(const platform::Database& db, const Source& source);
// Forgets every file of another folder: their places mean nothing in a new one.
void forgetSourcesOutside(const platform::Database& db, const QString& dir);

// The number up to which every record of a computer's log incarnation is applied here.
quint64 appliedSeq(const platform::Database& db, const QString& computer, const QString& epoch);
void saveAppliedSeq(const platform::Database& db, const QString& computer, const QString& epoch, quint64 seq);

// Everything the shared state holds, as records: each thing's fields grouped by the stamp that
// set them. Read in order, they give any computer what this one knows.
QList<LogRecord> snapshot(platform::StatementCache& sql);

// Small values: the clock's latest stamp ("clock").
QString meta(const platform::Database& db, const QString& key);
void setMeta(const platform::Database& db, const QString& key, const QString& value);

} // namespace syncing
