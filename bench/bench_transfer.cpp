// Times the CSV import of 100,000 rows (reading and decoding the file, the plain CSV reader, the
// checks the preview shows, the preview's table and the one-transaction write into an empty
// ledger) and the export of 100,000 rows the grid holds (the file's text and its safe write),
// with one plain SQLite scan of the same table as the floor, in the same run.
//
// Usage: bench_transfer [--reps N] [ROWS]   (default: 3 repetitions of 100000 rows; the median counts)
#include "importpreview.h"
#include "ledgerfile.h"
#include "ledgertransfer.h"

#include "platform/dataset.h"
#include "platform/filewrite.h"
#include "platform/sqlite.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A file as a spreadsheet or an earlier export would give it: every tenth remark has a comma,
// every 50th a line break and quotes, every 100th a name that begins like a formula.
QByteArray generatedCsv(int rows)
{
    QString text = QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注\r\n");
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
    QString error;
    if (!ledgerfile::createIfMissing(ledgerPath, &error))
        qFatal("%s", qPrintable(error));
    platform::Database ledger;
    ledger.openExisting(ledgerPath);

    const Clock::time_point start = Clock::now();
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(csvPath));
    importrows::Source source = ledgertransfer::readImport(file.readAll());
    ledgertransfer::checkRows(source.rows, ledgertransfer::ledgerNames(ledger));
    {
        // The preview's table over the rows, as the user would see it before "导入".
        const ImportPreview preview(source);
    }
    const int written = ledgertransfer::writeRows(ledger, source.rows);
    const double seconds = secondsSince(start);
    if (written != rows)
        qFatal("imported %d of %d rows", written, rows);
    return seconds;
}

double timeExport(const platform::Dataset& shown, const QString& path)
{
    const Clock::time_point start = Clock::now();
    platform::writeFileSafely(path, ledgertransfer::exportCsv(shown));
    return secondsSince(start);
}

double timeScan(const platform::Database& ledger)
{
    const Clock::time_point start = Clock::now();
    platform::Statement scan(ledger, QStringLiteral("SELECT * FROM data"));
    std::size_t bytes = 0;
    while (scan.step()) {
        for (int c = 0; c < scan.columnCount(); ++c)
            bytes += scan.columnUtf8(c).size();
    }
    const double seconds = secondsSince(start);
    if (bytes == 0)
        qFatal("empty scan");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int reps = 3;
    int rows = 100000;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--reps") && i + 1 < args.size())
            reps = std::max(1, args.at(++i).toInt());
        else
            rows = std::max(1, args.at(i).toInt());
    }

    QTemporaryDir dir;
    const QString csvPath = dir.filePath(QStringLiteral("in.csv"));
    const QString ledgerPath = dir.filePath(QStringLiteral("data.mdb"));
    {
        QFile file(csvPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedCsv(rows)) < 0)
            qFatal("cannot write %s", qPrintable(csvPath));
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
    std::vector<double> exports;
    std::vector<double> scans;
    for (int r = 0; r < reps; ++r) {
        scans.push_back(timeScan(ledger));
        exports.push_back(timeExport(shown, dir.filePath(QStringLiteral("out.csv"))));
    }

    const double scan = median(scans);
    std::printf("rows %d, %d repetitions (median)\n", rows, reps);
    std::printf("  plain scan     %8.3f s\n", scan);
    std::printf("  import         %8.3f s  (%.1f scans)\n", median(imports), median(imports) / scan);
    std::printf("  export         %8.3f s  (%.1f scans)\n", median(exports), median(exports) / scan);
    std::printf("figure import_s_%d %.3f\n", rows, median(imports));
    std::printf("figure export_s_%d %.3f\n", rows, median(exports));
    return 0;
}
