#pragma once

#include "ledger/entry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {
class Database;
} // namespace platform

struct LedgerChange;

// The 回收站: table `deleted` keeps every entry the program deletes, with the moment it went,
// so that it can be put back. Each function that writes is a step of one write command of the
// ledger service and records what it wrote in the command's change. No window code.
namespace ledgertrash {

struct DeletedEntry {
    qint64 trashId = 0; // the row of `deleted` (its rowid)
    qint64 id = 0;      // the entry's own 编号 in `data`
    Entry entry;
    QString deletedAt; // 删除时间, yyyy-MM-dd HH:mm:ss
};

// The text of 删除时间 for a moment.
QString deletedAtText(const QDateTime& moment);

// The entries in the 回收站, newest first; none when the ledger has no table `deleted` yet.
std::vector<DeletedEntry> list(const platform::Database& ledger);

// One row of `deleted`; none when it is not there.
std::optional<DeletedEntry> readDeleted(const platform::Database& ledger, qint64 trashId);

// Copies row `id` of `data` into `deleted` with `deletedAt`, then deletes it from `data` (two
// rows written); returns the copy, or none when `data` has no such row (nothing is written then).
std::optional<DeletedEntry> moveToTrash(const platform::Database& ledger, qint64 id, const QString& deletedAt,
                                        LedgerChange& change);

// Copies row `trashId` of `deleted` back into `data`, with its own 编号 when that is free, and
// removes it from `deleted`; returns its 编号 in `data`. The caller checks that the row is there
// and that its name is free.
qint64 putBack(const platform::Database& ledger, qint64 trashId, LedgerChange& change);

struct Restored {
    std::vector<qint64> ids; // the entries' 编号 in `data`
    QStringList takenNames;  // the entries left in the 回收站: their name is in `data` already
};

// 还原: puts these rows of `deleted` back, in the order given; one whose name is taken (by the
// ledger or by an entry put back before it) stays. Rows no longer in `deleted` are passed over.
Restored restore(const platform::Database& ledger, const std::vector<qint64>& trashIds, LedgerChange& change);

// Deletes these rows of `deleted` for good; returns how many there were.
int erase(const platform::Database& ledger, const std::vector<qint64>& trashIds, LedgerChange& change);

} // namespace ledgertrash
