// The files a family receives today, read into tables and entries: the services' password ZIPs
// (ZipCrypto and AES-256), .xlsx workbooks, WeChat Pay's 2025 and 2026 workbooks and Alipay's
// 2024, October 2025 and July 2026 bills; damaged files and ZIP bombs. Every file here is made up
// by the test itself with libzip's writing API (tests/filemaker.*).
#include "billfiles.h"
#include "fixture.h"
#include "filemaker.h"

#include "gui/importpreview.h"
#include "import/billcategories.h"
#include "import/importpipeline.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"
#include "import/xlsxreader.h"
#include "import/ziparchive.h"
#include "ui_importpreview.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

#include <functional>
#include <optional>

using filemaker::Cell;
using filemaker::Encryption;
using filemaker::Row;
using filemaker::Style;
using filemaker::ZipFile;
using namespace billfiles;

// Registered as metatypes so that addColumn and QFETCH can carry these types through Qt's test
// data tables.
Q_DECLARE_METATYPE(Encryption)
Q_DECLARE_METATYPE(QList<QStringList>)
Q_DECLARE_METATYPE(filemaker::Packing)

namespace {

using namespace Qt::StringLiterals;

// Answers password questions in place of a person: each answer in turn is typed and tried; an
// answer of nothing presses "取消".
struct Prompt {
    // Answers are taken from the front as they are used. An empty optional stands for pressing
    // cancel, while an empty QByteArray is a real answer that gets tried.
    QList<std::optional<QByteArray>> answers;
    // Gets one archive name for each time the prompt is called, so a test can check that an
    // archive with several encrypted entries is asked about only once.
    QStringList askedFor;
    // Holds what tryPassword returned for each answer typed, in order; a cancel adds nothing here.
    QList<bool> tries;

    // The lambda captures this, so the Prompt must outlive every call of the returned function.
    // Answers used up in one call are gone for the next, which is how a test sees that no second
    // question came.
    importtable::PasswordPrompt function()
    {
        return [this](const QString& archive, const std::function<bool(const QByteArray&)>& tryPassword) {
            askedFor.append(archive);
            // Example: the answers wrong, empty, right give tries false, false, true and return
            // true; the answers wrong, cancel give tries false and return false. Running out of
            // answers also returns false.
            while (!answers.isEmpty()) {
                const std::optional<QByteArray> answer = answers.takeFirst();
                if (!answer)
                    return false;
                tries.append(tryPassword(*answer));
                if (tries.last())
                    return true;
            }
            return false;
        };
    }
};

// Only platform::Error is caught; any other exception, such as importOf's cancel, passes through
// and fails the test. "(accepted)" stands for no exception, so a refusal that never comes shows up
// as a plain mismatch of texts.
QString refusalOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return u"(accepted)"_s;
}

QList<QStringList> recordsOf(const csv::Table& table)
{
    QList<QStringList> records;
    // Puts each record's line in the source in front of its cells, so rows the reader leaves out
    // show as gaps, as in the 1, 3, 4 of workbookCells.
    for (std::size_t i = 0; i < table.size(); ++i)
        records.append(QStringList{QString::number(table.line(i))} + table.record(i));
    return records;
}

// The fields of an entry as the import makes it, the family's category still to come.
QStringList fields(const importrows::Row& row)
{
    // The order here is the order of wechatFields and alipayFields. skipReason is last, which
    // severalFiles relies on when it drops the last field.
    return {row.itemName, row.dateText, row.kind, row.amount, row.remark, row.billCategory, row.skipReason};
}

QList<QStringList> rowFields(const importrows::Source& source)
{
    QList<QStringList> rows;
    for (const importrows::Row& row : source.rows)
        rows.append(fields(row));
    return rows;
}

importrows::Source importOf(const QString& name, const QByteArray& bytes, Prompt& prompt)
{
    // readFile gives no tables when the prompt is cancelled. That case becomes a
    // std::runtime_error, not a platform::Error, so refusalOf never reports it as an expected
    // refusal.
    std::optional<std::vector<importtable::Table>> tables = importtable::readFile(name, bytes, prompt.function());
    if (!tables)
        throw std::runtime_error("cancelled");
    return ledgertransfer::readTables(std::move(*tables));
}

// The entries of billfiles' March rows, as the import makes them.
QList<QStringList> wechatFields()
{
    // Amounts come out whole, halves rounding up, and the remark keeps the bill's own figure where
    // rounding changed it: 28.16 becomes 28 and 1234.50 becomes 1235. The third amount is exactly
    // 8, as the summary's 36.16 − 28.16 shows, so it gets no original. These rows carry no bill
    // category.
    return {
        {u"示例面馆 2026/3/2 12:30:45"_s, u"2026/3/2"_s, u"支出"_s, u"28"_s,
         u"牛肉面; 零钱; 4200000001; 交易类型: 商户消费; 原金额 28.16"_s, u""_s, u""_s},
        {u"李四 2026/3/5 08:15:00"_s, u"2026/3/5"_s, u"收入"_s, u"1235"_s,
         u"零钱; 1000050002; 交易类型: 微信红包; 原金额 1234.50"_s, u""_s, u""_s},
        {u"停车费 2026/3/31 23:59:59"_s, u"2026/3/31"_s, u"支出"_s, u"8"_s,
         u"停车费; 零钱; 4200000003; 交易类型: 扫二维码付款"_s, u""_s, u""_s},
    };
}

QList<QStringList> alipayFields()
{
    // Here the bill's own category fills the sixth field and is also repeated in the remark. 12.50
    // rounds up to 13 with its original kept, while 1234 and 100 are whole and get none.
    return {
        {u"示例面馆 2026/3/2 18:05:10"_s, u"2026/3/2"_s, u"支出"_s, u"13"_s,
         u"牛肉面; 花呗; 2026030222001; 账单分类: 餐饮美食; 原金额 12.50"_s, u"餐饮美食"_s, u""_s},
        {u"示例超市 2026/3/5 09:00:00"_s, u"2026/3/5"_s, u"支出"_s, u"1234"_s,
         u"纸巾,抽纸; 余额; 2026030522002; 账单分类: 日用百货"_s, u"日用百货"_s, u""_s},
        {u"张三 2026/3/10 08:00:00"_s, u"2026/3/10"_s, u"收入"_s, u"100"_s, u"转账; 余额; 2026031022003; 账单分类: 转账红包"_s,
         u"转账红包"_s, u""_s},
    };
}

// A workbook of the parts a sheet reader needs at the least, the sheet's XML as given.
QByteArray bareWorkbook(const QByteArray& sheetXml)
{
    // Holds nothing beyond the workbook part and the first sheet, with no styles or shared
    // strings, so the sheet's XML is the only thing a damaged-workbook row varies.
    return filemaker::zip({
        {u"xl/workbook.xml"_s, "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>", {}, 0},
        {u"xl/worksheets/sheet1.xml"_s, sheetXml, {}, 0},
    });
}

// A bill of 700 rows, past 64 KB: read in more than one piece.
QByteArray bigBill()
{
    QStringList rows;
    // Worked example for i = 29: day 1 + 29 % 28 = 02, minute 29, counterparty suffix 29, and an
    // order number ending 0029. Each row's counterparty and order number differ from every other
    // row's.
    for (int i = 0; i < 700; ++i)
        rows.append(QStringLiteral("2026-03-%1 12:%2:00,餐饮美食,示例面馆%3,/,牛肉面,支出,12.50,花呗,交易成功,2026030222%4\t,T1\t,,")
                        .arg(1 + i % 28, 2, 10, QChar(u'0'))
                        .arg(i % 60, 2, 10, QChar(u'0'))
                        .arg(i)
                        .arg(i, 4, 10, QChar(u'0')));
    // alipayLines puts the rows under the header of the given layout, and gbk encodes the whole
    // bill in code page 936, as the service delivers its CSV.
    return gbk(alipayLines(kAlipay2025, false, rows));
}

// Who writes an AES ZIP, and which form.
enum class Maker {
    // libzip's writer: AE-2, but with the CRC of entries of 20 bytes and more.
    Libzip,
    // AE-2 with CRC 0, as the Java zip libraries write it (libzip's archive, its CRCs set to 0).
    LibzipCrc0,
    // AE-1, with its CRC (libzip's archive marked version 1; its entries are 20 bytes or more).
    LibzipAe1,
    // 7-Zip: `7z a -tzip -mem=AES256`, AE-2 with CRC 0.
    SevenZip,
};

QByteArray archiveOf(Maker maker, const QList<ZipFile>& files, Encryption encryption, filemaker::Packing packing)
{
    // Libzip passes libzip's archive through unchanged. LibzipCrc0 and LibzipAe1 rewrite bytes of
    // that same archive. SevenZip runs the external tool, so its callers first check haveSevenZip.
    switch (maker) {
    case Maker::Libzip:
        return filemaker::zip(files, encryption, kPassword, packing);
    case Maker::LibzipCrc0:
        return filemaker::withoutAesCrc(filemaker::zip(files, encryption, kPassword, packing));
    case Maker::LibzipAe1:
        return filemaker::withAesVersion(filemaker::zip(files, encryption, kPassword, packing), 1);
    case Maker::SevenZip:
        return filemaker::sevenZip(files, encryption, kPassword, packing);
    }
    // Reached only for a value outside the four makers.
    return {};
}

// Where the data of the entry whose local header starts at `local` begins.
qsizetype dataOf(const QByteArray& zip, qsizetype local = 0)
{
    // Reads a little-endian 16-bit field, the way ZIP headers store their numbers.
    const auto word = [&zip](qsizetype at) { return qsizetype(uchar(zip.at(at))) | qsizetype(uchar(zip.at(at + 1))) << 8; };
    // A local file header has 30 fixed bytes, followed by the name (length at offset 26) and the
    // extra field (length at offset 28). Example: a name of 8 bytes and an extra field of 11 put
    // the data at local + 49.
    return local + 30 + word(local + 26) + word(local + 28);
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    // XOR with 0x5a always changes the byte. The parameter is a copy, so the caller's archive
    // stays intact.
    bytes[at] = char(bytes.at(at) ^ 0x5a);
    return bytes;
}

// A workbook of the parts given as XML: the workbook part, the sheet, and styles when given.
QByteArray workbookOfParts(const QByteArray& book, const QByteArray& sheet, const QByteArray& styles = {})
{
    // A styles part is added only when one is given, so callers that pass none test a workbook
    // without styles.
    QList<ZipFile> parts{{u"xl/workbook.xml"_s, book, {}, 0}, {u"xl/worksheets/sheet1.xml"_s, sheet, {}, 0}};
    if (!styles.isEmpty())
        parts.append({u"xl/styles.xml"_s, styles, {}, 0});
    return filemaker::zip(parts);
}

// Opens a worksheet in the main spreadsheet namespace up to its sheetData, so a test supplies only
// rows before kSheetTail closes it.
const QByteArray kSheetHead = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kSheetTail = "</sheetData></worksheet>";

csv::Table sheetOf(const QByteArray& workbook)
{
    // The archive is named a.xlsx so that any refusal names that file.
    const ZipArchive archive(workbook, u"a.xlsx"_s);
    // readFirstSheet asks for each part it needs through this callback. The read's outcome is not
    // looked at; the callback returns whatever read left in bytes.
    return xlsx::readFirstSheet(archive, [&archive](const ZipArchive::Entry& entry) {
        QByteArray bytes;
        archive.read(entry, bytes);
        return bytes;
    });
}

} // namespace

class TestImportFiles : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other test. The expected messages and texts below are written for
    // this default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // ---- ZIP ----

    void passwordZip_data()
    {
        QTest::addColumn<Encryption>("encryption");
        QTest::addColumn<QList<std::optional<QByteArray>>>("answers");
        QTest::addColumn<QList<bool>>("tries");
        QTest::addColumn<bool>("read");

        // right is the password every archive here is made with; wrong is a common guess that
        // never matches it.
        const std::optional<QByteArray> right = QByteArray(kPassword);
        const std::optional<QByteArray> wrong = QByteArray("123456");
        const std::optional<QByteArray> cancel;
        for (const Encryption encryption : {Encryption::ZipCrypto, Encryption::Aes256}) {
            const char* method = encryption == Encryption::ZipCrypto ? "ZipCrypto" : "AES-256";
            QTest::addRow("%s, right password", method) << encryption << QList{right} << QList{true} << true;
            // The empty answer in the middle is tried and fails like any wrong one; only the empty
            // optional cancels.
            QTest::addRow("%s, wrong then right", method)
                << encryption << QList{wrong, std::optional<QByteArray>(QByteArray()), right} << QList{false, false, true}
                << true;
            // After a cancel nothing further is tried and readFile returns no tables, which the
            // read column records as false.
            QTest::addRow("%s, wrong then cancel", method) << encryption << QList{wrong, cancel} << QList{false} << false;
            QTest::addRow("%s, cancel", method) << encryption << QList{cancel} << QList<bool>() << false;
        }
    }

    // Two bills in one encrypted ZIP are asked for once and read together; the other entries
    // (a PDF, macOS's shadow file, a folder) are passed over.
    void passwordZip()
    {
        QFETCH(Encryption, encryption);
        QFETCH(QList<std::optional<QByteArray>>, answers);
        QFETCH(QList<bool>, tries);
        QFETCH(bool, read);

        const QByteArray bill = gbk(alipayLines(kAlipay2025, false));
        // Of the five entries only the two bills are readable. The PDF is not an importable kind,
        // the shadow entry and the folder are passed over, and the second bill sits in a folder
        // under a .txt name.
        const QByteArray zip = filemaker::zip(
            {{kAlipayCsv, bill, {}, 0},
             {u"说明.pdf"_s, "%PDF-1.4", {}, 0},
             {u"__MACOSX/._"_s + kAlipayCsv, "\x00\x05\x16\x07", {}, 0},
             {u"二月/"_s, {}, {}, 0},
             {u"二月/支付宝交易明细(20260201-20260228).txt"_s, bill, {}, 0}},
            encryption, kPassword);
        Prompt prompt;
        prompt.answers = answers;
        // Both bills are encrypted, yet the archive is asked about once and the one password opens
        // both.
        const auto tables = importtable::readFile(kAlipayZip, zip, prompt.function());
        QCOMPARE(prompt.tries, tries);
        QCOMPARE(prompt.askedFor, QStringList{kAlipayZip});
        QCOMPARE(tables.has_value(), read);
        if (!read)
            return;
        QCOMPARE(int(tables->size()), 2);
        // A table's name joins the archive's name and the entry's path with a slash, and the
        // tables keep the archive's order.
        QCOMPARE(tables->at(0).name, kAlipayZip + u'/' + kAlipayCsv);
        QCOMPARE(tables->at(1).name, kAlipayZip + u"/二月/支付宝交易明细(20260201-20260228).txt"_s);
        const importrows::Source source = ledgertransfer::readTables(std::move(*tables));
        // Both bills have the same content, so the rows come twice, and the second copy also comes
        // back with an empty skip reason.
        QCOMPARE(rowFields(source), alipayFields() + alipayFields());
    }

    void refusedZip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        const QByteArray bill = gbk(alipayLines(kAlipay2025, false));
        // An archive holding only a PDF and a folder is refused naming the archive, with the
        // readable kinds listed.
        QTest::newRow("no readable entry")
            << filemaker::zip({{u"说明.pdf"_s, "%PDF-1.4", {}, 0}, {u"图片/"_s, {}, {}, 0}})
            << u"不能导入: “a.zip”: 压缩包中没有可以导入的文件 (.csv、.xlsx、.txt)"_s;
        // A bare end-of-central-directory record, its 4-byte signature and 18 zero bytes making
        // 22, is an archive of no entries and gets the same refusal.
        QTest::newRow("empty archive") << QByteArray("PK\x05\x06" + QByteArray(18, '\0'))
                                       << u"不能导入: “a.zip”: 压缩包中没有可以导入的文件 (.csv、.xlsx、.txt)"_s;
        const QByteArray whole = filemaker::zip({{kAlipayCsv, bill, {}, 0}});
        // Cutting the archive in half loses the central directory at its end, so the bytes are no
        // longer recognised as a ZIP.
        QTest::newRow("cut off") << whole.left(whole.size() / 2) << u"不能导入: “a.zip”: 不是完整的 ZIP 压缩包"_s;
        // The stored entry's bytes changed where its data lies: the checksum no longer matches.
        QByteArray damaged = whole;
        const auto word = [&whole](int at) { return int(uchar(whole.at(at))) | int(uchar(whole.at(at + 1))) << 8; };
        // Same arithmetic as dataOf, for the first entry, whose local header starts at offset 0.
        const qsizetype data = 30 + word(26) + word(28); // the local header, the name, the extra field
        // Sixteen bytes from 10 past the data's start are flipped. They lie inside the stored
        // bill, whose checksum then fails, and the refusal names the entry.
        for (qsizetype i = data + 10; i < data + 26; ++i)
            damaged[i] = char(damaged.at(i) ^ 0x5a);
        QTest::newRow("damaged data") << damaged << u"不能导入: “a.zip/"_s + kAlipayCsv + u"”: 压缩包已损坏"_s;
        // PKWARE's strong encryption, which libzip cannot read: refused without asking (and
        // without the reader libzip 1.7.3 half builds and loses, which fuzz_zip found).
        QByteArray strong = filemaker::zip({{kAlipayCsv, bill, {}, 0}}, Encryption::ZipCrypto, kPassword);
        // Finds the first central directory header, the one the reader trusts for the entry's
        // flags.
        const qsizetype central = strong.indexOf("PK\x01\x02");
        // Offset 8 of a central directory header is the general purpose flag, and bit 6 (0x40)
        // marks strong encryption. The local header is left as written.
        strong[central + 8] = char(strong.at(central + 8) | 0x40);
        QTest::newRow("strong encryption") << strong << u"不能导入: “a.zip/"_s + kAlipayCsv + u"”: 不支持这种加密方式"_s;
        // readImport is given no prompt, so an encrypted archive is refused naming the archive
        // rather than an entry.
        QTest::newRow("encrypted, no one to ask")
            << filemaker::zip({{kAlipayCsv, bill, {}, 0}}, Encryption::Aes256, kPassword)
            << u"不能导入: “a.zip”: 文件已加密"_s;
        // 257 MB of zeros packs into a few hundred KB: read no further than the limit.
        QTest::newRow("bomb") << filemaker::zip({{u"bill.csv"_s, {}, {}, qint64(257) * 1024 * 1024}})
                              << u"不能导入: “a.zip/bill.csv”: 解压后超过 256 MB"_s;
        // An entry named .xlsx that is a ZIP holding only a.txt is checked as a workbook and
        // refused, naming the path inside the archive.
        QTest::newRow("an .xlsx that is no workbook")
            << filemaker::zip({{u"账单.xlsx"_s, filemaker::zip({{u"a.txt"_s, "x", {}, 0}}), {}, 0}})
            << u"不能导入: “a.zip/账单.xlsx”: 不是 Excel 工作簿 (.xlsx)"_s;
        // A compound file without a workbook stream: what Excel makes of a workbook with a password.
        QTest::newRow("a compound file that is no old workbook")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + QByteArray(504, '\0'))
            << u"不能导入: “a.zip”: 这是加了密码的工作簿, 请在 Excel 中取消密码或另存为 .xlsx 或 CSV 后再导入"_s;
    }

    void refusedZip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Every row goes through readImport, the path of a single file read without a prompt.
        QCOMPARE(refusalOf([&] { ledgertransfer::readImport(bytes, u"a.zip"_s); }), message);
    }

    // The limit counts what comes out, not what an entry's header claims; the entries of one
    // file count together.
    void limitCountsWhatUnpacks()
    {
        constexpr qint64 kMegabyte = 1024 * 1024;
        const QByteArray zip = filemaker::zip({{u"a.csv"_s, {}, {}, 3 * kMegabyte}});
        // The third argument lowers the limit to 2 MB. The entry's 3 MB is refused as it comes out
        // of the decompressor.
        const ZipArchive archive(zip, u"a.zip"_s, 2 * kMegabyte);
        QByteArray out;
        QCOMPARE(refusalOf([&] { archive.read(archive.entries().front(), out); }),
                 u"不能导入: “a.zip/a.csv”: 解压后超过 2 MB"_s);
        // A refused entry leaves nothing behind in out.
        QVERIFY(out.isEmpty());
        // A limit equal to the entry's size, 3 × 1,048,576 bytes, still reads: the limit itself is
        // allowed.
        const ZipArchive roomy(zip, u"a.zip"_s, 3 * kMegabyte);
        QCOMPARE(roomy.read(roomy.entries().front(), out), ZipArchive::Outcome::Read);
        QCOMPARE(out, QByteArray(3 * kMegabyte, '\0'));

        // Two entries of 150 MB each: each within the limit, together beyond it.
        const QByteArray pair = filemaker::zip({{u"a.csv"_s, {}, {}, qint64(150) * 1024 * 1024},
                                                {u"b.csv"_s, {}, {}, qint64(150) * 1024 * 1024}});
        // 150 + 150 = 300 MB is over 256 MB only together, so the refusal names the archive, not
        // either entry.
        QCOMPARE(refusalOf([&] { importtable::readFile(u"p.zip"_s, pair); }), u"不能导入: “p.zip”: 解压后超过 256 MB"_s);
    }

    // Names stored in code page 936 by a Chinese Windows, and in UTF-8.
    void entryNames()
    {
        const QString name = u"支付宝交易明细.csv"_s;
        const QByteArray gbkName = gbk({name}).chopped(2);
        // The entry given gbkName stores its name in code page 936 and must be read back as the
        // same text. The second keeps its UTF-8 name, which includes a character outside the Basic
        // Multilingual Plane.
        const ZipArchive archive(filemaker::zip({{name, "x", gbkName, 0}, {u"说明😀.txt"_s, "y", {}, 0}}), u"a.zip"_s);
        QCOMPARE(archive.entries().size(), std::size_t(2));
        QCOMPARE(archive.entries().at(0).name, name);
        QCOMPARE(archive.entries().at(1).name, u"说明😀.txt"_s);
    }

    // ---- XLSX ----

    void workbookCells()
    {
        using namespace filemaker;
        // Row 1 has one cell of each kind. Row 2 is empty and leaves no record. Row 3 holds styled
        // numbers and an escaped line break. Row 4 starts at the third column.
        const QByteArray book = workbook({
            {shared(u"名称"_s), inlineText(u"说明 "_s), empty(), number(u"42"_s), boolean(true), formulaText(u"x"_s)},
            {},
            {number(u"46083.521354166664"_s, Style::DateTime), number(u"46083"_s, Style::Date),
             number(u"28.160000000000004"_s, Style::Currency), number(u"1E3"_s), inlineText(u"第一行_x000D__x000A_第二行"_s)},
            {empty(), empty(), shared(u"名称"_s)},
        });
        const ZipArchive archive(book, u"a.xlsx"_s);
        QVERIFY(xlsx::isWorkbook(archive));
        const csv::Table table = xlsx::readFirstSheet(archive, [&archive](const ZipArchive::Entry& entry) {
            QByteArray bytes;
            archive.read(entry, bytes);
            return bytes;
        });
        // An empty error means the sheet was read to its end without damage.
        QCOMPARE(table.error, QString());
        // Every record is padded to the widest row's six cells. 28.160000000000004 shows as 28.16
        // and 1E3 as 1000, the _x000D__x000A_ escape becomes CR LF, the boolean reads TRUE, and
        // the formula shows its cached text.
        QCOMPARE(recordsOf(table),
                 (QList<QStringList>{{u"1"_s, u"名称"_s, u"说明 "_s, u""_s, u"42"_s, u"TRUE"_s, u"x"_s},
                                     {u"3"_s, u"2026-03-02 12:30:45"_s, u"2026-03-02 00:00:00"_s, u"28.16"_s, u"1000"_s,
                                      u"第一行\r\n第二行"_s, u""_s},
                                     {u"4"_s, u""_s, u""_s, u"名称"_s, u""_s, u""_s, u""_s}}));
    }

    void damagedWorkbook_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("refusal");

        const QByteArray head = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        const QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>项目名称</t></is></c></row>"
                                "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>大米</t></is></c></row>";
        // The XML stops inside row 3's cell: rows 1 and 2 are kept, and the error names row 2 as
        // the last one read.
        QTest::newRow("cut in a row") << bareWorkbook(head + rows + "<row r=\"3\"><c r=\"A3\" t=\"inlineS")
                                      << u"工作表第 2 行之后无法读取"_s << 2 << QString();
        // Index 7 points into no shared strings part at all, so row 3 fails the same way and the
        // message names the missing string.
        QTest::newRow("a shared string that is not there")
            << bareWorkbook(head + rows + "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>7</v></c></row></sheetData></worksheet>")
            << u"工作表第 2 行之后无法读取 (共享字符串 7 不存在)"_s << 2 << QString();
        // XFE is one column past XFD, the last of 16,384 columns, so the first cell fails and no
        // row is kept.
        QTest::newRow("a cell beyond the last column")
            << bareWorkbook(head + "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>")
            << u"工作表无法读取 (单元格 XFE1 无法识别)"_s << 0 << QString();
        // 400 rows, each with one cell in column XFD. Padded to that width they make 400 × 16,384
        // = 6,553,600 cells, past 5 million, so readFile refuses outright instead of returning
        // rows with an error.
        QString wide = QString::fromLatin1(head);
        for (int r = 1; r <= 400; ++r)
            wide += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r);
        QTest::newRow("padded out to millions of cells")
            << bareWorkbook((wide + u"</sheetData></worksheet>"_s).toUtf8()) << QString() << 0
            << u"不能导入: “a.xlsx”: 工作簿无法读取 (超过 500 万个单元格)"_s;
        // A workbook part with no sheet part at all.
        QTest::newRow("no sheet") << filemaker::zip({{u"xl/workbook.xml"_s, "<workbook/>", {}, 0}}) << QString() << 0
                                  << u"不能导入: “a.xlsx”: 工作簿无法读取 (没有工作表)"_s;
    }

    // Rows before the damage are kept and the damage is named; a plain import is then refused.
    void damagedWorkbook()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(int, records);
        QFETCH(QString, refusal);
        std::optional<std::vector<importtable::Table>> tables;
        // readFile either throws, and refusalOf turns that into the message, or returns tables
        // whose first table carries the damage as its error.
        const QString message = refusalOf([&] { tables = importtable::readFile(u"a.xlsx"_s, bytes); });
        if (!refusal.isEmpty()) {
            QCOMPARE(message, refusal);
            return;
        }
        // Without an expected refusal the tables must exist; the message is printed if they do
        // not.
        QVERIFY2(tables, qPrintable(message));
        QCOMPARE(tables->front().cells.error, error);
        QCOMPARE(int(tables->front().cells.size()), records);
        // A table that kept rows but has an error is still refused as a whole, with the error
        // after the usual prefix.
        QCOMPARE(refusalOf([&] { ledgertransfer::readTables(std::move(*tables)); }), u"不能导入: "_s + error);
    }

    void serials_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("dateTime");
        // The whole number counts days and the fraction is the part of a day, so 0.5 is noon.
        QTest::newRow("a day") << u"46083"_s << u"2026-03-02 00:00:00"_s;
        QTest::newRow("noon") << u"46083.5"_s << u"2026-03-02 12:00:00"_s;
        // 12:30:45 is 45,045 s, which is 0.5213541666… of a day. The three stored forms round to
        // that same second from above and from below.
        QTest::newRow("as a spreadsheet stores 12:30:45") << u"46083.521354166664"_s << u"2026-03-02 12:30:45"_s;
        QTest::newRow("just below 12:30:45: never a second early") << u"46083.52135416666"_s << u"2026-03-02 12:30:45"_s;
        QTest::newRow("just above 12:30:45") << u"46083.5213541667"_s << u"2026-03-02 12:30:45"_s;
        // Half a second is 0.5 / 86,400 = 0.0000057870370… of a day. …5000057871 lies above it and
        // rounds up to 12:00:01; …5000057870 lies below and stays at 12:00:00.
        QTest::newRow("half a second rounds up") << u"46083.5000057871"_s << u"2026-03-02 12:00:01"_s;
        QTest::newRow("less than half a second") << u"46083.5000057870"_s << u"2026-03-02 12:00:00"_s;
        // 0.99999999 of a day is 86,399.999 s, which rounds to the next midnight and carries into
        // the date; the same carry crosses into a new year.
        QTest::newRow("across midnight") << u"46083.99999999"_s << u"2026-03-03 00:00:00"_s;
        QTest::newRow("across the year") << u"46387.999999999"_s << u"2027-01-01 00:00:00"_s;
        // 0.9999942 × 86,400 = 86,399.499 s, under the half second, so the time stays 23:59:59.
        QTest::newRow("just before midnight") << u"46083.9999942"_s << u"2026-03-02 23:59:59"_s;
        QTest::newRow("exponent") << u"4.6083521354166664E4"_s << u"2026-03-02 12:30:45"_s;
        // Serial 0 is the base day, so a fraction alone is a time on that day: 0.25 × 24 = 6
        // hours.
        QTest::newRow("time only") << u"0.25"_s << u"1899-12-30 06:00:00"_s;
        // 2958465 is the last day accepted. The rows below refuse 2958466, and a fraction that
        // would round into it.
        QTest::newRow("last day") << u"2958465.5"_s << u"9999-12-31 12:00:00"_s;
        // Rounded on all the digits: the first 14 decimals alone fall short of the half second.
        QTest::newRow("12:30:44.5 and a little more: 45, not a second early")
            << u"46083.5213483796296296297"_s << u"2026-03-02 12:30:45"_s;
        QTest::newRow("12:30:44.5 and a little less") << u"46083.5213483796296296295"_s << u"2026-03-02 12:30:44"_s;
        QTest::newRow("half a second and a little more") << u"46083.00000578703703703704"_s << u"2026-03-02 00:00:01"_s;
        QTest::newRow("many digits, as an exponent") << u"4.60835213483796296296297E4"_s << u"2026-03-02 12:30:45"_s;
        QTest::newRow("a long fraction of nines") << u"46083.999999999999999999999999999"_s << u"2026-03-03 00:00:00"_s;
        // None of these give a date: an empty text, a negative number, words, an exponent without
        // digits, a clock time, the day after the last, a time rounding past the last day, an
        // exponent beyond double's range, and trailing letters.
        for (const QString& no : {u""_s, u"-1"_s, u"abc"_s, u"1e"_s, u"12:30"_s, u"2958466"_s, u"2958465.99999999"_s,
                                  u"1E400"_s, u"46083.5x"_s})
            QTest::addRow("not a serial: \"%s\"", qPrintable(no)) << no << QString();
    }

    void serials()
    {
        QFETCH(QString, serial);
        QFETCH(QString, dateTime);
        // value_or turns "no date" into empty text, which the rows above expect for the refusals.
        QCOMPARE(xlsx::dateTimeOfSerial(serial).value_or(QString()), dateTime);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // Worked cases: 28.160000000000004 becomes 28.16. 12345678901234567 keeps 15 significant
        // digits, 123456789012346, and pads with zeros to 12345678901234600. 0.99999999999999999
        // becomes 1, 000 becomes 0, and text that is no number passes unchanged.
        const QList<QPair<QString, QString>> cases{
            {u"28.16"_s, u"28.16"_s},
            {u"28.160000000000004"_s, u"28.16"_s},
            {u"1234.5"_s, u"1234.5"_s},
            {u"0.1"_s, u"0.1"_s},
            {u"-5"_s, u"-5"_s},
            {u"1E3"_s, u"1000"_s},
            {u"1.5e-3"_s, u"0.0015"_s},
            {u"9999999999999.99"_s, u"9999999999999.99"_s},
            {u"12345678901234567"_s, u"12345678901234600"_s},
            {u"0.99999999999999999"_s, u"1"_s},
            {u"0"_s, u"0"_s},
            {u"000"_s, u"0"_s},
            {u"abc"_s, u"abc"_s},
        };
        // Each row is named after its own input.
        for (const auto& c : cases)
            QTest::addRow("%s", qPrintable(c.first)) << c.first << c.second;
    }

    void numbers()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(xlsx::numberText(value), text);
    }

    // ---- The services' files ----

    void wechatWorkbooks_data()
    {
        QTest::addColumn<bool>("layout2026");
        QTest::newRow("2025: header on row 17, text times and amounts") << false;
        QTest::newRow("March 2026: header on row 18, serial times, number amounts") << true;
    }

    void wechatWorkbooks()
    {
        QFETCH(bool, layout2026);
        // The workbook travels in a ZipCrypto archive, and the one answer is the right password.
        const QByteArray zip = filemaker::zip({{kWechatXlsx, wechatWorkbook(wechatMarch(layout2026), layout2026), {}, 0}}, Encryption::ZipCrypto,
                                              kPassword);
        Prompt prompt;
        prompt.answers = {QByteArray(kPassword)};
        const importrows::Source source = importOf(kWechatZip, zip, prompt);
        QCOMPARE(source.title, u"微信支付账单"_s);
        // The summary is the bill's own. The expense total is 28.16 + 8 = 36.16, from the amounts
        // before rounding.
        QCOMPARE(source.ownSummary, (QStringList{u"共 3 笔记录"_s, u"收入 1 笔 1234.50 元"_s, u"支出 2 笔 36.16 元"_s,
                                                 u"中性交易 0 笔 0.00 元"_s}));
        QCOMPARE(rowFields(source), wechatFields());
        // The workbook alone reads the same.
        Prompt none;
        // A fresh Prompt with no answers: the bare workbook is not encrypted, so it is never asked
        // for.
        QCOMPARE(rowFields(importOf(kWechatXlsx, wechatWorkbook(wechatMarch(layout2026), layout2026), none)), wechatFields());
        QVERIFY(none.askedFor.isEmpty());
    }

    void alipayBills_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("july2026");
        QTest::newRow("2024") << kAlipay2024 << false;
        QTest::newRow("October 2025: the company's new name") << kAlipay2025 << false;
        QTest::newRow("July 2026: a note line fewer") << kAlipay2025 << true;
    }

    // The first row is never lost, wherever the header stands.
    void alipayBills()
    {
        QFETCH(QString, company);
        QFETCH(bool, july2026);
        // This time the CSV travels in an AES-256 archive.
        const QByteArray zip = filemaker::zip({{kAlipayCsv, gbk(alipayLines(company, july2026)), {}, 0}},
                                              Encryption::Aes256, kPassword);
        Prompt prompt;
        prompt.answers = {QByteArray(kPassword)};
        const importrows::Source source = importOf(kAlipayZip, zip, prompt);
        QCOMPARE(source.title, u"支付宝账单"_s);
        // The expense total is 12.50 + 1234 = 1246.50, and the income total is the 100.
        QCOMPARE(source.ownSummary, (QStringList{u"共 3 笔记录"_s, u"收入 1 笔 100.00 元"_s, u"支出 2 笔 1246.50 元"_s,
                                                 u"不计收支 0 笔 0.00 元"_s}));
        QCOMPARE(rowFields(source), alipayFields());
    }

    // A family's own spreadsheet with the ledger's columns imports as the plain CSV does: dates
    // as the ledger writes them, amounts as numbers, texts as typed.
    void workbookOfEntries()
    {
        using namespace filemaker;
        // Row 1 holds the ledger's column names. Row 2 has a Date-styled serial and an inline
        // remark. Row 3 has its date as typed text and no remark cell. Row 4 is empty. Row 5 has a
        // DateTime-styled serial.
        const QByteArray book = workbook({
            {shared(u"项目名称"_s), shared(u"项目类别"_s), shared(u"时间日期"_s), shared(u"支出或收入"_s), shared(u"金额"_s),
             shared(u"项目备注"_s)},
            {shared(u"大米"_s), shared(u"家庭支出"_s), number(u"46083"_s, Style::Date), shared(u"支出"_s), number(u"120"_s),
             inlineText(u"十斤"_s)},
            {inlineText(u"工资"_s), shared(u"工资收入"_s), shared(u"2026/3/5"_s), shared(u"收入"_s), number(u"8000"_s)},
            {},
            {shared(u"电费"_s), shared(u"家庭支出"_s), number(u"46090.75"_s, Style::DateTime), shared(u"支出"_s), number(u"215"_s)},
        });
        Prompt none;
        const importrows::Source source = importOf(u"家庭账.xlsx"_s, book, none);
        // The family's own workbook carries no service title.
        QVERIFY(source.title.isEmpty());
        QList<QStringList> rows;
        for (const importrows::Row& row : source.rows)
            rows.append({row.itemName, row.category, row.dateText, row.kind, row.amount, row.remark, row.skipReason});
        // The Date-styled serial comes out as the same unpadded year/month/day text as the typed
        // date. The DateTime serial keeps its time. The empty row is gone, and the short row gets
        // an empty remark.
        QCOMPARE(rows, (QList<QStringList>{{u"大米"_s, u"家庭支出"_s, u"2026/3/2"_s, u"支出"_s, u"120"_s, u"十斤"_s, u""_s},
                                           {u"工资"_s, u"工资收入"_s, u"2026/3/5"_s, u"收入"_s, u"8000"_s, u""_s, u""_s},
                                           {u"电费"_s, u"家庭支出"_s, u"2026-03-09 18:00:00"_s, u"支出"_s, u"215"_s, u""_s,
                                            u""_s}}));
    }

    // Several files in one import: one list of rows, the titles and summaries of each, the
    // duplicate rule across them, and a refusal that names the file.
    void severalFiles()
    {
        Prompt prompt;
        prompt.answers = {QByteArray(kPassword)};
        const QByteArray alipay = gbk(alipayLines(kAlipay2025, false));
        // Three files: a ZipCrypto archive of a workbook, a plain CSV bill, and an unencrypted
        // archive of that same CSV.
        const std::vector<importpipeline::ChosenFile> files{
            {kWechatZip, {}, filemaker::zip({{kWechatXlsx, wechatWorkbook(wechatMarch(true), true), {}, 0}}, Encryption::ZipCrypto, kPassword)},
            {kAlipayCsv, {}, alipay},
            {kAlipayZip, {}, filemaker::zip({{kAlipayCsv, alipay, {}, 0}})}};
        // prepareImport checks rows against a ledger, so a program folder with a fresh ledger is
        // made and opened first.
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        const std::optional<importpipeline::Prepared> prepared = importpipeline::prepareImport(
            files, ledger, [] { return QStringList{u"家庭支出"_s, u"工资收入"_s}; }, prompt.function());
        QVERIFY(prepared);
        const importrows::Source& source = prepared->source;
        // Only the encrypted archive is asked about, once, and the one answer opens it.
        QCOMPARE(prompt.askedFor, QStringList{kWechatZip});
        // Titles are joined with 、, each service named once although two files are the same
        // service's.
        QCOMPARE(source.title, u"微信支付账单、支付宝账单"_s);
        // Each file gives four summary lines with its name in front, so the files' first lines
        // fall at 0, 4 and 8.
        QCOMPARE(source.ownSummary.at(0), kWechatZip + u'/' + kWechatXlsx + u": 共 3 笔记录"_s);
        QCOMPARE(source.ownSummary.at(4), kAlipayCsv + u": 共 3 笔记录"_s);
        QCOMPARE(source.ownSummary.at(8), kAlipayZip + u'/' + kAlipayCsv + u": 共 3 笔记录"_s);
        // The fields as read; the verdicts below.
        QList<QStringList> read = rowFields(source);
        QList<QStringList> expected = wechatFields() + alipayFields() + alipayFields();
        // The skip reason is dropped from both lists, since the verdicts below check what it
        // decides.
        for (QList<QStringList>* rows : {&read, &expected}) {
            for (QStringList& row : *rows)
                row.removeLast();
        }
        QCOMPARE(read, expected);
        QStringList verdicts;
        QStringList categories;
        for (const importrows::Row& row : source.rows) {
            verdicts.append(ledgertransfer::verdictText(row));
            categories.append(row.category);
        }
        // The three rows of the workbook and the three of the CSV are imported; the archive's copy
        // repeats the CSV's item names and is skipped.
        QCOMPARE(verdicts, QStringList(6, u"导入"_s) + QStringList(3, u"跳过: 已存在相同的项目名称"_s));
        QVERIFY(std::all_of(categories.begin(), categories.end(), [](const QString& c) { return c == u"家庭支出" || c == u"工资收入"; }));

        std::vector<importtable::Table> withEmpty;
        // fromText makes a table from text directly, without reading a file.
        withEmpty.push_back(importtable::fromText(u"a.csv"_s, u"项目名称\r\n大米\r\n"_s));
        withEmpty.push_back(importtable::fromText(u"b.csv"_s, u" \r\n"_s));
        // A file of one blank line is refused as empty and named, even after a good file.
        QCOMPARE(refusalOf([&] { ledgertransfer::readTables(std::move(withEmpty)); }), u"不能导入: “b.csv”: 文件是空的"_s);
    }

    // ---- AES ZIPs as families and services make them ----

    void aesZips_data()
    {
        QTest::addColumn<int>("maker");
        QTest::addColumn<Encryption>("encryption");
        QTest::addColumn<filemaker::Packing>("packing");
        QTest::addColumn<int>("aesVersion"); // 0: ZipCrypto
        QTest::addColumn<bool>("crcZero");

        using filemaker::Packing;
        // crcZero tells whether entries of 20 bytes or more store CRC 0.
        QTest::newRow("7-Zip AES-256, deflated: AE-2") << int(Maker::SevenZip) << Encryption::Aes256 << Packing::Deflate << 2 << true;
        QTest::newRow("7-Zip AES-256, stored: AE-2") << int(Maker::SevenZip) << Encryption::Aes256 << Packing::Store << 2 << true;
        QTest::newRow("7-Zip ZipCrypto") << int(Maker::SevenZip) << Encryption::ZipCrypto << Packing::Deflate << 0 << false;
        QTest::newRow("libzip AES-256, deflated: AE-2 with its CRC") << int(Maker::Libzip) << Encryption::Aes256 << Packing::Deflate << 2 << false;
        QTest::newRow("libzip AES-256, stored") << int(Maker::Libzip) << Encryption::Aes256 << Packing::Store << 2 << false;
        QTest::newRow("AE-2 with CRC 0, deflated (Java's libraries)") << int(Maker::LibzipCrc0) << Encryption::Aes256 << Packing::Deflate << 2 << true;
        QTest::newRow("AE-2 with CRC 0, stored") << int(Maker::LibzipCrc0) << Encryption::Aes256 << Packing::Store << 2 << true;
        QTest::newRow("AE-1, deflated") << int(Maker::LibzipAe1) << Encryption::Aes256 << Packing::Deflate << 1 << false;
        QTest::newRow("AE-1, stored") << int(Maker::LibzipAe1) << Encryption::Aes256 << Packing::Store << 1 << false;
        QTest::newRow("libzip ZipCrypto") << int(Maker::Libzip) << Encryption::ZipCrypto << Packing::Deflate << 0 << false;
    }

    // Every entry reads with the right password, whoever made the ZIP: one past 64 KB and one under
    // 20 bytes (AE-1 needs its CRC, so its archive has the large one alone); a wrong password is
    // refused; the import reads the bill.
    void aesZips()
    {
        QFETCH(int, maker);
        QFETCH(Encryption, encryption);
        QFETCH(filemaker::Packing, packing);
        QFETCH(int, aesVersion);
        QFETCH(bool, crcZero);
        // Rows of the external tool are skipped where it is not installed, while the libzip rows
        // still run.
        if (Maker(maker) == Maker::SevenZip && !filemaker::haveSevenZip())
            QSKIP("7z is not installed (Debian: p7zip-full; scripts/setup.sh installs it)");

        const QByteArray big = bigBill();
        // Past 64 KB, so the entry is decrypted and inflated in more than one piece.
        QVERIFY(big.size() > 64 * 1024);
        QList<ZipFile> files{{u"bill.csv"_s, big, {}, 0}};
        // AE-1 checks the CRC, and the Maker comment says libzip writes one only for entries of 20
        // bytes or more, so the 5-byte entry is left out for AE-1.
        if (aesVersion != 1)
            files.append({u"short.dat"_s, "1,2\r\n", {}, 0});
        const QByteArray zip = archiveOf(Maker(maker), files, encryption, packing);

        const ZipArchive archive(zip, u"a.zip"_s);
        // Entries come back in the order they were added, which the loop's index relies on.
        QCOMPARE(archive.entries().size(), std::size_t(files.size()));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const ZipArchive::Entry& entry = archive.entries().at(std::size_t(i));
            QVERIFY(entry.encrypted);
            QCOMPARE(entry.aes, aesVersion > 0);
            if (aesVersion > 0) {
                const auto fields = archive.aesFields(entry);
                QVERIFY(fields);
                QCOMPARE(fields->version, aesVersion);
                // 3 is the AE-x strength code for a 256-bit key.
                QCOMPARE(fields->strength, 3);
                // Short AES entries have CRC 0 whoever writes them.
                if (files.at(i).bytes.size() >= 20)
                    QCOMPARE(entry.crc == 0, crcZero);
            }
            QByteArray out;
            // Each wrong password is reported as wrong, not as damage, before the right one reads
            // the entry into the same out.
            for (const char* wrong : filemaker::kWrongPasswords)
                QCOMPARE(archive.read(entry, out, wrong), ZipArchive::Outcome::WrongPassword);
            QCOMPARE(archive.read(entry, out, kPassword), ZipArchive::Outcome::Read);
            QCOMPARE(out, files.at(i).bytes);
        }

        Prompt prompt;
        // A wrong answer first, then the right one: the import asks until an answer opens the
        // archive.
        prompt.answers = {QByteArray("123456"), QByteArray(kPassword)};
        const importrows::Source source = importOf(u"a.zip"_s, zip, prompt);
        QCOMPARE(prompt.tries, (QList<bool>{false, true}));
        // 700 rows, as many as bigBill wrote, and no row is skipped.
        QCOMPARE(int(source.rows.size()), 700);
        QVERIFY(std::all_of(source.rows.begin(), source.rows.end(), [](const importrows::Row& row) { return row.skipReason.isEmpty(); }));
    }

    // The 2021-2023 layout in an AE-2 ZIP of 7-Zip, as a family keeps such a bill.
    void alipay2021InSevenZip()
    {
        if (!filemaker::haveSevenZip())
            QSKIP("7z is not installed (Debian: p7zip-full; scripts/setup.sh installs it)");
        // A bill in the 2021 layout, inside an AE-2 archive the external tool deflated.
        const QByteArray zip = filemaker::sevenZip({{u"alipay_record_20220601.csv"_s, gbk(alipay2021Lines(alipay2021May())), {}, 0}},
                                                   Encryption::Aes256, kPassword, filemaker::Packing::Deflate);
        Prompt prompt;
        prompt.answers = {QByteArray(kPassword)};
        const importrows::Source source = importOf(u"alipay.zip"_s, zip, prompt);
        QCOMPARE(source.title, u"支付宝账单"_s);
        QStringList verdicts;
        for (const importrows::Row& row : source.rows)
            verdicts.append(row.skipReason);
        // The skip reasons in bill order: rows the service counts in neither income nor expense,
        // and closed trades, are skipped, and the others are not.
        QCOMPARE(verdicts, (QStringList{u""_s, u"不计收支"_s, u"交易关闭"_s, u"不计收支"_s, u"交易关闭"_s, u""_s}));
        // One holder, kept with the path of the entry inside the archive.
        QCOMPARE(int(source.holders.size()), 1);
        QCOMPARE(source.holders.front().file, u"alipay.zip/alipay_record_20220601.csv"_s);
        QCOMPARE(source.holders.front().name, u"测试用户"_s);
    }

    void damagedEncryptedEntry_data()
    {
        QTest::addColumn<int>("maker");
        QTest::addColumn<Encryption>("encryption");
        QTest::addColumn<filemaker::Packing>("packing");
        QTest::addColumn<int>("from"); // where to flip a byte: 0 the data, 1 the authentication code
        QTest::addColumn<bool>("small");
        QTest::addColumn<QString>("reason");

        using filemaker::Packing;
        const QString damaged = u"压缩包已损坏"_s;
        // Four makers times two packings, with the AE-1 rows left without the small case, as in
        // aesZips.
        for (const int maker : {int(Maker::SevenZip), int(Maker::LibzipCrc0), int(Maker::Libzip), int(Maker::LibzipAe1)}) {
            for (const Packing packing : {Packing::Store, Packing::Deflate}) {
                const char* name = maker == int(Maker::SevenZip)     ? "7-Zip AE-2"
                                   : maker == int(Maker::LibzipCrc0) ? "AE-2 with CRC 0"
                                   : maker == int(Maker::Libzip)     ? "libzip AE-2"
                                                                     : "AE-1";
                const char* packed = packing == Packing::Store ? "stored" : "deflated";
                QTest::addRow("%s, %s, a data byte", name, packed) << maker << Encryption::Aes256 << packing << 0 << false << damaged;
                QTest::addRow("%s, %s, the code", name, packed) << maker << Encryption::Aes256 << packing << 1 << false << damaged;
                if (maker != int(Maker::LibzipAe1))
                    QTest::addRow("%s, %s, under 20 bytes", name, packed) << maker << Encryption::Aes256 << packing << 0 << true << damaged;
            }
        }
        // ZipCrypto has no authentication code, so damage after the right password cannot be told
        // from a wrong one, and the message names both.
        QTest::newRow("ZipCrypto, stored") << int(Maker::Libzip) << Encryption::ZipCrypto << Packing::Store << 0 << false
                                           << u"密码不正确或压缩包已损坏"_s;
        QTest::newRow("ZipCrypto of 7-Zip, deflated") << int(Maker::SevenZip) << Encryption::ZipCrypto << Packing::Deflate << 0 << false
                                                      << u"密码不正确或压缩包已损坏"_s;
    }

    // One byte flipped in an encrypted entry: refused once, after the right password, never
    // imported and never asked for again. An AES entry that opened has the right password.
    void damagedEncryptedEntry()
    {
        QFETCH(int, maker);
        QFETCH(Encryption, encryption);
        QFETCH(filemaker::Packing, packing);
        QFETCH(int, from);
        QFETCH(bool, small);
        QFETCH(QString, reason);
        if (Maker(maker) == Maker::SevenZip && !filemaker::haveSevenZip())
            QSKIP("7z is not installed (Debian: p7zip-full; scripts/setup.sh installs it)");

        // The small content is 5 bytes; the large one is bigBill's.
        const QByteArray content = small ? QByteArray("1,2\r\n") : bigBill();
        const QByteArray zip = archiveOf(Maker(maker), {{u"bill.csv"_s, content, {}, 0}}, encryption, packing);
        const ZipArchive archive(zip, u"a.zip"_s);
        const ZipArchive::Entry& entry = archive.entries().front();
        const qsizetype data = dataOf(zip);
        // AES: past the salt (16 bytes) and the password check (2); ZipCrypto: past its 12-byte header.
        qsizetype at = data + (encryption == Encryption::Aes256 ? 18 : 12) + (small ? 2 : 100);
        if (from == 1)
            at = data + qsizetype(entry.packedSize) - 5;
        const QByteArray damaged = flipped(zip, at);

        Prompt prompt;
        // Three right answers are offered, and only the first may be used.
        prompt.answers = {QByteArray(kPassword), QByteArray(kPassword), QByteArray(kPassword)};
        QCOMPARE(refusalOf([&] { importOf(u"a.zip"_s, damaged, prompt); }), u"不能导入: “a.zip/bill.csv”: "_s + reason);
        QCOMPARE(prompt.askedFor, QStringList{u"a.zip"_s});
        QCOMPARE(prompt.answers.size(), 2); // one password typed, then no more questions
        // A wrong password is still said to be wrong.
        const ZipArchive again(damaged, u"a.zip"_s);
        QByteArray out;
        // The bytes that check a password lie before the flipped byte, so a wrong password is
        // still found as wrong.
        QCOMPARE(again.read(again.entries().front(), out, "123456"), ZipArchive::Outcome::WrongPassword);
    }

    // The ZIPs of the tests' own maker: a ZipCrypto entry made of zeros opens with its password
    // (libzip wrote a check byte that no password matched while the source gave no time).
    void zipCryptoOfZeros()
    {
        // The fourth field makes 100,000 zero bytes, here with ZipCrypto.
        const QByteArray zip = filemaker::zip({{u"a.csv"_s, {}, {}, 100000}}, Encryption::ZipCrypto, kPassword);
        const ZipArchive archive(zip, u"a.zip"_s);
        QByteArray out;
        QCOMPARE(archive.read(archive.entries().front(), out, kPassword), ZipArchive::Outcome::Read);
        QCOMPARE(out, QByteArray(100000, '\0'));
    }

    // ---- Limits on what a table costs ----

    // A 16 KB ZIP of 16 MB of short lines was 8 million cells, 1.3 GB in memory: refused now
    // before any cell is made, as a sheet of as many cells is.
    void csvCellLimit()
    {
        // 8,388,608 lines of "1\n" make 16 MB and as many cells. Being all alike, they pack into
        // under 64 KB.
        const QByteArray lines = QByteArray("1\n").repeated(8 * 1024 * 1024);
        const QByteArray zip = filemaker::zip({{u"lines.csv"_s, lines, {}, 0}});
        QVERIFY(zip.size() < 64 * 1024);
        // The refusal comes from readFile and names the entry inside the archive.
        QCOMPARE(refusalOf([&] { importtable::readFile(u"a.zip"_s, zip); }), u"不能导入: “a.zip/lines.csv”: 超过 500 万个单元格"_s);
        QCOMPARE(csv::tooManyCellsText(), u"超过 500 万个单元格"_s);

        // The count is exact: 5,000,000 cells are within the limit, one more is not.
        const QString atLimit = QString(u"1,2,3,4\n"_s).repeated(1'250'000);
        QCOMPARE(csv::cellCount(atLimit), qint64(5'000'000));
        // The trailing "5" starts one more line of one cell: 5,000,001.
        QCOMPARE(csv::cellCount(atLimit + u"5"_s), qint64(5'000'001));
        const csv::Table over = csv::parse(atLimit + u"5"_s);
        QVERIFY(over.tooManyCells);
        // A table over the limit holds the flag and no records, rather than its first 5 million
        // cells.
        QVERIFY(over.empty());
    }

    // One long cell is no longer copied whole into every row: a cell keeps 32,767 characters,
    // Excel's own limit, from shared strings, inline strings and CSV fields alike.
    void longCellIsCut()
    {
        // Ten million characters in one cell; the twenty rows below all carry it.
        const QString huge(10'000'000, u'店');
        QList<Row> rows;
        for (int i = 0; i < 20; ++i)
            rows.append(wechatRow(filemaker::shared(u"2026-03-02 12:30:%1"_s.arg(i, 2, 10, QChar(u'0'))), u"商户消费"_s, huge,
                                  u"牛肉面"_s, u"支出"_s, filemaker::shared(u"¥1.00"_s), u"42000000%1"_s.arg(i)));
        const QByteArray book = wechatWorkbook(rows, false);
        // The repeated text packs small, which keeps the workbook under 200 KB.
        QVERIFY(book.size() < 200 * 1024);
        Prompt none;
        const importrows::Source source = importOf(u"a.xlsx"_s, book, none);
        QCOMPARE(int(source.rows.size()), 20);
        // The counterparty is cut to kLongestCell, and the item name is built from the cut text
        // plus the time.
        QCOMPARE(source.rows.front().counterparty.size(), csv::kLongestCell);
        QCOMPARE(source.rows.front().itemName, QString(csv::kLongestCell, u'店') + u" 2026/3/2 12:30:00"_s);

        const csv::Table inlineCell = sheetOf(workbookOfParts(
            "<workbook/>", kSheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x')
                               + "</t></is></c><c r=\"B1\" t=\"str\"><v>" + QByteArray(40000, 'y') + "</v></c></row>" + kSheetTail));
        QCOMPARE(inlineCell.record(0), (QStringList{QString(csv::kLongestCell, u'x'), QString(csv::kLongestCell, u'y')}));

        // Unquoted and quoted CSV fields are cut alike, while the short field a is untouched.
        const csv::Table field = csv::parse(u"a,"_s + QString(40000, u'z') + u",\""_s + QString(40000, u'q') + u"\"\n"_s);
        QCOMPARE(field.record(0), (QStringList{u"a"_s, QString(csv::kLongestCell, u'z'), QString(csv::kLongestCell, u'q')}));
    }

    // Shared strings stand in any number of cells: what the cells spell out stays within a few
    // times the workbook's own parts.
    void sharedStringsSpelledOut()
    {
        QByteArray sheet = kSheetHead;
        // 2,000 rows of two cells, each cell pointing at shared string 0.
        for (int r = 1; r <= 2000; ++r)
            sheet += "<row r=\"" + QByteArray::number(r) + "\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>";
        sheet += kSheetTail;
        // One string of 32,767 x's: 4,000 cells spell out 4,000 × 32,767 = 131,068,000 characters
        // from a part of about 32 KB.
        const QByteArray strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
                                   + QByteArray(32767, 'x') + "</t></si></sst>";
        const QByteArray book = filemaker::zip({{u"xl/workbook.xml"_s, "<workbook/>", {}, 0},
                                                {u"xl/worksheets/sheet1.xml"_s, sheet, {}, 0},
                                                {u"xl/sharedStrings.xml"_s, strings, {}, 0}});
        QCOMPARE(refusalOf([&] { importtable::readFile(u"a.xlsx"_s, book); }),
                 u"不能导入: “a.xlsx”: 工作簿无法读取 (单元格的文字展开后过大)"_s);
    }

    // ---- Dates and numbers of workbooks ----

    void dateSystem1904_data()
    {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<QString>("date");
        QTest::newRow("1904") << QByteArray("1") << u"2026-03-02 12:30:45"_s;
        QTest::newRow("1904, as true") << QByteArray("true") << u"2026-03-02 12:30:45"_s;
        QTest::newRow("1900, said") << QByteArray("0") << u"2022-03-01 12:30:45"_s;
        QTest::newRow("1900, unsaid") << QByteArray() << u"2022-03-01 12:30:45"_s;
    }

    // A workbook of the 1904 date system no longer imports four years early.
    void dateSystem1904()
    {
        QFETCH(QByteArray, flag);
        QFETCH(QString, date);
        // workbookPr is written only when a flag is given, for the "unsaid" row.
        QByteArray book = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!flag.isEmpty())
            book += "<workbookPr date1904=\"" + flag + "\"/>";
        book += "<sheets><sheet name=\"Sheet1\" sheetId=\"1\"/></sheets></workbook>";
        // The xf at index 1 uses built-in format 22, a date-and-time format, so A1's s="1" makes
        // its serial a date.
        const QByteArray styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
        const csv::Table table = sheetOf(workbookOfParts(
            book, kSheetHead + "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44621.52135416667</v></c></row>" + kSheetTail, styles));
        QCOMPARE(table.cell(0, 0).toString(), date);
        // The table also reports which date system it used.
        QCOMPARE(table.date1904, flag == "1" || flag == "true");
    }

    // Formats of durations show numbers; a time of day is still a date.
    void durationFormats_data()
    {
        QTest::addColumn<QByteArray>("format"); // a built-in id, or a custom code
        QTest::addColumn<QString>("text");
        QTest::newRow("[h]:mm:ss") << QByteArray("[h]:mm:ss") << u"1.5"_s;
        QTest::newRow("[mm]:ss") << QByteArray("[mm]:ss") << u"1.5"_s;
        QTest::newRow("[s]") << QByteArray("[s]") << u"1.5"_s;
        QTest::newRow("[H]:MM") << QByteArray("[H]:MM") << u"1.5"_s;
        QTest::newRow("built-in 46, [h]:mm:ss") << QByteArray("46") << u"1.5"_s;
        QTest::newRow("built-in 45, mm:ss") << QByteArray("45") << u"1899-12-31 12:00:00"_s;
        QTest::newRow("h:mm:ss") << QByteArray("h:mm:ss") << u"1899-12-31 12:00:00"_s;
        QTest::newRow("[Red] colour") << QByteArray("[Red]yyyy-mm-dd") << u"1899-12-31 12:00:00"_s;
    }

    void durationFormats()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, text);
        // A format that parses as a number is a built-in id; anything else becomes custom format
        // 164, the first id given to custom formats.
        bool builtIn = false;
        const int id = format.toInt(&builtIn);
        const QByteArray styles = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  + (builtIn ? QByteArray() : "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + format + "\"/></numFmts>")
                                  + "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"" + QByteArray::number(builtIn ? id : 164)
                                  + "\"/></cellXfs></styleSheet>";
        const csv::Table table = sheetOf(workbookOfParts(
            "<workbook/>", kSheetHead + "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c></row>" + kSheetTail, styles));
        // With an elapsed format ([h], [mm], [s]) 1.5 stays a number. With a time-of-day or date
        // format it becomes day 1 after the base day plus 12 hours.
        QCOMPARE(table.cell(0, 0).toString(), text);
    }

    // ---- A file that is no bill ----

    void notABill_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        const QString known = u"不是能识别的账单或导出文件。能导入: 支付宝账单 (2019-2026)、微信支付账单 (CSV 或 .xlsx)、京东交易流水、美团账单、工商银行借记卡明细 (CSV)、建设银行借记卡明细和中信银行信用卡账单 (.xls)、招商银行/中国银行/农业银行/交通银行对账单 (PDF)、本程序导出的 CSV。"_s;
        // The PNG signature and the start of an IHDR chunk, 16 bytes with their NULs kept by the
        // explicit length, followed by 300 bytes of i × 37 mod 256.
        QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        for (int i = 0; i < 300; ++i)
            png.append(char(i * 37 % 256));
        // Binary content is refused without being shown, named only as binary.
        QTest::newRow("binary") << u"照片.png"_s << png << u"不能导入: “照片.png”: "_s + known + u"文件开头: (二进制内容)"_s;
        QTest::newRow("an empty file") << u"x.csv"_s << QByteArray() << u"不能导入: 文件是空的"_s;
        // A workbook of unrelated columns is refused, and its first rows are shown joined by
        // commas.
        QTest::newRow("a spreadsheet of unrelated columns")
            << u"通讯录.xlsx"_s
            << filemaker::workbook({{filemaker::shared(u"姓名"_s), filemaker::shared(u"电话"_s), filemaker::shared(u"地址"_s)},
                                    {filemaker::shared(u"张三"_s), filemaker::number(u"13800000000"_s), filemaker::shared(u"北京"_s)}})
            << u"不能导入: “通讯录.xlsx”: "_s + known + u"\n文件开头:\n姓名,电话,地址\n张三,13800000000,北京"_s;
        // A bill of a layout not known yet: its line of dashes is shown as a line, not as "columns".
        QTest::newRow("a bill of an unknown layout")
            << u"x.csv"_s
            << gbk({u"--------------------------------------------------------------------------------------------------"_s,
                    u"某银行 信用卡账单"_s, u"日期\t摘要\t金额"_s, u"2026-03-02\t示例面馆\t12.50"_s, u"第五行"_s, u"第六行"_s})
            << u"不能导入: “x.csv”: "_s + known + u"\n文件开头:\n"_s + QString(60, u'-') + u"…\n某银行 信用卡账单\n日期 摘要 金额\n"
                   u"2026-03-02 示例面馆 12.50\n第五行"_s;
        // It starts like a PDF and has a trailer but is no whole document, so the .pdf file is
        // refused as unreadable.
        QByteArray mixed = "%PDF-1.4\n";
        mixed += "\x01\x02\x03\xff\xfe garbage\n";
        mixed += "trailer\n";
        // PDFs are read now (a bank's statement): one that is no whole PDF says so.
        QTest::newRow("text with noise") << u"a.pdf"_s << mixed << u"不能导入: “a.pdf”: 不是能读取的 PDF 文件, 文件可能已损坏"_s;
    }

    void notABill()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Goes through readImport, the single-file path without a prompt, as refusedZip does.
        QCOMPARE(refusalOf([&] { ledgertransfer::readImport(bytes, name); }), message);
    }

    // Among several files, the one that is no bill is named once.
    void notABillAmongSeveral()
    {
        std::vector<importtable::Table> tables;
        tables.push_back(importtable::fromText(u"a.csv"_s, u"项目名称\r\n大米\r\n"_s));
        // a.csv is a bill the ledger knows, while b.csv has unrelated columns; the refusal names
        // b.csv alone.
        tables.push_back(importtable::fromText(u"b.csv"_s, u"姓名,电话\r\n张三,1\r\n"_s));
        QCOMPARE(refusalOf([&] { ledgertransfer::readTables(std::move(tables)); }),
                 u"不能导入: “b.csv”: 不是能识别的账单或导出文件。能导入: 支付宝账单 (2019-2026)、微信支付账单 (CSV 或 .xlsx)、京东交易流水、美团账单、工商银行借记卡明细 (CSV)、建设银行借记卡明细和中信银行信用卡账单 (.xls)、招商银行/中国银行/农业银行/交通银行对账单 (PDF)、本程序导出的 CSV。"
                 u"\n文件开头:\n姓名,电话\n张三,1"_s);
    }

    // ---- The holder of each bill ----

    // Each bill's holder is kept with the file it came from, and the preview shows one line a file.
    void holders()
    {
        Prompt prompt;
        prompt.answers = {QByteArray(kPassword)};
        std::vector<importtable::Table> tables;
        // Three files read one by one: a workbook and a CSV from the services, and a family CSV
        // that names no holder.
        for (const auto& [name, bytes] : QList<QPair<QString, QByteArray>>{
                 {kWechatXlsx, wechatWorkbook(wechatMarch(true), true)},
                 {kAlipayCsv, gbk(alipayLines(kAlipay2025, false))},
                 {u"家庭账.csv"_s, QByteArray("项目名称,金额\r\n大米,5\r\n")}}) {
            auto read = importtable::readFile(name, bytes, prompt.function());
            QVERIFY(read);
            // Each file's tables are moved into one list, in the order of the files.
            std::move(read->begin(), read->end(), std::back_inserter(tables));
        }
        importrows::Source source = ledgertransfer::readTables(std::move(tables));
        // Two holders, in the order of the files. The workbook's holder has a name but no account.
        QCOMPARE(int(source.holders.size()), 2);
        QCOMPARE(source.holders.at(0).file, kWechatXlsx);
        QCOMPARE(source.holders.at(0).name, u"测试"_s);
        QCOMPARE(source.holders.at(0).account, QString());
        QCOMPARE(source.holders.at(1).file, kAlipayCsv);
        QCOMPARE(source.holders.at(1).name, u"测试用户"_s);
        QCOMPARE(source.holders.at(1).account, u"tester@example.com"_s);

        ImportPreview several(source);
        // With several holders each gets a line with its file in front, and an account, where
        // there is one, follows in parentheses.
        QCOMPARE(several.ui->LabelHolders->text(),
                 u"账单户名: "_s + kWechatXlsx + u": 测试\n账单户名: "_s + kAlipayCsv + u": 测试用户 (tester@example.com)"_s);
        QVERIFY(!several.ui->LabelHolders->isHidden());

        // With one holder the file name is left out.
        source.holders.erase(source.holders.begin());
        ImportPreview one(source);
        QCOMPARE(one.ui->LabelHolders->text(), u"账单户名: 测试用户 (tester@example.com)"_s);
        source.holders.clear();
        // With no holder the label is hidden.
        ImportPreview none(source);
        QVERIFY(none.ui->LabelHolders->isHidden());
    }

    // A platform's export and a bank's statement in one preview: each file's kind, holder,
    // account and period on a line of its own, the purchase both list shown once to import, and
    // what was merged counted with its sum.
    void statementsInOnePreview()
    {
        // A UTF-8 BOM, an account line, the header, and one purchase of 45.90.
        const QByteArray jd = "\xEF\xBB\xBF"
                              + QStringList{u"京东账号名：jd_tester"_s,
                                            u"交易时间,商户名称,交易说明,金额,收/付款方式,交易状态,收/支,交易分类,交易订单号,商家订单号,备注"_s,
                                            u"2026-03-15 11:11:11,京东超市,大米 5kg,45.90,工商银行储蓄卡(4567),交易成功,支出,食品酒饮,JD300001,M300001,"_s}
                                    .join(u"\r\n"_s)
                                    .toUtf8();
        // A card statement with two debits, 45.90 and 88.50.
        const QByteArray icbc = QStringList{u"卡号: 6222020200001234567"_s, u"交易日期,摘要,记账金额(收入),记账金额(支出),记账币种,对方户名"_s,
                                            u"2026-03-16,消费,,45.90,人民币,财付通"_s, u"2026-03-20,消费,,88.50,人民币,永辉超市"_s}
                                    .join(u"\r\n"_s)
                                    .toUtf8();
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        std::optional<importpipeline::Prepared> prepared = importpipeline::prepareImport(
            {{u"京东交易流水.csv"_s, {}, jd}, {u"historydetail.csv"_s, {}, icbc}}, ledger, [] { return QStringList{u"家庭支出"_s}; });
        QVERIFY(prepared);
        ImportPreview preview(prepared->source);
        preview.show();
        // One line per file: the account or card number, the kind of file, and the first and last
        // dates.
        QCOMPARE(preview.ui->LabelHolders->text(),
                 u"账单户名: 京东交易流水.csv: jd_tester, 京东交易流水, 2026/3/15 至 2026/3/15\n"
                 u"账单户名: historydetail.csv: 6222020200001234567, 工商银行借记卡明细, 2026/3/16 至 2026/3/20"_s);
        const QAbstractItemModel* model = preview.ui->TableRows->model();
        QStringList verdicts;
        for (int r = 0; r < model->rowCount(); ++r)
            verdicts.append(model->index(r, 0).data().toString());
        // The 45.90 purchase appears in both files. The export's row is imported merged with the
        // debit, and the debit's own row is held back as a possible duplicate of what it matches;
        // 88.50 is imported.
        QCOMPARE(verdicts, (QStringList{u"导入 (合并: 京东 + 工商银行)"_s, u"不导入: 可能重复 (京东超市 2026/3/15 11:11:11)"_s, u"导入"_s}));
        // The held-back row is ticked like any proposal, and then counted as imported.
        QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(preview.ui->LabelCounts->text().contains(u"将导入 2 条"_s));
        // One row merged; its 45.90 is shown as 46.
        QVERIFY(preview.ui->LabelCounts->text().contains(u"已合并 1 条, 共 46 元"_s));
        // Ticking the held-back row through the model updates the counts to three.
        QVERIFY(preview.ui->TableRows->model()->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(preview.ui->LabelCounts->text().contains(u"将导入 3 条"_s));
        // When this environment variable names a folder, a picture of the preview is saved there.
        if (const QString grabs = qEnvironmentVariable("KESTRILAN_GRABS"); !grabs.isEmpty())
            preview.grab().save(grabs + u"/statements-preview.png"_s);
    }
};

QTEST_MAIN(TestImportFiles)
#include "test_importfiles.moc"
