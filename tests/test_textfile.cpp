// The category list file: byte-exact reading and writing in its four encodings, and writes
// that never lose the old list.

#include "platform/core/errors.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

using platform::TextEncoding;

// Registers TextEncoding with Qt's meta-type system, so that QTest::addColumn<TextEncoding> and
// QFETCH can store it as a column in the data tables below and read it back.
Q_DECLARE_METATYPE(platform::TextEncoding)

namespace {

// QByteArray::fromHex skips any character that is not a hex digit. The spaces in the tables below
// therefore only group the bytes for reading: "fffe 6100" gives four bytes.
QByteArray bytesOf(const char* hexText)
{
    return QByteArray::fromHex(hexText);
}

// Writes fixture bytes straight to disk, without the code under test, so each test starts from an
// exact byte layout. A failed open, a short write or a failed flush throws, and QtTest reports
// that as a failure rather than running on a wrong fixture.
void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// An unopenable file yields a marker text instead of an empty array. A missing file therefore
// never compares equal to an expected empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Lists every entry, hidden and system ones included, sorted by name. Tests compare this listing
// before and after a write to show that no extra file was left next to the list.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Gives the system's wording for an errno, converted from the local 8-bit encoding. Expected
// messages then match whatever locale the C library uses.
QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The expected message when a read cannot open the path: the quoted path, then the strerror text
// of err.
QString openMessage(const QString& path, int err)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemText(err));
}

// The expected message for a refused write. writeRefused and writeStoppedShortKeepsOldFile both
// expect this wording, whether the failure comes at creation or when the data does not fit.
QString createMessage(const QString& path, int err)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemText(err));
}

// "家庭支出", "店铺收入", "工资收入" in code page 936, each ended by CR LF.
const char* const kHouseholdAnsi = "bcd2cda5d6a7b3f60d0a" "b5eac6cccad5c8eb0d0a" "b9a4d7cacad5c8eb0d0a";

// U+FFFD, which the decoder is expected to put in place of each byte sequence it cannot decode.
const QString kReplacement(QChar::ReplacementCharacter);

} // namespace

// Each slot with a _data companion runs once per row that the companion adds, and QFETCH pulls
// that row's columns into locals.
class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void rewrite_data();
    void rewrite();
    void writeCreatesNewFile();
    void largeFile_data();
    void largeFile();
    void readFailure_data();
    void readFailure();
    void writeRefused_data();
    void writeRefused();
    void writeStoppedShortKeepsOldFile();
};

// Raw file contents paired with the lines and the encoding decodeTextLines must report. The rows
// cover a byte order mark alone and with text, each line-break style, a NUL ending the text, and
// malformed sequences in each encoding.
void TestTextFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");

    const QStringList household {u"家庭支出"_qs, u"店铺收入"_qs, u"工资收入"_qs};
    QTest::newRow("code page 936") << bytesOf(kHouseholdAnsi) << household << TextEncoding::Ansi;
    // With no mark the encoding falls back to Ansi, even for zero bytes.
    QTest::newRow("empty file") << QByteArray() << QStringList() << TextEncoding::Ansi;
    // A mark with nothing after it gives no lines but still fixes the encoding, so a later write
    // keeps the mark.
    QTest::newRow("lone UTF-8 mark") << bytesOf("efbbbf") << QStringList() << TextEncoding::Utf8;
    QTest::newRow("lone UTF-16 LE mark") << bytesOf("fffe") << QStringList() << TextEncoding::Utf16LE;
    QTest::newRow("lone UTF-16 BE mark") << bytesOf("feff") << QStringList() << TextEncoding::Utf16BE;
    QTest::newRow("UTF-8 mark") << bytesOf("efbbbf e5aeb6 0d0a 61") << QStringList {u"家"_qs, "a"}
                                << TextEncoding::Utf8;
    QTest::newRow("UTF-16 LE mark") << bytesOf("fffe b65b 0d00 0a00 6100") << QStringList {u"家"_qs, "a"}
                                    << TextEncoding::Utf16LE;
    QTest::newRow("UTF-16 BE mark") << bytesOf("feff 5bb6 000d 000a 0061") << QStringList {u"家"_qs, "a"}
                                    << TextEncoding::Utf16BE;

    // A final break does not start another line: "a\nb\n" is two lines, not three with an empty
    // last one.
    QTest::newRow("LF only") << QByteArray("a\nb\n") << QStringList {"a", "b"} << TextEncoding::Ansi;
    QTest::newRow("unterminated last line") << QByteArray("a\r\nb") << QStringList {"a", "b"}
                                            << TextEncoding::Ansi;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList {"a", "b"} << TextEncoding::Ansi;
    // Trace: "\r\n" ends "", "a\r" ends "a", "\r\n" ends "", "b\n" ends "b", "\r" ends "", and "c"
    // is unterminated. That makes six lines. LF followed by CR counts as two breaks, while CR
    // followed by LF is one.
    QTest::newRow("mixed breaks and empty lines") << QByteArray("\r\na\r\r\nb\n\rc")
                                                  << QStringList {"", "a", "", "b", "", "c"} << TextEncoding::Ansi;
    // A lone break is one empty line, unlike the empty file, which has no lines.
    QTest::newRow("only a break") << QByteArray("\r\n") << QStringList {""} << TextEncoding::Ansi;

    // The explicit length of 10 keeps the embedded NUL. Everything from the NUL on is dropped, so
    // "b" becomes an unterminated last line, and "c" and "d" never appear.
    QTest::newRow("NUL stops the text") << QByteArray("a\r\nb\0c\r\nd", 10) << QStringList {"a", "b"}
                                        << TextEncoding::Ansi;
    // In UTF-16 only a whole zero code unit ("0000") stops the text. The zero high bytes inside
    // "6100" and "0a00" do not.
    QTest::newRow("NUL in UTF-16 LE") << bytesOf("fffe 6100 0a00 0000 6200") << QStringList {"a"}
                                      << TextEncoding::Utf16LE;
    // A NUL at the start leaves no lines, and the encoding is still Ansi.
    QTest::newRow("NUL first") << QByteArray("\0a\r\n", 4) << QStringList() << TextEncoding::Ansi;

    // A trailing single byte cannot complete a UTF-16 code unit, so it becomes one replacement
    // character after "a".
    QTest::newRow("odd UTF-16 LE") << bytesOf("fffe 6100 62") << QStringList {"a" + kReplacement}
                                   << TextEncoding::Utf16LE;
    QTest::newRow("odd UTF-16 BE") << bytesOf("feff 0061 00") << QStringList {"a" + kReplacement}
                                   << TextEncoding::Utf16BE;
    // Trace: "61" is a, "ff" gives one replacement, "62" is b, and "c0af" gives two replacements.
    // CR LF then ends the line. The cut-short "e282" at the end of the data forms a second line of
    // two replacements.
    QTest::newRow("invalid UTF-8 after mark") << bytesOf("efbbbf 61 ff 62 c0af 0d0a e282")
                                              << QStringList {"a" + kReplacement + "b" + kReplacement + kReplacement,
                                                              kReplacement + kReplacement}
                                              << TextEncoding::Utf8;
    // Only the first mark is taken as a mark. The second stays in the text as U+FEFF at the start
    // of the first line.
    QTest::newRow("second UTF-8 mark is text") << bytesOf("efbbbf efbbbf 61") << QStringList {u"\uFEFFa"_qs}
                                               << TextEncoding::Utf8;
    // A lead byte followed by an invalid trail byte gives one replacement. The following byte is
    // then decoded on its own, so the space and "a" survive.
    QTest::newRow("936 bad trail byte") << bytesOf("81 20 61") << QStringList {kReplacement + " a"}
                                        << TextEncoding::Ansi;
    // A lead byte with nothing after it at the end of the data becomes a replacement, here forming
    // its own last line after the CR LF.
    QTest::newRow("936 lead byte at the end") << bytesOf("61 0d0a b9") << QStringList {"a", kReplacement}
                                              << TextEncoding::Ansi;
    // "e694" is one two-byte character. "af" is a lead byte whose next byte is CR, so it becomes a
    // replacement, and the CR LF still ends the line instead of being eaten as a trail byte.
    QTest::newRow("936 lead byte before CR") << bytesOf("e694 af 0d0a") << QStringList {u"鏀"_qs + kReplacement}
                                             << TextEncoding::Ansi;
}

// Works on bytes only, with no file access. Both the lines and the detected encoding are checked,
// because the encoding decides how the file is written back.
void TestTextFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);

    const platform::TextLines read = platform::decodeTextLines(bytes);
    QCOMPARE(read.lines, lines);
    QCOMPARE(read.encoding, encoding);
}

// The reverse direction: lines plus a chosen encoding must give exactly these bytes. Every line,
// the last included, ends in CR LF. Each Unicode encoding starts with its mark, and Ansi has none.
void TestTextFile::encode_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    const QStringList household {u"家庭支出"_qs, u"店铺收入"_qs, u"工资收入"_qs};
    QTest::newRow("code page 936") << household << TextEncoding::Ansi << bytesOf(kHouseholdAnsi);
    // The empty second line still gets its own CR LF, so two lines give two breaks.
    QTest::newRow("UTF-8") << QStringList {u"家"_qs, ""} << TextEncoding::Utf8 << bytesOf("efbbbf e5aeb6 0d0a 0d0a");
    QTest::newRow("UTF-16 LE") << QStringList {u"家"_qs} << TextEncoding::Utf16LE << bytesOf("fffe b65b 0d00 0a00");
    QTest::newRow("UTF-16 BE") << QStringList {u"家"_qs} << TextEncoding::Utf16BE << bytesOf("feff 5bb6 000d 000a");

    // No lines in Ansi is zero bytes. The Unicode encodings still write their mark alone, matching
    // the decode rows that read a lone mark back with its encoding.
    QTest::newRow("no lines, 936") << QStringList() << TextEncoding::Ansi << QByteArray();
    QTest::newRow("no lines, UTF-8") << QStringList() << TextEncoding::Utf8 << bytesOf("efbbbf");
    QTest::newRow("no lines, UTF-16 LE") << QStringList() << TextEncoding::Utf16LE << bytesOf("fffe");
    QTest::newRow("no lines, UTF-16 BE") << QStringList() << TextEncoding::Utf16BE << bytesOf("feff");
    QTest::newRow("one empty line") << QStringList {""} << TextEncoding::Ansi << QByteArray("\r\n");

    // A character that code page 936 cannot hold becomes one '?' byte, and its neighbours are
    // kept.
    QTest::newRow("936 lacks the character") << QStringList {u"aḁb"_qs} << TextEncoding::Ansi
                                             << QByteArray("a?b\r\n");
    // An emoji is a surrogate pair of two QChars, yet it gives one '?' per character. "家😀😀"
    // becomes the two bytes of 家 and then "3f3f", not four question marks.
    QTest::newRow("surrogate pair is one character") << QStringList {u"家😀😀"_qs, u"😀"_qs} << TextEncoding::Ansi
                                                     << bytesOf("bcd2 3f3f 0d0a 3f 0d0a");
    // Unpaired surrogates each become one '?', and the "a" between them is kept.
    QTest::newRow("lone surrogate") << QStringList {QString(QChar(0xD800)) + "a" + QChar(0xDC00)}
                                    << TextEncoding::Ansi << QByteArray("?a?\r\n");
    // UTF-16 keeps the pair as its two code units, each written low byte first.
    QTest::newRow("emoji kept in UTF-16") << QStringList {u"😀"_qs} << TextEncoding::Utf16LE
                                          << bytesOf("fffe 3dd8 00de 0d00 0a00");
}

void TestTextFile::encode()
{
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);

    // Comparing hex text with spaces makes a failure show exactly which byte differs.
    QCOMPARE(platform::encodeTextLines(lines, encoding).toHex(' '), bytes.toHex(' '));
}

// Read, add a line, write back. The "after" bytes show the old content kept byte for byte, the
// mark kept or left out as found, and CR LF after every line.
void TestTextFile::rewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("after");

    // Each file is read, gets the line "工资收入", and is written back in the encoding found.
    QTest::newRow("UTF-8 mark kept") << bytesOf("efbbbf e5aeb6 0d0a") << TextEncoding::Utf8
                                     << bytesOf("efbbbf e5aeb6 0d0a e5b7a5e8b584e694b6e585a5 0d0a");
    QTest::newRow("UTF-16 LE mark kept") << bytesOf("fffe b65b 0d00 0a00") << TextEncoding::Utf16LE
                                         << bytesOf("fffe b65b 0d00 0a00 e55d448d36656551 0d00 0a00");
    QTest::newRow("UTF-16 BE mark kept") << bytesOf("feff 5bb6 000d 000a") << TextEncoding::Utf16BE
                                         << bytesOf("feff 5bb6 000d 000a 5de58d4465365165 000d 000a");
    // UTF-8 "家庭" without a mark reads as three 936 characters and goes back unchanged.
    QTest::newRow("UTF-8 without mark stays 936") << bytesOf("e5aeb6e5baad 0d0a") << TextEncoding::Ansi
                                                  << bytesOf("e5aeb6e5baad 0d0a b9a4d7cacad5c8eb 0d0a");
    // Lines are held without their breaks, so an LF-only file comes back with CR LF throughout.
    QTest::newRow("LF only gets CR LF") << QByteArray("a\nb\n") << TextEncoding::Ansi
                                        << bytesOf("61 0d0a 62 0d0a b9a4d7cacad5c8eb 0d0a");
    // The unterminated "b" gains a CR LF before the appended line.
    QTest::newRow("unterminated gets CR LF") << QByteArray("a\r\nb") << TextEncoding::Ansi
                                             << bytesOf("61 0d0a 62 0d0a b9a4d7cacad5c8eb 0d0a");
}

void TestTextFile::rewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("XMLB.txt"));
    putFile(path, before);
    // Sets a mode that differs from what a freshly created file would likely get, so the check at
    // the end can tell copied permissions from new ones.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    platform::TextLines list = platform::readTextLines(path);
    QCOMPARE(list.encoding, encoding);
    list.lines.append(u"工资收入"_qs);
    // Passing back the encoding that was read is what keeps a mark, or the lack of one, across the
    // rewrite.
    platform::writeTextLines(path, list.lines, list.encoding);

    QCOMPARE(fileBytes(path).toHex(' '), after.toHex(' '));
    // Only the list remains. Any helper file the write used has been renamed over the list or
    // removed.
    QCOMPARE(folderEntries(dir.path()), QStringList {"XMLB.txt"});
    // The replacement file takes over the old one's permissions.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask keeps only the owner, group and other bits. It leaves out the ...User flags that
    // QFile::permissions also reports for the current user.
    QCOMPARE(QFile::permissions(path) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// The path does not exist yet, so the write must create the file. Reading it back gives the same
// lines, showing that the Ansi encoding and decoding agree.
void TestTextFile::writeCreatesNewFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("XMLB.txt"));
    const QStringList household {u"家庭支出"_qs, u"店铺收入"_qs, u"工资收入"_qs};

    platform::writeTextLines(path, household, TextEncoding::Ansi);

    QCOMPARE(fileBytes(path).toHex(' '), bytesOf(kHouseholdAnsi).toHex(' '));
    QCOMPARE(platform::readTextLines(path).lines, household);
}

void TestTextFile::largeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("lineCount");
    QTest::addColumn<qsizetype>("lastLineLength");

    // The first ten bytes of the list are its first line: four two-byte characters and CR LF.
    const QByteArray line = bytesOf(kHouseholdAnsi).left(10);
    // count = 10485760 / 10 = 1048576 lines, exactly 10 MiB. Each line decodes to four characters,
    // hence the expected last length of 4.
    const qsizetype count = 10 * 1024 * 1024 / line.size();
    QTest::newRow("10 MB of short lines") << line.repeated(count) << count << qsizetype(4);
    const qsizetype longLength = 10 * 1024 * 1024;
    // One short line, then 10 MiB of 'x' with no break. This gives two lines, the last of 10485760
    // characters, and checks that an unterminated line of that size is kept whole.
    QTest::newRow("one 10 MB line") << QByteArray("a\r\n") + QByteArray(longLength, 'x') << qsizetype(2)
                                    << longLength;
}

void TestTextFile::largeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, lineCount);
    QFETCH(qsizetype, lastLineLength);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("XMLB.txt"));
    putFile(path, bytes);

    // How long this takes is measured by bench_textfile: a timed limit here fails under load.
    const platform::TextLines list = platform::readTextLines(path);

    // Only counts and one length are compared. Comparing a million lines would make a failure
    // report unreadable.
    QCOMPARE(list.lines.size(), lineCount);
    QCOMPARE(list.lines.last().size(), lastLineLength);
}

// Paths that a read cannot open. err is the errno whose system text must end the message.
void TestTextFile::readFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<int>("err");

    QTest::newRow("missing file") << QStringLiteral("XMLB.txt") << false << ENOENT;
    // A missing parent folder gives ENOENT as well, with the full path in the message.
    QTest::newRow("missing folder") << QStringLiteral("gone/XMLB.txt") << false << ENOENT;
    // A folder at the path is reported with EISDIR in the same "Cannot open" wording.
    QTest::newRow("folder named like the file") << QStringLiteral("XMLB.txt") << true << EISDIR;
}

void TestTextFile::readFailure()
{
    QFETCH(QString, name);
    QFETCH(bool, makeFolder);
    QFETCH(int, err);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    if (makeFolder)
        QVERIFY(QDir(dir.path()).mkdir(name));

    try {
        platform::readTextLines(path);
        // Reached only if no exception was thrown. An exception of another type escapes the catch
        // and fails the test too.
        QFAIL("reading succeeded");
    } catch (const platform::Error& e) {
        QCOMPARE(e.message(), openMessage(path, err));
    }
}

// Writes that must be refused, with the errno their message must name.
void TestTextFile::writeRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("err");

    QTest::newRow("read-only file") << QStringLiteral("XMLB.txt") << QStringLiteral("read-only") << EACCES;
    QTest::newRow("folder named like the file") << QStringLiteral("XMLB.txt") << QStringLiteral("folder") << EISDIR;
    QTest::newRow("missing folder") << QStringLiteral("gone/XMLB.txt") << QString() << ENOENT;
}

void TestTextFile::writeRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(int, err);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray old = bytesOf(kHouseholdAnsi);
    if (setup == u"read-only") {
        putFile(path, old);
        // Every read bit is set and every write bit cleared. The write must still be refused with
        // EACCES, and the old bytes must stay.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
    } else if (setup == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(name));
    }
    // The snapshot is taken after setup, so the comparison at the end catches any file the failed
    // write left behind.
    const QStringList entriesBefore = folderEntries(dir.path());

    try {
        // The braced list makes a one-line QStringList.
        platform::writeTextLines(path, {"new"}, TextEncoding::Utf8);
        QFAIL("writing succeeded");
    } catch (const platform::Error& e) {
        QCOMPARE(e.message(), createMessage(path, err));
    }

    QCOMPARE(folderEntries(dir.path()), entriesBefore);
    if (setup == u"read-only")
        QCOMPARE(fileBytes(path).toHex(' '), old.toHex(' '));
    else if (setup == u"folder")
        QVERIFY(QFileInfo(path).isDir());
}

// A write cut short by a file-size limit (as a full disk would) must keep the old list whole.
void TestTextFile::writeStoppedShortKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("XMLB.txt"));
    const QByteArray old = bytesOf(kHouseholdAnsi);
    putFile(path, old);
    const QStringList longList(1000, u"家庭支出"_qs);

    // saved holds both the soft and the hard limit, so the exact earlier state can be put back
    // after the write.
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 100 bytes is above the 30-byte old file but far below the new list: 1000 lines of 10 bytes
    // each is 10000 bytes.
    small.rlim_cur = 100;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes the write call fail with EFBIG instead, and the code under test must report that.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The limit is set only after the signal is ignored, so no write can hit the limit while the
    // default action is still in place.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        // The error is caught rather than checked here, so the limit and the handler are always
        // restored before any QCOMPARE can return early.
        platform::writeTextLines(path, longList, TextEncoding::Ansi);
    } catch (const platform::Error& e) {
        message = e.message();
    }
    // The limit is restored before the checks, because a failing QCOMPARE returns from the
    // function and would leave the limit in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(message, createMessage(path, EFBIG));
    // The old 30 bytes are whole, and the listing shows no partial new file left beside them.
    QCOMPARE(fileBytes(path).toHex(' '), old.toHex(' '));
    QCOMPARE(folderEntries(dir.path()), QStringList {"XMLB.txt"});
}

// QTEST_GUILESS_MAIN makes a QCoreApplication, which is enough because no widgets are used.
QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
