#pragma once

#include "import/importrows.h"
#include "ledger/entry.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace platform {
class Database;
}

// Files each bill row under the family's own categories: the list of XMLB.txt governs, and what
// the family did before decides among its entries. No window code.
namespace billcategories {

// The entries of the family's list that are categories: each once, in list order, blank lines
// left out.
QStringList listed(const QStringList& categories);

// Every entry of the ledger in the order it was written, with what the rules read of it (name,
// category, date and kind) exactly as stored, and of its remark the part before the first ";"
// (an imported row's goods), at most 160 bytes of it.
std::vector<Entry> readLedger(const platform::Database& ledger);

// Gives every bill row one of the family's `categories` and the basis of the choice, the first
// that applies:
// - "以往记录": the category the ledger gives most often to entries from the row's counterparty
//   (an entry whose name is the counterparty, or starts with it and a blank, as imported rows are
//   named); a tie goes to the category of the most recent such entry (the latest date, then the
//   latest written);
// - "账单分类": the bill's own category, when the list holds it;
// - "默认": the category the ledger uses most for the row's kind (支出 or 收入), ties as above;
//   without one, the first entry of the list whose text holds the kind, else the list's first.
// Only categories of the list count, and blank entries of the list are none. With an empty list
// the category stays empty (the import then skips the row). Rows that are no bill rows keep theirs.
void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const std::vector<Entry>& ledger);
// The same, the ledger's entries read as readLedger reads them, in one pass that keeps none of them.
void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const platform::Database& ledger);

// The user chose `category` for rows[index]: it goes to every bill row of the same counterparty,
// or to that row alone when it has none, with the basis "手动选择".
void choose(std::vector<importrows::Row>& rows, std::size_t index, const QString& category);

} // namespace billcategories
