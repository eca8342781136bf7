// Writes the seed inputs of the fuzz targets into FOLDER/import, FOLDER/xlsx, FOLDER/zip,
// FOLDER/textfile and FOLDER/csvroundtrip (the bills' text and ZIPs as bytes for those two). For
// fuzz_import: the services' bills as files (mode 0; Alipay's 2024, July 2026 and 2021-2023 app
// layouts, WeChat's CSV and workbook, the ledger's own CSV), AES ZIPs of libzip and, where the 7z
// program is installed, AE-2 ZIPs of 7-Zip (stored and deflated), a workbook as its parts (mode 1)
// and bills inside password ZIPs (mode 2). For fuzz_zip: entries to pack (one of each kind) and the
// 7-Zip ZIPs as they stand. For fuzz_xlsx: a few choices of cells. All made up.
#include "billfiles.h"
#include "filemaker.h"

#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const QDir top(QString::fromLocal8Bit(argv[1]));
    for (const char* target : {"import", "xlsx", "zip", "textfile", "csvroundtrip"})
        QDir().mkpath(top.filePath(QString::fromLatin1(target)));
    bool failed = false;
    const auto write = [&](const char* target, const char* name, const QByteArray& bytes) {
        QFile file(top.filePath(QString::fromLatin1(target) + u'/' + QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0) {
            std::fprintf(stderr, "cannot write %s/%s\n", target, name);
            failed = true;
        }
    };
    const auto import = [&](const char* name, char mode, const QByteArray& bytes) { write("import", name, QByteArray(1, mode) + bytes); };

    using namespace billfiles;
    const QByteArray alipay = gbk(alipayLines(kAlipay2024, false));
    const QByteArray alipay2021 = gbk(alipay2021Lines(alipay2021May()));
    const QByteArray wechatCsv = platform::encodeTextLines(
        {QStringLiteral("微信支付账单明细,,,,,,,,,,"), QStringLiteral("微信昵称：[测试],,,,,,,,,,"), QStringLiteral("共2笔记录,,,,,,,,,,"),
         QStringLiteral("----------------------微信支付账单明细列表--------------------,,,,,,,,,,"),
         QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注"),
         QStringLiteral("2026-03-02 12:30:45,商户消费,示例面馆,\"牛肉面,大碗\",支出,¥28.16,零钱,支付成功,4200000001\t,10001\t,/"),
         QStringLiteral("2026-03-03 08:00:00,微信红包,李四,/,收入,¥8.00,零钱,已退款2笔(￥5.00),1000050002\t,/,/")},
        platform::TextEncoding::Utf8);
    const QByteArray ledgerCsv = QByteArrayLiteral("\xEF\xBB\xBF编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注\r\n"
                                                   "1,大米,家庭支出,2026/3/1,支出,120,'=1+1\r\n2,\"工资,三月\",工资收入,2026/3/5,收入,8000,\"\r\n\"\r\n");
    import("alipay-2024", 0, alipay);
    import("alipay-2026-07", 0, gbk(alipayLines(kAlipay2025, true)));
    import("alipay-2021-app", 0, alipay2021);
    import("wechat-csv", 0, wechatCsv);
    import("ledger-csv", 0, ledgerCsv);
    import("wechat-xlsx", 0, wechatWorkbook(wechatMarch(true), true));
    import("alipay-zip-aes", 0, filemaker::zip({{kAlipayCsv, alipay, {}, 0}}, filemaker::Encryption::Aes256, kPassword));
    import("alipay-2021-zip-ae2", 0,
           filemaker::withoutAesCrc(filemaker::zip({{kAlipayCsv, alipay2021, {}, 0}}, filemaker::Encryption::Aes256, kPassword)));
    import("two-entries-zip", 0, filemaker::zip({{kAlipayCsv, alipay, {}, 0}, {QStringLiteral("a.csv"), ledgerCsv, {}, 0}}));

    // The parts in the order the harness unpacks them: sheet, shared strings, styles, workbook, relationships.
    for (const bool layout2026 : {false, true}) {
        QByteArray parts[5];
        for (const filemaker::ZipFile& part : filemaker::workbookParts(wechatSheet(wechatMarch(layout2026), layout2026), 11)) {
            static const QStringList order{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
                                           QStringLiteral("xl/styles.xml"), QStringLiteral("xl/workbook.xml"),
                                           QStringLiteral("xl/_rels/workbook.xml.rels")};
            const qsizetype at = order.indexOf(part.name);
            if (at >= 0)
                parts[at] = part.bytes;
        }
        QByteArray joined;
        for (int i = 0; i < 5; ++i)
            joined += (i ? QByteArray(1, '\0') : QByteArray()) + parts[i];
        import(layout2026 ? "wechat-parts-2026" : "wechat-parts-2025", 1, joined);
    }
    import("zipcrypto-wechat-csv", 2, QByteArray(1, '\0') + wechatCsv);
    import("aes-alipay", 2, QByteArray(1, '\1') + alipay);
    import("aes-alipay-2021", 2, QByteArray(1, '\1') + alipay2021);

    // fuzz_textfile and fuzz_csvroundtrip read any bytes: the bills as text, and a ZIP.
    for (const char* target : {"textfile", "csvroundtrip"}) {
        write(target, "alipay-2021-app", alipay2021);
        write(target, "wechat-csv", wechatCsv);
        write(target, "ledger-csv", ledgerCsv);
        write(target, "alipay-2021-zip-ae2",
              filemaker::withoutAesCrc(filemaker::zip({{kAlipayCsv, alipay2021, {}, 0}}, filemaker::Encryption::Aes256, kPassword)));
    }

    // fuzz_zip: the choice byte (encryption, packing, AES form), the count and damages, the entries.
    const auto zipSeed = [&](const char* name, int choice, const QByteArray& entry) {
        // One entry, no damage.
        write("zip", name, QByteArray(1, char(choice)) + QByteArray(2, '\0') + entry);
    };
    zipSeed("plain-deflate", 0, alipay);
    zipSeed("zipcrypto-store", 1 + 3, wechatCsv);
    zipSeed("aes-libzip", 2, alipay2021);
    zipSeed("aes-ae2-crc0-store", 2 + 3 + 6, alipay2021);
    zipSeed("aes-ae1", 2 + 12, alipay);
    zipSeed("aes-short", 2, QByteArrayLiteral("1,2\r\n"));

    if (filemaker::haveSevenZip()) {
        for (const auto packing : {filemaker::Packing::Store, filemaker::Packing::Deflate}) {
            const bool store = packing == filemaker::Packing::Store;
            const QByteArray made = filemaker::sevenZip({{QStringLiteral("alipay.csv"), alipay2021, {}, 0},
                                                         {QStringLiteral("short.csv"), QByteArrayLiteral("1,2\r\n"), {}, 0}},
                                                        filemaker::Encryption::Aes256, kPassword, packing);
            import(store ? "7z-ae2-store" : "7z-ae2-deflate", 0, made);
            write("zip", store ? "7z-ae2-store" : "7z-ae2-deflate", QByteArray(1, '\x80') + made);
        }
        write("zip", "7z-zipcrypto",
              QByteArray(1, '\x80') + filemaker::sevenZip({{QStringLiteral("w.csv"), wechatCsv, {}, 0}}, filemaker::Encryption::ZipCrypto, kPassword));
    } else {
        std::fprintf(stderr, "no 7z: the seeds of 7-Zip's AE-2 ZIPs are left out\n");
    }

    // fuzz_xlsx: the date system, then rows of cells (kind, format, value bytes).
    write("xlsx", "dates", QByteArray::fromHex("0203" "02" "020600" "5818" "0f" "31323334353637383930313233343536"
                                               "02" "021b00" "5c18" "1e" "3939393939393939393939393939393939393939"));
    write("xlsx", "strings", QByteArray::fromHex("00" "02" "030000" "0c" "e7a4bae4be8be99da2e9a686" "05" "5f783030") + "0D_ok");
    write("xlsx", "numbers", QByteArray::fromHex("01" "01" "030200" "4304" "0a" "31323334" "03" "040900" "05" "10"));
    return failed ? 1 : 0;
}
