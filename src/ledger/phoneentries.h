#pragma once

#include "ledger/entry.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace platform {
class Database;
}

// Entries typed on a paired phone: table `phone_entry` ties the id the phone made for each entry
// to the entry's 编号, so that an entry sent again is recognised and never stored twice, and so that
// a phone can list and correct its own entries. No widgets.
namespace phoneentries {

// Where an entry came from: the phone's id for it, the paired phone, when it was recorded and its
// amount in fen exactly as typed.
struct Origin {
    QString clientId;
    QString device;
    QDateTime recordedAt;
    qint64 fen = 0;
};

struct Recorded {
    Origin origin;
    qint64 id = 0;
};

// The entry recorded under the phone's id; none when the id was never seen (or the table is missing).
std::optional<Recorded> find(const platform::Database& ledger, const QString& clientId);

// The phone's latest entries, newest first, at most `limit`.
std::vector<Recorded> latest(const platform::Database& ledger, const QString& device, int limit);

// Inside a ledger service command: records that entry `id` came from `origin`; the table is made
// when first needed.
void record(const platform::Database& ledger, qint64 id, const Origin& origin);
// Inside a ledger service command: the corrected amount in fen of an entry recorded under `clientId`.
void setFen(const platform::Database& ledger, const QString& clientId, qint64 fen);

} // namespace phoneentries
