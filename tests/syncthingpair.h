#pragma once

// Two real Syncthing instances on 127.0.0.1 that keep one folder in step, for end-to-end tests of
// sharing a ledger between computers. Widget-free; every failure throws std::runtime_error with
// the instances' recent output in its message.
//
// Each instance gets a temporary home of its own (its keys made by `syncthing generate`, its
// config.xml written here), so nothing is read from or written to the user's home. Both listen on
// loopback ports only: discovery, relays, NAT traversal, usage and crash reports and upgrades are
// off, and each device knows the other by its id and its loopback address (only B dials, once A
// listens, which keeps Syncthing from stalling on two crossing dials). The shared folder is
// rescanned every few seconds and watched, so a change arrives within seconds.
//
// Use (two computers sharing a ledger):
//
//     QTemporaryDir tmp;
//     const QString shareA = tmp.filePath("share-a"), shareB = tmp.filePath("share-b");
//     SyncthingPair pair(shareA, shareB);        // made, started, APIs answering
//     pair.waitConnected(30000);
//     // Two program folders, each with its data.mdb and a sync.ini whose [sync] folder= is shareA
//     // or shareB and whose machine= differs ("客厅", "笔记本"); write both ledgers through the
//     // ledger service, then poll, never sleep a fixed time:
//     //     QTRY_VERIFY_WITH_TIMEOUT(ledgerRows(a) == ledgerRows(b), 30000);
//     // or, when the logs are known to be written:
//     pair.waitInSync(30000);                    // both folders hold the same files now
//
// The pair is stopped in its destructor (SIGTERM, then SIGKILL), and each instance also dies with
// the test process should that crash, so no instance outlives a failing test. `output()` gives what
// both instances printed, to show when a check fails.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class SyncthingInstance;

class SyncthingPair {
public:
    // Makes both folders (and Syncthing's folder marker in each) when missing, configures both
    // instances and starts them; returns once both REST APIs answer and both listen.
    SyncthingPair(const QString& folderA, const QString& folderB);
    ~SyncthingPair();
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    // The id of the one folder both instances share.
    static QString folderId() { return QStringLiteral("kestrilan-share"); }

    QString folderA() const;
    QString folderB() const;
    QString deviceIdA() const;
    QString deviceIdB() const;
    // The process ids, while running (0 when stopped).
    qint64 pidA() const;
    qint64 pidB() const;

    // Returns once each instance reports the other as connected; throws after `timeoutMs`.
    void waitConnected(int timeoutMs) const;
    // Scans both folders now, then returns once both are idle, neither needs anything, each sees
    // the other complete, and both agree on the folder's global state; throws after `timeoutMs`.
    // Changes made before the call are then on both sides.
    void waitInSync(int timeoutMs) const;

    // What both instances printed so far, each under a heading.
    QString output() const;

private:
    QTemporaryDir m_homes;
    std::unique_ptr<SyncthingInstance> m_a;
    std::unique_ptr<SyncthingInstance> m_b;
};
