#pragma once

#include "sync/syncstate.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {
class StatementCache;
}

// The family's category list is the file XMLB.txt beside the ledger, written by the category
// editor, not a table: it is compared with the shared state at each round instead of in a command's
// transaction. The list is shared whole, its empty lines and its order too, the latest list
// winning; and each category is one shared thing ("c:<类别>") with its place in the list when it was
// added, so that categories added on two computers at once both stay and one removed stays removed.
// Computers that know the same records show the same list.
namespace syncing::categorylist {

QString path(const QString& ledgerPath);

using Send = std::function<void(SharedObject&, const QMap<QString, QVariant>&)>;

// Sends what the file changed since the shared state last knew it: each category added, with its
// place, each removed, and the whole list when it is not the one the shared state gives. A missing
// file sends nothing; an empty line is no category, but it is part of the list.
void logChanges(platform::StatementCache& sql, const QString& file, const Send& send);

// Makes the file hold the shared state's list: the latest list shared whole, without the categories
// removed since, then those added since, in their order. True when the file was written. Throws
// platform::Error when it cannot be.
bool writeFromState(platform::StatementCache& sql, const QString& file);

} // namespace syncing::categorylist
