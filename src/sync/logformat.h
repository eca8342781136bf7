#pragma once

#include "sync/logrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace syncing {

class SyncKey;

// The form of log this program writes. A log starts with a header frame; every record after it
// carries its computer's sequence number. A log without a header is of the first form: records
// only, read by readRecords.
constexpr quint32 logFormat = 2;

// Who wrote a log, and which incarnation of the file it is: the epoch is made anew each time the
// owner writes its log again from its ledger.
struct LogHeader {
    quint32 format = logFormat;
    QString computer;
    QString name;
    QString epoch;
};

QByteArray encodeHeader(const LogHeader& header);
// The header in a frame's payload; nothing when the payload is not one. A header of a newer format
// is given with its format, whatever else it holds.
std::optional<LogHeader> decodeHeader(const QByteArray& payload);
// Whether the frame at the start of `bytes` is meant as a header, whole or not: a log of the
// current form whose first frame is damaged is not a log of the first form.
bool startsWithHeaderMark(const QByteArray& bytes);

// 32 hex digits from the system's random source: a computer id or an epoch.
QString randomIdentity();

// A record's frame payload in the current form: its format (1 byte), whether the body is sealed
// (1 byte), the sequence number (8 bytes, little-endian), then the body (a record, or a sealed one).
struct SequencedPayload {
    quint32 format = logFormat;
    bool sealed = false;
    quint64 seq = 0;
    QByteArray body;
};
QByteArray encodeSequenced(const SequencedPayload& payload);
std::optional<SequencedPayload> decodeSequenced(const QByteArray& payload);

// What a sealed record is bound to: it opens only in the log of its computer and epoch, at its number.
QByteArray associatedData(const QString& computer, const QString& epoch, quint64 seq);

// A record (as encodeRecord made it) framed for the log of `computer`/`epoch`, sealed when a key is given.
QByteArray recordFrame(const QByteArray& record, quint64 seq, const QString& computer, const QString& epoch, const SyncKey* key);

// Where a reader stopped in one log file, to go on from there next time.
struct LogPlace {
    QString epoch;
    qint64 offset = 0;
    qint64 size = 0;
    // The number of the last record read in this file.
    quint64 lastSeq = 0;
    qint64 records = 0;
    int damaged = 0;
    int otherKey = 0;
};

struct LogRead {
    LogHeader header;
    // The records above what was already applied, in the file's order.
    QList<LogRecord> records;
    // The number up to which every record of this computer and epoch is now applied.
    quint64 applied = 0;
    LogPlace place;
    // A record of a newer format: reading stopped there.
    bool newer = false;
    // A sealed record and no key: reading stopped there.
    bool locked = false;
};

// The log of the current form in `bytes`, whose header ends at `headerEnd`. `last` is where this
// file was read to before, `applied` the number up to which this computer and epoch are known. It
// reads on from `last` while the file is the same incarnation grown; it reads from the start when
// the epoch changed, the file is shorter, a number is missing after `last`, or something before
// `last` was never applied (damage that a later copy may have mended). Damaged frames and
// payloads are stepped over and counted, records under another key counted.
LogRead readCurrentLog(const QByteArray& bytes, const LogHeader& header, qint64 headerEnd, const LogPlace& last,
                       quint64 applied, const SyncKey* key);

} // namespace syncing
