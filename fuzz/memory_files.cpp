// Writes the files whose import the README measures for peak memory (`import_once` under
// `/usr/bin/time -v`) into FOLDER: the degenerate tables (millions of one-character rows, a table
// of empty cells, the densest table the import takes) and a year of each service's bill as it is
// sent (Alipay's CSV in GB18030, WeChat Pay's workbook in its ZipCrypto ZIP). All made up, from a
// fixed seed, so that the figures can be measured again on the same files.
#include "billfiles.h"
#include "filemaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>

namespace {

using namespace Qt::StringLiterals;

// The same year of WeChat Pay, as the 2026 workbook writes it: times as serials, amounts as numbers.
QList<filemaker::Row> wechatYear(int rows)
{
    static const char* const shops[] = {"示例面馆", "示例超市", "示例书店", "示例药房", "示例加油站", "/"};
    static const char* const goods[] = {"牛肉面", "纸巾", "图书", "感冒药", "92号汽油", "停车费"};
    std::mt19937 random(20260302u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QList<filemaker::Row> sheet;
    for (int i = 0; i < rows; ++i) {
        const int pick = uniform(0, 5);
        const QString serial = QString::number(46023 + uniform(0, 364)) + u'.' + QString::number(uniform(100000, 999999));
        const QString amount = QString::number(uniform(1, 3000)) + u'.' + QString::number(uniform(10, 99));
        sheet.append(billfiles::wechatRow(filemaker::number(serial, filemaker::Style::DateTime), u"商户消费"_s,
                                          QString::fromUtf8(shops[pick]), QString::fromUtf8(goods[pick]),
                                          uniform(0, 9) == 0 ? u"收入"_s : u"支出"_s,
                                          filemaker::number(amount, filemaker::Style::Currency),
                                          u"42000"_s + QString::number(1000000 + i)));
    }
    return sheet;
}

// `count` lines of `line` under `header`, LF ends.
QByteArray repeated(const QByteArray& header, const QByteArray& line, int count)
{
    QByteArray bytes = header;
    bytes.reserve(header.size() + line.size() * count);
    for (int i = 0; i < count; ++i)
        bytes += line;
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: memory_files FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    bool failed = false;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", name);
            failed = true;
        }
    };
    // 10 MB: the ledger's header, then 4,999,999 rows of one character.
    write("tiny-rows.csv", repeated("\xE9\xA1\xB9\xE7\x9B\xAE\xE5\x90\x8D\xE7\xA7\xB0\n", "a\n", 4'999'999));
    // 5.5 MB: a header of ten columns, then 499,999 rows of ten empty cells.
    write("empty-cells.csv",
          repeated("\xE9\xA1\xB9\xE7\x9B\xAE\xE5\x90\x8D\xE7\xA7\xB0,b,c,d,e,f,g,h,i,j\n", ",,,,,,,,,\n", 499'999));
    // Just below the floor of records the import takes: 99,999 rows of one character.
    write("tiny-rows-99999.csv", repeated("\xE9\xA1\xB9\xE7\x9B\xAE\xE5\x90\x8D\xE7\xA7\xB0\n", "a\n", 99'999));
    // The densest table the import takes: 333,000 records of 15 cells, 16 characters a record.
    write("dense-15-cells.csv",
          repeated("\xE9\xA1\xB9\xE7\x9B\xAE\xE5\x90\x8D\xE7\xA7\xB0,b,c,d,e,f,g,h,i,j,k,l,m,n,o\n", "a,,,,,,,,,,,,,,\n", 333'000));
    // A year of each service's bill, 10,000 rows.
    write("alipay-year.csv", billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, true, billfiles::alipayYear(10'000))));
    write("wechat-year.zip", filemaker::zip({{billfiles::kWechatXlsx, billfiles::wechatWorkbook(wechatYear(10'000), true), {}, 0}},
                                            filemaker::Encryption::ZipCrypto, billfiles::kPassword));
    return failed ? 1 : 0;
}
