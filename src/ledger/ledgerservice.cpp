#include "ledger/ledgerservice.h"

#include "ledger/ledgerschema.h"
#include "ledger/ledgertrash.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

using ledgerschema::Table;

LedgerService::LedgerService(QObject* parent)
    : QObject(parent)
{
}

const platform::Database& LedgerService::db() const
{
    if (!m_db || !m_db->isOpen())
        throw platform::Error(QStringLiteral("Missing Connection or ConnectionString"));
    return *m_db;
}

LedgerChange LedgerService::run(const Command& command)
{
    const platform::Database& ledger = db();
    LedgerChange change;
    change.before = ledger.changeStamp();
    {
        platform::Transaction transaction(ledger);
        command(ledger, change);
        transaction.commit();
    }
    change.after = ledger.changeStamp();
    emit changed(change);
    return change;
}

qint64 LedgerService::insertEntry(const platform::Database& db, const Entry& entry)
{
    db.exec(ledgerschema::insertSql(Table::Data, ledgerschema::entryColumns()), entry.values());
    return db.lastInsertRowid();
}

std::optional<Entry> LedgerService::readEntry(const platform::Database& db, qint64 id)
{
    platform::Statement statement(db, ledgerschema::selectSql(Table::Data, ledgerschema::entryColumns())
                                          + QStringLiteral(" WHERE rowid = ?"));
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    QStringList values;
    for (int c = 0; c < statement.columnCount(); ++c) {
        const std::string_view text = statement.columnUtf8(c);
        values.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    return Entry::fromValues(values);
}

qint64 LedgerService::addEntry(const Entry& entry)
{
    const LedgerChange change = run([&entry](const platform::Database& db, LedgerChange& change) {
        const qint64 id = insertEntry(db, entry);
        change.inserted.push_back(id);
        change.tables.insert(ledgerschema::tableName(Table::Data));
        change.undo = UndoStep::added(id, readEntry(db, id).value_or(entry));
    });
    return change.inserted.front();
}

void LedgerService::updateEntry(qint64 id, const Entry& entry)
{
    std::int64_t rowid = id;
    updateRow(ledgerschema::tableName(Table::Data), rowid, ledgerschema::entryColumns(), entry.values());
}

void LedgerService::deleteEntry(qint64 id)
{
    deleteRow(ledgerschema::tableName(Table::Data), id);
}

std::vector<qint64> LedgerService::addEntries(const std::vector<Entry>& entries)
{
    LedgerChange change = run([&entries](const platform::Database& db, LedgerChange& change) {
        platform::Statement insert(db, ledgerschema::insertSql(Table::Data, ledgerschema::entryColumns()));
        for (const Entry& entry : entries) {
            insert.bindAll(entry.values());
            insert.step();
            insert.reset();
            change.inserted.push_back(db.lastInsertRowid());
        }
        change.tables.insert(ledgerschema::tableName(Table::Data));
        change.undo = UndoStep::imported(change.inserted, entries);
    });
    return std::move(change.inserted);
}

void LedgerService::announceReplaced()
{
    LedgerChange change;
    change.everything = true;
    emit changed(change);
    emit replaced();
}

int LedgerService::updateRow(const QString& table, std::int64_t rowid, const QStringList& columns,
                             const QStringList& values)
{
    int written = 0;
    run([&](const platform::Database& db, LedgerChange& change) {
        const bool entry = table == ledgerschema::tableName(Table::Data);
        const std::optional<Entry> before = entry ? readEntry(db, rowid) : std::nullopt;
        written = platform::rowstatements::update(db, table, rowid, columns, values);
        change.updated.push_back(rowid);
        change.tables.insert(table);
        if (before)
            change.undo = UndoStep::edited(rowid, *before, readEntry(db, rowid).value_or(*before));
    });
    return written;
}

int LedgerService::insertRow(const QString& table, const QStringList& columns, const QStringList& values,
                             std::int64_t& rowid)
{
    int written = 0;
    run([&](const platform::Database& db, LedgerChange& change) {
        written = platform::rowstatements::insert(db, table, columns, values, rowid);
        change.inserted.push_back(rowid);
        change.tables.insert(table);
        if (table == ledgerschema::tableName(Table::Data)) {
            if (const std::optional<Entry> added = readEntry(db, rowid))
                change.undo = UndoStep::added(rowid, *added);
        }
    });
    return written;
}

int LedgerService::deleteRow(const QString& table, std::int64_t rowid)
{
    int written = 0;
    run([&](const platform::Database& db, LedgerChange& change) {
        if (table == ledgerschema::tableName(Table::Data)) {
            // An entry is never deleted alone: its copy goes into the 回收站 in the same write.
            const std::optional<ledgertrash::DeletedEntry> deleted =
                ledgertrash::moveToTrash(db, rowid, ledgertrash::deletedAtText(now()), change);
            written = deleted ? 2 : 0;
            if (deleted)
                change.undo = UndoStep::deletedInto(*deleted);
            return;
        }
        written = platform::rowstatements::remove(db, table, rowid);
        change.deleted.push_back(rowid);
        change.tables.insert(table);
    });
    return written;
}
