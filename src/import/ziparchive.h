#pragma once

#include <QByteArray>
#include <QString>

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
    // and a wrong one gives WrongPassword. Throws platform::Error for a damaged entry, a method
    // libzip cannot read, or an entry that unpacks to more than the limit, whatever its header says.
    Outcome read(const Entry& entry, QByteArray& out, const QByteArray& password = {}) const;

private:
    QByteArray m_bytes; // libzip reads from this buffer in place
    QString m_name;
    qint64 m_largestEntry;
    zip* m_zip = nullptr;
    std::vector<Entry> m_entries;
};
