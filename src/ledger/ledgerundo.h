#pragma once

#include "ledger/ledgerchange.h"

#include <QObject>
#include <QString>

#include <vector>

class LedgerService;

// The changes committed through the ledger service since the program started, newest last, and
// the undo of the newest one. Each step comes with the service's change that committed it.
class UndoHistory : public QObject {
    Q_OBJECT
public:
    explicit UndoHistory(LedgerService& ledger, QObject* parent = nullptr);

    bool isEmpty() const { return m_steps.empty(); }
    const std::vector<UndoStep>& steps() const { return m_steps; }

    // Takes the newest change back in one write command of the service and drops it from the
    // history; returns "已撤销: " and what it was. When a row is no longer exactly as the change
    // left it, nothing is written, the step is dropped all the same (it can never be taken back)
    // and UndoRefused says why. Any other failure leaves the step for another try.
    QString undoLast();

private:
    void record(const LedgerChange& change);

    LedgerService& m_ledger;
    std::vector<UndoStep> m_steps;
};
