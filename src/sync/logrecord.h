#pragma once

#include "sync/hlc.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace syncing {

// One change to one entry: the fields it sets and when. A delete is the field `deletedField` set to
// true, a restore the same field set to false, so that the latest stamp decides it as any field.
struct LogRecord {
    static const QString deletedField;

    QString entryId;
    QMap<QString, QVariant> fields;
    HlcStamp stamp;

    friend bool operator==(const LogRecord& a, const LogRecord& b)
    {
        return a.entryId == b.entryId && a.fields == b.fields && a.stamp == b.stamp;
    }
};

// A record as bytes (CBOR) and back; nothing for bytes that are not a whole record.
QByteArray encodeRecord(const LogRecord& record);
std::optional<LogRecord> decodeRecord(const QByteArray& payload);

// A log file is a run of frames: the payload's length (4 bytes, little-endian), a BLAKE2b checksum of
// length and payload (16 bytes), then the payload.
QByteArray frame(const QByteArray& payload);

enum class LogTail {
    Whole,   // every byte read
    Torn,    // the last frame is not all there yet: a write or a sync in progress
    Damaged, // a frame's checksum or length is wrong
};

struct FrameRead {
    QList<QByteArray> payloads;
    // Where the next read starts: just after the last whole frame.
    qint64 stoppedAt = 0;
    LogTail tail = LogTail::Whole;
};

// The whole frames of `bytes` from `offset` on. Reading stops at the first frame that is cut short or
// damaged and says where, so that a reader keeps its place and reads on when the file is whole.
FrameRead readFrames(const QByteArray& bytes, qint64 offset = 0);

struct RecordRead {
    QList<LogRecord> records;
    qint64 stoppedAt = 0;
    LogTail tail = LogTail::Whole;
};

// Opens a frame's payload (decrypts it); nothing when it cannot.
using PayloadOpener = std::function<std::optional<QByteArray>(const QByteArray& payload)>;

// The records of the whole frames from `offset` on, as readFrames reads them. A frame whose checksum
// holds but whose payload cannot be opened or is not a record (another password, a newer program)
// stops reading there as damage does: nothing after it is applied out of order.
RecordRead readRecords(const QByteArray& bytes, qint64 offset = 0, const PayloadOpener& open = {});

// A frame found by scanFrames: where it starts and its payload.
struct ScannedFrame {
    qint64 at = 0;
    QByteArray payload;
};

struct FrameScan {
    QList<ScannedFrame> frames;
    // Stretches of bytes that are no whole frame but are followed by one: each a damaged record.
    int damaged = 0;
    // Just after the last whole frame.
    qint64 stoppedAt = 0;
    // Bytes after the last whole frame that no whole frame follows: a write or a copy still under
    // way, or damage that nothing tells apart from it yet.
    bool torn = false;
};

// The whole frames of `bytes` from `offset` on, stepping over damage: after bytes that are no
// frame, the next frame is found by its length and checksum.
FrameScan scanFrames(const QByteArray& bytes, qint64 offset = 0);

// The largest payload a frame may carry; a longer length is read as damage.
constexpr quint32 maxPayloadBytes = 16 * 1024 * 1024;
constexpr int frameHeaderBytes = 4 + 16;

} // namespace syncing
