#pragma once

#include "sync/hlc.h"
#include "sync/journal.h"
#include "sync/synccrypto.h"
#include "sync/syncsettings.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class LedgerService;
namespace platform {
class Database;
}
class QFileSystemWatcher;
class QTimer;

namespace syncing {
class LogFolder;
}

namespace syncing {

// A computer seen in the shared folder, as the 多台电脑 tab lists it.
struct ComputerSeen {
    // Its name; a second computer of one name is "debian (2)", by the order of their ids.
    QString machine;
    // The stamp of its latest record read here, as yyyy-MM-dd HH:mm:ss; empty when none yet.
    QString lastRecord;
    // How much of its log(s) this computer has read, and their size.
    qint64 readBytes = 0;
    qint64 logBytes = 0;
    qint64 records = 0;
    // Records that could not be read: damaged, or sealed under another password.
    int damaged = 0;
    int otherKey = 0;
    // Its log holds a record of a newer Kestrilan: reading stopped there.
    bool newer = false;
    // How many whole days its clock is ahead of this one's; 0 when not a day ahead.
    int daysAhead = 0;
};

// Keeps this computer's ledger in step with the family's other computers through the shared
// folder of sync.ini: while shared, every command of the service is logged (SyncJournal), sent to
// this computer's log, and the other computers' logs are read and merged through the service.
class SyncEngine : public QObject {
    Q_OBJECT
public:
    // The clock gives milliseconds since the epoch; the system's when empty (tests set their own).
    SyncEngine(LedgerService& service, QString ledgerPath, HybridClock::WallClock wall = {}, QObject* parent = nullptr);
    ~SyncEngine() override;

    const SyncSettings& settings() const { return m_settings; }
    bool isShared() const { return !m_settings.folder.isEmpty(); }

    // Reads sync.ini and starts sharing when it names a folder (a folder that holds the ledger is
    // not shared and the reason thrown as platform::Error; one that is not there is looked for
    // every round). Logs what the ledger holds that the log lacks.
    void start();
    // Why sharing `folder` would merge this ledger with another family's ledger (the folder's
    // `kestrilan/folder` names a family other than the one this ledger shared with), in the user's
    // words as a question; empty when it would not.
    QString otherFamilyWarning(const QString& folder) const;
    // The settings name a folder that is not there now; every round looks for it again.
    bool folderAbsent() const;
    // Writes sync.ini and starts again with the new settings, its rounds and watch too when they
    // ran. Throws platform::Error.
    void changeSettings(const SyncSettings& settings);

    // The folder's records are encrypted and this computer has not been given the password yet.
    bool needsPassword() const;
    // Opens an encrypted folder with its password, or sets a password on a folder without one; a
    // log this computer wrote in the clear is then written again under it. Throws platform::Error
    // (a wrong password, before anything is read).
    void setPassword(const QString& password);

    // One round: sends the outbox to this computer's log, then reads and merges the others' new
    // records in one transaction. Returns what panel 4 says ("已同步: 来自 笔记本 3 条"), empty when
    // nothing new came. Throws platform::Error.
    QString syncNow();

    // Watches the folder and checks it every `intervalMs` too, syncing when something changed.
    void watch(int intervalMs = 5000);
    // One round as syncNow, its failure announced by failed() instead of thrown.
    void syncQuietly();

    std::vector<ComputerSeen> computers() const;

    // This computer's id in the family (32 hex digits); empty while the ledger was never shared.
    const QString& computerId() const { return m_computer; }
    // The path of this computer's log in the shared folder.
    QString ownLogPath() const;

signals:
    // A round that merged something: the panel's text.
    void synced(const QString& text);
    // A round that failed, in the user's words.
    void failed(const QString& message);
    // A round changed the category list XMLB.txt: whoever shows it reads it again.
    void categoriesChanged();

private:
    QString logDir() const;
    QString categoryFile() const;
    // The sync state's mark of a category list not yet written after a merge.
    static QString categoriesKey();
    // The sync state's mark of a ledger that shared under a password.
    static QString sealedKey();
    // The sync state's key of this computer's id.
    static QString computerKey();
    void send();
    // Whether this computer's log holds every record it was sent: the same incarnation, its
    // length, the last record's number; `whole` reads every frame too.
    bool ownLogHolds(const platform::Database& db, bool whole) const;
    // Writes this computer's log again from the shared state under a new epoch.
    void rewriteOwnLog(const platform::Database& db);
    // Every computer's name as the tab shows it, by id (this one's too).
    QMap<QString, QString> shownNames(const platform::Database& db) const;
    qint64 wallNow() const;
    // Marks the folder with this ledger's family id when it has none, and takes the folder's own.
    void settleFamily(const platform::Database& db);
    // Adds the folder and every log in it that is not watched yet.
    void watchLogs();

    LedgerService& m_service;
    QString m_ledgerPath;
    HybridClock::WallClock m_wall;
    SyncSettings m_settings;
    std::unique_ptr<HybridClock> m_clock;
    std::unique_ptr<SyncJournal> m_journal;
    QString m_computer;
    // This computer's log: read whole once, at the first send, then checked cheaply at each.
    std::unique_ptr<LogFolder> m_log;
    bool m_ownLogChecked = false;
    std::optional<SyncKey> m_key;
    // The category list's time and size when it was last compared with the shared state.
    QString m_categoryListSeen;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_timer = nullptr;
    int m_intervalMs = 5000;
};

} // namespace syncing
