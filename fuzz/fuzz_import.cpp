// Any bytes may be chosen for import: reading them as a file of any kind (CSV, a bill, a ZIP, a
// workbook) must never crash, hang or half-read. The first byte picks how the rest is offered:
//   0: as the file itself; a password asked for is answered wrong, then with the seeds' password;
//   1: as the parts of a workbook (sheet, shared strings, styles, workbook, relationships, split at
//      NUL bytes), packed into an .xlsx, so that the sheet reader meets every XML the input holds;
//   2: as the one entry of a password ZIP (byte two: AES-256 or ZipCrypto), opened after one wrong
//      password; unless it is a ZIP itself, it must read exactly as the same bytes chosen as a file.
// Every import then goes on as the window's does: the tables into rows, the family's categories,
// the checks against a ledger.

#include "fuzzsupport.h"

#include "filemaker.h"
#include "import/importpipeline.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"
#include "ledger/ledgerrules.h"

#include "platform/core/errors.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using fuzzsupport::check;

const QByteArray kPassword = QByteArrayLiteral("731942");

struct Read {
    bool refused = false;
    bool cancelled = false;
    QString message;
    std::vector<importtable::Table> tables;
};

// A wrong password that passed the entry's own check (one in 256 for ZipCrypto, one in 65,536 for
// AES) ends the reading as damage does.
bool passedWrong(const Read& read)
{
    return read.refused
           && (read.message.endsWith(QStringLiteral("密码不正确或压缩包已损坏"))
               || read.message.endsWith(QStringLiteral("压缩包已损坏")));
}

// Answers a wrong password, then the right one.
importtable::PasswordPrompt wrongThenRight(int* asked)
{
    return [asked](const QString&, const std::function<bool(const QByteArray&)>& tryPassword) {
        if (asked)
            ++*asked;
        return tryPassword(QByteArrayLiteral("000000")) || tryPassword(kPassword);
    };
}

// Answers the right password at once.
bool rightAtOnce(const QString&, const std::function<bool(const QByteArray&)>& tryPassword)
{
    return tryPassword(kPassword);
}

Read readAs(const QString& name, const QByteArray& bytes, const importtable::PasswordPrompt& prompt)
{
    Read read;
    try {
        std::optional<std::vector<importtable::Table>> tables = importtable::readFile(name, bytes, prompt);
        if (tables)
            read.tables = std::move(*tables);
        else
            read.cancelled = true;
    } catch (const platform::Error& e) {
        check(e.message().startsWith(QStringLiteral("不能导入: ")));
        read.refused = true;
        read.message = e.message();
    }
    return read;
}

bool sameCells(const std::vector<importtable::Table>& a, const std::vector<importtable::Table>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const csv::Table& x = a[i].cells;
        const csv::Table& y = b[i].cells;
        if (x != y || a[i].fromWorkbook != b[i].fromWorkbook
            || x.date1904 != y.date1904 || a[i].head != b[i].head)
            return false;
    }
    return true;
}

// The rows as the preview would show them: the file imported as the window imports it.
void importRows(const QString& name, const QByteArray& bytes)
{
    static const QStringList categories{QStringLiteral("家庭支出"), QStringLiteral("餐饮美食"), QStringLiteral("工资收入")};
    static const fuzzsupport::Ledger ledger({
        {QStringLiteral("示例面馆 2024/1/5 12:00:00"), QStringLiteral("餐饮美食"), QStringLiteral("2024/1/5"), QStringLiteral("支出"), {}, {}},
        {QStringLiteral("工资"), QStringLiteral("工资收入"), QStringLiteral("2024/1/6"), QStringLiteral("收入"), {}, {}}});
    std::optional<importpipeline::Prepared> prepared;
    try {
        prepared = importpipeline::prepareImport({{name, {}, bytes}}, ledger.database(), [] { return categories; }, rightAtOnce);
    } catch (const platform::Error& e) {
        check(e.message().startsWith(QStringLiteral("不能导入: ")));
        return;
    }
    check(prepared.has_value());
    const importrows::Source& source = prepared->source;
    QSet<QString> names{QStringLiteral("示例面馆 2024/1/5 12:00:00"), QStringLiteral("工资")};
    for (const importrows::Row& row : source.rows) {
        if (row.billRow)
            check(categories.contains(row.category));
        if (!row.skipReason.isEmpty())
            continue;
        // What would be written: a name of its own, a kind that counts, an amount the totals read.
        check(!row.itemName.isEmpty() && !names.contains(row.itemName));
        names.insert(row.itemName);
        check(ledgerrules::kindOf(row.kind) != ledgerrules::Kind::Neither);
        ledgerrules::amountOf(row.amount); // throws, and so aborts the run, for an amount the totals cannot read
    }
}

QByteArray workbookOf(const QByteArray& input)
{
    const QList<QByteArray> parts = input.split('\0');
    static const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
    QList<filemaker::ZipFile> files;
    for (int i = 0; i < 5; ++i) {
        if (i < parts.size() || i == 3)
            files.append({QString::fromLatin1(names[i]), i < parts.size() ? parts.at(i) : QByteArray("<workbook/>"), {}, 0});
    }
    return filemaker::zip(files, filemaker::Encryption::None, {}, filemaker::Packing::Store);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    if (mode == 2) {
        if (input.isEmpty())
            return 0;
        // AES derives its key slowly, by design: one input in eight, so the runs stay quick.
        const auto encryption = (input.at(0) & 7) == 1 ? filemaker::Encryption::Aes256 : filemaker::Encryption::ZipCrypto;
        const QByteArray payload = input.mid(1);
        int asked = 0;
        const importtable::PasswordPrompt prompt = wrongThenRight(&asked);
        const QByteArray archive = filemaker::zip({{QStringLiteral("bill.csv"), payload, {}, 0}}, encryption, kPassword, filemaker::Packing::Store, true);
        Read zipped = readAs(QStringLiteral("a.zip"), archive, prompt);
        check(asked >= 1 && !zipped.cancelled);
        if (passedWrong(zipped))
            zipped = readAs(QStringLiteral("a.zip"), archive, rightAtOnce);
        const Read plain = readAs(QStringLiteral("bill.csv"), payload, prompt);
        // A ZIP inside a ZIP is read as a workbook only, so only other payloads compare.
        if (!payload.startsWith("PK")) {
            check(!plain.cancelled && zipped.refused == plain.refused);
            check(sameCells(zipped.tables, plain.tables));
        }
        importRows(QStringLiteral("a.zip"), archive);
        return 0;
    }

    const QByteArray file = mode == 1 ? workbookOf(input) : input;
    // An encrypted entry (the seeds' AE-2 ZIPs of 7-Zip) is asked for: a wrong password first, then
    // the right one. The same file read again reads the same.
    Read first = readAs(QStringLiteral("a.xlsx"), file, wrongThenRight(nullptr));
    const Read again = readAs(QStringLiteral("a.xlsx"), file, rightAtOnce);
    if (passedWrong(first) && !passedWrong(again))
        first = readAs(QStringLiteral("a.xlsx"), file, rightAtOnce);
    check(first.refused == again.refused && first.cancelled == again.cancelled && sameCells(first.tables, again.tables));
    if (!first.refused && !first.cancelled)
        importRows(QStringLiteral("a.xlsx"), file);
    return 0;
}
