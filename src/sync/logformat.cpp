/*
 * Lays out the bytes of a log: a header payload made of a fixed mark and a CBOR map, and record
 * payloads with a ten-byte prefix (format, sealed flag, little-endian sequence number) before a
 * plain or sealed body. `recordFrame` builds one record frame; `readCurrentLog` reads the frames
 * of a current-format log through `readFrom`, which decodes, unseals and filters them. A saved
 * `LogPlace` lets a later read start where the last one stopped, and a full read from the header's
 * end is the fallback whenever the place no longer fits the file. The sequence number, together
 * with the computer and epoch, is bound into each sealed body as associated data.
 */
#include "sync/logformat.h"

#include "sync/sodium.h"
#include "sync/synccrypto.h"

#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include <sodium.h>

#include <limits>

namespace syncing {

namespace {

const QByteArray& headerMark()
{
    static const QByteArray mark = QByteArrayLiteral("KESTRILAN-LOG");
    return mark;
}

// One format byte, one sealed byte and an eight-byte sequence number: 10 bytes in all.
constexpr int sequencedPrefixBytes = 1 + 1 + 8;

} // namespace

QByteArray encodeHeader(const LogHeader& header)
{
    QCborMap map;
    map.insert(QStringLiteral("v"), qint64(header.format));
    map.insert(QStringLiteral("id"), header.computer);
    map.insert(QStringLiteral("name"), header.name);
    map.insert(QStringLiteral("epoch"), header.epoch);
    // The mark comes directly before the CBOR, and `decodeHeader` strips exactly its length.
    return headerMark() + QCborValue(map).toCbor();
}

std::optional<LogHeader> decodeHeader(const QByteArray& payload)
{
    if (!payload.startsWith(headerMark()))
        return std::nullopt;
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(payload.mid(headerMark().size()), &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    // A missing or non-integer "v" reads as -1, which the range test rejects.
    const qint64 format = map.value(QStringLiteral("v")).toInteger(-1);
    if (format < 1 || format > std::numeric_limits<quint32>::max())
        return std::nullopt;
    LogHeader header;
    header.format = quint32(format);
    // A newer header gives only its format number, since its other fields may be laid out
    // differently.
    if (header.format > logFormat)
        return header;
    header.computer = map.value(QStringLiteral("id")).toString();
    header.name = map.value(QStringLiteral("name")).toString();
    header.epoch = map.value(QStringLiteral("epoch")).toString();
    // Computer and epoch are required because reading rebuilds the associated data from them; an
    // empty name is accepted.
    if (header.computer.isEmpty() || header.epoch.isEmpty())
        return std::nullopt;
    return header;
}

bool startsWithHeaderMark(const QByteArray& bytes)
{
    // Looks for the mark in the first frame's payload, just after the frame header, without
    // decoding the frame.
    return bytes.size() >= frameHeaderBytes + headerMark().size()
           && QByteArray::fromRawData(bytes.constData() + frameHeaderBytes, headerMark().size()) == headerMark();
}

QString randomIdentity()
{
    ensureSodium();
    QByteArray bytes(16, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    // 16 random bytes give a 32-character hex string.
    return QString::fromLatin1(bytes.toHex());
}

QByteArray encodeSequenced(const SequencedPayload& payload)
{
    QByteArray out(sequencedPrefixBytes, Qt::Uninitialized);
    out[0] = char(quint8(payload.format));
    out[1] = char(payload.sealed ? 1 : 0);
    qToLittleEndian(payload.seq, out.data() + 2);
    out.append(payload.body);
    return out;
}

std::optional<SequencedPayload> decodeSequenced(const QByteArray& payload)
{
    if (payload.size() < sequencedPrefixBytes)
        return std::nullopt;
    SequencedPayload out;
    out.format = quint8(payload.at(0));
    // A newer format may lay out the rest differently: only its number is read.
    if (out.format > logFormat)
        return out;
    // An older format, or a sealed byte other than 0 or 1, makes the payload count as damaged.
    if (out.format < logFormat || quint8(payload.at(1)) > 1)
        return std::nullopt;
    out.sealed = payload.at(1) == 1;
    out.seq = qFromLittleEndian<quint64>(payload.constData() + 2);
    // Number 0 is refused; with `applied` at 0, the first number that can move it is 1.
    if (out.seq == 0)
        return std::nullopt;
    out.body = payload.mid(sequencedPrefixBytes);
    return out;
}

QByteArray associatedData(const QString& computer, const QString& epoch, quint64 seq)
{
    char number[8];
    qToLittleEndian(seq, number);
    // The zero bytes keep the parts apart, so computer "ab" with epoch "c" does not give the same
    // bytes as "a" with "bc".
    return computer.toUtf8() + '\0' + epoch.toUtf8() + '\0' + QByteArray(number, 8);
}

QByteArray recordFrame(const QByteArray& plain, quint64 seq, const QString& computer, const QString& epoch, const SyncKey* key)
{
    SequencedPayload payload;
    payload.seq = seq;
    payload.sealed = key != nullptr;
    payload.body = key ? seal(*key, plain, associatedData(computer, epoch, seq)) : plain;
    return frame(encodeSequenced(payload));
}

namespace {

// One pass over the records from `from`; false when the numbers after a place read on from show
// that the file is not the one that place was in.
bool readFrom(const QByteArray& bytes, qint64 from, bool fromPlace, const LogHeader& header, const SyncKey* key, LogRead& read)
{
    const FrameScan scan = scanFrames(bytes, from);
    // Damage adds up over both passes of `readCurrentLog`; the offset starts at where the scan
    // stopped and is moved back only when reading must stop at a frame.
    read.place.damaged += scan.damaged;
    read.place.offset = scan.stoppedAt;
    for (const ScannedFrame& frame : scan.frames) {
        const std::optional<SequencedPayload> payload = decodeSequenced(frame.payload);
        if (!payload) {
            ++read.place.damaged;
            continue;
        }
        // Reading stops at the newer frame and the place points at it, so that frame and those
        // after it are read again later.
        if (payload->format > logFormat) {
            read.newer = true;
            read.place.offset = frame.at;
            return true;
        }
        // Only the first decoded frame after a saved place is checked; a gap shows the file
        // changed, and the caller rereads it whole.
        if (fromPlace && payload->seq != read.place.lastSeq + 1)
            return false;
        fromPlace = false;
        std::optional<QByteArray> plain = payload->body;
        if (payload->sealed) {
            // Without a key the place stays on this frame, so the sealed records can be read once
            // a key is given.
            if (!key) {
                read.locked = true;
                read.place.offset = frame.at;
                return true;
            }
            plain = unseal(*key, payload->body, associatedData(header.computer, header.epoch, payload->seq));
            // A record sealed with another key is counted and its number passed, but `applied`
            // does not move past it.
            if (!plain) {
                ++read.place.otherKey;
                read.place.lastSeq = payload->seq;
                continue;
            }
        }
        std::optional<LogRecord> record = decodeRecord(*plain);
        if (!record) {
            ++read.place.damaged;
            continue;
        }
        read.place.lastSeq = payload->seq;
        ++read.place.records;
        // Records at or below `applied` still count towards `records` but are not returned again.
        if (payload->seq <= read.applied)
            continue;
        // Only an unbroken run of numbers moves what is known to be applied: a record lost to
        // damage here may still come whole in another copy.
        if (payload->seq == read.applied + 1)
            read.applied = payload->seq;
        read.records.append(std::move(*record));
    }
    return true;
}

} // namespace

LogRead readCurrentLog(const QByteArray& bytes, const LogHeader& header, qint64 headerEnd, const LogPlace& last,
                       quint64 applied, const SyncKey* key)
{
    LogRead read;
    read.header = header;
    read.applied = applied;
    // Reading on is sound only while everything before the place is known to be applied.
    const bool readOn = last.epoch == header.epoch && bytes.size() >= last.size && last.offset >= headerEnd
                        && last.offset <= bytes.size() && applied >= last.lastSeq;
    if (readOn) {
        read.place = last;
        if (readFrom(bytes, last.offset, true, header, key, read)) {
            read.place.epoch = header.epoch;
            read.place.size = bytes.size();
            return read;
        }
        // The failed pass may have filled `read` in part, so it starts over empty.
        read = LogRead{};
        read.header = header;
        read.applied = applied;
    }
    read.place = LogPlace{};
    // Read from the header's end with no place, the sequence check never fails, so the result is
    // not needed.
    readFrom(bytes, headerEnd, false, header, key, read);
    // Epoch and size are stored so the next call can tell whether this place still fits the file.
    read.place.epoch = header.epoch;
    read.place.size = bytes.size();
    return read;
}

} // namespace syncing
