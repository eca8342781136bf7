#pragma once

#include "import/csv.h"
#include "import/importrows.h"

#include <optional>

// The order exports of the shopping platforms (京东, 美团) and the banks' statements (工商银行's CSV,
// 建设银行's and 中信银行's .xls, the tables of 招商银行's, 中国银行's, 农业银行's and 交通银行's PDF
// statements), turned into ledger entries for the import.
namespace statementbills {

// Reads a table whose header, on one of its first 60 records, names every column of a known
// export or statement; nothing for any other table. For one: its title ("京东交易流水",
// "美团账单", "工商银行借记卡明细", "招商银行信用卡账单", ...), the counts its notes
// state, its holder, and one row per table row with its account, exact amount and order
// numbers, each an entry or skipped with the reason. Rows that move money between the family's
// own accounts are proposed as such (neutralrows). A damaged table never throws.
std::optional<importrows::Source> readStatement(const csv::Table& table);

// True when the cells name every column of one of those layouts: the header a PDF's table is
// split by.
bool isStatementHeader(const QStringList& cells);

} // namespace statementbills
