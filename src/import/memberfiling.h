#pragma once

#include "import/importrows.h"
#include "ledger/members.h"

#include <QDateTime>

#include <vector>

namespace platform {
class Database;
}

// Each bill filed under the family member who holds it, and the money that moves between members
// proposed as "家庭内部转账" rather than spending. No widgets.
namespace memberfiling {

// A counted entry of the ledger with a member and the moment a bill gave it (the time at the end
// of an imported bill row's name): the other half of a pair that an import may bring.
struct LedgerMoment {
    QString member;
    bool expense = false;
    qint64 amount = 0;
    QDateTime moment;
};

// What the filing knows of the family: its members with their holder names, and the ledger's
// entries that a pair can be found against.
struct Family {
    std::vector<members::Member> members;
    std::vector<LedgerMoment> ledger;
};

// Reads the family from the ledger.
Family readFamily(const platform::Database& ledger);

// Gives each bill holder the member whose holder names hold its name or account (an answer given
// already stays); then puts each holder's member on every row of its bill. Rows of a plain CSV keep
// the member their file gave them.
void fileUnderHolders(importrows::Source& source, const std::vector<members::Member>& family);

// The holders no member is known for: their indexes in Source::holders.
std::vector<int> unknownHolders(const importrows::Source& source);

// Proposes family-internal transfers afresh, keeping the ticks of rows that stay proposed:
// - a row of a transfer, a 红包 or a 群收款 whose counterparty is a holder name of a member other
//   than the row's own;
// - one member's 支出 and another member's 收入 of the same amount within ten minutes, both in the
//   import, or one in the import and the other in the ledger. Each row pairs once at most, the
//   closest in time first; a row proposed by its counterparty's name pairs only with a row of
//   the member that name gives.
// Only rows that would be imported and have a member take part.
void proposeInternalTransfers(std::vector<importrows::Row>& rows, const Family& family);

// The moment of an imported bill row that its stored entry still tells: the time at the end of its
// name ("… 2026/12/1 12:30:05") on the date of its 时间日期; invalid when there is none.
QDateTime momentOf(const QString& itemName);

} // namespace memberfiling
