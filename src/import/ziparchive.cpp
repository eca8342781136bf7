#include "import/ziparchive.h"

#include "platform/core/errors.h"
#include "platform/core/textfile.h"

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
        if (stat.valid & ZIP_STAT_SIZE)
            entry.size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(m_largestEntry) + 1));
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
    // libzip takes an empty password for a wrong call, not for a wrong password.
    if (entry.encrypted && password.isEmpty())
        return Outcome::WrongPassword;
    const QString where = m_name + u'/' + entry.name;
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
            out.clear();
            // A wrong ZipCrypto password passes its one check byte once in 256 tries; the data
            // then fails to inflate or to match its checksum.
            if (entry.encrypted
                && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_CRC || code == ZIP_ER_ZLIB
                    || code == ZIP_ER_COMPRESSED_DATA))
                return Outcome::WrongPassword;
            throw refused(where, reasonOf(error));
        }
        if (n == 0)
            break;
        total += n;
    }
    out.truncate(total);
    return Outcome::Read;
}
