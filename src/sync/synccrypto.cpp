/*
 * Turns a sync password into a 32-byte key and encrypts record payloads under it. Argon2id derives
 * the key from the password and a random salt stored in the folder. A sealed check value, also in
 * the folder, lets a wrong password be refused before any record is read. setUpPassword writes the
 * salt and the check value once, and openFolder derives the key and tests it against that check
 * value. SyncKey wipes its bytes when it is made, destroyed or moved from.
 */
#include "sync/synccrypto.h"

#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "sync/sodium.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cstring>

namespace syncing {

namespace {

const QString saltName = QStringLiteral("salt");
const QString checkName = QStringLiteral("check");
// What the check value seals: a wrong key fails to open it.
const QByteArray checkText = QByteArrayLiteral("kestrilan sync password check 1");

// Reads at most 4096 bytes, which is plenty for the salt and the check value; a larger file is cut
// short, not refused.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("无法读取 \"%1\"。%2").arg(path, file.errorString()));
    return file.read(4096);
}

void writeNewFile(const QString& path, const QByteArray& bytes)
{
    // Made once: when another computer made it first, its file stays and is the one used.
    platform::createFileSafely(path, [&](const QString& newPath) {
        QFile file(newPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw platform::Error(QStringLiteral("无法写入 \"%1\"。%2").arg(path, file.errorString()));
    });
}

// The salt must be exactly crypto_pwhash_SALTBYTES long: a file of any other length is reported as
// damaged rather than hashed.
SyncKey deriveKey(const QString& password, const QByteArray& salt)
{
    if (salt.size() != crypto_pwhash_SALTBYTES)
        throw platform::Error(QStringLiteral("同步文件夹的密码文件已损坏"));
    QByteArray utf8 = password.toUtf8();
    SyncKey key;
    const int result = crypto_pwhash(key.data(), SyncKey::bytes, utf8.constData(), size_t(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()), pwhashOpsLimit,
                                     pwhashMemLimit, crypto_pwhash_ALG_ARGON2ID13);
    // The UTF-8 copy of the password is wiped before the result is tested, so the throw below
    // cannot leave it in memory.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (result != 0)
        throw platform::Error(QStringLiteral("内存不足, 无法由同步密码生成密钥"));
    return key;
}

} // namespace

namespace {

// unseal gives nothing under a wrong key, and an empty optional never equals checkText, so a wrong
// password throws here. An unreadable check file also throws, from readSmallFile.
void checkKey(const QString& logDir, const SyncKey& key)
{
    if (unseal(key, readSmallFile(QDir(logDir).filePath(checkName))) != checkText)
        throw platform::Error(QStringLiteral("同步密码不对, 同步文件夹的记录无法读取"));
}

} // namespace

SyncKey::SyncKey()
{
    sodium_memzero(m_key, bytes);
}

SyncKey::~SyncKey()
{
    sodium_memzero(m_key, bytes);
}

// The source is zeroed after the copy, so only one SyncKey holds the key bytes at a time.
SyncKey::SyncKey(SyncKey&& other) noexcept
{
    std::memcpy(m_key, other.m_key, bytes);
    sodium_memzero(other.m_key, bytes);
}

SyncKey& SyncKey::operator=(SyncKey&& other) noexcept
{
    // Without this guard, a self-move would copy the key onto itself and then wipe it.
    if (this != &other) {
        std::memcpy(m_key, other.m_key, bytes);
        sodium_memzero(other.m_key, bytes);
    }
    return *this;
}

bool folderIsEncrypted(const QString& logDir)
{
    return QFile::exists(QDir(logDir).filePath(checkName));
}

SyncKey setUpPassword(const QString& logDir, const QString& password)
{
    ensureSodium();
    if (password.isEmpty())
        throw platform::Error(QStringLiteral("请填写同步密码"));
    if (folderIsEncrypted(logDir))
        return openFolder(logDir, password);
    if (!QDir().mkpath(logDir))
        throw platform::Error(QStringLiteral("无法创建文件夹 \"%1\"").arg(logDir));
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    randombytes_buf(salt.data(), size_t(salt.size()));
    const QString saltPath = QDir(logDir).filePath(saltName);
    writeNewFile(saltPath, salt);
    // The key comes from the salt as read back, not from the bytes just generated: if another
    // computer's salt file stayed, that salt is the one everyone uses.
    SyncKey key = deriveKey(password, readSmallFile(saltPath));
    writeNewFile(QDir(logDir).filePath(checkName), seal(key, checkText));
    // Another computer may have set its password in the same moment: the check value that stayed
    // decides.
    checkKey(logDir, key);
    return key;
}

SyncKey openFolder(const QString& logDir, const QString& password)
{
    ensureSodium();
    if (!folderIsEncrypted(logDir))
        throw platform::Error(QStringLiteral("同步文件夹没有设置同步密码"));
    if (password.isEmpty())
        throw platform::Error(QStringLiteral("同步文件夹的记录已加密, 请填写同步密码"));
    SyncKey key = deriveKey(password, readSmallFile(QDir(logDir).filePath(saltName)));
    checkKey(logDir, key);
    return key;
}

QByteArray seal(const SyncKey& key, const QByteArray& plain, const QByteArray& associated)
{
    ensureSodium();
    constexpr int nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Layout is nonce, then ciphertext, then tag. For the 31-byte checkText that is 24 + 31 + 16 =
    // 71 bytes.
    QByteArray sealed(nonceBytes + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, nonceBytes);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + nonceBytes, &length,
                                               reinterpret_cast<const unsigned char*>(plain.constData()),
                                               size_t(plain.size()),
                                               reinterpret_cast<const unsigned char*>(associated.constData()),
                                               size_t(associated.size()), nullptr, out, key.data());
    // Trims the buffer to the nonce plus the length the cipher reports writing.
    sealed.resize(nonceBytes + int(length));
    return sealed;
}

std::optional<QByteArray> unseal(const SyncKey& key, const QByteArray& sealed, const QByteArray& associated)
{
    ensureSodium();
    constexpr int nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    constexpr int tagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
    // Anything shorter than a nonce plus a tag cannot hold a sealed payload, so it is rejected
    // before decrypting.
    if (sealed.size() < nonceBytes + tagBytes)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - nonceBytes - tagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    // The nonce is read from the first bytes. Decryption fails when the tag does not match the
    // bytes, the associated data or the key.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length,
                                                   nullptr, in + nonceBytes, size_t(sealed.size() - nonceBytes),
                                                   reinterpret_cast<const unsigned char*>(associated.constData()),
                                                   size_t(associated.size()), in, key.data()) != 0)
        return std::nullopt;
    plain.resize(int(length));
    return plain;
}

} // namespace syncing
