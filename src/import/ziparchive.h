#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

struct zip;

// A ZIP archive read in memory through libzip: the payment services' password ZIPs and the .xlsx
// workbooks, which are ZIPs of XML parts. Nothing is unpacked to disk, and no password is kept:
// each read is given the password it needs and forgets it.
class ZipArchive {
public:
    // Far more than a year of bills; a larger entry is taken for a ZIP bomb and refused.
    static constexpr qint64 kLargestEntry = qint64(256) * 1024 * 1024;

    struct Entry {
        qint64 index = 0;
        // The stored name, from UTF-8, else from code page 936 (archives made on a Chinese Windows).
        QString name;
        bool encrypted = false;
        bool isFolder = false;
        // The unpacked size its header claims (at most one past the limit); only a hint.
        qint64 size = 0;
        // WinZip AES (AE-1 or AE-2, 128 to 256 bits), rather than ZipCrypto.
        bool aes = false;
        // An encryption libzip cannot read (PKWARE's strong encryption, an unknown method).
        bool unknownEncryption = false;
        // The CRC-32 its header holds: 0 for an AE-2 entry, whose authentication code protects it.
        quint32 crc = 0;
        // The name as stored, to find the entry again in the archive's own directory.
        QByteArray rawName;
        // The size its header claims, the stored (packed) size, and the place among the headers.
        quint64 headerSize = 0;
        quint64 packedSize = 0;
    };

    // Opens the archive held in `bytes`; `archiveName` names it in messages. Throws platform::Error
    // when the bytes are no readable ZIP.
    ZipArchive(QByteArray bytes, QString archiveName, qint64 largestEntry = kLargestEntry);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // True when the bytes start as a ZIP does.
    static bool looksLikeZip(const QByteArray& bytes);

    const QString& archiveName() const { return m_name; }
    const std::vector<Entry>& entries() const { return m_entries; }
    // The entry of this name (any case, as Office does not mind case either); null when none.
    const Entry* find(const QString& name) const;

    enum class Outcome { Read, WrongPassword };
    // Reads one entry whole into `out`. An encrypted entry needs its password (ZipCrypto or AES),
    // and a password refused at once gives WrongPassword; an encryption libzip cannot read is
    // refused whatever the password ("不支持这种加密方式"). Throws platform::Error for a damaged
    // entry, a method libzip cannot read, or an entry that unpacks to more than the limit, whatever
    // its header says. An AES entry that opened has the right password, so any fault after that is
    // damage ("压缩包已损坏"), and its authentication code (HMAC-SHA1) is checked here too; a
    // ZipCrypto entry's check byte lets one wrong password in 256 through, so a fault after it
    // opened is "密码不正确或压缩包已损坏".
    Outcome read(const Entry& entry, QByteArray& out, const QByteArray& password = {}) const;

    // What the archive's own headers say of a WinZip AES entry, read from the bytes themselves:
    // libzip keeps the AES extra field (0x9901) to itself.
    struct AesFields {
        int version = 0;  // 1 for AE-1, 2 for AE-2
        int strength = 0; // 1, 2, 3: AES-128, -192, -256
        // The stored data: salt, password check, encrypted data, authentication code.
        QByteArrayView data;
    };
    // Nothing when the headers do not hold the entry as libzip read it (name and packed size), or
    // hold no AES extra field.
    std::optional<AesFields> aesFields(const Entry& entry) const;
    // True when the stored data's authentication code is right for this password (AE-1 and AE-2:
    // PBKDF2-HMAC-SHA1 key, HMAC-SHA1 over the encrypted data).
    static bool authentic(const AesFields& fields, const QByteArray& password);

private:
    // Where each entry's central header starts, read once from the bytes when first needed.
    const std::vector<quint64>& centralHeaders() const;

    QByteArray m_bytes; // libzip reads from this buffer in place
    QString m_name;
    qint64 m_largestEntry;
    zip* m_zip = nullptr;
    std::vector<Entry> m_entries;
    mutable std::optional<std::vector<quint64>> m_centralHeaders;
};
