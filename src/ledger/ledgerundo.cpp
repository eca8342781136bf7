/*
 * Collects an undo step from each change the service announces and takes back the newest through
 * the service, after which this computer's own member follows back.
 */
#include "ledger/ledgerundo.h"

#include "ledger/ledgerservice.h"
#include "ledger/members.h"

UndoHistory::UndoHistory(LedgerService& ledger, QObject* parent)
    : QObject(parent)
    , m_ledger(ledger)
{
    connect(&m_ledger, &LedgerService::changed, this, &UndoHistory::record);
}

void UndoHistory::record(const LedgerChange& change)
{
    // A change with no rows and no member move has nothing to take back, so it adds no step.
    if (change.undo && (!change.undo->rows.empty() || change.undo->memberMove))
        m_steps.push_back(*change.undo);
}

QString UndoHistory::undoLast()
{
    if (m_steps.empty())
        return {};
    const UndoStep step = m_steps.back();
    try {
        m_ledger.undo(step);
    } catch (const UndoRefused&) {
        m_steps.pop_back();
        throw;
    }
    m_steps.pop_back();
    members::followUndo(step);
    return QStringLiteral("已撤销: ") + step.text();
}
