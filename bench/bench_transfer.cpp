// Times the CSV import of 100,000 rows (reading and decoding the file, the plain CSV reader, the
// checks the preview shows, the preview's table and the one-transaction write into an empty
// ledger) and the export of 100,000 rows the grid holds (the file's text and its safe write),
// with one plain SQLite scan of the same table as the floor, in the same run.
//
// Usage: bench_transfer [--reps N] [ROWS]   (default: 3 repetitions of 100000 rows; the median counts)
#include "benchsupport.h"

#include "gui/importpreview.h"
#include "import/importpipeline.h"
#include "import/ledgertransfer.h"
#include "ledger/entryrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/dataset.h"
#include "platform/core/filewrite.h"
#include "platform/core/sqlite.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bench::Clock;

double secondsSince(Clock::time_point start)
{
    return bench::millisecondsSince(start) / 1000.0;
}

// A file as a spreadsheet or an earlier export would give it: every tenth remark has a comma,
// every 50th a line break and quotes, every 100th a name that begins like a formula.
QByteArray generatedCsv(int rows)
{
    QString text = ledgerschema::dataColumns().join(u',') + QStringLiteral("\r\n");
    text.reserve(rows * 64);
    for (int i = 0; i < rows; ++i) {
        QString remark = QStringLiteral("第%1笔").arg(i);
        if (i % 50 == 0)
            remark = QStringLiteral("\"%1,超市\r\n\"\"优惠\"\"\"").arg(remark);
        else if (i % 10 == 0)
            remark = QStringLiteral("\"%1,超市\"").arg(remark);
        const QString name = (i % 100 == 0 ? QStringLiteral("'=项目") : QStringLiteral("项目")) + QString::number(i);
        text += QStringLiteral("%1,%2,家庭支出,2026/12/%3,%4,%5,%6\r\n")
                    .arg(i + 1)
                    .arg(name)
                    .arg(i % 28 + 1)
                    .arg(i % 3 == 0 ? QStringLiteral("收入") : QStringLiteral("支出"))
                    .arg(i % 1000)
                    .arg(remark);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

double timeImport(const QString& csvPath, const QString& ledgerPath, int rows)
{
    QFile::remove(ledgerPath);
    bench::createLedger(ledgerPath);
    platform::Database ledger;
    ledger.openExisting(ledgerPath);
    LedgerService service;
    service.setDatabase(&ledger);

    const Clock::time_point start = Clock::now();
    std::optional<importpipeline::Prepared> prepared
        = importpipeline::prepareImport({importpipeline::ChosenFile::atPath(csvPath)}, ledger, {});
    if (!prepared)
        throw std::runtime_error("the import was cancelled");
    importrows::Source& source = prepared->source;
    {
        // The preview's table over the rows, as the user would see it before "导入".
        const ImportPreview preview(source);
    }
    const int written = ledgertransfer::writeRows(service, source.rows);
    const double seconds = secondsSince(start);
    if (written != rows)
        throw std::runtime_error("imported " + std::to_string(written) + " of " + std::to_string(rows) + " rows");
    return seconds;
}

// About 50 MB: rows with long remarks, some with line breaks and quotes, and a run of binary
// bytes inside a quoted remark. Gives the rows it holds through `rows`.
QByteArray largeCsv(int& rows)
{
    const QByteArray remark = QByteArray(300, 'r');
    QByteArray file = "\xEF\xBB\xBF" + ledgerschema::entryColumns().join(u',').toUtf8() + "\r\n";
    rows = 0;
    while (file.size() < 50 * 1024 * 1024) {
        file += QStringLiteral("名称%1,类别,2026/12/1,支出,%2,\"").arg(rows).arg(rows % 1000).toUtf8() + remark
                + (rows % 7 == 0 ? "\r\n第二行 \"\"引号\"\"" : "") + "\"\r\n";
        ++rows;
    }
    QByteArray binary(4096, '\0');
    std::mt19937 random(11);
    for (char& byte : binary) {
        byte = char(std::uniform_int_distribution<int>(0, 255)(random));
        if (byte == '"')
            byte = '\x01';
    }
    file += "二进制,类别,2026/12/1,支出,1,\"" + binary + "\"\r\n";
    ++rows;
    return file;
}

// Reads and checks the large file as the import does, against an empty ledger, and checks what it read.
double timeLargeParse(const QByteArray& file, int rows, const platform::Database& emptyLedger)
{
    const Clock::time_point start = Clock::now();
    std::optional<importpipeline::Prepared> prepared
        = importpipeline::prepareImport({{QStringLiteral("large.csv"), {}, file}}, emptyLedger, {});
    if (!prepared)
        throw std::runtime_error("the import was cancelled");
    const importrows::Source& source = prepared->source;
    const ledgertransfer::Counts counts = ledgertransfer::countsOf(source.rows);
    const double seconds = secondsSince(start);
    if (int(source.rows.size()) != rows || counts.toImport != rows)
        throw std::runtime_error("the large file read as " + std::to_string(source.rows.size()) + " rows");
    if (source.rows[7].remark != QString::fromUtf8(QByteArray(300, 'r') + "\r\n第二行 \"引号\""))
        throw std::runtime_error("a remark with a line break and quotes read wrong");
    return seconds;
}

double timeExport(const platform::Dataset& shown, const QString& path)
{
    const Clock::time_point start = Clock::now();
    platform::writeFileSafely(path, ledgertransfer::exportCsv(shown));
    return secondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Application app(argc, argv);
    return bench::runBenchmark("bench_transfer [--reps N] [ROWS]", {3, {100000}}, 1, 1,
                               [](const bench::RunSize& size) {
        const int reps = size.repetitions;
        const int rows = size.rows.front();
        const QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString csvPath = dir.filePath(QStringLiteral("in.csv"));
        const QString ledgerPath = dir.filePath(QStringLiteral("data.mdb"));
        {
            QFile file(csvPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(generatedCsv(rows)) < 0)
                throw std::runtime_error("cannot write " + csvPath.toStdString());
        }

        std::vector<double> imports;
        for (int r = 0; r < reps; ++r)
            imports.push_back(timeImport(csvPath, ledgerPath, rows));

        // The ledger of the last import, read as the grid holds it.
        platform::Database ledger;
        ledger.openExisting(ledgerPath);
        platform::Dataset shown(QStringLiteral("ADOQuery1"));
        shown.setDatabase(&ledger);
        shown.setSelect(QStringLiteral("data"));
        shown.open();
        bench::PlainScan plainScan(ledgerPath);
        std::vector<double> exports;
        std::vector<double> scans;
        for (int r = 0; r < reps; ++r) {
            scans.push_back(plainScan.timed(rows) / 1000.0);
            exports.push_back(timeExport(shown, dir.filePath(QStringLiteral("out.csv"))));
        }

        int largeRows = 0;
        const QByteArray large = largeCsv(largeRows);
        const QString emptyPath = dir.filePath(QStringLiteral("empty.mdb"));
        bench::createLedger(emptyPath);
        platform::Database empty;
        empty.openExisting(emptyPath);
        std::vector<double> parses;
        for (int r = 0; r < reps; ++r)
            parses.push_back(timeLargeParse(large, largeRows, empty));

        const double scan = bench::summarise(scans).median;
        const double parse = bench::summarise(parses).median;
        const double import = bench::summarise(imports).median;
        const double exported = bench::summarise(exports).median;
        std::printf("rows %d, %d repetitions (median)\n", rows, reps);
        std::printf("  plain scan     %8.3f s\n", scan);
        std::printf("  import         %8.3f s  (%.1f scans)\n", import, import / scan);
        std::printf("  export         %8.3f s  (%.1f scans)\n", exported, exported / scan);
        std::printf("  parse of 50 MB %8.3f s  (%d rows read and checked)\n", parse, largeRows);
        std::printf("figure import_s_%d %.3f\n", rows, import);
        std::printf("figure export_s_%d %.3f\n", rows, exported);
        std::printf("figure parse_50mb_s %.3f\n", parse);
    });
}
