#pragma once

#include "ledger/entry.h"
#include "ledger/ledgertrash.h"

#include "platform/core/errors.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class LedgerService;
struct LedgerChange;

// One committed change of the ledger as Ctrl+Z takes it back: what it was, and every row it
// touched as the change found it and as it left it.
struct UndoStep {
    enum class Kind { Add, Edit, Delete, Import };
    struct Row {
        qint64 id = 0;               // 编号 in `data`
        std::optional<Entry> before; // in `data` before the change; none for an add or an import
        std::optional<Entry> after;  // in `data` after it; none for a delete
        qint64 trashId = 0;          // a delete: its row of `deleted`
        QString deletedAt;           // a delete: its 删除时间
    };

    Kind kind = Kind::Add;
    // The entry's name, or for an import the count of its rows.
    QString subject;
    std::vector<Row> rows;

    // What the change was, as panel 4 names it: "添加 午饭", "导入 37 条".
    QString text() const;

    static UndoStep added(qint64 id, const Entry& entry);
    // None when the edit left the entry as it was: there is nothing to take back.
    static std::optional<UndoStep> edited(qint64 id, const Entry& before, const Entry& after);
    static UndoStep deletedInto(const ledgertrash::DeletedEntry& deleted);
    static UndoStep imported(const std::vector<qint64>& ids, const std::vector<Entry>& entries);
};

// An undo that cannot be made because a row is no longer as the change left it.
class UndoRefused : public platform::Error {
public:
    using platform::Error::Error;
};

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
