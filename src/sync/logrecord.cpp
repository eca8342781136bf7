/*
 * Turns a log record into CBOR bytes and back, and cuts log bytes into checksummed frames.
 * encodeRecord writes a map of "id", "at" (the stamp as text) and "set" (the fields), and
 * decodeRecord accepts only a payload that is exactly one such map with a non-empty id, a readable
 * stamp and a set. frame lays down length, checksum and payload. readFrames stops at the first
 * frame that is cut short or damaged, while scanFrames steps over damage by testing each later
 * byte as a frame start. readRecords runs readFrames, passes each payload through an optional
 * opener, and decodes it.
 */
#include "sync/logrecord.h"

#include "sync/sodium.h"

#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

#include <sodium.h>

namespace syncing {

const QString LogRecord::deletedField = QStringLiteral("_deleted");

namespace {

// Sixteen bytes of checksum: frameHeaderBytes (4 + 16) assumes this size, and existing logs are
// read with it.
constexpr int checksumBytes = 16;

// Unkeyed BLAKE2b over the four length bytes and then the payload, so a damaged length fails the
// check even when the payload bytes are intact.
QByteArray checksumOf(const char* lengthBytes, const char* payload, quint32 size)
{
    // libsodium is made ready before its hash functions are used.
    ensureSodium();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, checksumBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(lengthBytes), 4);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(payload), size);
    QByteArray sum(checksumBytes, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(sum.data()), checksumBytes);
    return sum;
}

} // namespace

QByteArray encodeRecord(const LogRecord& record)
{
    QCborMap fields;
    for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it)
        fields.insert(it.key(), QCborValue::fromVariant(it.value()));
    QCborMap map;
    map.insert(QStringLiteral("id"), record.entryId);
    map.insert(QStringLiteral("at"), record.stamp.toText());
    map.insert(QStringLiteral("set"), fields);
    return QCborValue(map).toCbor();
}

namespace {

// Joins every chunk of a text string; nothing when the item is no string or the stream reports an
// error. Reading the final chunk leaves the reader past the string.
std::optional<QString> readString(QCborStreamReader& reader)
{
    if (!reader.isString())
        return std::nullopt;
    QString text;
    auto chunk = reader.readString();
    // The loop ends on EndOfString, which means the whole string was read.
    while (chunk.status == QCborStreamReader::Ok) {
        text += chunk.data;
        chunk = reader.readString();
    }
    if (chunk.status == QCborStreamReader::Error)
        return std::nullopt;
    return text;
}

// One field's value: text, a truth value, a number or none; nothing for anything else.
std::optional<QVariant> readValue(QCborStreamReader& reader)
{
    if (reader.isString()) {
        std::optional<QString> text = readString(reader);
        return text ? std::optional<QVariant>(*text) : std::nullopt;
    }
    // Null and undefined skip every branch and leave an invalid QVariant, which stands for a
    // cleared value.
    QVariant value;
    if (reader.isBool())
        value = reader.toBool();
    else if (reader.isUnsignedInteger())
        value = qlonglong(reader.toUnsignedInteger());
    else if (reader.isNegativeInteger())
        value = -qlonglong(quint64(reader.toNegativeInteger()));
    else if (reader.isDouble())
        value = reader.toDouble();
    else if (!reader.isNull() && !reader.isUndefined())
        return std::nullopt; // a cleared value is written as null or undefined
    // Scalars need this step past them; the string branch does not, because readString already
    // moved on.
    reader.next();
    return value;
}

} // namespace

// Read as a stream: a computer joining reads every record of the family's history.
std::optional<LogRecord> decodeRecord(const QByteArray& payload)
{
    QCborStreamReader reader(payload);
    if (!reader.isMap() || !reader.enterContainer())
        return std::nullopt;
    LogRecord record;
    std::optional<QString> at;
    bool haveSet = false;
    while (reader.hasNext()) {
        const std::optional<QString> key = readString(reader);
        if (!key)
            return std::nullopt;
        // A repeated "id" or "at" key overwrites the earlier one.
        if (*key == QLatin1String("id")) {
            const std::optional<QString> id = readString(reader);
            if (!id)
                return std::nullopt;
            record.entryId = *id;
        } else if (*key == QLatin1String("at")) {
            at = readString(reader);
            if (!at)
                return std::nullopt;
        } else if (*key == QLatin1String("set")) {
            if (!reader.isMap() || !reader.enterContainer())
                return std::nullopt;
            // A second "set" adds into the same field map, and the later value wins for each
            // field.
            while (reader.hasNext()) {
                const std::optional<QString> field = readString(reader);
                const std::optional<QVariant> value = field ? readValue(reader) : std::nullopt;
                if (!value)
                    return std::nullopt;
                record.fields.insert(*field, *value);
            }
            if (!reader.leaveContainer())
                return std::nullopt;
            haveSet = true;
        } else if (!reader.next()) {
            return std::nullopt;
        }
    }
    // The payload must be exactly one map. A map followed by one stray byte ends with
    // currentOffset at size - 1 and is refused.
    if (!reader.leaveContainer() || reader.lastError() != QCborError::NoError || reader.currentOffset() != payload.size())
        return std::nullopt;
    const std::optional<HlcStamp> stamp = at ? HlcStamp::fromText(*at) : std::nullopt;
    // The set may be an empty map, but it must be there.
    if (record.entryId.isEmpty() || !stamp || !haveSet)
        return std::nullopt;
    record.stamp = *stamp;
    return record;
}

QByteArray frame(const QByteArray& payload)
{
    const auto size = static_cast<quint32>(payload.size());
    // Q_ASSERT checks only in debug builds, so callers must keep payloads within maxPayloadBytes.
    Q_ASSERT(size <= maxPayloadBytes);
    char lengthBytes[4];
    qToLittleEndian(size, lengthBytes);
    QByteArray out;
    out.reserve(frameHeaderBytes + payload.size());
    out.append(lengthBytes, 4);
    // The hash covers the little-endian length bytes exactly as they are written, which are the
    // bytes readFrames hashes again.
    out.append(checksumOf(lengthBytes, payload.constData(), size));
    out.append(payload);
    return out;
}

FrameRead readFrames(const QByteArray& bytes, qint64 offset)
{
    FrameRead read;
    // When not one frame is whole, stoppedAt stays at offset and the next read starts there again.
    read.stoppedAt = offset;
    const qint64 end = bytes.size();
    qint64 at = offset;
    while (at < end) {
        // Fewer than 20 bytes left is a torn frame, not damage: the rest may still arrive.
        if (end - at < frameHeaderBytes) {
            read.tail = LogTail::Torn;
            break;
        }
        const char* header = bytes.constData() + at;
        const quint32 size = qFromLittleEndian<quint32>(header);
        // An impossible length counts as damage before any check of whether its bytes are present,
        // so a garbage length is never waited on as torn.
        if (size > maxPayloadBytes) {
            read.tail = LogTail::Damaged;
            break;
        }
        // A payload of 10 bytes needs 30 bytes from `at`; with 25 left the frame is torn.
        if (end - at - frameHeaderBytes < qint64(size)) {
            read.tail = LogTail::Torn;
            break;
        }
        const char* payload = header + frameHeaderBytes;
        if (checksumOf(header, payload, size) != QByteArray::fromRawData(header + 4, checksumBytes)) {
            read.tail = LogTail::Damaged;
            break;
        }
        read.payloads.append(QByteArray(payload, size));
        // stoppedAt moves only past a frame whose checksum held.
        at += frameHeaderBytes + size;
        read.stoppedAt = at;
    }
    return read;
}

namespace {

// The length of the whole frame at `at`; 0 when the bytes there are no whole frame.
qint64 wholeFrameAt(const QByteArray& bytes, qint64 at)
{
    const qint64 end = bytes.size();
    if (end - at < frameHeaderBytes)
        return 0;
    const char* header = bytes.constData() + at;
    const quint32 size = qFromLittleEndian<quint32>(header);
    if (size > maxPayloadBytes || end - at - frameHeaderBytes < qint64(size))
        return 0;
    // The same tests as readFrames, collapsed into one answer: any failure returns 0.
    if (checksumOf(header, header + frameHeaderBytes, size) != QByteArray::fromRawData(header + 4, checksumBytes))
        return 0;
    return frameHeaderBytes + qint64(size);
}

} // namespace

FrameScan scanFrames(const QByteArray& bytes, qint64 offset)
{
    FrameScan scan;
    scan.stoppedAt = offset;
    const qint64 end = bytes.size();
    qint64 at = offset;
    while (at < end) {
        if (const qint64 length = wholeFrameAt(bytes, at)) {
            scan.frames.append({at, bytes.mid(at + frameHeaderBytes, length - frameHeaderBytes)});
            at += length;
            scan.stoppedAt = at;
            continue;
        }
        qint64 next = at + 1;
        // Each following byte is tested as a frame start. Three garbage bytes before a good frame
        // count as one damaged stretch, and `at` jumps over all three.
        while (next < end && !wholeFrameAt(bytes, next))
            ++next;
        // When no whole frame follows, the bytes are counted as torn, not damaged, and stoppedAt
        // stays just after the last whole frame.
        if (next >= end) {
            scan.torn = true;
            break;
        }
        ++scan.damaged;
        at = next;
    }
    return scan;
}

RecordRead readRecords(const QByteArray& bytes, qint64 offset, const PayloadOpener& open)
{
    const FrameRead framed = readFrames(bytes, offset);
    RecordRead read;
    read.stoppedAt = offset;
    for (const QByteArray& payload : framed.payloads) {
        // With no opener, the payload is decoded as it stands.
        const std::optional<QByteArray> opened = open ? open(payload) : std::optional<QByteArray>(payload);
        std::optional<LogRecord> record = opened ? decodeRecord(*opened) : std::nullopt;
        // Reading stops at the first payload that will not open or decode, even though whole
        // frames follow it. stoppedAt then points at the start of that frame.
        if (!record) {
            read.tail = LogTail::Damaged;
            return read;
        }
        read.records.append(std::move(*record));
        // The full frame length is added, so when every payload decodes, stoppedAt equals
        // readFrames' position.
        read.stoppedAt += frameHeaderBytes + payload.size();
    }
    // Only when every payload decoded is the frame reader's tail passed on.
    read.tail = framed.tail;
    return read;
}

} // namespace syncing
