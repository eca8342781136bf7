#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace syncing {

// The key of a shared folder's sync password, zeroed when it goes.
class SyncKey {
public:
    static constexpr int bytes = 32;

    SyncKey();
    ~SyncKey();
    SyncKey(SyncKey&& other) noexcept;
    SyncKey& operator=(SyncKey&& other) noexcept;
    SyncKey(const SyncKey&) = delete;
    SyncKey& operator=(const SyncKey&) = delete;

    unsigned char* data() { return m_key; }
    const unsigned char* data() const { return m_key; }

private:
    unsigned char m_key[bytes];
};

// Argon2id limits of the key derivation: fixed, since every computer of the family must derive the
// same key. A derivation takes 0.3 to 0.45 s on a shared two-core build machine.
constexpr unsigned long long pwhashOpsLimit = 3;
constexpr size_t pwhashMemLimit = 64u * 1024 * 1024;

// A shared folder whose records are encrypted has `kestrilan/check`; its salt is `kestrilan/salt`.
bool folderIsEncrypted(const QString& logDir);

// Sets a password on a folder that has none yet (makes the salt once and the check value) and gives
// its key. When the folder already has one, it is opened as openFolder does. Throws platform::Error.
SyncKey setUpPassword(const QString& logDir, const QString& password);
// The key of an encrypted folder; the password is checked against the folder's check value before
// any record is read. Throws platform::Error "同步密码不对…" for a wrong password.
SyncKey openFolder(const QString& logDir, const QString& password);

// A record's payload encrypted with XChaCha20-Poly1305 under a fresh random nonce (nonce first).
// `associated` is bound to it unencrypted: the same bytes must be given to open it.
QByteArray seal(const SyncKey& key, const QByteArray& plain, const QByteArray& associated = {});
// The payload back; nothing when the bytes or `associated` were changed or another key sealed them.
std::optional<QByteArray> unseal(const SyncKey& key, const QByteArray& sealed, const QByteArray& associated = {});

} // namespace syncing
