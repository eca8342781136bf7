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
// transaction. A category is one shared thing ("c:<类别>") with its place in the list when it was
// added; a list is kept in its own order here, new categories from elsewhere appended at its end.
namespace syncing::categorylist {

QString path(const QString& ledgerPath);

using Send = std::function<void(SharedObject&, const QMap<QString, QVariant>&)>;

// Sends what the file changed since the shared state last knew it: each category added, with its
// place, and each removed. A missing file sends nothing; an empty line is no category to share.
void logChanges(platform::StatementCache& sql, const QString& file, const Send& send);

// Makes the file hold the shared state's categories: those deleted elsewhere leave it, new ones are
// appended in their order. True when the file was written. Throws platform::Error when it cannot be.
bool writeFromState(platform::StatementCache& sql, const QString& file);

} // namespace syncing::categorylist
