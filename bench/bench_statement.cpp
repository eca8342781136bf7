// The bills a family gets beside its payment services: a 1,000-row bank statement in PDF from the
// chosen file to the preview, and the rule for one purchase in two files for 10,000 imported rows
// against a ledger of 200,000 entries, reading the ledger included.

#include "benchsupport.h"

#include "statementfiles.h"

#include "gui/importpreview.h"
#include "import/duplicaterule.h"
#include "import/importpipeline.h"
#include "ui_importpreview.h"

#include "platform/core/convert.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QStringList kCategories{u"家庭支出"_s, u"工资收入"_s};

QByteArray statementPdf(int rows)
{
    QList<QStringList> table;
    for (int i = 0; i < rows; ++i) {
        table.append({u"2026-%1-%2"_s.arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i % 28 + 1, 2, 10, QChar(u'0')), u"CNY"_s,
                      u"-%1.%2"_s.arg(i % 900 + 1).arg(i % 100, 2, 10, QChar(u'0')), u"1,000.00"_s, u"快捷支付"_s,
                      u"商户%1"_s.arg(i)});
    }
    return filemaker::pdfStatement({u"招商银行交易流水"_s, u"账号: 6214830000001111"_s},
                                   {u"记账日期"_s, u"货币"_s, u"交易金额"_s, u"联机余额"_s, u"交易摘要"_s, u"对手信息"_s}, table,
                                   {40, 150, 260, 370, 480, 590});
}

// From the chosen file to the preview shown, as the user waits for it.
double timePdfImport(const QString& pdfPath, const platform::Database& ledger, int rows)
{
    const auto start = bench::Clock::now();
    std::optional<importpipeline::Prepared> prepared
        = importpipeline::prepareImport({importpipeline::ChosenFile::atPath(pdfPath)}, ledger, [] { return kCategories; });
    if (!prepared || prepared->source.rows.size() != std::size_t(rows))
        qFatal("the statement gave %zu rows of %d", prepared ? prepared->source.rows.size() : 0, rows);
    ImportPreview preview(prepared->source);
    preview.show();
    QCoreApplication::processEvents();
    if (preview.ui->TableRows->model()->rowCount() != rows)
        qFatal("the preview shows %d rows of %d", preview.ui->TableRows->model()->rowCount(), rows);
    return std::chrono::duration<double>(bench::Clock::now() - start).count();
}

// A ledger of `entries` entries as earlier imports left them: names with their moments, remarks
// with the payment method and the order number; every 20th of them the purchase of an imported row.
void fillImportedLedger(const QString& path, int entries)
{
    bench::createLedger(path);
    bench::LedgerRows rows(path);
    const QDate first(2020, 1, 1);
    for (int i = 0; i < entries; ++i) {
        const QDateTime when(first.addDays(i / 100), QTime(8 + i % 12, i % 60, i % 59));
        rows.add(Entry{u"商户%1 "_s.arg(i % 5000) + platform::dateText(when.date()) + u' ' + when.time().toString(u"HH:mm:ss"_s),
                       u"家庭支出"_s, platform::dateText(when.date()), u"支出"_s, QString::number(i % 500 + 1),
                       u"商品; 招商银行信用卡(1234); 42000%1"_s.arg(i, 8, 10, QChar(u'0'))});
    }
    rows.commit();
}

// `count` rows of a 京东 export, a WeChat bill and a card statement; every 20th repeats an entry's
// purchase of fillImportedLedger, the others come in pairs of one purchase in two files.
std::vector<importrows::Row> importedRows(int count, int entries)
{
    using Origin = importrows::Row::Origin;
    std::vector<importrows::Row> rows(static_cast<std::size_t>(count));
    const QDate first(2020, 1, 1);
    for (int i = 0; i < count; ++i) {
        importrows::Row& row = rows[std::size_t(i)];
        const int entry = (i * 20) % entries;
        const bool repeat = i % 20 == 0;
        // Two rows after each other (a 京东 order and its WeChat payment, say) are one purchase.
        const int pair = i / 2;
        const QDateTime when = repeat ? QDateTime(first.addDays(entry / 100), QTime(8 + entry % 12, entry % 60, entry % 59))
                                      : QDateTime(QDate(2027, 1, 1).addDays(pair / 25), QTime(9, pair % 60));
        const int kind = i % 3;
        row.origin = kind == 0 ? Origin::Platform : kind == 1 ? Origin::PaymentBill : Origin::Statement;
        row.sourceName = kind == 0 ? u"京东"_s : kind == 1 ? u"微信"_s : u"招商银行"_s;
        row.account = kind == 2 ? u"招商银行信用卡 (尾号 1234)"_s : u"招商银行信用卡(1234)"_s;
        row.kind = u"支出"_s;
        row.fen = repeat ? qint64(entry % 500 + 1) * 100 : qint64(pair % 97 + 1) * 137;
        row.amount = QString::number((*row.fen + 50) / 100);
        row.moment = when;
        row.dateText = platform::dateText(when.date());
        row.itemName = u"导入%1"_s.arg(i);
        if (repeat)
            row.orders = {u"42000%1"_s.arg(entry, 8, 10, QChar(u'0'))};
        else
            row.orders = {u"JD%1"_s.arg(pair, 8, 10, QChar(u'0'))};
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    bench::preferOffscreen();
    bench::Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return bench::runBenchmark("bench_statement [--reps N]", {5, {}}, 0, 0, [](const bench::RunSize& size) {
        QTemporaryDir dir;
        if (!dir.isValid())
            qFatal("no temporary folder");

        constexpr int kPdfRows = 1000;
        const QString pdfPath = dir.filePath(u"statement.pdf"_s);
        {
            QFile file(pdfPath);
            const QByteArray bytes = statementPdf(kPdfRows);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(pdfPath));
        }
        const QString smallLedger = dir.filePath(u"small.mdb"_s);
        bench::createLedger(smallLedger);
        platform::Database small;
        small.openExisting(smallLedger);
        std::vector<double> pdfSeconds;
        for (int r = 0; r < size.repetitions; ++r)
            pdfSeconds.push_back(timePdfImport(pdfPath, small, kPdfRows));
        const bench::Summary pdf = bench::summarise(pdfSeconds);

        constexpr int kRows = 10000;
        constexpr int kEntries = 200000;
        const QString bigLedger = dir.filePath(u"data.mdb"_s);
        fillImportedLedger(bigLedger, kEntries);
        platform::Database ledger;
        ledger.openExisting(bigLedger);
        std::vector<double> checkMs;
        int held = 0;
        int merged = 0;
        for (int r = 0; r < size.repetitions; ++r) {
            std::vector<importrows::Row> rows = importedRows(kRows, kEntries);
            const auto start = bench::Clock::now();
            duplicaterule::markDuplicates(rows, duplicaterule::ledgerTrades(ledger, rows));
            checkMs.push_back(bench::millisecondsSince(start));
            held = merged = 0;
            for (const importrows::Row& row : rows) {
                held += !row.duplicateOf.isEmpty() && !row.merged;
                merged += row.merged;
            }
        }
        // Every 20th row repeats an entry: the rule must find at least those.
        if (held < kRows / 20)
            qFatal("the rule held back %d rows, fewer than the %d repeated", held, kRows / 20);
        const bench::Summary check = bench::summarise(checkMs);

        std::printf("%-52s  %8s  %8s\n", "", "best", "median");
        std::printf("%-52s  %8.3f  %8.3f\n", "1,000-row PDF statement into the preview (s)", pdf.best, pdf.median);
        std::printf("%-52s  %8.1f  %8.1f\n", "duplicate rule, 10,000 rows vs 200,000 entries (ms)", check.best, check.median);
        std::printf("held back %d, merged %d\n", held, merged);
        std::printf("figure pdf_statement_import_s_1000 %.3f\n", pdf.median);
        std::printf("figure duplicate_check_ms_10000_200000 %.1f\n", check.median);
    });
}
