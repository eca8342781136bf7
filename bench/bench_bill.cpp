// Times a generated bill of 10,000 rows as "导入文件" takes it. First reading alone: decoding the
// file's bytes and turning every row into an entry. Then the whole import: the file read and
// decoded, the rows read and checked against a ledger of 5,000 entries, the preview window
// filled and shown (offscreen), and every row written in one transaction. The Alipay bill is in
// code page 936, the slower decoding; the WeChat bill is UTF-8 with a mark. The goal is the whole
// import of 10,000 rows within 2 seconds.
//
// Usage: bench_bill [--reps N] [ROWS]   (default: 5 repetitions of 10000 rows; the median counts)
#include "gui/importpreview.h"
#include "import/billcategories.h"
#include "import/billimport.h"
#include "import/csv.h"
#include "import/importpipeline.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"
#include "ledger/entryrules.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerfile.h"
#include "ledger/ledgerservice.h"
#include "ui_importpreview.h"

#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The family's list the bill rows are filed under.
const QStringList kCategories{QStringLiteral("家庭支出"), QStringLiteral("店铺收入"), QStringLiteral("工资收入")};

enum class Service { Alipay, WeChat };

// A bill of `rows` made-up rows from a fixed seed: mostly payments, some income, some rows that
// are skipped (不计收支, closed), goods texts that need quotes, amounts with and without cents.
QByteArray generateBill(Service service, int rows)
{
    static const char* const shops[] = {"示例面馆", "示例超市", "示例书店", "示例药房", "示例加油站", "示例影院",
                                        "示例菜场", "示例水果店", "示例快递", "示例物业"};
    static const char* const goods[] = {"牛肉面", "纸巾,抽纸", "图书《示例》", "感冒药", "92号汽油", "电影票",
                                        "蔬菜", "苹果\"红富士\"", "快递费", "物业费"};
    static const char* const categories[] = {"餐饮美食", "日用百货", "文化休闲", "医疗健康", "交通出行", "其他"};
    std::mt19937 random(20240105u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    QStringList lines;
    if (service == Service::Alipay) {
        lines << QStringLiteral("导出信息：") << QStringLiteral("共%1笔记录").arg(rows)
              << QStringLiteral("------------------------支付宝  电子客户回单------------------------")
              << QStringLiteral("交易时间            ,交易分类     ,交易对方      ,对方账号    ,商品说明    ,收/支   ,"
                                "金额    ,收/付款方式   ,交易状态\t,交易订单号  ,商家订单号   ,备注   ,");
    } else {
        lines << QStringLiteral("微信支付账单明细,,,,,,,,,,") << QStringLiteral("共%1笔记录,,,,,,,,,,").arg(rows)
              << QStringLiteral("----------------------微信支付账单明细列表--------------------,,,,,,,,,,")
              << QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注");
    }
    for (int i = 0; i < rows; ++i) {
        const int pick = uniform(0, 9);
        const int draw = uniform(0, 99);
        const QString kind = draw < 75 ? QStringLiteral("支出")
                             : draw < 90 ? QStringLiteral("收入")
                             : service == Service::Alipay ? QStringLiteral("不计收支") : QStringLiteral("/");
        const QString status = uniform(0, 49) == 0
            ? (service == Service::Alipay ? QStringLiteral("交易关闭") : QStringLiteral("已全额退款"))
            : (service == Service::Alipay ? QStringLiteral("交易成功") : QStringLiteral("支付成功"));
        const QString amount = QStringLiteral("%1%2.%3")
                                   .arg(service == Service::WeChat ? QStringLiteral("¥") : QString())
                                   .arg(uniform(0, 3000))
                                   .arg(uniform(0, 99), 2, 10, QChar(u'0'));
        const QString time = QStringLiteral("2024-%1-%2 %3:%4:%5")
                                 .arg(uniform(1, 12), 2, 10, QChar(u'0'))
                                 .arg(uniform(1, 28), 2, 10, QChar(u'0'))
                                 .arg(uniform(0, 23), 2, 10, QChar(u'0'))
                                 .arg(uniform(0, 59), 2, 10, QChar(u'0'))
                                 .arg(uniform(0, 59), 2, 10, QChar(u'0'));
        const QString order = QStringLiteral("20240105%1\t").arg(i, 12, 10, QChar(u'0'));
        const QString shop = QString::fromUtf8(shops[pick]);
        const QString item = csv::quoted(QString::fromUtf8(goods[pick]));
        const QString category = QString::fromUtf8(categories[uniform(0, 5)]);
        QStringList cells;
        if (service == Service::Alipay)
            cells << time << category << shop << QStringLiteral("/") << item << kind << amount << QStringLiteral("余额")
                  << status << order << order << QString() << QString();
        else
            cells << time << QStringLiteral("商户消费") << shop << item << kind << amount << QStringLiteral("零钱")
                  << status << order << QStringLiteral("/") << QStringLiteral("/");
        lines << cells.join(u',');
    }
    return platform::encodeTextLines(lines, service == Service::Alipay ? platform::TextEncoding::Ansi
                                                                       : platform::TextEncoding::Utf8);
}

struct Timing {
    double best = 0;
    double median = 0;
    std::size_t rows = 0;
};

Timing timingOf(std::vector<double> seconds, std::size_t rows)
{
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    return {seconds.front(), n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2, rows};
}

Timing measure(const QByteArray& bytes, int repetitions)
{
    std::vector<double> seconds;
    std::size_t rows = 0;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = Clock::now();
        const auto bill = billimport::readBill(importtable::fromText({}, platform::decodeForeignText(bytes)).cells);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        rows = bill ? bill->rows.size() : 0;
    }
    return timingOf(std::move(seconds), rows);
}

// A ledger of a few years of typed entries, which the bill's names are checked against.
void createLedger(const QString& path)
{
    QFile::remove(path);
    QString error;
    if (!ledgerfile::createIfMissing(path, &error))
        qFatal("%s", qPrintable(error));
    platform::Database ledger;
    ledger.openExisting(path);
    platform::Transaction transaction(ledger);
    for (int i = 0; i < 5000; ++i) {
        entrytable::insert(ledger, {QStringLiteral("项目%1").arg(i), QStringLiteral("家庭支出"),
                                            QStringLiteral("2023/%1/%2").arg(i % 12 + 1).arg(i % 28 + 1),
                                            QStringLiteral("支出"), QString::number(i % 500), QString()});
    }
    transaction.commit();
}

// The whole import of the bill at `billPath` into a fresh ledger at `ledgerPath`; returns the
// seconds it took and the rows written through `written`.
double timeImport(const QString& billPath, const QString& ledgerPath, int& written)
{
    createLedger(ledgerPath);
    platform::Database ledger;
    ledger.openExisting(ledgerPath);
    LedgerService service;
    service.setDatabase(&ledger);

    const auto start = Clock::now();
    std::optional<importpipeline::Prepared> prepared = importpipeline::prepareImport(
        {importpipeline::ChosenFile::atPath(billPath)}, ledger, [] { return kCategories; });
    if (!prepared)
        qFatal("the import was cancelled");
    importrows::Source& source = prepared->source;
    {
        // The preview as the user sees it before "导入": filled, laid out and painted.
        ImportPreview preview(source);
        preview.show();
        QCoreApplication::processEvents();
        if (preview.ui->TableRows->model()->rowCount() != int(source.rows.size()))
            qFatal("the preview shows %d of %zu rows", preview.ui->TableRows->model()->rowCount(), source.rows.size());
    }
    written = ledgertransfer::writeRows(service, source.rows);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Timing measureImport(const QByteArray& bytes, int repetitions, const QTemporaryDir& dir)
{
    const QString billPath = dir.filePath(QStringLiteral("bill.csv"));
    {
        QFile file(billPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(billPath));
    }
    std::vector<double> seconds;
    int written = 0;
    for (int r = 0; r < repetitions; ++r)
        seconds.push_back(timeImport(billPath, dir.filePath(QStringLiteral("data.mdb")), written));
    return timingOf(std::move(seconds), std::size_t(written));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    int repetitions = 5;
    int rows = 10000;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        bool ok = false;
        if (arguments.at(i) == QStringLiteral("--reps") && i + 1 < arguments.size())
            repetitions = arguments.at(++i).toInt(&ok);
        else
            rows = arguments.at(i).toInt(&ok);
        if (!ok || repetitions < 1 || rows < 1) {
            std::fprintf(stderr, "usage: bench_bill [--reps N] [ROWS]\n");
            return 2;
        }
    }

    const QByteArray alipayBill = generateBill(Service::Alipay, rows);
    const QByteArray wechatBill = generateBill(Service::WeChat, rows);
    const Timing alipay = measure(alipayBill, repetitions);
    const Timing wechat = measure(wechatBill, repetitions);
    if (alipay.rows != std::size_t(rows) || wechat.rows != std::size_t(rows)) {
        std::fprintf(stderr, "bench_bill: read %zu and %zu rows of %d\n", alipay.rows, wechat.rows, rows);
        return 1;
    }
    std::printf("decode + read of a %d-row bill, %d repetitions (s)\n", rows, repetitions);
    std::printf("%-28s  %8s  %8s\n", "bill", "best", "median");
    std::printf("%-28s  %8.3f  %8.3f\n", "alipay, code page 936", alipay.best, alipay.median);
    std::printf("%-28s  %8.3f  %8.3f\n", "wechat, UTF-8 with mark", wechat.best, wechat.median);

    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    const Timing alipayImport = measureImport(alipayBill, repetitions, dir);
    const Timing wechatImport = measureImport(wechatBill, repetitions, dir);
    // About one row in eight is skipped (不计收支, closed or refunded); the rest must be written.
    for (const Timing* import : {&alipayImport, &wechatImport}) {
        if (import->rows == 0 || import->rows >= std::size_t(rows)) {
            std::fprintf(stderr, "bench_bill: the import wrote %zu rows of %d\n", import->rows, rows);
            return 1;
        }
    }
    std::printf("\nwhole import of a %d-row bill into a ledger of 5000 entries (s)\n", rows);
    std::printf("%-28s  %8s  %8s  %8s\n", "bill", "best", "median", "written");
    std::printf("%-28s  %8.3f  %8.3f  %8zu\n", "alipay, code page 936", alipayImport.best, alipayImport.median,
                alipayImport.rows);
    std::printf("%-28s  %8.3f  %8.3f  %8zu\n", "wechat, UTF-8 with mark", wechatImport.best, wechatImport.median,
                wechatImport.rows);
    std::printf("figure bill_read_s_%d %.3f\n", rows, std::max(alipay.median, wechat.median));
    std::printf("figure bill_import_s_%d %.3f\n", rows, std::max(alipayImport.median, wechatImport.median));
    return 0;
}
