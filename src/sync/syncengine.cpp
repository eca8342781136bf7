#include "sync/syncengine.h"

#include "sync/categorylist.h"
#include "sync/logfolder.h"
#include "sync/logformat.h"
#include "sync/merge.h"
#include "sync/syncstate.h"

#include "ledger/ledgerchange.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgertrash.h"

#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "platform/core/sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace syncing {

SyncEngine::SyncEngine(LedgerService& service, QString ledgerPath, HybridClock::WallClock wall, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_ledgerPath(std::move(ledgerPath))
    , m_wall(std::move(wall))
{
}

SyncEngine::~SyncEngine()
{
    m_service.setJournal(nullptr);
}

QString SyncEngine::categoryFile() const
{
    return categorylist::path(m_ledgerPath);
}

QString SyncEngine::categoriesKey()
{
    return QStringLiteral("categories");
}

QString SyncEngine::computerKey()
{
    return QStringLiteral("computer");
}

QString SyncEngine::ownLogPath() const
{
    return m_log ? m_log->ownLogPath() : QString();
}

qint64 SyncEngine::wallNow() const
{
    return m_wall ? m_wall() : QDateTime::currentMSecsSinceEpoch();
}

QString SyncEngine::logDir() const
{
    return QDir(m_settings.folder).filePath(LogFolder::subfolderName());
}

void SyncEngine::start()
{
    m_service.setJournal(nullptr);
    m_journal.reset();
    m_log.reset();
    m_key.reset();
    m_ownLogChecked = false;
    m_settings = readSyncSettings(m_ledgerPath);
    const platform::Database* db = m_service.database();
    m_computer.clear();
    if (db && hasTables(*db))
        m_computer = meta(*db, computerKey());
    m_clock = std::make_unique<HybridClock>(m_computer.isEmpty() ? m_settings.machine : m_computer, m_wall);
    m_journal = std::make_unique<SyncJournal>(*m_clock);
    if (m_settings.folder.isEmpty()) {
        m_journal->setLogging(false);
        m_service.setJournal(m_journal.get());
        return;
    }
    // A folder that is not there (a NAS not mounted yet, a USB disk not plugged in) is looked for
    // again every round; one that holds the ledger is refused.
    if (const QString refusal = refusalOfFolder(m_settings.folder, m_ledgerPath); !refusal.isEmpty() && !folderAbsent()) {
        m_settings.folder.clear();
        throw platform::Error(refusal);
    }
    if (const QString refusal = refusalOfMachine(m_settings.machine); !refusal.isEmpty()) {
        m_settings.folder.clear();
        throw platform::Error(refusal);
    }
    if (!db)
        throw platform::Error(QStringLiteral("Missing Connection or ConnectionString"));
    {
        // A computer is known by an id of its own, made when it first shares: host names repeat
        // (every new Debian is "debian"). Logs of another folder are read afresh in this one.
        platform::Transaction transaction(*db);
        ensureTables(*db);
        if (m_computer.isEmpty()) {
            m_computer = randomIdentity();
            setMeta(*db, computerKey(), m_computer);
        }
        forgetSourcesOutside(*db, logDir());
        transaction.commit();
    }
    m_clock = std::make_unique<HybridClock>(m_computer, m_wall);
    m_journal = std::make_unique<SyncJournal>(*m_clock);
    m_log = std::make_unique<LogFolder>(m_settings.folder, m_computer);
    m_service.applyMerged([this](const platform::Database& db, LedgerChange& change) {
        // The clock carries on from the latest stamp it made or saw before the program stopped.
        if (hasTables(db)) {
            if (const std::optional<HlcStamp> latest = HlcStamp::fromText(meta(db, QStringLiteral("clock"))))
                m_clock->receive(*latest);
        }
        // Entries can reach the ledger while the program is closed (a file put back by hand, an
        // older program, another tool): what differs from what was last logged is this
        // computer's change. A scan, no more.
        m_journal->reconcile(db, change);
        // A merge that stopped before it wrote the category list finishes now, before the list is
        // compared: else its categories would read as removed here.
        if (meta(db, categoriesKey()) == QLatin1String("pending")) {
            platform::StatementCache sql(db);
            categorylist::writeFromState(sql, categoryFile());
            setMeta(db, categoriesKey(), QString());
        }
        m_journal->logCategories(db, categoryFile());
    });
    m_service.setJournal(m_journal.get());
}

void SyncEngine::changeSettings(const SyncSettings& settings)
{
    writeSyncSettings(m_ledgerPath, settings);
    start();
    // Rounds and the folder's watch follow the new settings at once, as after a start.
    if (m_timer)
        watch(m_intervalMs);
}

namespace {

const QString familyKey = QStringLiteral("family");

QString familyFile(const QString& folder)
{
    return QDir(QDir(folder).filePath(LogFolder::subfolderName())).filePath(QStringLiteral("folder"));
}

// The family id written in a shared folder; empty when there is none (or it cannot be read).
QString familyOf(const QString& folder)
{
    QFile file(familyFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed();
}

} // namespace

QString SyncEngine::otherFamilyWarning(const QString& folder) const
{
    const platform::Database* db = m_service.database();
    if (!db || !hasTables(*db))
        return {};
    const QString ours = meta(*db, familyKey);
    const QString theirs = familyOf(folder);
    if (ours.isEmpty() || theirs.isEmpty() || ours == theirs)
        return {};
    return QStringLiteral("同步文件夹 \"") + QDir::toNativeSeparators(folder)
           + QStringLiteral("\" 中是另一个家庭账本的记录。继续会把两个账本合在一起: 本机的记录进入那个账本, 那个账本的记录也进入本机。要继续吗?");
}

void SyncEngine::settleFamily(const platform::Database& db)
{
    const QString theirs = familyOf(m_settings.folder);
    const QString ours = meta(db, familyKey);
    if (!theirs.isEmpty()) {
        if (theirs != ours)
            setMeta(db, familyKey, theirs);
        return;
    }
    // The first computer in a folder marks it; a family that moves to a new folder takes its id along,
    // so that the others moving after it are not warned.
    const QString id = ours.isEmpty() ? randomIdentity() : ours;
    QDir().mkpath(QDir(m_settings.folder).filePath(LogFolder::subfolderName()));
    platform::createFileSafely(familyFile(m_settings.folder), [&id](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(id.toLatin1()) != id.size())
            throw platform::Error(QStringLiteral("无法写入 ") + path);
    });
    // Another computer may have marked it in the same moment: the mark that stayed decides.
    const QString stayed = familyOf(m_settings.folder);
    setMeta(db, familyKey, stayed.isEmpty() ? id : stayed);
}

bool SyncEngine::folderAbsent() const
{
    return !m_settings.folder.isEmpty() && !QFileInfo(m_settings.folder).isDir();
}

void SyncEngine::watchLogs()
{
    if (!m_watcher || !isShared() || folderAbsent())
        return;
    const QStringList watched = m_watcher->directories() + m_watcher->files();
    QStringList wanted;
    if (QFileInfo(logDir()).isDir())
        wanted.append(logDir());
    for (const LogFile& log : m_log->otherLogs())
        wanted.append(log.path);
    for (const QString& path : std::as_const(wanted)) {
        if (!watched.contains(path))
            m_watcher->addPath(path);
    }
}

bool SyncEngine::needsPassword() const
{
    return isShared() && m_journal && folderIsEncrypted(logDir()) && !m_key;
}

void SyncEngine::setPassword(const QString& password)
{
    if (!isShared())
        throw platform::Error(QStringLiteral("还没有选择同步文件夹"));
    const bool wasEncrypted = folderIsEncrypted(logDir());
    m_key = wasEncrypted ? openFolder(logDir(), password) : setUpPassword(logDir(), password);
    // A log written in the clear before the password was set is written again under it, so that
    // the clear one is gone from the folder; from now on this ledger writes sealed records only.
    const platform::Database& db = *m_service.database();
    setMeta(db, sealedKey(), QStringLiteral("1"));
    if (QFile::exists(m_log->ownLogPath()))
        rewriteOwnLog(db);
}

namespace {

// Where this computer's log stands, kept with the outbox it empties.
const QString logEpochKey = QStringLiteral("log_epoch");
const QString logSeqKey = QStringLiteral("log_seq");
const QString logSizeKey = QStringLiteral("log_size");
const QString logLastKey = QStringLiteral("log_last");

// A header frame read from the start of `bytes`, with its length; nothing when there is none whole.
std::optional<std::pair<LogHeader, qint64>> headerAt(const QByteArray& bytes)
{
    const FrameRead read = readFrames(bytes);
    if (read.payloads.isEmpty())
        return std::nullopt;
    const std::optional<LogHeader> header = decodeHeader(read.payloads.front());
    if (!header)
        return std::nullopt;
    return std::make_pair(*header, qint64(frameHeaderBytes + read.payloads.front().size()));
}

// A header is a few hundred bytes at most.
constexpr qint64 headBytes = 4096;

} // namespace

bool SyncEngine::ownLogHolds(const platform::Database& db, bool whole) const
{
    const QString epoch = meta(db, logEpochKey);
    if (epoch.isEmpty())
        return false;
    const quint64 seq = meta(db, logSeqKey).toULongLong();
    const qint64 size = meta(db, logSizeKey).toLongLong();
    const qint64 last = meta(db, logLastKey).toLongLong();
    QFile file(m_log->ownLogPath());
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    const QByteArray bytes = whole ? file.readAll() : file.read(headBytes);
    const auto header = headerAt(bytes);
    if (!header || header->first.computer != m_computer || header->first.epoch != epoch
        || header->first.name != m_settings.machine)
        return false;
    if (whole) {
        const FrameScan scan = scanFrames(bytes, header->second);
        if (scan.damaged != 0 || scan.torn || scan.stoppedAt != size || quint64(scan.frames.size()) != seq)
            return false;
        quint64 expected = 0;
        for (const ScannedFrame& frame : scan.frames) {
            const std::optional<SequencedPayload> payload = decodeSequenced(frame.payload);
            if (!payload || payload->seq != ++expected)
                return false;
        }
        return true;
    }
    if (seq == 0)
        return size == header->second;
    if (last < header->second || !file.seek(last))
        return false;
    const FrameRead tail = readFrames(file.readAll());
    if (tail.payloads.size() != 1 || tail.tail != LogTail::Whole)
        return false;
    const std::optional<SequencedPayload> payload = decodeSequenced(tail.payloads.front());
    return payload && payload->seq == seq;
}

void SyncEngine::rewriteOwnLog(const platform::Database& db)
{
    const QString epoch = randomIdentity();
    const qint64 waiting = lastInOutbox(db);
    QList<LogRecord> records;
    {
        platform::StatementCache sql(db);
        records = snapshot(sql);
    }
    QByteArray bytes = frame(encodeHeader({logFormat, m_computer, m_settings.machine, epoch}));
    bytes.reserve(bytes.size() + records.size() * 160);
    const SyncKey* key = m_key ? &*m_key : nullptr;
    quint64 seq = 0;
    qint64 last = 0;
    for (const LogRecord& record : std::as_const(records)) {
        last = bytes.size();
        bytes.append(recordFrame(encodeRecord(record), ++seq, m_computer, epoch, key));
    }
    // One file, synced once: sharing a large ledger takes seconds, not one sync per record.
    m_log->replace(bytes);
    platform::Transaction transaction(db);
    setMeta(db, logEpochKey, epoch);
    setMeta(db, logSeqKey, QString::number(seq));
    setMeta(db, logSizeKey, QString::number(bytes.size()));
    setMeta(db, logLastKey, QString::number(last));
    // What waited to be sent is in the shared state, so in the new log.
    if (waiting > 0)
        markSent(db, waiting);
    transaction.commit();
}

QString SyncEngine::sealedKey()
{
    return QStringLiteral("sealed");
}

void SyncEngine::send()
{
    const platform::Database* db = m_service.database();
    if (!db)
        throw platform::Error(QStringLiteral("Missing Connection or ConnectionString"));
    // A ledger that once shared under a password never writes in the clear again.
    if (!m_key && meta(*db, sealedKey()) == QLatin1String("1"))
        throw platform::Error(QStringLiteral("本机曾用同步密码共用账本: 请在“多台电脑”中输入同步密码"));
    // The log is a copy of what the ledger holds: one that was put back by an older copy, cut,
    // damaged or is missing (a new folder, a log of the first form) is written again, whole.
    if (!ownLogHolds(*db, !m_ownLogChecked))
        rewriteOwnLog(*db);
    m_ownLogChecked = true;
    const std::vector<Pending> pending = outbox(*db);
    if (pending.empty())
        return;
    const QString epoch = meta(*db, logEpochKey);
    quint64 seq = meta(*db, logSeqKey).toULongLong();
    const SyncKey* key = m_key ? &*m_key : nullptr;
    QByteArray bytes;
    qint64 last = 0;
    for (const Pending& record : pending) {
        last = bytes.size();
        bytes.append(recordFrame(record.payload, ++seq, m_computer, epoch, key));
    }
    const qint64 start = m_log->append(bytes);
    // Only once the log is synced: a crash before this finds the log longer than noted, and the
    // log is written again.
    platform::Transaction transaction(*db);
    markSent(*db, pending.back().seq);
    setMeta(*db, logSeqKey, QString::number(seq));
    setMeta(*db, logSizeKey, QString::number(start + bytes.size()));
    setMeta(*db, logLastKey, QString::number(start + last));
    transaction.commit();
}

QString SyncEngine::syncNow()
{
    if (!isShared())
        return {};
    if (folderAbsent())
        throw platform::Error(QStringLiteral("同步文件夹暂时不在: ") + QDir::toNativeSeparators(m_settings.folder));
    if (const QString refusal = refusalOfFolder(m_settings.folder, m_ledgerPath); !refusal.isEmpty())
        throw platform::Error(refusal);
    if (needsPassword())
        throw platform::Error(QStringLiteral("同步文件夹中的记录已加密: 请在“多台电脑”中输入同步密码"));
    const platform::Database& db = *m_service.database();
    // A log that appeared since the last round, or a folder that came back, is watched from now on.
    watchLogs();
    settleFamily(db);
    // The category list is compared again only when its file changed since the last round.
    const QFileInfo list(categoryFile());
    const QString listStamp = list.exists() ? list.lastModified().toString(Qt::ISODateWithMs) + u' ' + QString::number(list.size())
                                            : QString();
    if (listStamp != m_categoryListSeen) {
        platform::Transaction transaction(db);
        m_journal->logCategories(db, categoryFile());
        transaction.commit();
        m_categoryListSeen = listStamp;
    }
    send();
    QMap<QString, Peer> known;
    QMap<QString, Source> knownSources;
    for (const Peer& peer : peers(db))
        known.insert(peer.file, peer);
    for (const Source& source : sources(db))
        knownSources.insert(source.file, source);
    const SyncKey* key = m_key ? &*m_key : nullptr;
    PayloadOpener open;
    if (m_key)
        open = [this](const QByteArray& payload) { return unseal(*m_key, payload); };
    // What one file gave this round: a log of the first form moves its byte offset, one of the
    // current form its place and what is applied of its computer.
    struct Batch {
        QList<LogRecord> records;
        std::optional<Peer> peer;
        std::optional<Source> source;
        quint64 applied = 0;
    };
    std::vector<Batch> batches;
    const qint64 now = wallNow();
    for (const LogFile& log : m_log->otherLogs()) {
        const qint64 size = QFileInfo(log.path).size();
        QByteArray head;
        {
            QFile file(log.path);
            if (!file.open(QIODevice::ReadOnly))
                continue; // gone since the folder was listed
            head = file.read(headBytes);
        }
        if (!startsWithHeaderMark(head)) {
            Peer peer = known.value(log.path, Peer{log.path, log.machine, 0, 0, {}});
            const RecordRead read = LogFolder::readLog(log.path, peer.offset, open);
            if (read.stoppedAt == peer.offset)
                continue;
            peer.offset = read.stoppedAt;
            peer.records += read.records.size();
            for (const LogRecord& record : read.records) {
                if (peer.lastStamp.isEmpty() || HlcStamp::fromText(peer.lastStamp).value_or(HlcStamp{}) < record.stamp)
                    peer.lastStamp = record.stamp.toText();
            }
            batches.push_back(Batch{read.records, peer, std::nullopt, 0});
            continue;
        }
        Source source = knownSources.value(log.path);
        source.file = log.path;
        const auto header = headerAt(head);
        if (!header) {
            // A header cut short is a copy still arriving; one whose checksum fails is damage.
            const bool torn = readFrames(head).tail == LogTail::Torn && size <= head.size();
            if (!torn && !source.headerDamaged) {
                source.headerDamaged = true;
                if (source.name.isEmpty())
                    source.name = log.machine;
                batches.push_back(Batch{{}, std::nullopt, source, 0});
            }
            continue;
        }
        if (header->first.format > logFormat) {
            if (!source.newer) {
                source.newer = true;
                source.headerDamaged = false;
                if (source.name.isEmpty())
                    source.name = log.machine;
                batches.push_back(Batch{{}, std::nullopt, source, 0});
            }
            continue;
        }
        // The same incarnation, not grown: nothing new. A copy that was damaged is read again
        // whatever its size: a whole one of the same length may have taken its place.
        if (!source.headerDamaged && !source.newer && source.place.damaged == 0 && source.place.epoch == header->first.epoch
            && source.place.size == size && source.computer == header->first.computer)
            continue;
        const QByteArray bytes = LogFolder::readFile(log.path);
        const LogHeader& who = header->first;
        const LogRead read = readCurrentLog(bytes, who, header->second, source.computer == who.computer ? source.place : LogPlace{},
                                            appliedSeq(db, who.computer, who.epoch), key);
        source.computer = who.computer;
        source.name = who.name;
        source.place = read.place;
        source.newer = read.newer;
        source.headerDamaged = false;
        qint64 ahead = 0;
        for (const LogRecord& record : read.records) {
            if (source.lastStamp.isEmpty() || HlcStamp::fromText(source.lastStamp).value_or(HlcStamp{}) < record.stamp)
                source.lastStamp = record.stamp.toText();
            // A clock ahead shows in the stamps its computer made on its own wall time (counter 0):
            // the others' clocks carry on from it and write ahead too, with counters.
            if (record.stamp.machine == who.computer && record.stamp.counter == 0)
                ahead = std::max(ahead, record.stamp.wallMs - now);
        }
        if (!read.records.isEmpty())
            source.aheadMs = ahead;
        batches.push_back(Batch{read.records, std::nullopt, source, read.applied});
    }
    if (batches.empty())
        return {};
    const QMap<QString, QString> names = shownNames(db);
    QMap<QString, int> counts;
    bool categories = false;
    for (const Batch& batch : batches) {
        for (const LogRecord& record : batch.records)
            categories = categories || kindOfId(record.entryId) == Kind::Category;
    }
    const QString deletedAt = ledgertrash::deletedAtText(m_service.now());
    m_service.applyMerged([&](const platform::Database& ledger, LedgerChange& change) {
        QMap<QPair<QString, QString>, quint64> applied;
        for (const Batch& batch : batches) {
            const int merged = batch.records.isEmpty() ? 0 : applyRecords(ledger, batch.records, *m_clock, deletedAt, change);
            if (batch.peer) {
                if (merged > 0)
                    counts[batch.peer->machine] += merged;
                savePeer(ledger, *batch.peer);
            } else {
                const Source& source = *batch.source;
                if (merged > 0)
                    counts[names.value(source.computer, source.name)] += merged;
                saveSource(ledger, source);
                if (!source.computer.isEmpty()) {
                    quint64& most = applied[qMakePair(source.computer, source.place.epoch)];
                    most = std::max(most, batch.applied);
                }
            }
        }
        // Each file's run of numbers was applied whole in this transaction: the longest holds.
        for (auto it = applied.cbegin(); it != applied.cend(); ++it) {
            if (it.value() > appliedSeq(ledger, it.key().first, it.key().second))
                saveAppliedSeq(ledger, it.key().first, it.key().second, it.value());
        }
        if (categories)
            setMeta(ledger, categoriesKey(), QStringLiteral("pending"));
    });
    if (categories) {
        bool written = false;
        platform::Transaction transaction(db);
        {
            platform::StatementCache sql(db);
            written = categorylist::writeFromState(sql, categoryFile());
        }
        setMeta(db, categoriesKey(), QString());
        transaction.commit();
        if (written) {
            m_categoryListSeen.clear();
            emit categoriesChanged();
        }
    }
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(QStringLiteral("来自 ") + it.key() + u' ' + QString::number(it.value()) + QStringLiteral(" 条"));
    if (parts.isEmpty())
        return {};
    const QString text = QStringLiteral("已同步: ") + parts.join(QStringLiteral(", "));
    emit synced(text);
    return text;
}

void SyncEngine::syncQuietly()
{
    try {
        syncNow();
    } catch (const platform::Error& e) {
        emit failed(e.message());
    } catch (const std::exception& e) {
        emit failed(QString::fromLocal8Bit(e.what()));
    }
}

void SyncEngine::watch(int intervalMs)
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &SyncEngine::syncQuietly);
        m_watcher = new QFileSystemWatcher(this);
        // A sync tool writes a file in several steps: the round runs once the folder is quiet.
        auto* settle = new QTimer(this);
        settle->setSingleShot(true);
        settle->setInterval(300);
        connect(settle, &QTimer::timeout, this, &SyncEngine::syncQuietly);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
        connect(m_watcher, &QFileSystemWatcher::fileChanged, settle, qOverload<>(&QTimer::start));
    }
    m_intervalMs = intervalMs;
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!isShared()) {
        m_timer->stop();
        return;
    }
    watchLogs();
    m_timer->start(intervalMs);
}

QMap<QString, QString> SyncEngine::shownNames(const platform::Database& db) const
{
    QMap<QString, QString> nameOf;
    for (const Source& source : sources(db)) {
        if (!source.computer.isEmpty())
            nameOf.insert(source.computer, source.name);
    }
    if (!m_computer.isEmpty())
        nameOf.insert(m_computer, m_settings.machine);
    // The map runs in the order of the ids, the same on every computer: the first of a name keeps
    // it, the next is "debian (2)".
    QMap<QString, int> seen;
    QMap<QString, QString> shown;
    for (auto it = nameOf.cbegin(); it != nameOf.cend(); ++it) {
        const int n = ++seen[it.value()];
        shown.insert(it.key(), n == 1 ? it.value() : it.value() + QStringLiteral(" (") + QString::number(n) + u')');
    }
    return shown;
}

std::vector<ComputerSeen> SyncEngine::computers() const
{
    std::vector<ComputerSeen> seen;
    if (!isShared() || !m_service.database() || !hasTables(*m_service.database()))
        return seen;
    const platform::Database& db = *m_service.database();
    auto when = [](const QString& stampText) {
        const std::optional<HlcStamp> stamp = HlcStamp::fromText(stampText);
        return stamp ? QDateTime::fromMSecsSinceEpoch(stamp->wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    };
    // Logs of the first form are known by their file's name; the others by the id in their header.
    QMap<QString, ComputerSeen> byKey;
    QMap<QString, QString> keyOfFile;
    for (const Peer& peer : peers(db)) {
        const QString key = u'#' + peer.machine;
        keyOfFile.insert(peer.file, key);
        ComputerSeen& computer = byKey[key];
        computer.machine = peer.machine;
        computer.readBytes += peer.offset;
        computer.records += peer.records;
        computer.lastRecord = std::max(computer.lastRecord, when(peer.lastStamp));
    }
    const QMap<QString, QString> names = shownNames(db);
    for (const Source& source : sources(db)) {
        if (source.computer == m_computer)
            continue; // a copy of this computer's own log
        const QString key = source.computer.isEmpty() ? u'#' + source.name : source.computer;
        keyOfFile.insert(source.file, key);
        ComputerSeen& computer = byKey[key];
        computer.machine = names.value(source.computer, source.name);
        computer.readBytes += source.place.offset;
        computer.records = std::max(computer.records, source.place.records);
        computer.lastRecord = std::max(computer.lastRecord, when(source.lastStamp));
        computer.damaged += source.place.damaged + (source.headerDamaged ? 1 : 0);
        computer.otherKey += source.place.otherKey;
        computer.newer = computer.newer || source.newer;
        constexpr qint64 day = 24 * 3600 * 1000LL;
        if (source.aheadMs > day)
            computer.daysAhead = std::max(computer.daysAhead, int((source.aheadMs + day / 2) / day));
    }
    for (const LogFile& log : m_log->otherLogs()) {
        const auto key = keyOfFile.constFind(log.path);
        if (key != keyOfFile.cend())
            byKey[*key].logBytes += QFileInfo(log.path).size();
    }
    for (const ComputerSeen& computer : byKey)
        seen.push_back(computer);
    std::sort(seen.begin(), seen.end(), [](const ComputerSeen& a, const ComputerSeen& b) { return a.machine < b.machine; });
    return seen;
}

} // namespace syncing
