/*
 * Builds ZIP archives and .xlsx workbooks in memory for the tests. workbook passes the XML parts
 * from workbookParts to zip, each part written through xmlPart. zip calls zipOnce, which writes
 * into a libzip buffer source and reads the finished archive back out; each entry comes from
 * contentOf as either the file's bytes or a callback that makes zero bytes on demand. Encrypted
 * archives are made again while wrongPasswordPasses finds that one of kWrongPasswords opens an
 * entry, and sevenZip does the same through the external 7z program in a temporary folder.
 * withAesVersion and withoutAesCrc patch a finished archive's bytes by walking its ZIP records.
 */
#include "filemaker.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace filemaker {

namespace {

using namespace Qt::StringLiterals;

// Turns a libzip failure into std::runtime_error: `what`, a colon, then libzip's text for `error`,
// or the word "libzip" when no error record is passed, as on the zip_file_add and
// zip_file_set_encryption paths.
[[noreturn]] void fail(const char* what, zip_error_t* error)
{
    throw std::runtime_error(std::string(what) + ": " + (error ? zip_error_strerror(error) : "libzip"));
}

// 2026-03-01 00:00:00 UTC: the time of every entry whose source has none of its own.
constexpr time_t kMadeAt = 1772323200;

// A source of `size` zero bytes, made as they are read.
struct Zeros {
    // The total number of bytes the source yields; contentOf sets it once.
    zip_uint64_t size = 0;
    // The read position, reset to 0 on every open so that libzip may read the source more than
    // once.
    zip_uint64_t at = 0;
    // The error record reported back on ZIP_SOURCE_ERROR; contentOf initializes it and
    // ZIP_SOURCE_FREE releases it.
    zip_error_t error;
};

// libzip's source callback for Zeros. It answers each command from the state alone and writes zero
// bytes straight into libzip's buffer, so a large size costs no memory. A command outside the
// bitmap returned for ZIP_SOURCE_SUPPORTS sets ZIP_ER_OPNOTSUPP and returns -1.
zip_int64_t zerosCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* zeros = static_cast<Zeros*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        zeros->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // A read hands out at most what remains. For size 10 and reads of 8, the first returns 8,
        // the second 2 and the third 0, which libzip takes as the end of the data.
        const zip_uint64_t n = std::min(length, zeros->size - zeros->at);
        std::memset(data, 0, n);
        zeros->at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zeros->size;
        // Without a time libzip writes a ZipCrypto check byte that no password matches.
        stat->mtime = kMadeAt;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&zeros->error, data, length);
    // libzip sends FREE once, when it drops the source, so once the source exists the Zeros made
    // in contentOf is deleted here and nowhere else.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&zeros->error);
        delete zeros;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&zeros->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Picks the source for one entry: the file's own bytes, or a zero-making callback source when
// `zeros` is above 0, in which case `bytes` is ignored. Returns null on failure, and zipOnce
// treats that as a refused entry.
zip_source_t* contentOf(zip_t* archive, const ZipFile& file)
{
    // With a free flag of 0, libzip reads `file.bytes` in place and never frees it. The caller's
    // list must therefore stay alive until zip_close has written the archive, as it does within
    // zipOnce.
    if (file.zeros <= 0)
        return zip_source_buffer(archive, file.bytes.constData(), zip_uint64_t(file.bytes.size()), 0);
    auto* zeros = new Zeros;
    zeros->size = zip_uint64_t(file.zeros);
    zip_error_init(&zeros->error);
    zip_source_t* source = zip_source_function(archive, zerosCallback, zeros);
    // If libzip made no source, it took no ownership of the state, so the state is deleted here;
    // once a source exists, the callback's FREE deletes it.
    if (!source)
        delete zeros;
    return source;
}

// Writes the XML declaration and the root's namespace; the caller writes the rest.
QByteArray xmlPart(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // The second argument writes standalone="yes" into the XML declaration.
    xml.writeStartDocument(u"1.0"_s, true);
    body(xml);
    xml.writeEndDocument();
    return bytes;
}

const QString kMain = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
const QString kRelationships = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
const QString kPackageRelationships = u"http://schemas.openxmlformats.org/package/2006/relationships"_s;

// Writes a package relationships part. Each inner list must hold at least three strings, taken in
// order as Id, Type and Target.
QByteArray relationships(const QList<QStringList>& relations)
{
    return xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kPackageRelationships);
        xml.writeStartElement(kPackageRelationships, u"Relationships"_s);
        for (const QStringList& relation : relations) {
            xml.writeEmptyElement(kPackageRelationships, u"Relationship"_s);
            xml.writeAttribute(u"Id"_s, relation.at(0));
            xml.writeAttribute(u"Type"_s, relation.at(1));
            xml.writeAttribute(u"Target"_s, relation.at(2));
        }
        xml.writeEndElement();
    });
}

// Maps a style to its position in the cellXfs list that workbookParts writes (format ids 0, 164,
// 14, 165), so this switch and that list must change together. For example, DateTime is position
// 1, whose number format is the custom 164.
int styleIndex(Style style)
{
    switch (style) {
    case Style::General: return 0;
    case Style::DateTime: return 1;
    case Style::Date: return 2;
    case Style::Currency: return 3;
    }
    // Reached only for a value outside the enumerators; it falls back to the general format.
    return 0;
}

} // namespace

namespace {

// True when one of the wrong passwords the tests type passes the check of an entry's encryption
// header (ZipCrypto's one byte, AES's two), as it does by chance once in 256 or 65,536 archives.
bool wrongPasswordPasses(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // Opens the archive read-only from memory. An archive libzip cannot open counts as passing no
    // wrong password, which ends the remaking loop in zip and sevenZip.
    zip_source_t* source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!opened) {
        // zip_open_from_source takes over the source only when it succeeds, so on failure the
        // source is freed here.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    bool passes = false;
    // Stops after the first entry that some wrong password opens, trying every one of
    // kWrongPasswords on each entry. zip_fopen_index_encrypted returns a file only when the
    // password passes the header check, so any success means the check was passed by chance.
    for (zip_int64_t i = 0; i < zip_get_num_entries(opened, 0) && !passes; ++i) {
        for (const char* wrong : kWrongPasswords) {
            if (zip_file_t* file = zip_fopen_index_encrypted(opened, zip_uint64_t(i), 0, wrong)) {
                zip_fclose(file);
                passes = true;
            }
        }
    }
    // zip_discard closes without writing and also releases the source the archive was opened from.
    zip_discard(opened);
    zip_error_fini(&error);
    return passes;
}

QByteArray zipOnce(const QList<ZipFile>& files, Encryption encryption, const QByteArray& password, Packing packing);

} // namespace

QByteArray zip(const QList<ZipFile>& files, Encryption encryption, const QByteArray& password, Packing packing, bool anyHeader)
{
    QByteArray archive = zipOnce(files, encryption, password, packing);
    // The salt and header bytes are random: made again until no wrong password of the tests opens
    // an entry, so that a test of a wrong password never depends on chance.
    for (int tries = 0; encryption != Encryption::None && !anyHeader && tries < 64 && wrongPasswordPasses(archive); ++tries)
        archive = zipOnce(files, encryption, password, packing);
    // After 64 remakes, the last archive is returned whether or not it still passes.
    return archive;
}

namespace {

// Writes one archive into an empty in-memory buffer source opened with ZIP_TRUNCATE, then reads
// the finished bytes back from that source. Every failure path releases both the archive and the
// buffer before it throws.
QByteArray zipOnce(const QList<ZipFile>& files, Encryption encryption, const QByteArray& password, Packing packing)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        fail("zip_source_buffer_create", &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        fail("zip_open_from_source", &error);
    }
    // The written archive stays in `target` after zip_close.
    zip_source_keep(target);
    for (const ZipFile& file : files) {
        zip_source_t* content = contentOf(archive, file);
        // A raw name is added as its bytes with ZIP_FL_ENC_RAW, so libzip stores it unconverted;
        // any other name is flagged as UTF-8. ZIP_FL_OVERWRITE makes a second file of the same
        // name replace the first instead of failing.
        const QByteArray name = file.rawName.isEmpty() ? file.name.toUtf8() : file.rawName;
        const zip_flags_t flags = file.rawName.isEmpty() ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
        // With no source, nothing is added, and the -1 sends this case down the same failure path
        // as a refused add.
        const zip_int64_t index = content ? zip_file_add(archive, name.constData(), content, flags | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (content)
                zip_source_free(content);
            zip_discard(archive);
            zip_source_free(target);
            fail("zip_file_add", nullptr);
        }
        // Store keeps every entry uncompressed. Otherwise, entries of zeros are deflated at level
        // 1 and the others keep libzip's default method.
        if (packing == Packing::Store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else if (file.zeros > 0)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        if (encryption != Encryption::None) {
            // Every entry gets the same method and password; the random salt or check bytes libzip
            // makes for them are what zip then tests against kWrongPasswords.
            const zip_uint16_t method = encryption == Encryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
            if (zip_file_set_encryption(archive, zip_uint64_t(index), method, password.constData()) != 0) {
                zip_discard(archive);
                zip_source_free(target);
                fail("zip_file_set_encryption", nullptr);
            }
        }
    }
    // zip_close writes the whole archive, running the sources and the encryption. On failure the
    // reason is read before zip_discard frees the archive.
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        throw std::runtime_error("zip_close: " + reason);
    }

    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The kept buffer is reopened for reading, and its stat gives the archive's length. A short
    // read empties `bytes`, which the check below turns into an exception.
    if (zip_source_open(target) == 0) {
        if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            bytes.resize(qsizetype(stat.size));
            if (zip_source_read(target, bytes.data(), stat.size) != zip_int64_t(stat.size))
                bytes.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    if (bytes.isEmpty())
        throw std::runtime_error("the written archive could not be read back");
    return bytes;
}

} // namespace

// Finds every occurrence of the field's first four bytes and rewrites the vendor version's low
// byte at at+4. It does so only where the high byte at at+5 is 0 and "AE" follows at at+6. The
// search resumes 4 bytes on, and the at+10 bound keeps every byte read inside the array.
QByteArray withAesVersion(QByteArray zip, int version)
{
    // The AES extra field: id 0x9901, 7 bytes, the vendor version, "AE", strength, method.
    const QByteArray field("\x01\x99\x07\x00", 4);
    for (qsizetype at = zip.indexOf(field); at >= 0 && at + 10 <= zip.size(); at = zip.indexOf(field, at + 4)) {
        if (zip.at(at + 5) == '\0' && zip.mid(at + 6, 2) == "AE")
            zip[at + 4] = char(version);
    }
    return zip;
}

namespace {

// Reads `size` bytes at `at` as a little-endian number, the way ZIP stores its integers: the bytes
// 0x34 0x12 give 0x1234. There is no bounds check, so callers must keep `at + size` inside the
// array.
quint32 word(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

// Sets the four bytes at `at` to 0, the width of a ZIP CRC.
void zeroWord(QByteArray& bytes, qsizetype at)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = '\0';
}

} // namespace

// Walks the central directory starting from the end record, whose entry count is at +10 and
// directory offset at +16. For each central header that carries the AES extra field, it zeroes the
// CRC both there (+16) and in the local header (+14) found through the offset at +42. Throws when
// a record is not where these offsets say.
QByteArray withoutAesCrc(QByteArray zip)
{
    // The end record, then each central header; archives of this helper have no comment or ZIP64.
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0 || end + 22 > zip.size())
        throw std::runtime_error("withoutAesCrc: no end record");
    qsizetype at = qsizetype(word(zip, end + 16, 4));
    for (quint32 i = 0, count = word(zip, end + 10, 2); i < count; ++i) {
        if (at + 46 > zip.size() || zip.mid(at, 4) != "PK\x01\x02")
            throw std::runtime_error("withoutAesCrc: no central header");
        // The name, extra and comment lengths, added to the 46 fixed bytes, give the step to the
        // next central header.
        const qsizetype name = word(zip, at + 28, 2);
        const qsizetype extra = word(zip, at + 30, 2);
        const qsizetype comment = word(zip, at + 32, 2);
        if (zip.mid(at + 46 + name, extra).contains(QByteArray("\x01\x99\x07\x00", 4))) {
            const qsizetype local = qsizetype(word(zip, at + 42, 4));
            // The entry's data starts after the local header's 30 fixed bytes, its name and its
            // own extra field, whose length may differ from the central header's.
            const qsizetype data = local + 30 + word(zip, local + 26, 2) + word(zip, local + 28, 2);
            zeroWord(zip, at + 16);
            zeroWord(zip, local + 14);
            // A data descriptor after the data holds the CRC again, after its optional signature.
            if (word(zip, local + 6, 2) & 8) {
                // The descriptor follows the compressed data. Its size is taken from the central
                // header at +20, because a local header with this flag may hold 0 there.
                const qsizetype descriptor = data + qsizetype(word(zip, at + 20, 4));
                zeroWord(zip, descriptor + (zip.mid(descriptor, 4) == "PK\x07\x08" ? 4 : 0));
            }
        }
        at += 46 + name + extra + comment;
    }
    return zip;
}

// Looks for `7z` on PATH only; it does not check that the program runs.
bool haveSevenZip()
{
    return !QStandardPaths::findExecutable(u"7z"_s).isEmpty();
}

namespace {

QByteArray sevenZipOnce(const QList<ZipFile>& files, Encryption encryption, const QByteArray& password, Packing packing);

} // namespace

// Remakes the archive up to 64 times, as zip does, but with no anyHeader escape, so every
// encrypted archive is checked.
QByteArray sevenZip(const QList<ZipFile>& files, Encryption encryption, const QByteArray& password, Packing packing)
{
    QByteArray archive = sevenZipOnce(files, encryption, password, packing);
    for (int tries = 0; encryption != Encryption::None && tries < 64 && wrongPasswordPasses(archive); ++tries)
        archive = sevenZipOnce(files, encryption, password, packing);
    return archive;
}

namespace {

// Writes each file into the `in` subfolder of a fresh temporary folder, making subfolders for
// names that contain slashes. It runs 7z there so that stored names are relative, then reads back
// out.zip; the folder and everything in it go when `folder` is destroyed. Unlike zip, rawName is
// not used here and zeros are made in memory.
QByteArray sevenZipOnce(const QList<ZipFile>& files, Encryption encryption, const QByteArray& password, Packing packing)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for 7z");
    const QDir in(folder.filePath(u"in"_s));
    QDir().mkpath(in.path());
    QStringList names;
    for (const ZipFile& file : files) {
        const QString path = in.filePath(file.name);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.zeros > 0 ? QByteArray(file.zeros, '\0') : file.bytes) < 0)
            throw std::runtime_error("cannot write a file for 7z");
        names.append(file.name);
    }
    // -bd turns off 7z's progress display and -y answers yes to any prompt, so the process never
    // waits for input. -mx0 stores the files and -mx5 deflates at 7z's normal level.
    QStringList arguments{u"a"_s, u"-tzip"_s, u"-bd"_s, u"-y"_s, packing == Packing::Store ? u"-mx0"_s : u"-mx5"_s};
    if (encryption != Encryption::None) {
        // The password goes on the command line, directly after -p.
        arguments.append(u"-p"_s + QString::fromUtf8(password));
        arguments.append(encryption == Encryption::Aes256 ? u"-mem=AES256"_s : u"-mem=ZipCrypto"_s);
    }
    const QString archive = folder.filePath(u"out.zip"_s);
    arguments.append(archive);
    // The names follow the archive path, in the order of `files`.
    arguments += names;
    QProcess sevenZip;
    // Names as UTF-8, whatever the locale the tests run under.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    sevenZip.setProcessEnvironment(environment);
    sevenZip.setWorkingDirectory(in.path());
    sevenZip.start(u"7z"_s, arguments);
    // waitForFinished also returns false when 7z could not start, so a missing program ends in the
    // same exception. A run longer than 60 seconds counts as failed.
    if (!sevenZip.waitForFinished(60000) || sevenZip.exitStatus() != QProcess::NormalExit || sevenZip.exitCode() != 0)
        throw std::runtime_error("7z failed: " + sevenZip.readAllStandardError().toStdString());
    QFile made(archive);
    if (!made.open(QIODevice::ReadOnly))
        throw std::runtime_error("7z wrote no archive");
    return made.readAll();
}

} // namespace

Cell shared(const QString& text)
{
    return {Cell::Kind::Shared, text, Style::General};
}

Cell inlineText(const QString& text)
{
    return {Cell::Kind::Inline, text, Style::General};
}

Cell number(const QString& value, Style style)
{
    return {Cell::Kind::Number, value, style};
}

Cell boolean(bool value)
{
    // A boolean is stored as the text "1" or "0", which is what the sheet's v element holds.
    return {Cell::Kind::Boolean, value ? u"1"_s : u"0"_s, Style::General};
}

Cell formulaText(const QString& value)
{
    return {Cell::Kind::Formula, value, Style::General};
}

Cell empty()
{
    return {};
}

// Uses base 26 with no zero digit, hence the -1 before each step. For 28, (27 % 26) = 1 gives 'B',
// then (27 / 26) = 1 gives 'A', so the name is "AB". A column of 0 or below gives an empty name.
QString columnName(int column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

// Packs the parts unencrypted and deflated, with zip's defaults.
QByteArray workbook(const QList<Row>& rows, int mergeWidth)
{
    return zip(workbookParts(rows, mergeWidth));
}

// Gathers the shared strings first, so that every shared cell's index is known when the sheet is
// written. It then writes the sheet, strings, styles, workbook and content types as XML, and the
// returned list pairs each part with its path inside the package.
QList<ZipFile> workbookParts(const QList<Row>& rows, int mergeWidth)
{
    QStringList strings;
    QHash<QString, int> stringIndex;
    for (const Row& row : rows) {
        for (const Cell& cell : row) {
            // Each distinct text gets the next index in first-seen order: shared cells "a", "b",
            // "a" give the table [a, b] and the indices 0, 1, 0.
            if (cell.kind == Cell::Kind::Shared && !stringIndex.contains(cell.value)) {
                stringIndex.insert(cell.value, int(strings.size()));
                strings.append(cell.value);
            }
        }
    }

    QStringList merged;
    const QByteArray sheet = xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"worksheet"_s);
        xml.writeStartElement(kMain, u"sheetData"_s);
        // Row numbers come from list positions, so a skipped empty row still uses up its number:
        // rows [x], [], [y] are written as rows 1 and 3.
        for (int r = 0; r < rows.size(); ++r) {
            const Row& row = rows.at(r);
            if (row.isEmpty())
                continue;
            const QString rowNumber = QString::number(r + 1);
            xml.writeStartElement(kMain, u"row"_s);
            xml.writeAttribute(u"r"_s, rowNumber);
            for (int c = 0; c < row.size(); ++c) {
                const Cell& cell = row.at(c);
                // An empty cell writes nothing but still advances c, so the next cell's reference
                // skips a column: [x, empty, y] in row 1 gives A1 and C1.
                if (cell.kind == Cell::Kind::Empty)
                    continue;
                xml.writeStartElement(kMain, u"c"_s);
                xml.writeAttribute(u"r"_s, columnName(c + 1) + rowNumber);
                // A general cell carries no s attribute, which readers take as style 0, the
                // general format.
                if (cell.style != Style::General)
                    xml.writeAttribute(u"s"_s, QString::number(styleIndex(cell.style)));
                switch (cell.kind) {
                case Cell::Kind::Shared:
                    xml.writeAttribute(u"t"_s, u"s"_s);
                    xml.writeTextElement(kMain, u"v"_s, QString::number(stringIndex.value(cell.value)));
                    break;
                case Cell::Kind::Inline:
                    xml.writeAttribute(u"t"_s, u"inlineStr"_s);
                    xml.writeStartElement(kMain, u"is"_s);
                    xml.writeTextElement(kMain, u"t"_s, cell.value);
                    xml.writeEndElement();
                    break;
                case Cell::Kind::Number:
                    xml.writeTextElement(kMain, u"v"_s, cell.value);
                    break;
                case Cell::Kind::Boolean:
                    xml.writeAttribute(u"t"_s, u"b"_s);
                    xml.writeTextElement(kMain, u"v"_s, cell.value);
                    break;
                case Cell::Kind::Formula:
                    xml.writeAttribute(u"t"_s, u"str"_s);
                    // The formula itself is fixed text, and only the cached value carries `value`,
                    // so a reader that uses cached results sees the given text.
                    xml.writeTextElement(kMain, u"f"_s, u"\"\"&\"x\""_s);
                    xml.writeTextElement(kMain, u"v"_s, cell.value);
                    break;
                case Cell::Kind::Empty:
                    break;
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
            // A row of exactly one cell is merged from column A across mergeWidth columns: row 3
            // with mergeWidth 11 gives A3:K3. The ranges are written after sheetData closes, the
            // order the sheet schema requires.
            if (mergeWidth > 1 && row.size() == 1)
                merged.append(u"A"_s + rowNumber + u':' + columnName(mergeWidth) + rowNumber);
        }
        xml.writeEndElement();
        if (!merged.isEmpty()) {
            xml.writeStartElement(kMain, u"mergeCells"_s);
            xml.writeAttribute(u"count"_s, QString::number(merged.size()));
            for (const QString& range : merged) {
                xml.writeEmptyElement(kMain, u"mergeCell"_s);
                xml.writeAttribute(u"ref"_s, range);
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });

    const QByteArray sharedStrings = xmlPart([&](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"sst"_s);
        xml.writeAttribute(u"count"_s, QString::number(strings.size()));
        xml.writeAttribute(u"uniqueCount"_s, QString::number(strings.size()));
        for (const QString& text : strings) {
            xml.writeStartElement(kMain, u"si"_s);
            xml.writeStartElement(kMain, u"t"_s);
            xml.writeAttribute(u"xml:space"_s, u"preserve"_s);
            xml.writeCharacters(text);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });

    const QByteArray styles = xmlPart([](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeStartElement(kMain, u"styleSheet"_s);
        xml.writeStartElement(kMain, u"numFmts"_s);
        xml.writeAttribute(u"count"_s, u"2"_s);
        xml.writeEmptyElement(kMain, u"numFmt"_s);
        xml.writeAttribute(u"numFmtId"_s, u"164"_s);
        xml.writeAttribute(u"formatCode"_s, u"yyyy\\-mm\\-dd\\ hh:mm:ss"_s);
        xml.writeEmptyElement(kMain, u"numFmt"_s);
        xml.writeAttribute(u"numFmtId"_s, u"165"_s);
        xml.writeAttribute(u"formatCode"_s, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00"_s);
        xml.writeEndElement();
        // A cell-style format that a careless reader would take for the cells' own.
        xml.writeStartElement(kMain, u"cellStyleXfs"_s);
        xml.writeEmptyElement(kMain, u"xf"_s);
        xml.writeAttribute(u"numFmtId"_s, u"14"_s);
        xml.writeEndElement();
        xml.writeStartElement(kMain, u"cellXfs"_s);
        // The position of each format in this list is the index styleIndex returns, and
        // applyNumberFormat makes each cell format use its number format.
        for (const char16_t* id : {u"0", u"164", u"14", u"165"}) {
            xml.writeEmptyElement(kMain, u"xf"_s);
            xml.writeAttribute(u"numFmtId"_s, QString::fromUtf16(id));
            xml.writeAttribute(u"applyNumberFormat"_s, u"1"_s);
        }
        xml.writeEndElement();
        xml.writeEndElement();
    });

    // The sheet's r:id value rId1 must match the rId1 in xl/_rels/workbook.xml.rels, which points
    // at worksheets/sheet1.xml.
    const QByteArray book = xmlPart([](QXmlStreamWriter& xml) {
        xml.writeDefaultNamespace(kMain);
        xml.writeNamespace(kRelationships, u"r"_s);
        xml.writeStartElement(kMain, u"workbook"_s);
        xml.writeStartElement(kMain, u"sheets"_s);
        xml.writeEmptyElement(kMain, u"sheet"_s);
        xml.writeAttribute(u"name"_s, u"Sheet1"_s);
        xml.writeAttribute(u"sheetId"_s, u"1"_s);
        xml.writeAttribute(kRelationships, u"id"_s, u"rId1"_s);
        xml.writeEndElement();
        xml.writeEndElement();
    });

    const QByteArray contentTypes = xmlPart([](QXmlStreamWriter& xml) {
        const QString types = u"http://schemas.openxmlformats.org/package/2006/content-types"_s;
        const QString prefix = u"application/vnd.openxmlformats-officedocument.spreadsheetml."_s;
        xml.writeDefaultNamespace(types);
        xml.writeStartElement(types, u"Types"_s);
        xml.writeEmptyElement(types, u"Default"_s);
        xml.writeAttribute(u"Extension"_s, u"rels"_s);
        xml.writeAttribute(u"ContentType"_s, u"application/vnd.openxmlformats-package.relationships+xml"_s);
        xml.writeEmptyElement(types, u"Default"_s);
        xml.writeAttribute(u"Extension"_s, u"xml"_s);
        xml.writeAttribute(u"ContentType"_s, u"application/xml"_s);
        const QList<QPair<QString, QString>> overrides{{u"/xl/workbook.xml"_s, u"sheet.main+xml"_s},
                                                       {u"/xl/worksheets/sheet1.xml"_s, u"worksheet+xml"_s},
                                                       {u"/xl/sharedStrings.xml"_s, u"sharedStrings+xml"_s},
                                                       {u"/xl/styles.xml"_s, u"styles+xml"_s}};
        for (const auto& part : overrides) {
            xml.writeEmptyElement(types, u"Override"_s);
            xml.writeAttribute(u"PartName"_s, part.first);
            xml.writeAttribute(u"ContentType"_s, prefix + part.second);
        }
        xml.writeEndElement();
    });

    const QString officeRelationship = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"_s;
    // Each part is a ZipFile with no raw name and no zeros, so zip stores exactly these bytes
    // under these paths.
    return {
        {u"[Content_Types].xml"_s, contentTypes, {}, 0},
        {u"_rels/.rels"_s, relationships({{u"rId1"_s, officeRelationship + u"officeDocument"_s, u"xl/workbook.xml"_s}}), {}, 0},
        {u"xl/workbook.xml"_s, book, {}, 0},
        {u"xl/_rels/workbook.xml.rels"_s,
         relationships({{u"rId1"_s, officeRelationship + u"worksheet"_s, u"worksheets/sheet1.xml"_s},
                        {u"rId2"_s, officeRelationship + u"styles"_s, u"styles.xml"_s},
                        {u"rId3"_s, officeRelationship + u"sharedStrings"_s, u"sharedStrings.xml"_s}}),
         {}, 0},
        {u"xl/worksheets/sheet1.xml"_s, sheet, {}, 0},
        {u"xl/sharedStrings.xml"_s, sharedStrings, {}, 0},
        {u"xl/styles.xml"_s, styles, {}, 0},
    };
}

} // namespace filemaker
