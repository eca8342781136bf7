// Writes the seed inputs of fuzz_import into the folder given: the services' bills as files (mode
// 0), a workbook as its parts (mode 1) and as a file, bills inside password ZIPs (mode 2), and the
// ledger's own CSV. All made up.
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
    // The only argument is the output folder; any other count prints the usage and exits with
    // status 2 before anything is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_import_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    // Every seed file is one mode byte followed by the payload; a file that cannot be opened or
    // written is reported on stderr, the other seeds are still written, and the exit status stays
    // 0.
    const auto write = [&folder](const char* name, char mode, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1, mode) + bytes) < 0)
            std::fprintf(stderr, "cannot write %s\n", name);
    };
    using namespace billfiles;
    // Built once because the same bytes go into the plain seed, both ZIP seeds and the mode 2 AES
    // seed.
    const QByteArray alipay = gbk(alipayLines(kAlipay2024, false));
    const QByteArray wechatCsv = platform::encodeTextLines(
        {QStringLiteral("微信支付账单明细,,,,,,,,,,"), QStringLiteral("共2笔记录,,,,,,,,,,"),
         QStringLiteral("----------------------微信支付账单明细列表--------------------,,,,,,,,,,"),
         QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注"),
         QStringLiteral("2026-03-02 12:30:45,商户消费,示例面馆,\"牛肉面,大碗\",支出,¥28.16,零钱,支付成功,4200000001\t,10001\t,/"),
         QStringLiteral("2026-03-03 08:00:00,微信红包,李四,/,收入,¥8.00,零钱,已退款2笔(￥5.00),1000050002\t,/,/")},
        platform::TextEncoding::Utf8);
    // Starts with the UTF-8 byte order mark, ends lines with CRLF, and carries a quoted field
    // holding a comma, a note that begins with an apostrophe and an equals sign, and a quoted note
    // holding a line break.
    const QByteArray ledgerCsv = QByteArrayLiteral("\xEF\xBB\xBF编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注\r\n"
                                                   "1,大米,家庭支出,2026/3/1,支出,120,'=1+1\r\n2,\"工资,三月\",工资收入,2026/3/5,收入,8000,\"\r\n\"\r\n");
    write("alipay-2024", 0, alipay);
    write("alipay-2026-07", 0, gbk(alipayLines(kAlipay2025, true)));
    write("wechat-csv", 0, wechatCsv);
    write("ledger-csv", 0, ledgerCsv);
    write("wechat-xlsx", 0, wechatWorkbook(wechatMarch(true), true));
    write("alipay-zip-aes", 0, filemaker::zip({{kAlipayCsv, alipay, {}, 0}}, filemaker::Encryption::Aes256, kPassword));
    write("two-entries-zip", 0, filemaker::zip({{kAlipayCsv, alipay, {}, 0}, {QStringLiteral("a.csv"), ledgerCsv, {}, 0}}));

    // The parts in the order the harness unpacks them: sheet, shared strings, styles, workbook, relationships.
    for (const bool layout2026 : {false, true}) {
        QByteArray parts[5];
        for (const filemaker::ZipFile& part : filemaker::workbookParts(wechatSheet(wechatMarch(layout2026), layout2026), 11)) {
            static const QStringList order{QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
                                           QStringLiteral("xl/styles.xml"), QStringLiteral("xl/workbook.xml"),
                                           QStringLiteral("xl/_rels/workbook.xml.rels")};
            // A part whose name is not in the list is dropped, and a listed part that never comes
            // stays an empty array.
            const qsizetype at = order.indexOf(part.name);
            if (at >= 0)
                parts[at] = part.bytes;
        }
        QByteArray joined;
        for (int i = 0; i < 5; ++i)
            joined += (i ? QByteArray(1, '\0') : QByteArray()) + parts[i];
        write(layout2026 ? "wechat-parts-2026" : "wechat-parts-2025", 1, joined);
    }
    // The byte after the mode pairs the payload with an encryption, 0 for the ZipCrypto seed and 1
    // for the AES seeds, as their names show.
    write("zipcrypto-wechat-csv", 2, QByteArray(1, '\0') + wechatCsv);
    write("aes-alipay", 2, QByteArray(1, '\1') + alipay);
    return 0;
}
