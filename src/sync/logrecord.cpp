#include "sync/logrecord.h"

#include "sync/sodium.h"

#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include <sodium.h>

namespace syncing {

const QString LogRecord::deletedField = QStringLiteral("_deleted");

namespace {

constexpr int checksumBytes = 16;

QByteArray checksumOf(const char* lengthBytes, const char* payload, quint32 size)
{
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

std::optional<LogRecord> decodeRecord(const QByteArray& payload)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(payload, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    const QCborValue id = map.value(QStringLiteral("id"));
    const QCborValue at = map.value(QStringLiteral("at"));
    const QCborValue set = map.value(QStringLiteral("set"));
    if (!id.isString() || id.toString().isEmpty() || !at.isString() || !set.isMap())
        return std::nullopt;
    const auto stamp = HlcStamp::fromText(at.toString());
    if (!stamp)
        return std::nullopt;
    LogRecord record;
    record.entryId = id.toString();
    record.stamp = *stamp;
    const QCborMap fields = set.toMap();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!it.key().isString())
            return std::nullopt;
        record.fields.insert(it.key().toString(), it.value().toVariant());
    }
    return record;
}

QByteArray frame(const QByteArray& payload)
{
    const auto size = static_cast<quint32>(payload.size());
    Q_ASSERT(size <= maxPayloadBytes);
    char lengthBytes[4];
    qToLittleEndian(size, lengthBytes);
    QByteArray out;
    out.reserve(frameHeaderBytes + payload.size());
    out.append(lengthBytes, 4);
    out.append(checksumOf(lengthBytes, payload.constData(), size));
    out.append(payload);
    return out;
}

FrameRead readFrames(const QByteArray& bytes, qint64 offset)
{
    FrameRead read;
    read.stoppedAt = offset;
    const qint64 end = bytes.size();
    qint64 at = offset;
    while (at < end) {
        if (end - at < frameHeaderBytes) {
            read.tail = LogTail::Torn;
            break;
        }
        const char* header = bytes.constData() + at;
        const quint32 size = qFromLittleEndian<quint32>(header);
        if (size > maxPayloadBytes) {
            read.tail = LogTail::Damaged;
            break;
        }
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
        at += frameHeaderBytes + size;
        read.stoppedAt = at;
    }
    return read;
}

RecordRead readRecords(const QByteArray& bytes, qint64 offset, const PayloadOpener& open)
{
    const FrameRead framed = readFrames(bytes, offset);
    RecordRead read;
    read.stoppedAt = offset;
    for (const QByteArray& payload : framed.payloads) {
        const std::optional<QByteArray> opened = open ? open(payload) : std::optional<QByteArray>(payload);
        std::optional<LogRecord> record = opened ? decodeRecord(*opened) : std::nullopt;
        if (!record) {
            read.tail = LogTail::Damaged;
            return read;
        }
        read.records.append(std::move(*record));
        read.stoppedAt += frameHeaderBytes + payload.size();
    }
    read.tail = framed.tail;
    return read;
}

} // namespace syncing
