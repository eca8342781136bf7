#include "sync/syncengine.h"

#include "sync/categorylist.h"
#include "sync/logfolder.h"
#include "sync/merge.h"
#include "sync/syncstate.h"

#include "ledger/ledgerchange.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgertrash.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QTimer>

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
    m_settings = readSyncSettings(m_ledgerPath);
    m_clock = std::make_unique<HybridClock>(m_settings.machine, m_wall);
    m_journal = std::make_unique<SyncJournal>(*m_clock);
    if (m_settings.folder.isEmpty()) {
        m_journal->setLogging(false);
        m_service.setJournal(m_journal.get());
        return;
    }
    if (const QString refusal = refusalOfFolder(m_settings.folder, m_ledgerPath); !refusal.isEmpty()) {
        m_settings.folder.clear();
        throw platform::Error(refusal);
    }
    if (const QString refusal = refusalOfMachine(m_settings.machine); !refusal.isEmpty()) {
        m_settings.folder.clear();
        throw platform::Error(refusal);
    }
    m_log = std::make_unique<LogFolder>(m_settings.folder, m_settings.machine);
    if (!QDir().mkpath(logDir()))
        throw platform::Error(QStringLiteral("不能在同步文件夹中建立 ") + logDir());
    m_service.applyMerged([this](const platform::Database& db, LedgerChange& change) {
        // The clock carries on from the latest stamp it made or saw before the program stopped.
        if (hasTables(db)) {
            if (const std::optional<HlcStamp> latest = HlcStamp::fromText(meta(db, QStringLiteral("clock"))))
                m_clock->receive(*latest);
        }
        // A ledger whose every change was logged needs no comparison: a start stays quick however
        // large it is.
        if (!SyncJournal::wholeLedgerLogged(db))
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
}

bool SyncEngine::needsPassword() const
{
    return isShared() && m_journal && folderIsEncrypted(logDir()) && !m_key;
}

void SyncEngine::setPassword(const QString& password)
{
    if (!isShared())
        throw platform::Error(QStringLiteral("还没有选择同步文件夹"));
    if (!folderIsEncrypted(logDir()) && !QDir(logDir()).entryList({QStringLiteral("*.log")}, QDir::Files).isEmpty())
        throw platform::Error(QStringLiteral("同步文件夹中已有未加密的记录, 不能再设同步密码。"
                                             "请换一个空的同步文件夹, 在每台电脑上都设同一个同步密码。"));
    m_key = folderIsEncrypted(logDir()) ? openFolder(logDir(), password) : setUpPassword(logDir(), password);
}

void SyncEngine::send()
{
    const platform::Database* db = m_service.database();
    if (!db)
        throw platform::Error(QStringLiteral("Missing Connection or ConnectionString"));
    const std::vector<Pending> pending = outbox(*db);
    if (pending.empty())
        return;
    QList<QByteArray> payloads;
    for (const Pending& record : pending)
        payloads.append(m_key ? seal(*m_key, record.payload) : record.payload);
    m_log->append(payloads);
    // Only once the log is synced: a crash before this sends the records again, which is harmless.
    platform::Transaction transaction(*db);
    markSent(*db, pending.back().seq);
    transaction.commit();
}

QString SyncEngine::syncNow()
{
    if (!isShared())
        return {};
    if (needsPassword())
        throw platform::Error(QStringLiteral("同步文件夹中的记录已加密: 请在“多台电脑”中输入同步密码"));
    const platform::Database& db = *m_service.database();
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
    if (hasTables(db)) {
        for (const Peer& peer : peers(db))
            known.insert(peer.file, peer);
    }
    PayloadOpener open;
    if (m_key)
        open = [this](const QByteArray& payload) { return unseal(*m_key, payload); };
    struct Batch {
        Peer peer;
        QList<LogRecord> records;
    };
    std::vector<Batch> batches;
    const LogFolder folder(m_settings.folder, m_settings.machine);
    for (const LogFile& log : folder.otherLogs()) {
        const QString file = QFileInfo(log.path).fileName();
        Peer peer = known.value(file, Peer{file, log.machine, 0, 0, {}});
        const RecordRead read = LogFolder::readLog(log.path, peer.offset, open);
        if (read.stoppedAt == peer.offset)
            continue;
        peer.offset = read.stoppedAt;
        peer.records += read.records.size();
        for (const LogRecord& record : read.records) {
            if (peer.lastStamp.isEmpty() || HlcStamp::fromText(peer.lastStamp).value_or(HlcStamp{}) < record.stamp)
                peer.lastStamp = record.stamp.toText();
        }
        batches.push_back(Batch{peer, read.records});
    }
    if (batches.empty())
        return {};
    QMap<QString, int> counts;
    bool categories = false;
    for (const Batch& batch : batches) {
        for (const LogRecord& record : batch.records)
            categories = categories || kindOfId(record.entryId) == Kind::Category;
    }
    const QString deletedAt = ledgertrash::deletedAtText(m_service.now());
    m_service.applyMerged([&](const platform::Database& ledger, LedgerChange& change) {
        for (const Batch& batch : batches) {
            const int applied = applyRecords(ledger, batch.records, *m_clock, deletedAt, change);
            if (applied > 0)
                counts[batch.peer.machine] += applied;
            savePeer(ledger, batch.peer);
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
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!isShared()) {
        m_timer->stop();
        return;
    }
    m_watcher->addPath(logDir());
    for (const LogFile& log : LogFolder(m_settings.folder, m_settings.machine).otherLogs())
        m_watcher->addPath(log.path);
    m_timer->start(intervalMs);
}

std::vector<ComputerSeen> SyncEngine::computers() const
{
    std::vector<ComputerSeen> seen;
    if (!isShared() || !m_service.database() || !hasTables(*m_service.database()))
        return seen;
    QMap<QString, ComputerSeen> byMachine;
    for (const Peer& peer : peers(*m_service.database())) {
        ComputerSeen& computer = byMachine[peer.machine];
        computer.machine = peer.machine;
        computer.readBytes += peer.offset;
        computer.records += peer.records;
        const std::optional<HlcStamp> stamp = HlcStamp::fromText(peer.lastStamp);
        const QString when = stamp ? QDateTime::fromMSecsSinceEpoch(stamp->wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   : QString();
        if (when > computer.lastRecord)
            computer.lastRecord = when;
    }
    for (const LogFile& log : LogFolder(m_settings.folder, m_settings.machine).otherLogs()) {
        ComputerSeen& computer = byMachine[log.machine];
        computer.machine = log.machine;
        computer.logBytes += QFileInfo(log.path).size();
    }
    for (const ComputerSeen& computer : byMachine)
        seen.push_back(computer);
    return seen;
}

} // namespace syncing
