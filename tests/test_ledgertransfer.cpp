/*
 * Tests for the ledger's CSV transfer: exporting the rows a dataset shows, reading an import file
 * into rows, giving each row a verdict and writing the accepted rows through a LedgerService.
 * Files come from a ledger made by fixture::ProgramFolder and go back through exportCsv,
 * readImport and checkRows. That path proves a round trip is exact, that fields which could start
 * a spreadsheet formula get a leading quote and lose it again, and that readImport refuses bad
 * files with a short message. The write tests make the engine fail midway and check that the
 * ledger is unchanged and that the connection can still write afterwards. The last tests check
 * that writeFileSafely leaves neither a partial file nor a temporary one behind.
 */
#include "import/ledgertransfer.h"
#include "ledger/entryrules.h"
#include "ledger/ledgerservice.h"
#include "testcore.h"

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using fixture::Entry;
using importrows::Row;
using importrows::Source;

namespace {

// The UTF-8 byte-order mark; exportFormat expects exportCsv to put it first, and readImport
// accepts files with or without it.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");
// The six columns readImport looks for, in the order the tests compare a Row's fields: itemName,
// category, dateText, kind, amount, remark.
const QString kHeader = QStringLiteral("项目名称,项目类别,时间日期,支出或收入,金额,项目备注");

// Entries that a careless CSV writer or a spreadsheet would break: separators, quotes, line
// breaks, formula starts, a "'" of the user's own, characters beyond the basic plane.
QList<Entry> awkwardEntries()
{
    // Each entry has six texts in that same order; roundTripIsExact expects all five back
    // unchanged, spaces and empty fields included.
    return {
        {"a,b", "c\"d", "2026/12/1", "支出", "-5", "line1\r\nline2\nline3"},
        {"=1+1", "@cat", "-date", "收入", "7", "+x"},
        {"'=x", "😀 表情", "", " 支出 ", "", "'plain"},
        {"\ttab", "\rcr", "2026/12/3", "收入", "+7", "\"quoted\"\r\n"},
        {"''-x", "'", "''", "支出", " 8 ", "=HYPERLINK(\"http://x\",\"y\")"},
    };
}

// The rows of table `data` through a dataset, as the grid holds them.
struct ShownRows {
    // Declared before `rows` so it is built first and destroyed last, because the dataset keeps a
    // pointer to it.
    platform::Database db;
    platform::Dataset rows{QStringLiteral("ADOQuery1")};

    // `where` and `params` go to setSelect as a filter with bound values; the defaults select
    // every row of `data`.
    explicit ShownRows(const QString& path, const QString& where = {}, const QStringList& params = {})
    {
        db.openExisting(path);
        rows.setDatabase(&db);
        rows.setSelect(QStringLiteral("data"), where, params);
        rows.open();
    }
};

// The import's write through a service on `ledger`, as the program makes it.
int written(const platform::Database& ledger, const std::vector<Row>& rows)
{
    // A fresh service on the given connection for each call; the result is what writeRows returns,
    // the number of rows written.
    LedgerService service;
    service.setDatabase(&ledger);
    return ledgertransfer::writeRows(service, rows);
}

// Parses and then gives verdicts; with the default empty set no row clashes with the ledger, but
// names repeated within the file are still caught, as the second 新书 in verdicts shows.
Source checked(const QByteArray& bytes, const QSet<QString>& names = {})
{
    Source source = ledgertransfer::readImport(bytes);
    ledgertransfer::checkRows(source.rows, names);
    return source;
}

// Returns the message of the platform::Error that readImport throws, or a marker text when nothing
// is thrown, so a file that is accepted fails the comparison visibly.
QString refusal(const QByteArray& bytes)
{
    try {
        ledgertransfer::readImport(bytes);
    } catch (const platform::Error& e) {
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

// Lists files only, hidden ones included, so the folder made in safeWrite does not count but any
// leftover temporary file would.
QStringList leftoverFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// QtTest runs the private slots in declaration order, and each `_data` slot feeds the test of the
// same name.
class TestLedgerTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void formulaProtection_data();
    void formulaProtection();
    void exportFormat();
    void exportOfFilteredRows();
    void roundTripIsExact();
    void exportHoldingBillTextsImportsAsLedger();
    void namesCompareAsStored();
    void readsColumnsByHeader_data();
    void readsColumnsByHeader();
    void refusesFilesThatCannotBeImported_data();
    void refusesFilesThatCannotBeImported();
    void binaryFileIsRefusedBriefly();
    void verdicts();
    void countsText();
    void writeIsAllOrNothing();
    void readOnlyLedgerWritesNothing();
    void safeWrite_data();
    void safeWrite();
    void safeWriteReplacesEarlierFile();
};

// Each pair holds the stored text and the exported text. A leading = + - @ tab or CR gets one
// quote, and a run of the user's own quotes before such a sign gets one more, so "''-x" becomes
// "'''-x". A quote followed by plain text, or standing alone, is left as it is.
void TestLedgerTransfer::formulaProtection_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    QTest::newRow("equals") << "=1+1" << "'=1+1";
    QTest::newRow("plus") << "+5" << "'+5";
    QTest::newRow("minus") << "-x" << "'-x";
    QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx" << "'\tx";
    QTest::newRow("carriage return") << "\rx" << "'\rx";
    QTest::newRow("own quote before a formula") << "'=x" << "''=x";
    QTest::newRow("two own quotes before a formula") << "''-x" << "'''-x";
    QTest::newRow("own quote before text") << "'abc" << "'abc";
    QTest::newRow("quote alone") << "'" << "'";
    QTest::newRow("formula sign inside") << "a=b" << "a=b";
    QTest::newRow("line feed first") << "\nx" << "\nx";
    QTest::newRow("empty") << "" << "";
}

void TestLedgerTransfer::formulaProtection()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    // Checking both directions means unprotectFormula strips a quote only where protectFormula
    // would have added one, as in "'abc", which stays "'abc".
    QCOMPARE(ledgertransfer::protectFormula(stored), written);
    QCOMPARE(ledgertransfer::unprotectFormula(written), stored);
}

void TestLedgerTransfer::exportFormat()
{
    fixture::ProgramFolder folder;
    folder.createLedger({
        {"a,b", "c\"d", "2026/12/1", "支出", "-5", "line1\r\nline2"},
        {"=1+1", "@cat", "-date", "收入", "=2", "+x"},
        {"'=x", "😀", "", " 支出", "", "'plain"},
    });
    ShownRows shown(folder.ledgerPath());
    // The export adds the 编号 column first and three empty trailing columns, and ends each line
    // with CRLF. Fields holding a comma, quote or line break are put in quotes with inner quotes
    // doubled. The amount -5 stays bare, while -date in the date column and =2 in the amount
    // column get a quote.
    const QByteArray expected = kBom
                                + QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注,成员,账户,对方账户\r\n"
                                                 "1,\"a,b\",\"c\"\"d\",2026/12/1,支出,-5,\"line1\r\nline2\",,,\r\n"
                                                 "2,'=1+1,'@cat,'-date,收入,'=2,'+x,,,\r\n"
                                                 "3,''=x,😀,, 支出,,'plain,,,\r\n")
                                      .toUtf8();
    QCOMPARE(ledgertransfer::exportCsv(shown.rows), expected);
    // Both slash kinds in the date become hyphens before the fixed suffix.
    QCOMPARE(ledgertransfer::exportFileName(QStringLiteral("2026/12/7")), QStringLiteral("2026-12-7_导出.csv"));
    QCOMPARE(ledgertransfer::exportFileName(QStringLiteral("7\\12\\2026")), QStringLiteral("7-12-2026_导出.csv"));
}

void TestLedgerTransfer::exportOfFilteredRows()
{
    fixture::ProgramFolder folder;
    folder.createLedger(fixture::householdEntries());
    // Only rows whose category is 其他 are shown, so the export must hold just those.
    ShownRows shown(folder.ledgerPath(), QStringLiteral("\"项目类别\" = ?"), {QStringLiteral("其他")});
    const QString text = QString::fromUtf8(ledgertransfer::exportCsv(shown.rows));
    // SkipEmptyParts drops the empty piece after the final CRLF, so the count is the header plus
    // one line per shown record.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + shown.rows.recordCount());
    // The first exported record keeps its ledger 编号 (7 here) and not its position in the filtered
    // set.
    QCOMPARE(lines.at(1), QStringLiteral("7,红包,其他,2026/12/10,收入一次,500,,,,"));
    for (const QString& line : lines.mid(1))
        QVERIFY2(line.contains(QStringLiteral(",其他,")), qPrintable(line));
}

void TestLedgerTransfer::roundTripIsExact()
{
    fixture::ProgramFolder from;
    from.createLedger(awkwardEntries());
    // Exports the awkward entries, then imports them into an empty ledger and checks that its
    // names clash with none of them.
    const QByteArray file = ledgertransfer::exportCsv(ShownRows(from.ledgerPath()).rows);

    fixture::ProgramFolder to;
    to.createLedger();
    platform::Database ledger;
    ledger.openExisting(to.ledgerPath());
    Source source = checked(file, entryrules::ledgerNames(ledger));
    for (const Row& row : source.rows)
        QVERIFY2(row.skipReason.isEmpty(), qPrintable(row.itemName + u' ' + row.skipReason));
    // All five rows are written, including " 支出 " with spaces, an empty amount and " 8 ".
    QCOMPARE(written(ledger, source.rows), int(awkwardEntries().size()));
    QCOMPARE(to.entries(), fixture::rowsOf(awkwardEntries()));
}

// Whatever the entries' texts hold (a bill's header line pasted into a remark, a name that is a
// bill's column), the export reads back as the ledger's own CSV, row for row.
void TestLedgerTransfer::exportHoldingBillTextsImportsAsLedger()
{
    // Header lines of two bill formats, placed inside fields to test that their presence does not
    // make the reader treat the export as a bill.
    const QString wechat = QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注");
    const QString alipay = QStringLiteral("交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,");
    const QList<Entry> entries{
        {"午餐", "餐饮", "2026/12/1", "支出", "25", "从账单复制:\r\n" + wechat + "\r\n2024-01-05 12:30:45,商户消费,示例面馆"},
        {"交易号", "收/支", "2026/12/2", "收入", "7", alipay},
        {wechat, "其他", "2026/12/3", "支出", "8", "\r\n" + alipay + "\r\n"},
    };
    fixture::ProgramFolder from;
    from.createLedger(entries);
    const QByteArray file = ledgertransfer::exportCsv(ShownRows(from.ledgerPath()).rows);
    const Source source = checked(file);
    // An empty title means the file was read as the ledger's own CSV; countsText shows totals only
    // when a title is set.
    QVERIFY(source.title.isEmpty());
    QList<QStringList> rows;
    for (const Row& row : source.rows) {
        QVERIFY2(row.skipReason.isEmpty(), qPrintable(row.skipReason));
        rows.append({row.itemName, row.category, row.dateText, row.kind, row.amount, row.remark});
    }
    QCOMPARE(rows, fixture::rowsOf(entries));
}

// A name with a leading byte-order mark is another name than the one without: the ledger's names
// are compared exactly as stored.
void TestLedgerTransfer::namesCompareAsStored()
{
    // U+FEFF, the byte-order mark as a character, is placed at the start of a stored name.
    const QChar mark(0xFEFF);
    fixture::ProgramFolder folder;
    folder.createLedger({{mark + QStringLiteral("牛奶"), "家庭支出", "2026/12/1", "支出", "5", ""},
                         {"面包", "家庭支出", "2026/12/1", "支出", "6", ""}});
    platform::Database ledger;
    ledger.openExisting(folder.ledgerPath());
    const QSet<QString> names = entryrules::ledgerNames(ledger);
    QCOMPARE(names, (QSet<QString>{mark + QStringLiteral("牛奶"), QStringLiteral("面包")}));

    QString file = kHeader + QStringLiteral("\r\n");
    for (const QString& name : {QStringLiteral("牛奶"), mark + QStringLiteral("牛奶"), QStringLiteral("面包"), mark + QStringLiteral("面包")})
        file += name + QStringLiteral(",家庭支出,2026/12/2,支出,5,\r\n");
    // The file's own leading mark is removed by the reader. The plain 牛奶 therefore differs from
    // the stored marked one and is imported, while the marked 牛奶 matches exactly and is skipped.
    const Source source = checked(kBom + file.toUtf8(), names);
    QStringList verdicts;
    for (const Row& row : source.rows)
        verdicts.append(row.itemName + u' ' + ledgertransfer::verdictText(row));
    QCOMPARE(verdicts, (QStringList{QStringLiteral("牛奶 导入"), mark + QStringLiteral("牛奶 跳过: 已存在相同的项目名称"),
                                    QStringLiteral("面包 跳过: 已存在相同的项目名称"), mark + QStringLiteral("面包 导入")}));
}

void TestLedgerTransfer::readsColumnsByHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("firstRow");
    const QStringList lunch{"午餐", "餐饮", "2026/12/1", "支出", "25", "食堂"};
    const QString plain = kHeader + QStringLiteral("\r\n午餐,餐饮,2026/12/1,支出,25,食堂\r\n");
    QTest::newRow("UTF-8 with mark") << kBom + plain.toUtf8() << lunch;
    // The same text with LF line ends only.
    QTest::newRow("UTF-8 without mark, LF") << QString(plain).replace("\r\n", "\n").toUtf8() << lunch;
    QTest::newRow("UTF-16LE with mark")
        << platform::encodeTextLines(plain.split("\r\n", Qt::SkipEmptyParts), platform::TextEncoding::Utf16LE) << lunch;
    QTest::newRow("UTF-16BE with mark")
        << platform::encodeTextLines(plain.split("\r\n", Qt::SkipEmptyParts), platform::TextEncoding::Utf16BE) << lunch;
    QTest::newRow("code page 936")
        << platform::encodeTextLines(plain.split("\r\n", Qt::SkipEmptyParts), platform::TextEncoding::Ansi) << lunch;
    // The separator is taken from the header line, so in the tab-separated version the comma in
    // the remark stays part of the field.
    QTest::newRow("tab separated, remark with a comma")
        << QStringLiteral("项目名称\t项目类别\t时间日期\t支出或收入\t金额\t项目备注\r\n午餐\t餐饮\t2026/12/1\t支出\t25\t食堂,二楼\r\n")
               .toUtf8()
        << QStringList{"午餐", "餐饮", "2026/12/1", "支出", "25", "食堂,二楼"};
    QTest::newRow("semicolon separated")
        << QStringLiteral("项目名称;项目类别;时间日期;支出或收入;金额;项目备注\r\n午餐;餐饮;2026/12/1;支出;25;食堂\r\n").toUtf8()
        << lunch;
    // Header cells are trimmed (" 金额 "), 编号 and unknown columns are ignored, and the missing 时间日期
    // column gives an empty dateText.
    QTest::newRow("any order, number and unknown ignored, a missing column empty")
        << QStringLiteral(" 金额 ,项目备注,编号,商户,项目名称,支出或收入,项目类别\r\n25,食堂,99,某店,午餐,支出,餐饮\r\n").toUtf8()
        << QStringList{"午餐", "餐饮", "", "支出", "25", "食堂"};
    // The separator comes from the first line with text, not from a blank line before it.
    QTest::newRow("blank lines before the header, semicolons")
        << QStringLiteral("\r\n \r\n项目名称;项目类别;时间日期;支出或收入;金额;项目备注\r\n午餐;餐饮;2026/12/1;支出;25;食堂\r\n").toUtf8()
        << lunch;
    // A row shorter than the header gets empty values for its missing trailing fields.
    QTest::newRow("fewer fields than the header")
        << (kHeader + QStringLiteral("\r\n午餐,餐饮,2026/12/1,支出\r\n")).toUtf8()
        << QStringList{"午餐", "餐饮", "2026/12/1", "支出", "", ""};
}

void TestLedgerTransfer::readsColumnsByHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, firstRow);
    const Source source = ledgertransfer::readImport(bytes);
    QVERIFY(source.title.isEmpty());
    // Exactly one record must come out of each variant; blank lines and the header yield none.
    QCOMPARE(source.rows.size(), std::size_t(1));
    const Row& row = source.rows.front();
    QCOMPARE((QStringList{row.itemName, row.category, row.dateText, row.kind, row.amount, row.remark}), firstRow);
    QVERIFY(row.skipReason.isEmpty());
}

void TestLedgerTransfer::refusesFilesThatCannotBeImported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // A file holding nothing but a mark and blank lines counts as empty, like a zero-byte file.
    QTest::newRow("empty file") << QByteArray() << "不能导入: 文件是空的";
    QTest::newRow("only a mark and blank lines") << kBom + "\r\n \r\n\n" << "不能导入: 文件是空的";
    QTest::newRow("header only") << (kHeader + "\r\n").toUtf8() << "不能导入: 文件中只有标题行,没有记录";
    QTest::newRow("no name column")
        << QStringLiteral("名称,金额,备注\r\n大米,5,x\r\n").toUtf8()
        << "不能导入: 文件中没有“项目名称”列。找到的列: “名称”, “金额”, “备注”";
    QTest::newRow("quote never closed")
        << (kHeader + "\r\n午餐,餐饮,d,支出,5,\"未结束\r\n晚餐,餐饮,d,支出,5,x\r\n").toUtf8()
        << "不能导入: 第 2 行的引号没有结束";
}

void TestLedgerTransfer::refusesFilesThatCannotBeImported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QCOMPARE(refusal(bytes), message);
}

// Fixed seeds make the 20 random 64 KiB files the same on every run.
void TestLedgerTransfer::binaryFileIsRefusedBriefly()
{
    // Whatever the bytes make of the header, the message stays short and printable.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        QByteArray bytes(64 * 1024, '\0');
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        const QString message = refusal(bytes);
        QVERIFY2(message.startsWith(QStringLiteral("不能导入: ")), qPrintable(message));
        // The limit keeps a header of random bytes from being echoed whole in the column list.
        QVERIFY2(message.size() < 400, qPrintable(message));
        for (const QChar c : message)
            QVERIFY2(c.isPrint(), qPrintable(message));
    }
}

// The cases are traced in file order. "\t收入 " is trimmed and accepted, but 支出一次 and an empty kind
// are not. An empty amount and " 7 " pass, while 12.5 and 99999999999 fail. A seventh field is
// refused. "大米 " with a trailing space is imported, because names compare untrimmed.
void TestLedgerTransfer::verdicts()
{
    // Each line of the file with the verdict the preview shows for it; the ledger holds 大米.
    const QList<QPair<QString, QString>> cases{
        {"新书,文化,2026/12/1,支出,30,备注", "导入"},
        {"大米,家庭,2026/12/1,支出,30,", "跳过: 已存在相同的项目名称"},
        {",家庭,2026/12/1,支出,30,", "跳过: 项目名称为空"},
        {"x1,,2026/12/1,支出,30,", "跳过: 项目类别为空"},
        {"x2,c,d,\t收入 ,30,", "导入"},
        {"x3,c,d,支出一次,30,", "跳过: 支出或收入不是“支出”或“收入”"},
        {"x3b,c,d,,30,", "跳过: 支出或收入不是“支出”或“收入”"},
        {"x4,c,d,支出,12.5,", "跳过: 金额“12.5”不是有效的整数"},
        {"x5,c,d,支出,,", "导入"},
        {"x6,c,d,支出, 7 ,", "导入"},
        {"x7,c,d,支出,1,r,多余", "跳过: 字段数 7 多于标题行的 6"},
        {"新书,c,d,收入,1,", "跳过: 已存在相同的项目名称"},
        // The earlier x4 is not imported, so this one is no duplicate.
        {"x4,c,d,支出,4,", "导入"},
        {"x8,c,d,支出,99999999999,", "跳过: 金额“99999999999”不是有效的整数"},
        {"大米 ,c,d,支出,1,", "导入"},
    };
    QString file = kHeader + QStringLiteral("\r\n");
    for (const auto& c : cases)
        file += c.first + QStringLiteral("\r\n");
    // Only 大米 is in the ledger's set; every other duplicate comes from earlier lines of the file.
    const Source source = checked(file.toUtf8(), {QStringLiteral("大米")});
    QCOMPARE(source.rows.size(), std::size_t(cases.size()));
    for (int i = 0; i < cases.size(); ++i)
        QCOMPARE(ledgertransfer::verdictText(source.rows[std::size_t(i)]), cases.at(i).second);

    // A reason the reader gave (a bill's own) is kept, and such a row takes no name.
    std::vector<Row> rows{{{"甲", "c", "d", "支出", "5", "", ""}, "", "退款关闭"}, {{"甲", "c", "d", "支出", "5", "", ""}, "", ""}};
    // The third member of a Row is a skip reason the reader already set; checkRows keeps it
    // instead of replacing it.
    ledgertransfer::checkRows(rows, {});
    QCOMPARE(ledgertransfer::verdictText(rows[0]), QStringLiteral("跳过: 退款关闭"));
    QCOMPARE(ledgertransfer::verdictText(rows[1]), QStringLiteral("导入"));
}

void TestLedgerTransfer::countsText()
{
    std::vector<Row> rows{
        {{"a", "c", "d", "支出", "12", "", ""}, "", ""},
        {{"b", "c", "d", " 收入", "100", "", ""}, "", ""},
        {{"e", "c", "d", "支出", "", "", ""}, "", ""},
        {{"f", "c", "d", "支出", "30", "", ""}, "", "已存在"},
        {{"g", "c", "d", "支出", "3", "", ""}, "", ""},
    };
    // Rows a–e give four to import, since only f carries a reason. Expenses are 12 + empty + 3 =
    // 15, and " 收入" still counts as income, giving 100.
    const ledgertransfer::Counts counts = ledgertransfer::countsOf(rows);
    Source plain;
    // Without a title only the counts are shown; the bill source below also gets the sums.
    QCOMPARE(ledgertransfer::countsText(plain, counts), QStringLiteral("将导入 4 条, 跳过 1 条"));
    Source bill;
    bill.title = QStringLiteral("支付宝账单");
    QCOMPARE(ledgertransfer::countsText(bill, counts), QStringLiteral("将导入 4 条, 支出 15 元, 收入 100 元, 跳过 1 条"));
}

void TestLedgerTransfer::writeIsAllOrNothing()
{
    fixture::ProgramFolder folder;
    folder.createLedger(fixture::householdEntries());
    const QList<QStringList> before = folder.entries();
    platform::Database ledger;
    ledger.openExisting(folder.ledgerPath());
    // The engine refuses the tenth insert of this connection, as a full disk would midway.
    ledger.exec(QStringLiteral("CREATE TEMP TABLE inserts(n INTEGER)"));
    ledger.exec(QStringLiteral("INSERT INTO inserts VALUES (0)"));
    // Before each insert into `data` the counter rises, and the insert that brings it to 10
    // aborts. With 15 rows the failure therefore comes after nine inserts have already run.
    ledger.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_tenth BEFORE INSERT ON main.data BEGIN "
                               "UPDATE inserts SET n = n + 1; "
                               "SELECT RAISE(ABORT, 'database or disk is full') FROM inserts WHERE n >= 10; END"));
    std::vector<Row> rows;
    for (int i = 0; i < 15; ++i)
        rows.push_back({{QStringLiteral("新%1").arg(i), "c", "d", "支出", "1", "", ""}, "", ""});
    QString message;
    try {
        written(ledger, rows);
    } catch (const platform::Error& e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("导入失败,没有写入任何记录: database or disk is full"));
    // Nine rows went in before the abort, so equal entries mean the whole write was rolled back.
    QCOMPARE(folder.entries(), before);

    // The connection is left outside any transaction: the next import writes all its rows.
    ledger.exec(QStringLiteral("DROP TRIGGER temp.refuse_tenth"));
    // All 15 rows go in once the trigger is gone, which the test takes as proof the service left
    // no transaction open.
    QCOMPARE(written(ledger, rows), 15);
    QCOMPARE(folder.entries().size(), before.size() + 15);
}

void TestLedgerTransfer::readOnlyLedgerWritesNothing()
{
    fixture::ProgramFolder folder;
    folder.createLedger(fixture::householdEntries());
    const QByteArray before = folder.readFile(QStringLiteral("data.mdb"));
    platform::Database ledger;
    ledger.openReadOnly(folder.ledgerPath());
    const std::vector<Row> rows{{{"新", "c", "d", "支出", "1", "", ""}, "", ""}};
    // The first call checks the exception type and the second reads its message.
    QVERIFY_THROWS_EXCEPTION(platform::Error, written(ledger, rows));
    try {
        written(ledger, rows);
    } catch (const platform::Error& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("导入失败,没有写入任何记录: ")), qPrintable(e.message()));
    }
    // The database file must be byte for byte what it was before the attempts.
    QCOMPARE(folder.readFile(QStringLiteral("data.mdb")), before);
}

void TestLedgerTransfer::safeWrite_data()
{
    QTest::addColumn<QString>("target");
    // The target is either an existing directory or a path under a folder that does not exist;
    // both writes must fail.
    QTest::newRow("a folder where the file goes") << "folder";
    QTest::newRow("a missing parent folder") << "missing/out.csv";
}

void TestLedgerTransfer::safeWrite()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = dir.filePath(target);
    QVERIFY_THROWS_EXCEPTION(platform::Error, platform::writeFileSafely(path, "abc"));
    // No file, temporary or partial, may remain, and the directory must not have been replaced by
    // a file.
    QVERIFY(leftoverFiles(dir.path()).isEmpty());
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
}

void TestLedgerTransfer::safeWriteReplacesEarlierFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.csv"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier content that is longer");
    }
    // The earlier content is longer than the new one, so any of its tail left behind would show in
    // the comparison.
    platform::writeFileSafely(path, "new");
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("new"));
    written.close();

    // A file nobody may write stays as it is, for root too.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY_THROWS_EXCEPTION(platform::Error, platform::writeFileSafely(path, "newer"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("new"));
    // Only the target remains after the refused write, with no temporary file beside it.
    QCOMPARE(leftoverFiles(dir.path()), QStringList{QStringLiteral("导出.csv")});
}

// Runs the tests without a GUI; initTestCase prepares the application through the fixture.
QTEST_GUILESS_MAIN(TestLedgerTransfer)
#include "test_ledgertransfer.moc"
