// What one import may cost in memory: the peak the process reaches while a file is read, its rows
// made, filed and checked, as the kernel counts it (the peak resident size, reset before each
// import), against the file's size. The densest table the import takes, a year's bill, and the
// tables of tiny records it refuses before making a cell.
#include "billfiles.h"
#include "testcore.h"

#include "import/importpipeline.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QFile>
#include <QTest>

#include <malloc.h>

namespace {

using namespace Qt::StringLiterals;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
qint64 statusKb(const QByteArray& key)
{
    QFile status(u"/proc/self/status"_s);
    fixture::require(status.open(QIODevice::ReadOnly), u"cannot read /proc/self/status"_s);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    throw fixture::SetupFailed(u"no "_s + QString::fromLatin1(key) + u" in /proc/self/status"_s);
}

// Starts the peak anew at what the process holds now, freed memory given back first, so that one
// import's peak is not hidden in pages an earlier one left behind.
qint64 resetPeakKb()
{
    malloc_trim(0);
    QFile clear(u"/proc/self/clear_refs"_s);
    fixture::require(clear.open(QIODevice::WriteOnly) && clear.write("5") == 1, u"cannot reset the peak resident size"_s);
    clear.close();
    return statusKb("VmRSS");
}

QByteArray repeated(const QByteArray& header, const QByteArray& line, int count)
{
    QByteArray bytes = header;
    bytes.reserve(header.size() + line.size() * count);
    for (int i = 0; i < count; ++i)
        bytes += line;
    return bytes;
}

const QByteArray kNameHeader = u"项目名称"_s.toUtf8();

} // namespace

class TestImportMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void peakWithinAMultipleOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<double>("largestMultiple");

        // Each row also carries its account, its exact fen, why it is proposed or merged and the
        // evidence for its category: about 250 bytes of empty texts a row before any is filled,
        // which the multiples below allow for.
        // 16 characters a record: as dense as a table past 100,000 records may be.
        QTest::newRow("the densest table taken: 200,000 records of 15 cells")
            << repeated(kNameHeader + ",b,c,d,e,f,g,h,i,j,k,l,m,n,o\n", "a,,,,,,,,,,,,,,\n", 200'000) << u"200000 rows"_s << 50.0;
        QTest::newRow("a year's Alipay bill")
            << billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, true, billfiles::alipayYear(10'000)))
            << u"10000 rows"_s << 19.0;
        QTest::newRow("5 million rows of one character, refused before any cell is made")
            << repeated(kNameHeader + '\n', "a\n", 4'999'999) << u"共 5000000 行, 平均每行不到 16 个字符"_s << 5.0;
        QTest::newRow("5 MB of empty cells, refused the same way")
            << repeated(kNameHeader + ",b,c,d,e,f,g,h,i,j\n", ",,,,,,,,,\n", 499'999) << u"共 500000 行, 平均每行不到 16 个字符"_s
            << 5.0;
    }

    void peakWithinAMultipleOfTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        QFETCH(double, largestMultiple);
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        const QStringList categories{u"家庭支出"_s, u"工资收入"_s};

        const qint64 before = resetPeakKb();
        QString result;
        try {
            const std::optional<importpipeline::Prepared> prepared = importpipeline::prepareImport(
                {{u"file.csv"_s, {}, bytes}}, ledger, [&categories] { return categories; });
            QVERIFY(prepared);
            result = QString::number(prepared->source.rows.size()) + u" rows"_s;
        } catch (const platform::Error& e) {
            result = e.message();
        }
        const qint64 peak = statusKb("VmHWM");
        QVERIFY2(result == outcome || result.endsWith(outcome), qPrintable(result));
        const double multiple = double(peak - before) * 1024 / double(bytes.size());
        qInfo("peak %lld kB beyond the %lld kB before: %.1f times the file's %lld bytes", peak - before, before, multiple,
              qint64(bytes.size()));
        QVERIFY2(multiple <= largestMultiple, qPrintable(QString::number(multiple, 'f', 1) + u" times the file"_s));
    }
};

QTEST_GUILESS_MAIN(TestImportMemory)
#include "test_importmemory.moc"
