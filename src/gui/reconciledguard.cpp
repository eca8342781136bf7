#include "gui/reconciledguard.h"

#include "ledger/accounts.h"

#include "platform/widgets/dialogs.h"

bool confirmChangeOfReconciled(const platform::Database* ledger, qint64 id, const QString& action)
{
    if (!ledger || id == 0)
        return true;
    const std::optional<accounts::Reconciliation> done = accounts::reconciliationOf(*ledger, id);
    if (!done)
        return true;
    // The statement no longer agrees with the ledger once the entry changes.
    return platform::confirm(QStringLiteral("这条记录已与") + accounts::statementText(*done) + QStringLiteral("核对过, 仍要")
                             + action + QStringLiteral("吗?"));
}
