#pragma once

#include "ledger/recurring.h"

#include <vector>

struct LedgerChange;

namespace platform {
class Database;
}

// The recurring rules in table `recurring` of the ledger, and the write of their due entries. The
// table is made by the first write that needs it; a ledger without it has no rules. Every write
// is a command of the ledger service (LedgerService::addRule and the rest), in one transaction.
namespace recurring {

// Every rule of the ledger, oldest first; none when the ledger has no table `recurring`.
std::vector<Rule> readRules(const platform::Database& ledger);

// Every occurrence due up to and including `today`, rule by rule in date order. One whose entry
// name is in the ledger already, or earlier in the list, carries the reason it is skipped.
std::vector<Occurrence> dueOccurrences(const platform::Database& ledger, const QDate& today);

// The steps of the ledger service's recurring commands, inside its transaction; each names what it
// wrote in `change`.
// Stores a new rule (its 已记到 stays NULL) and returns its 编号.
qint64 insertRule(const platform::Database& ledger, const Rule& rule, LedgerChange& change);
// Stores the rule's entry and schedule fields; its 已记到 stays as stored.
void writeRule(const platform::Database& ledger, const Rule& rule, LedgerChange& change);
void removeRule(const platform::Database& ledger, qint64 id, LedgerChange& change);

// Writes the ticked occurrences as entries and moves each rule's 已记到 to its last listed date:
// all of it lands or nothing does. 已记到 is read again inside the transaction, and only
// occurrences after it are written, so that an occurrence is never entered twice (by a second
// copy of the program, say); an entry name found in the ledger then skips its occurrence.
// Returns how many entries were written.
int writeOccurrences(const platform::Database& ledger, const std::vector<Occurrence>& occurrences,
                     LedgerChange& change);

} // namespace recurring
