// Old .xls workbooks made around fuzzed cells, read through FreeXL: an undamaged workbook reads
// back exactly as its cells were written (rows without a cell left out); a damaged one is read or
// refused in the import's words, never more.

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::Input input(data, size);
    const bool damage = input.byte() & 1;
    QList<QStringList> rows;
    for (int r = input.upTo(12); r > 0; --r) {
        QStringList row;
        for (int c = input.upTo(9); c > 0; --c)
            row.append(fuzzstatements::cell(input));
        rows.append(row);
    }
    QByteArray bytes = filemaker::xls(rows);
    if (damage)
        bytes = fuzzstatements::damaged(bytes, input);
    try {
        const std::optional<std::vector<importtable::Table>> tables = importtable::readFile(QStringLiteral("a.xls"), bytes);
        check(tables && tables->size() == 1);
        if (!damage) {
            QList<QStringList> expected;
            for (QStringList row : rows) {
                while (!row.isEmpty() && row.last().isEmpty())
                    row.removeLast();
                if (!row.isEmpty())
                    expected.append(row);
            }
            check(tables->front().cells.records() == expected);
        }
        ledgertransfer::readTables(*tables);
    } catch (const platform::Error& e) {
        check(e.message().startsWith(QStringLiteral("不能导入: ")));
    }
    return 0;
}
