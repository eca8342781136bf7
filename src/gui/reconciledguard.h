#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {
class Database;
}

// Before an edit or a delete of an entry that was ticked against a statement: asks whether to go
// on, naming the statement ("修改", "删除"). True when the entry was never reconciled, or the user
// says yes.
bool confirmChangeOfReconciled(const platform::Database* ledger, qint64 id, const QString& action);
