#pragma once

#include "ledger/entry.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace ledgertrash {
struct DeletedEntry;
}

struct LedgerChange;

// One committed change of the ledger as Ctrl+Z takes it back: what it was, and every row it
// touched as the change found it and as it left it.
struct UndoStep {
    enum class Kind { Add, Edit, Delete, Import, RenameMember, RemoveMember };
    struct Row {
        qint64 id = 0;               // 编号 in `data`
        std::optional<Entry> before; // in `data` before the change; none for an add or an import
        std::optional<Entry> after;  // in `data` after it; none for a delete
        qint64 trashId = 0;          // a delete: its row of `deleted`
        QString deletedAt;           // a delete: its 删除时间
    };

    // A rename or a removal of a member: table `member` as the change found it and as it left it
    // (each row its values in the order of ledgerschema::memberColumns()), and the rows of
    // `deleted` and `recurring` whose 成员 it moved from `from` to `to`. Its entries in `data`
    // are among `rows`.
    struct MemberMove {
        QString from;
        QString to;
        std::vector<QStringList> familyBefore;
        std::vector<QStringList> familyAfter;
        std::vector<qint64> deletedRows;
        std::vector<qint64> ruleRows;
        // The member was this computer's own (see members::ownMember).
        bool wasOwnMember = false;
    };

    Kind kind = Kind::Add;
    // The entry's name, for an import the count of its rows, for a member's change its name.
    QString subject;
    std::vector<Row> rows;
    std::optional<MemberMove> memberMove;

    // What the change was, as panel 4 names it: "添加 午饭", "导入 37 条".
    QString text() const;

    static UndoStep added(qint64 id, const Entry& entry);
    // None when the edit left the entry as it was: there is nothing to take back.
    static std::optional<UndoStep> edited(qint64 id, const Entry& before, const Entry& after);
    static UndoStep deletedInto(const ledgertrash::DeletedEntry& deleted);
    static UndoStep imported(const std::vector<qint64>& ids, const std::vector<Entry>& entries);

    // Inside a write command: takes the change back, its deleted rows to the 回收站 at `deletedAt`.
    // Throws UndoRefused, having written nothing, when a row is no longer as the change left it.
    void takeBack(const platform::Database& db, const QString& deletedAt, LedgerChange& change) const;
};

// An undo that cannot be made because a row is no longer as the change left it.
class UndoRefused : public platform::Error {
public:
    using platform::Error::Error;
};

// What one committed write changed: the 编号 of the `data` rows it inserted, updated or deleted
// (or everything, after a restore), and the names of all the tables it wrote.
struct LedgerChange {
    std::vector<qint64> inserted;
    std::vector<qint64> updated;
    std::vector<qint64> deleted;
    bool everything = false;
    QSet<QString> tables;
    // The connection's stamps just before the write and just after its commit: what was in step
    // with the file at `before` and follows these rows is in step at `after`. Empty when unknown.
    std::optional<platform::Database::ChangeStamp> before;
    std::optional<platform::Database::ChangeStamp> after;
    // The rows that the command's own statements wrote to `data` and `deleted`, without what
    // triggers wrote: a dataset tells its own write from anyone else's by it.
    int rowsWritten = 0;
    // Rows of `data` made from something another computer may make too, with the key all computers
    // give it: a bill row ("bill:<service>:<order number>") or a rule's occurrence
    // ("rule:<the rule's 编号>:<date>").
    std::vector<std::pair<qint64, QString>> keys;
    // How Ctrl+Z takes the write back, for the writes that it can take back.
    std::optional<UndoStep> undo;

    bool touches(const QString& table) const { return everything || tables.contains(table); }
};
