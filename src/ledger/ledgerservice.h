#pragma once

#include "ledger/accounts.h"
#include "ledger/entry.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerdates.h"
#include "ledger/ledgertrash.h"
#include "ledger/recurring.h"

#include "platform/core/rowwriter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Database;
}

class LedgerJournal;

namespace phoneentries {
struct Origin;
}

// The ledger's one way to write: every write of the program is one of the typed commands below,
// each run in one transaction and, once committed, announced to whoever shows the ledger with
// what it changed. On any failure the transaction is rolled back, nothing is announced, and the
// failure goes on to the caller. No widgets.
class LedgerService : public QObject {
    Q_OBJECT
public:
    explicit LedgerService(QObject* parent = nullptr);
    ~LedgerService() override;

    // The open ledger; null when none is open (every write then fails).
    void setDatabase(const platform::Database* db) { m_db = db; }
    const platform::Database* database() const { return m_db; }

    // The clock of 删除时间; tests set their own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

    // Entries: the design's add, edit and delete (a deleted entry goes to the 回收站), and the
    // import's write of many, all or none. An edit writes only the values that differ.
    qint64 addEntry(const Entry& entry);
    LedgerChange updateEntry(qint64 id, const Entry& entry);
    LedgerChange deleteEntry(qint64 id);
    // `keys` gives each entry its key as a bill row where it has one (see LedgerChange::keys).
    std::vector<qint64> addEntries(const std::vector<Entry>& entries, const QStringList& keys = {});

    // Entries whose dates another locale wrote, given the ledger's form of their dates; an entry
    // whose date changed since it was found is left as it is now. Returns how many were converted.
    int convertDates(const std::vector<ledgerdates::Conversion>& conversions);
    // An entry typed on a paired phone, with the phone's id for it in the same transaction (see
    // phoneentries.h), and its correction from the phone.
    qint64 addPhoneEntry(const Entry& entry, const phoneentries::Origin& origin);
    LedgerChange updatePhoneEntry(qint64 id, const Entry& entry, const QString& clientId, qint64 fen);

    // The 回收站: 还原 and 清空.
    ledgertrash::Restored restoreFromTrash(const std::vector<qint64>& trashIds);
    int eraseFromTrash(const std::vector<qint64>& trashIds);

    // Ctrl+Z: takes one committed change back; UndoRefused when a row is no longer as it left it.
    void undo(const UndoStep& step);

    // Sets a category's monthly budget, or without an amount removes it.
    void setBudget(const QString& category, std::optional<qint64> monthly);

    // Recurring rules and the write of their due entries (see recurringstore.h).
    qint64 addRule(const recurring::Rule& rule);
    void updateRule(const recurring::Rule& rule);
    void deleteRule(qint64 id);
    int enterOccurrences(const std::vector<recurring::Occurrence>& occurrences);

    // The family's members (see members.h): add, rename (every entry follows), reorder, remove
    // (the entries go to `heir`), and the bill holder names of each.
    QString addMember(const QString& name);
    void renameMember(const QString& from, const QString& to);
    void moveMember(const QString& name, int step);
    void removeMember(const QString& name, const std::optional<QString>& heir);
    void setHolderNames(const QString& name, const QStringList& holderNames);
    void assignHolderNames(const QString& name, const QStringList& holders);

    // The family's accounts (see accounts.h): add, change the details, rename (every entry follows),
    // close or open again, reorder, remove (refused while entries name it), a bill name remembered,
    // and the entries ticked against a statement.
    QString addAccount(const accounts::Account& account);
    void updateAccount(const accounts::Account& account);
    void renameAccount(const QString& from, const QString& to);
    void setAccountClosed(const QString& name, bool closed);
    void moveAccount(const QString& name, int step);
    void removeAccount(const QString& name);
    void addAccountBillName(const QString& name, const QString& billName);
    void reconcile(const std::vector<qint64>& ids, const QString& account, const QDate& date);

    // A restore: replaces the whole ledger by `copy` (a ledger of this program's version) in one
    // step, then announces everything changed and replaced().
    void replaceWith(const platform::Database& copy);

    // Where the design's datasets bound to the ledger write: each write of a row of `data` becomes
    // the add, edit or delete above; a write of any other table is refused.
    platform::RowWriter& rowWriter();

    // Who records each command beside the ledger; none by default. Not owned.
    void setJournal(LedgerJournal* journal) { m_journal = journal; }

    // The changes another computer made, merged into this ledger: one transaction like any
    // command, announced like one, but not recorded by the journal (they are its own records).
    using Step = std::function<void(const platform::Database&, LedgerChange&)>;
    LedgerChange applyMerged(const Step& step);

signals:
    void changed(const LedgerChange& change);
    void replaced();

private:
    class DataRowWriter;
    using Command = Step;

    const platform::Database& db() const;
    LedgerChange add(const Entry& entry);
    // The edit; a dataset may also give the row a new 编号.
    LedgerChange edit(qint64 id, const Entry& entry, std::optional<qint64> newId);
    LedgerChange run(const Command& command, bool journaled = true);

    const platform::Database* m_db = nullptr;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
    std::unique_ptr<DataRowWriter> m_rowWriter;
    LedgerJournal* m_journal = nullptr;
};
