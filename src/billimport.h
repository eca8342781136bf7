#pragma once

#include "importrows.h"

#include <QString>

#include <optional>

// The bill files that Alipay and WeChat Pay export, turned into ledger entries for the import.
namespace billimport {

// Reads the whole decoded text of a file chosen for import. A bill is recognised by its table's
// header line among the first 60 lines; without one the text is no bill and the result is empty,
// so the plain CSV import takes it. For a bill: its title ("支付宝账单", "微信支付账单"), the
// counts and sums that its own header lines state, and one row per bill row, each either an entry
// or skipped with the reason. A damaged bill never throws: its rows are skipped with reasons.
std::optional<importrows::Source> readBill(const QString& text);

} // namespace billimport
