// Times a year of WeChat Pay in the file it comes in today: a workbook of 10,000 rows inside its
// ZipCrypto ZIP is unpacked in memory, its sheet read, its rows filed under the family's categories
// against a ledger of 5,000 entries and checked, and the preview filled and shown (offscreen):
// everything between choosing the file and seeing the preview, the password given at once. The
// goal is under 1 second.
//
// Usage: bench_xlsx [--reps N] [ROWS]   (default: 5 repetitions of 10000 rows; the median counts)
#include "benchsupport.h"

#include "billfiles.h"
#include "filemaker.h"
#include "gui/importpreview.h"
#include "import/billcategories.h"
#include "import/importpipeline.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"
#include "ledger/entryrules.h"
#include "ui_importpreview.h"

#include "platform/core/sqlite.h"

#include <QFile>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

using filemaker::number;
using filemaker::shared;
using filemaker::Style;

const QStringList kCategories{QStringLiteral("家庭支出"), QStringLiteral("店铺收入"), QStringLiteral("工资收入"),
                              QStringLiteral("餐饮"), QStringLiteral("交通")};

// A year of made-up rows from a fixed seed, as the 2026 workbook writes them: times as serials in a
// date format (one in ten as text), amounts as numbers in a currency format.
QByteArray yearOfWechat(int rows)
{
    static const char* const shops[] = {"示例面馆", "示例超市", "示例书店", "示例药房", "示例加油站", "示例影院",
                                        "示例菜场", "示例水果店", "示例快递", "示例物业", "/"};
    static const char* const goods[] = {"牛肉面", "纸巾", "图书", "感冒药", "92号汽油", "电影票",
                                        "蔬菜", "苹果", "快递费", "物业费", "停车费"};
    std::mt19937 random(20260301u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QList<filemaker::Row> sheet;
    sheet.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const int pick = uniform(0, 10);
        const int draw = uniform(0, 99);
        const QString kind = draw < 80 ? QStringLiteral("支出") : draw < 95 ? QStringLiteral("收入") : QStringLiteral("/");
        // 2026-01-01 is day 46023 of the spreadsheet calendar.
        const double serial = 46023 + uniform(0, 364) + uniform(0, 86399) / 86400.0;
        const filemaker::Cell time = uniform(0, 9) == 0
                                         ? shared(QStringLiteral("2026-%1-%2 12:00:00")
                                                      .arg(uniform(1, 12), 2, 10, QChar(u'0'))
                                                      .arg(uniform(1, 28), 2, 10, QChar(u'0')))
                                         : number(QString::number(serial, 'g', 17), Style::DateTime);
        const QString amount = QStringLiteral("%1.%2").arg(uniform(0, 3000)).arg(uniform(0, 99), 2, 10, QChar(u'0'));
        sheet.append(billfiles::wechatRow(time, QStringLiteral("商户消费"), QString::fromUtf8(shops[pick]),
                                          QString::fromUtf8(goods[pick]), kind, number(amount, Style::Currency),
                                          QStringLiteral("42000%1").arg(i, 12, 10, QChar(u'0'))));
    }
    return filemaker::zip({{billfiles::kWechatXlsx, billfiles::wechatWorkbook(sheet, true), {}, 0}},
                          filemaker::Encryption::ZipCrypto, billfiles::kPassword);
}

// From the chosen file to the shown preview; returns the seconds and the rows through `shown`.
double timeToPreview(const QString& zipPath, const platform::Database& ledger, int& shown)
{
    const bench::Clock::time_point start = bench::Clock::now();
    const importtable::PasswordPrompt typedAtOnce = [](const QString&, const std::function<bool(const QByteArray&)>& tryPassword) {
        return tryPassword(billfiles::kPassword);
    };
    importpipeline::ChosenFile chosen = importpipeline::ChosenFile::atPath(zipPath);
    chosen.name = billfiles::kWechatZip;
    std::optional<importpipeline::Prepared> prepared
        = importpipeline::prepareImport({chosen}, ledger, [] { return kCategories; }, typedAtOnce);
    if (!prepared)
        throw std::runtime_error("the password was refused");
    importrows::Source& source = prepared->source;
    {
        ImportPreview preview(source, nullptr, prepared->categories);
        preview.show();
        QCoreApplication::processEvents();
        shown = preview.ui->TableRows->model()->rowCount();
    }
    return bench::millisecondsSince(start) / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Application app(argc, argv);
    return bench::runBenchmark("bench_xlsx [--reps N] [ROWS]", {5, {10000}}, 1, 1, [](const bench::RunSize& size) {
        const int rows = size.rows.front();
        bench::LedgerFolder folder(5000);
        const QString zipPath = folder.path() + QStringLiteral("/bill.zip");
        {
            const QByteArray zip = yearOfWechat(rows);
            QFile file(zipPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size())
                throw std::runtime_error("cannot write " + zipPath.toStdString());
        }
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        std::vector<double> seconds;
        int shown = 0;
        for (int r = 0; r < size.repetitions; ++r)
            seconds.push_back(timeToPreview(zipPath, ledger, shown));
        if (shown != rows)
            throw std::runtime_error("the preview shows " + std::to_string(shown) + " of " + std::to_string(rows) + " rows");
        const bench::Summary summary = bench::summarise(seconds);
        std::printf("WeChat Pay workbook of %d rows in its ZipCrypto ZIP, ledger of 5000 entries, %d repetitions (s)\n",
                    rows, size.repetitions);
        std::printf("  unpacked, read, categorised, previewed   best %.3f   median %.3f\n", summary.best, summary.median);
        std::printf("figure xlsx_import_s_%d %.3f\n", rows, summary.median);
    });
}
