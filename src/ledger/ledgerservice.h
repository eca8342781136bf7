#pragma once

#include "ledger/entry.h"
#include "ledger/ledgerundo.h"

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
    // How Ctrl+Z takes the write back, for the writes that it can take back.
    std::optional<UndoStep> undo;

    bool touches(const QString& table) const { return everything || tables.contains(table); }
};

// The ledger's one way to write: every write of the program is a command that runs here in one
// transaction, and every committed write is announced to whoever shows the ledger. No widgets.
class LedgerService : public QObject, public platform::RowWriter {
    Q_OBJECT
public:
    explicit LedgerService(QObject* parent = nullptr);

    // The open ledger; null when none is open (every write then fails).
    void setDatabase(const platform::Database* db) { m_db = db; }
    const platform::Database* database() const { return m_db; }

    // The clock of 删除时间; tests set their own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

    using Command = std::function<void(const platform::Database&, LedgerChange&)>;
    // Runs `command` in one transaction and commits it, then emits changed(). On any failure the
    // transaction is rolled back, nothing is announced, and the failure goes on to the caller.
    LedgerChange run(const Command& command);

    // The design's writes of one entry, and the import's write of many (all or none).
    qint64 addEntry(const Entry& entry);
    void updateEntry(qint64 id, const Entry& entry);
    void deleteEntry(qint64 id);
    std::vector<qint64> addEntries(const std::vector<Entry>& entries);

    // Announces that the whole ledger was replaced (a restore): emits changed() for everything,
    // then replaced().
    void announceReplaced();

    // For use inside a command.
    static qint64 insertEntry(const platform::Database& db, const Entry& entry);
    static std::optional<Entry> readEntry(const platform::Database& db, qint64 id);

    // The writes of a dataset bound to the ledger, each one command.
    int updateRow(const QString& table, std::int64_t rowid, const QStringList& columns,
                  const QStringList& values) override;
    int insertRow(const QString& table, const QStringList& columns, const QStringList& values,
                  std::int64_t& rowid) override;
    int deleteRow(const QString& table, std::int64_t rowid) override;

signals:
    void changed(const LedgerChange& change);
    void replaced();

private:
    const platform::Database& db() const;

    const platform::Database* m_db = nullptr;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};
