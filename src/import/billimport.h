#pragma once

#include "import/csv.h"
#include "import/importrows.h"

#include <optional>
#include <vector>

// The bill files that Alipay and WeChat Pay export, turned into ledger entries for the import.
namespace billimport {

// Reads the table of one file chosen for import (a CSV's records or a workbook's rows). A bill is
// recognised by its table's header, a record whose cells name every column of a known layout, on
// one of the first 60 lines (or sheet rows); without one the table is no bill and the result is
// empty, so the plain CSV import takes it. Layouts: WeChat Pay's; Alipay's of today (交易时间
// first), of its app in mid-2021 to early 2023 (收/支 first, the time last, the export information
// after the table, 其他 neutral) and its older one (交易号 first). For a bill: its title ("支付宝账单",
// "微信支付账单"), the counts and sums that its own lines state, its holder as its lines name them
// (file left empty), and one row per bill row, each either an entry (its category still to be
// chosen from the family's list) or skipped with the reason. A damaged bill never throws: its rows
// are skipped with reasons.
std::optional<importrows::Source> readBill(const csv::Table& table);

// Gives a name that an earlier row of the same bill already has a number (" (2)"), so that every
// row keeps a name of its own; the same bill read again numbers the same rows the same way.
void makeNamesUnique(std::vector<importrows::Row>& rows);

// Numbers the bill keys of one import's rows, in their order, so that no two are the same: a key
// met again gets "#2", "#3". A refund that repeats its payment's number, or a bill given twice,
// keys the same on every computer.
void numberBillKeys(std::vector<importrows::Row>& rows);

} // namespace billimport
