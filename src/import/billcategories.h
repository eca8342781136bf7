#pragma once

#include "import/categoryteaching.h"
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

// Gives every bill row one of the family's `categories`, its basis and, in a few words, why, from
// the strongest evidence there is:
// 1. "以往记录": the category the ledger gives most often to entries from the row's counterparty
//    (an entry whose name is the counterparty, or starts with it and a blank, as imported rows are
//    named); a tie goes to the category of the most recent such entry (the latest date, then the
//    latest written). Split among categories (the winner under two thirds), it yields to sure
//    evidence below and decides only over the unsure;
// 2. "备注" / "名称": a word of the goods or note, or of the counterparty, through its concept into
//    the family's category ("钢琴课 → 孩子");
// 3. "相似记录": the family's entries alike in name or goods;
// 4. "常见商户": a merchant the knowledge names;
// 5. "账单分类": the service's own category, when the list holds it or through its concept;
// 6. "交易类型": the kind of the trade (转账, 微信红包), never sure;
// 7. "待定": nothing but the default, the category the ledger uses most for the row's kind
//    (支出 or 收入), ties as above; without one, the first entry of the list whose text holds the
//    kind, else the list's first.
// Only categories of the list count, and blank entries of the list are none. With an empty list
// the category stays empty (the import then skips the row). Rows that are no bill rows keep theirs.
// `teaching` is what the family taught beyond the shipped knowledge.
void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const std::vector<Entry>& ledger,
             const categoryteaching::Teaching& teaching = {});
// The same, the ledger's entries read as readLedger reads them, in one pass that keeps none of them.
void propose(std::vector<importrows::Row>& rows, const QStringList& categories, const platform::Database& ledger,
             const categoryteaching::Teaching& teaching = {});

// The user chose `category` for rows[index] ("手动选择"). The other bill rows of the same
// counterparty or the same telling word follow ("跟随"), except those the user set itself.
// Returns how many rows followed into another category.
int choose(std::vector<importrows::Row>& rows, std::size_t index, const QString& category);

} // namespace billcategories
