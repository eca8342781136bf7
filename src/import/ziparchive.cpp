#include "import/ziparchive.h"

#include "platform/core/errors.h"
#include "platform/core/textfile.h"

#include <QCryptographicHash>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// What went wrong, in the user's words; libzip's own text stays beside it for the rare rest.
QString reasonOf(zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("不是完整的 ZIP 压缩包");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("不支持分卷压缩包");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("不支持这种压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("不支持这种加密方式");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足");
    case ZIP_ER_CRC:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("压缩包已损坏");
    default:
        return QStringLiteral("压缩包无法读取 (") + QString::fromUtf8(zip_error_strerror(error)) + u')';
    }
}

platform::Error refused(const QString& archive, const QString& reason)
{
    return platform::Error(QStringLiteral("不能导入: “") + archive + QStringLiteral("”: ") + reason);
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

const QString kDamaged = QStringLiteral("压缩包已损坏");

bool isAes(zip_uint16_t method)
{
    return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

// Little-endian numbers of the archive's headers, read only within the bytes.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    bool has(quint64 at, quint64 size) const { return at <= quint64(m_bytes.size()) && size <= quint64(m_bytes.size()) - at; }
    quint64 number(quint64 at, int size) const
    {
        quint64 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | quint8(m_bytes[qsizetype(at) + i]);
        return value;
    }
    bool signature(quint64 at, const char (&four)[5]) const
    {
        return has(at, 4) && m_bytes.sliced(qsizetype(at), 4) == QByteArrayView(four, 4);
    }
    QByteArrayView slice(quint64 at, quint64 size) const { return m_bytes.sliced(qsizetype(at), qsizetype(size)); }

private:
    QByteArrayView m_bytes;
};

// The value of extra field `id` among the extra fields at [at, at + size); empty when none.
std::optional<QByteArrayView> extraField(const Reader& in, quint64 at, quint64 size, quint16 id)
{
    const quint64 end = at + size;
    while (at + 4 <= end) {
        const quint16 fieldId = quint16(in.number(at, 2));
        const quint64 fieldSize = in.number(at + 2, 2);
        if (at + 4 + fieldSize > end)
            return std::nullopt;
        if (fieldId == id)
            return in.slice(at + 4, fieldSize);
        at += 4 + fieldSize;
    }
    return std::nullopt;
}

// HMAC-SHA1 (RFC 2104) of one key over many short messages, each computed without allocating:
// PBKDF2 runs it thousands of times for one entry.
class HmacSha1 {
public:
    explicit HmacSha1(QByteArrayView key)
    {
        QByteArray block = key.size() > 64 ? QCryptographicHash::hash(key, QCryptographicHash::Sha1) : key.toByteArray();
        block.resize(64, '\0');
        m_inner = block;
        m_outer = block;
        for (qsizetype i = 0; i < 64; ++i) {
            m_inner[i] = char(m_inner[i] ^ 0x36);
            m_outer[i] = char(m_outer[i] ^ 0x5c);
        }
        block.fill('\0');
    }
    ~HmacSha1()
    {
        m_inner.fill('\0');
        m_outer.fill('\0');
    }
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    // The code of the message given in two parts; valid until the next call.
    QByteArrayView code(QByteArrayView first, QByteArrayView second = {})
    {
        m_innerHash.reset();
        m_innerHash.addData(m_inner);
        m_innerHash.addData(first);
        m_innerHash.addData(second);
        m_outerHash.reset();
        m_outerHash.addData(m_outer);
        m_outerHash.addData(m_innerHash.resultView());
        return m_outerHash.resultView();
    }

private:
    QByteArray m_inner;
    QByteArray m_outer;
    QCryptographicHash m_innerHash{QCryptographicHash::Sha1};
    QCryptographicHash m_outerHash{QCryptographicHash::Sha1};
};

// PBKDF2 (RFC 8018) with HMAC-SHA1, as WinZip AES derives its keys: `size` bytes.
QByteArray pbkdf2Sha1(const QByteArray& password, QByteArrayView salt, int iterations, int size)
{
    HmacSha1 mac(password);
    QByteArray key;
    for (quint32 block = 1; key.size() < size; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16 & 0xFF), char(block >> 8 & 0xFF), char(block & 0xFF)};
        char u[20];
        char t[20];
        QByteArrayView next = mac.code(salt, QByteArrayView(index, 4));
        std::copy(next.begin(), next.end(), u);
        std::copy(next.begin(), next.end(), t);
        for (int i = 1; i < iterations; ++i) {
            next = mac.code(QByteArrayView(u, 20));
            for (int j = 0; j < 20; ++j) {
                u[j] = next[j];
                t[j] = char(t[j] ^ u[j]);
            }
        }
        key.append(t, 20);
        std::fill(std::begin(u), std::end(u), '\0');
        std::fill(std::begin(t), std::end(t), '\0');
    }
    key.truncate(size);
    return key;
}

} // namespace

ZipArchive::ZipArchive(QByteArray bytes, QString archiveName, qint64 largestEntry)
    : m_bytes(std::move(bytes))
    , m_name(std::move(archiveName))
    , m_largestEntry(largestEntry)
{
    zip_error_t error;
    zip_error_init(&error);
    // The buffer stays owned by this object; libzip only reads it.
    zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (!source) {
        const QString reason = reasonOf(&error);
        zip_error_fini(&error);
        throw refused(m_name, reason);
    }
    m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        zip_source_free(source);
        const QString reason = reasonOf(&error);
        zip_error_fini(&error);
        throw refused(m_name, reason);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    m_entries.reserve(std::size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        Entry entry;
        entry.index = i;
        entry.name = platform::decodeForeignText(QByteArray(stat.name));
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        entry.aes = entry.encrypted && isAes(stat.encryption_method);
        entry.unknownEncryption = entry.encrypted && !zip_encryption_method_supported(stat.encryption_method, 0);
        if (stat.valid & ZIP_STAT_CRC)
            entry.crc = stat.crc;
        entry.rawName = QByteArray(stat.name);
        if (stat.valid & ZIP_STAT_SIZE) {
            entry.size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(m_largestEntry) + 1));
            entry.headerSize = stat.size;
        }
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            entry.packedSize = stat.comp_size;
        entry.isFolder = entry.name.endsWith(u'/') || entry.name.endsWith(u'\\');
        m_entries.push_back(std::move(entry));
    }
}

ZipArchive::~ZipArchive()
{
    // Read only: nothing to write back.
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::looksLikeZip(const QByteArray& bytes)
{
    // A local file header first, or the end record alone of an empty archive.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

const ZipArchive::Entry* ZipArchive::find(const QString& name) const
{
    for (const Entry& entry : m_entries) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

ZipArchive::Outcome ZipArchive::read(const Entry& entry, QByteArray& out, const QByteArray& password) const
{
    out.clear();
    const QString where = m_name + u'/' + entry.name;
    // No password reads it. libzip 1.7.3 would refuse it only after it built half a reader, which
    // it then loses.
    if (entry.unknownEncryption)
        throw refused(where, QStringLiteral("不支持这种加密方式"));
    // libzip takes an empty password for a wrong call, not for a wrong password.
    if (entry.encrypted && password.isEmpty())
        return Outcome::WrongPassword;
    // The password lives in libzip's reader of this one entry, and goes with it.
    std::unique_ptr<zip_file_t, FileCloser> file(
        entry.encrypted ? zip_fopen_index_encrypted(m_zip, zip_uint64_t(entry.index), 0, password.constData())
                        : zip_fopen_index(m_zip, zip_uint64_t(entry.index), 0));
    if (!file) {
        zip_error_t* error = zip_get_error(m_zip);
        const int code = zip_error_code_zip(error);
        const QString reason = reasonOf(error);
        zip_error_clear(m_zip);
        if (entry.encrypted && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD))
            return Outcome::WrongPassword;
        throw refused(where, reason);
    }

    // The header's size is not trusted: it only sizes the first buffer, and the count of what
    // really comes out decides. One byte past the limit is enough to know it was passed.
    const qint64 ceiling = m_largestEntry + 1;
    out.resize(std::min(entry.size + 1, ceiling));
    qint64 total = 0;
    // libzip 1.7.3 (Debian 12) checks the CRC of an AE-2 entry although AE-2 stores 0 there by
    // definition: after every byte came out right it reports ZIP_ER_CRC at the end. This is
    // libzip's issue #261 (https://github.com/nih-at/libzip/issues/261), mended in 1.8.0. Such an
    // entry is taken as read only when its header says AE-2 with CRC 0, its authentication code
    // (checked below for every AES entry) is right, and all its header's size came out.
    bool crcOfAe2 = false;
    for (;;) {
        if (total == out.size()) {
            if (total >= ceiling) {
                out.clear();
                throw refused(where, QStringLiteral("解压后超过 ") + QString::number(m_largestEntry / (1024 * 1024))
                                         + QStringLiteral(" MB"));
            }
            out.resize(std::min(std::max<qint64>(total * 2, 64 * 1024), ceiling));
        }
        const zip_int64_t n = zip_fread(file.get(), out.data() + total, zip_uint64_t(out.size() - total));
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(file.get());
            const int code = zip_error_code_zip(error);
            if (entry.aes && code == ZIP_ER_CRC && entry.crc == 0) {
                crcOfAe2 = true;
                break;
            }
            out.clear();
            // An AES entry opens only when its password check matches, one wrong password in
            // 65,536: what fails after that is the file.
            if (entry.aes)
                throw refused(where, kDamaged);
            // A wrong ZipCrypto password passes its one check byte once in 256 tries; the data
            // then fails to inflate or to match its checksum, as damaged data does.
            if (entry.encrypted
                && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_CRC || code == ZIP_ER_ZLIB
                    || code == ZIP_ER_COMPRESSED_DATA))
                throw refused(where, QStringLiteral("密码不正确或压缩包已损坏"));
            throw refused(where, reasonOf(error));
        }
        if (n == 0)
            break;
        total += n;
    }
    out.truncate(total);
    if (entry.aes) {
        // libzip checks the code too, but not for every layout of reads (an error at the end of
        // a read that also returned data may be lost): checked here once more, on the stored bytes.
        const std::optional<AesFields> fields = aesFields(entry);
        const bool whole = !crcOfAe2 || (fields && fields->version == 2 && quint64(total) == entry.headerSize);
        if (!fields || !whole || !authentic(*fields, QByteArray(password.constData()))) {
            out.clear();
            throw refused(where, kDamaged);
        }
    }
    return Outcome::Read;
}

const std::vector<quint64>& ZipArchive::centralHeaders() const
{
    if (m_centralHeaders)
        return *m_centralHeaders;
    m_centralHeaders.emplace();
    const Reader in{QByteArrayView(m_bytes)};
    const quint64 size = quint64(m_bytes.size());
    // The end of central directory record: the last one whose comment ends within the bytes.
    if (size < 22)
        return *m_centralHeaders;
    quint64 end = size - 22;
    const quint64 first = end > 0xFFFF ? end - 0xFFFF : 0;
    while (!(in.signature(end, "PK\x05\x06") && end + 22 + in.number(end + 20, 2) <= size)) {
        if (end == first)
            return *m_centralHeaders;
        --end;
    }
    quint64 count = in.number(end + 10, 2);
    quint64 at = in.number(end + 16, 4);
    if (count == 0xFFFF || at == 0xFFFFFFFF) {
        // ZIP64: the locator stands just before, and names where the ZIP64 record is.
        if (end < 20 || !in.signature(end - 20, "PK\x06\x07"))
            return *m_centralHeaders;
        const quint64 record = in.number(end - 20 + 8, 8);
        if (!in.has(record, 56) || !in.signature(record, "PK\x06\x06"))
            return *m_centralHeaders;
        count = in.number(record + 32, 8);
        at = in.number(record + 48, 8);
    }
    // libzip numbers the entries in the order of their central headers.
    for (quint64 i = 0; i < count && in.has(at, 46) && in.signature(at, "PK\x01\x02"); ++i) {
        m_centralHeaders->push_back(at);
        at += 46 + in.number(at + 28, 2) + in.number(at + 30, 2) + in.number(at + 32, 2);
    }
    return *m_centralHeaders;
}

std::optional<ZipArchive::AesFields> ZipArchive::aesFields(const Entry& entry) const
{
    const Reader in{QByteArrayView(m_bytes)};
    const std::vector<quint64>& headers = centralHeaders();
    if (entry.index < 0 || quint64(entry.index) >= headers.size())
        return std::nullopt;
    const quint64 at = headers[std::size_t(entry.index)];
    const quint64 nameSize = in.number(at + 28, 2);
    const quint64 extraSize = in.number(at + 30, 2);
    if (!in.has(at + 46, nameSize + extraSize) || in.slice(at + 46, nameSize) != QByteArrayView(entry.rawName))
        return std::nullopt;
    quint64 packed = in.number(at + 20, 4);
    quint64 local = in.number(at + 42, 4);
    if (packed == 0xFFFFFFFF || local == 0xFFFFFFFF) {
        // The ZIP64 field holds, in this order, those of the sizes and the offset that are full.
        const auto wide = extraField(in, at + 46 + nameSize, extraSize, 0x0001);
        if (!wide)
            return std::nullopt;
        const Reader field(*wide);
        quint64 next = 0;
        const auto take = [&](quint64& value) {
            if (value != 0xFFFFFFFF)
                return true;
            if (!field.has(next, 8))
                return false;
            value = field.number(next, 8);
            next += 8;
            return true;
        };
        quint64 unpacked = in.number(at + 24, 4);
        if (!take(unpacked) || !take(packed) || !take(local))
            return std::nullopt;
    }
    if (packed != entry.packedSize)
        return std::nullopt;

    // The local header before the data, with the AES field that says which version it is.
    if (!in.has(local, 30) || !in.signature(local, "PK\x03\x04"))
        return std::nullopt;
    const quint64 localName = in.number(local + 26, 2);
    const quint64 localExtra = in.number(local + 28, 2);
    const quint64 data = local + 30 + localName + localExtra;
    // The local header names the entry too: a directory pointing at another entry's data (whose
    // code would be right, AE-2 has no CRC to tell) is no reading of this one.
    if (!in.has(local + 30, localName + localExtra) || !in.has(data, packed)
        || in.slice(local + 30, localName) != QByteArrayView(entry.rawName))
        return std::nullopt;
    const auto aes = extraField(in, local + 30 + localName, localExtra, 0x9901);
    if (!aes || aes->size() < 7 || aes->sliced(2, 2) != QByteArrayView("AE", 2))
        return std::nullopt;
    const Reader field(*aes);
    AesFields fields;
    fields.version = int(field.number(0, 2));
    fields.strength = int(field.number(4, 1));
    fields.data = in.slice(data, packed);
    if (fields.version < 1 || fields.version > 2 || fields.strength < 1 || fields.strength > 3)
        return std::nullopt;
    return fields;
}

bool ZipArchive::authentic(const AesFields& fields, const QByteArray& password)
{
    // WinZip's AES: a salt of 8, 12 or 16 bytes, two bytes of password check, the data, and ten
    // bytes of authentication code. PBKDF2 gives the key, the key of the code, and the check.
    const int keySize = 8 + 8 * fields.strength;
    const int saltSize = keySize / 2;
    const qsizetype dataSize = fields.data.size() - saltSize - 2 - 10;
    if (dataSize < 0)
        return false;
    QByteArray keys = pbkdf2Sha1(password, fields.data.first(saltSize), 1000, 2 * keySize + 2);
    bool right = fields.data.sliced(saltSize, 2) == QByteArrayView(keys).sliced(2 * keySize, 2);
    if (right) {
        HmacSha1 mac(QByteArrayView(keys).sliced(keySize, keySize));
        right = mac.code(fields.data.sliced(saltSize + 2, dataSize)).first(10) == fields.data.last(10);
    }
    keys.fill('\0');
    return right;
}
