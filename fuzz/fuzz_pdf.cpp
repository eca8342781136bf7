// PDF statements made around fuzzed rows, read through Poppler: an undamaged statement gives
// every row back in its columns, however its words fall; a damaged one is read or refused in the
// import's words, never more.

#include "fuzz_statements.h"
#include "fuzzsupport.h"

#include "statementfiles.h"
#include "import/importtable.h"
#include "import/ledgertransfer.h"

#include "platform/core/errors.h"

#include <cstddef>
#include <cstdint>

namespace {

using fuzzsupport::check;
using namespace Qt::StringLiterals;

const QStringList kHeader{u"记账日期"_s, u"货币"_s, u"交易金额"_s, u"联机余额"_s, u"交易摘要"_s, u"对手信息"_s};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Input input(data, size);
    const int choice = input.byte();
    QByteArray bytes;
    QStringList counterparties;
    if (choice & 1) {
        // Words anywhere on a page: whatever they are, the reading ends in rows or a refusal.
        QList<filemaker::PdfPage> pages(1 + input.upTo(2));
        for (filemaker::PdfPage& page : pages) {
            for (int n = input.upTo(30); n > 0; --n)
                page.append({double(input.upTo(800)), double(input.upTo(580)), fuzzstatements::cell(input)});
        }
        bytes = filemaker::pdf(pages);
    } else {
        // A statement whose rows are a date, an amount and a counterparty of letters: each comes back.
        QList<QStringList> rows;
        for (int r = 1 + input.upTo(50); r > 0; --r) {
            QString counterparty;
            for (int n = 1 + input.upTo(8); n > 0; --n)
                counterparty.append(QChar(u'甲' + input.upTo(200)));
            rows.append({u"2026-03-%1"_s.arg(1 + input.upTo(27), 2, 10, QChar(u'0')), u"CNY"_s,
                         u"-%1.%2"_s.arg(1 + input.word()).arg(input.upTo(99), 2, 10, QChar(u'0')), u"1.00"_s, u"消费"_s, counterparty});
            counterparties.append(counterparty);
        }
        bytes = filemaker::pdfStatement({u"招商银行交易流水"_s}, kHeader, rows, {40, 130, 220, 330, 440, 540}, 1 + input.upTo(40));
    }
    const bool damage = input.byte() & 1;
    if (damage)
        bytes = fuzzstatements::damaged(bytes, input);
    try {
        const importrows::Source source = ledgertransfer::readImport(bytes, u"a.pdf"_s);
        if (!damage && !counterparties.isEmpty()) {
            check(source.rows.size() == std::size_t(counterparties.size()));
            for (std::size_t i = 0; i < source.rows.size(); ++i)
                check(source.rows[i].counterparty == counterparties.at(qsizetype(i)));
        }
    } catch (const platform::Error& e) {
        check(e.message().startsWith(QStringLiteral("不能导入: ")));
        check(damage || counterparties.isEmpty());
    }
    return 0;
}
