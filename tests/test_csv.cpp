// The comma-separated reader and writer, and the decoding of files from elsewhere.
#include "import/csv.h"

#include "platform/core/textfile.h"

#include <QTest>

#include <malloc.h>

#include <cstdint>

using namespace Qt::StringLiterals;

using Records = QList<QStringList>;
// Registering the record list as a metatype lets addColumn and QFETCH carry whole expected tables
// through the data rows.
Q_DECLARE_METATYPE(Records)

namespace {

// Bytes the allocator has handed out and not yet had back.
qint64 allocatedBytes()
{
    // mallinfo2 reports glibc's heap totals: uordblks counts bytes in chunks in use and hblkhd
    // counts bytes in blocks mapped on their own, so large and small allocations are both counted.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

} // namespace

// Each slot is one test; slots ending in _data fill the rows that QTest runs the slot of the same
// name with.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void parsesRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<Records>("records");
        QTest::addColumn<QList<int>>("lines");

        QTest::newRow("crlf, last line without break")
            << QStringLiteral("a,b\r\nc,d") << QStringLiteral(",")
            << Records{{"a", "b"}, {"c", "d"}} << QList<int>{1, 2};
        QTest::newRow("lone cr and lf, empty lines hold nothing")
            << QStringLiteral("a\r\rb\n\nc\n") << QStringLiteral(",")
            << Records{{"a"}, {"b"}, {"c"}} << QList<int>{1, 3, 5};
        QTest::newRow("quoted separator, quote, line break")
            << QStringLiteral("\"x,y\",\"say \"\"hi\"\"\",\"one\r\ntwo\"\nnext,\"\"") << QStringLiteral(",")
            << Records{{"x,y", "say \"hi\"", "one\r\ntwo"}, {"next", ""}} << QList<int>{1, 3};
        QTest::newRow("empty fields kept")
            << QStringLiteral(",,\n") << QStringLiteral(",") << Records{{"", "", ""}} << QList<int>{1};
        QTest::newRow("quote inside an unquoted field")
            << QStringLiteral("ab\"c,d") << QStringLiteral(",") << Records{{"ab\"c", "d"}} << QList<int>{1};
        QTest::newRow("tab separated")
            << QStringLiteral("a,1\tb\n") << QStringLiteral("\t") << Records{{"a,1", "b"}} << QList<int>{1};
    }

    // The separator column is a one-character string, and only its first character goes to the
    // parser.
    void parsesRecords()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(Records, records);
        QFETCH(QList<int>, lines);
        const csv::Table table = csv::parse(text, separator.at(0));
        // Checked before the records so that a parse failure shows its own message rather than a
        // mismatch.
        QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
        QCOMPARE(table.records(), records);
        QCOMPARE(table.lines(), lines);
    }

    void unclosedQuoteNamesItsLine()
    {
        // No separator is given here; "a,b" reading as two fields shows a comma is used when it is
        // left out.
        const csv::Table table = csv::parse(u"a,b\nc,\"open\nstill open");
        QCOMPARE(table.error, QStringLiteral("第 2 行的引号没有结束"));
        QCOMPARE(table.records(), (Records{{"a", "b"}}));
    }

    void roundTripsThroughQuoting()
    {
        // These fields cover the separator, quotes, a CRLF, an empty field, text starting with "="
        // and a character outside the BMP; whatever quoted() does to each, parse must return it
        // unchanged.
        const QStringList fields{"plain", "a,b", "\"q\"", "line\r\nbreak", "", "=1+1", "😀 表情"};
        QStringList written;
        for (const QString& field : fields)
            written.append(csv::quoted(field));
        const csv::Table table = csv::parse(written.join(u',') + QStringLiteral("\r\n"));
        QCOMPARE(table.records(), Records{fields});
    }

    void findsSeparator_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("separator");
        // In "a,b;c\td" a comma wins over semicolon and tab, a tab wins over a semicolon, and a
        // line with none of them gets the comma.
        QTest::newRow("comma") << QStringLiteral("a,b;c\td") << QStringLiteral(",");
        QTest::newRow("tab") << QStringLiteral("a\tb;c") << QStringLiteral("\t");
        QTest::newRow("semicolon") << QStringLiteral("a;b") << QStringLiteral(";");
        QTest::newRow("one column") << QStringLiteral("a") << QStringLiteral(",");
    }

    void findsSeparator()
    {
        QFETCH(QString, header);
        QFETCH(QString, separator);
        // The appended second line holds both a semicolon and a tab, so the "one column" row only
        // passes if firstLine stops at the CRLF.
        QCOMPARE(csv::separatorOf(csv::firstLine(header + QStringLiteral("\r\nx;y\tz"))), separator.at(0));
    }

    void decodesForeignText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString sample = QStringLiteral("项目,金额\r\n午饭,12\r\n");
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << sample;
        QTest::newRow("utf-8 without mark") << sample.toUtf8() << sample;
        QByteArray le("\xFF\xFE");
        // sample.size() counts UTF-16 code units, so the length in bytes is twice that; the units
        // follow the FF FE mark as QString holds them.
        le.append(reinterpret_cast<const char*>(sample.utf16()), sample.size() * 2);
        QTest::newRow("utf-16le with mark") << le << sample;
        // 项目 in code page 936, which is not valid UTF-8.
        QTest::newRow("code page 936") << QByteArray("\xCF\xEE\xC4\xBF,1") << QStringLiteral("项目,1");
        // Beyond code page 936, in GB18030's four bytes: 😀示例 and 𠮷.
        QTest::newRow("GB18030") << QByteArray("\x94\x39\xFC\x36\xCA\xBE\xC0\xFD,\x95\x34\xB2\x35")
                                 << QStringLiteral("😀示例,𠮷");
    }

    void decodesForeignText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(platform::decodeForeignText(bytes), text);
    }

    // The count that refuses a table before it is made is the count of the cells it would have,
    // whatever quotes, separators and line breaks the text holds.
    void cellCountIsExact()
    {
        // Every character but 'a' is one the parser treats specially under some separator.
        const QString alphabet = QStringLiteral("a,\"\r\n\t;");
        // A fixed seed makes every run test the same 20,000 texts, so a failure repeats.
        std::uint32_t state = 2026;
        for (int round = 0; round < 20000; ++round) {
            QString text;
            // The length, 0 to 23 characters, comes from the state before it is stepped.
            for (int i = 0, size = int(state % 24); i < size; ++i) {
                // A linear congruential step; unsigned arithmetic wraps it modulo 2^32, and the
                // top eight bits pick the character because the low bits of such a generator
                // repeat with short periods.
                state = state * 1664525u + 1013904223u;
                text.append(alphabet.at(int(state >> 24) % alphabet.size()));
            }
            state = state * 1664525u + 1013904223u;
            // The same text goes under all three separators, since a character that splits fields
            // under one is plain text under the others.
            for (const QChar separator : {QChar(u','), QChar(u'\t'), QChar(u';')}) {
                const csv::Table table = csv::parse(text, separator);
                qint64 cells = 0;
                for (std::size_t r = 0; r < table.size(); ++r)
                    cells += table.width(r);
                // The count must match exactly, not just bound the real one; the failing text is
                // printed percent-encoded so CR, LF, tab and quotes can be seen.
                QVERIFY2(csv::cellCount(text, separator) == cells, qPrintable(text.toUtf8().toPercentEncoding()));
            }
        }
    }

    // A field keeps 32,767 characters, Excel's limit, quoted or not, and the rest of the record.
    void longFieldIsCut()
    {
        const QString quotedDoubles = QString(u"\"\""_s).repeated(40000);
        // The quoted field has 80,000 characters of source that decode to 40,000 quotes; expecting
        // kLongestCell quotes shows the cut counts decoded characters, and the trailing "b" shows
        // the parser finds the next field after a cut.
        const csv::Table table = csv::parse(QString(40000, u'a') + u",\""_s + quotedDoubles + u"\",b\n"_s);
        QCOMPARE(table.records(), (Records{{QString(csv::kLongestCell, u'a'), QString(csv::kLongestCell, u'"'), u"b"_s}}));
    }

    // A table of many small cells holds a few bytes a cell beyond its characters, not an object
    // each: as the allocator counts it, within 8 times the text's size in UTF-8.
    void smallCellsCostLittle_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("records");
        // 99,999 records stays at or under the 100,000 beyond which tinyRecordsAreRefused needs 16
        // characters a record; the ledger row has 29 characters, so 200,000 of them pass.
        QTest::newRow("one character") << u"x\n"_s << 99'999;
        QTest::newRow("ten empty cells") << u",,,,,,,,,\n"_s << 99'999;
        QTest::newRow("a ledger's row") << u"17,午饭,餐饮,2024/1/5,支出,25,牛肉面\r\n"_s << 200'000;
    }

    void smallCellsCostLittle()
    {
        QFETCH(QString, record);
        QFETCH(int, records);
        const QString text = record.repeated(records);
        // The budget is in UTF-8 bytes, so each Chinese character in the ledger row allows 24
        // bytes.
        const qint64 size = text.toUtf8().size();
        // Measured after the text is built, so the growth counts only what the parse allocates and
        // the table keeps.
        const qint64 before = allocatedBytes();
        const csv::Table table = csv::parse(text);
        const qint64 held = allocatedBytes() - before;
        QVERIFY2(table.error.isEmpty(), qPrintable(table.error));
        QCOMPARE(table.size(), std::size_t(records));
        QVERIFY2(held <= 8 * size, qPrintable(u"%1 bytes for %2 bytes of text"_s.arg(QString::number(held), QString::number(size))));
        // The table's own count of its memory may not exceed what the allocator saw it take.
        QVERIFY(table.heldBytes() <= held);
    }

    // Past 100,000 records a text must hold 16 characters a record on average: a file of tiny
    // records is refused before any cell is made, and a ledger's rows are not.
    void tinyRecordsAreRefused()
    {
        // 150,000 records of 2 characters each average 2 characters, under 16, so nothing is made
        // and the error gives the record count.
        const csv::Table tiny = csv::parse(u"1\n"_s.repeated(150'000));
        QVERIFY(tiny.tooManyCells);
        QVERIFY(tiny.empty());
        QCOMPARE(tiny.error, u"共 150000 行, 平均每行不到 16 个字符"_s);
        // Exactly 100,000 records is not past the limit, so these pass although they average 2
        // characters.
        const csv::Table atFloor = csv::parse(u"1\n"_s.repeated(100'000));
        QVERIFY(!atFloor.tooManyCells);
        QCOMPARE(atFloor.size(), std::size_t(100'000));
        // This row is 25 characters with its CRLF, over 16, so 150,000 of them are kept.
        const csv::Table ledger = csv::parse(u"1,午饭,餐饮,2024/1/5,支出,25,\r\n"_s.repeated(150'000));
        QVERIFY2(!ledger.tooManyCells, qPrintable(ledger.error));
        QCOMPARE(ledger.size(), std::size_t(150'000));
    }
};

// The parser and decoder need no widgets, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
