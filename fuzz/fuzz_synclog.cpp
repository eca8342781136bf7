// Any bytes as a shared folder's log, and a whole log with the fuzzer's bytes laid over part of it:
// reading must never crash, never give a record that the owner did not write, and a reader that
// met the damaged copy must end with every record once the whole log comes.

#include "sync/logformat.h"
#include "sync/logrecord.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace syncing;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString computer = QStringLiteral("00112233445566778899aabbccddeeff");
const QString epoch = QStringLiteral("ffeeddccbbaa99887766554433221100");

LogHeader header()
{
    return {logFormat, computer, QStringLiteral("客厅"), epoch};
}

// The owner's log of `count` records and the ids it holds.
QByteArray ownerLog(int count, QSet<QString>& ids)
{
    QByteArray bytes = frame(encodeHeader(header()));
    for (int n = 1; n <= count; ++n) {
        LogRecord record;
        record.entryId = QStringLiteral("e:%1").arg(n);
        record.fields.insert(QStringLiteral("金额"), QString::number(n * 3));
        record.stamp = {1797465600000LL + n, 0, computer};
        ids.insert(record.entryId);
        bytes.append(recordFrame(encodeRecord(record), quint64(n), computer, epoch, nullptr));
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));

    // The bytes as a whole file.
    const FrameScan scan = scanFrames(input);
    check(scan.stoppedAt <= input.size());
    if (!scan.frames.isEmpty()) {
        if (const std::optional<LogHeader> found = decodeHeader(scan.frames.front().payload); found && found->format <= logFormat) {
            const qint64 headerEnd = scan.frames.front().at + frameHeaderBytes + scan.frames.front().payload.size();
            const LogRead read = readCurrentLog(input, *found, headerEnd, {}, 0, nullptr);
            check(read.place.offset <= input.size());
        }
    }
    (void)readRecords(input);

    // The bytes laid over a whole log at a place the first two bytes choose.
    QSet<QString> ids;
    const QByteArray whole = ownerLog(6, ids);
    const qint64 headerEnd = frame(encodeHeader(header())).size();
    QByteArray damaged = whole;
    const qint64 at = size >= 2 ? headerEnd + (data[0] | data[1] << 8) % (whole.size() - headerEnd) : headerEnd;
    damaged.replace(at, qMin<qint64>(input.size(), damaged.size() - at), input);
    const LogRead first = readCurrentLog(damaged, header(), headerEnd, {}, 0, nullptr);
    QSet<QString> applied;
    for (const LogRecord& record : first.records) {
        check(ids.contains(record.entryId));
        applied.insert(record.entryId);
    }
    const LogRead second = readCurrentLog(whole, header(), headerEnd, first.place, first.applied, nullptr);
    for (const LogRecord& record : second.records)
        applied.insert(record.entryId);
    check(applied == ids);
    check(second.applied == 6);
    return 0;
}
