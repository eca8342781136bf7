/*
 * Is the one path by which the ledger is written. Each write is a step that run() executes inside
 * a transaction: the step fills a LedgerChange with rows written, ids inserted or updated, tables
 * touched and an undo step, the journal records it when there is one, and after the commit the
 * change is emitted with the stamps from before and after. Adds and edits of entries go through
 * addStep and editStep, which keep an entry's fen in agreement with its 金额. Budgets, rules,
 * members, accounts and the trash supply their own steps to the same run(). DataRowWriter turns a
 * dataset's column-by-name writes of `data` into add, edit and deleteEntry, so they take this path
 * too. replaceWith swaps the whole file through the backup API.
 */
#include "ledger/ledgerservice.h"

#include "ledger/budget.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerjournal.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/members.h"
#include "ledger/phoneentries.h"
#include "ledger/recurringstore.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

using ledgerschema::Table;

namespace {

const QString& dataTable()
{
    // Built once and shared, so every step names `data` with the same text.
    static const QString name = ledgerschema::tableName(Table::Data);
    return name;
}

// An entry's fen must mean its 金额: a writer that rounds otherwise is refused rather than kept
// with two amounts that disagree.
void checkFen(const Entry& entry)
{
    // An entry without fen always passes, since its balance comes from 金额 × 100. With fen 1250 and
    // 金额 "13", 12.50 rounds half up to 13 and the entry is written; with 金额 "12" it is refused.
    if (entry.fen && !ledgerrules::fenAgrees(entry.fen, entry.amount))
        throw platform::Error(QStringLiteral("精确金额 ") + ledgerrules::fenText(*entry.fen) + QStringLiteral(" 与金额 ")
                              + entry.amount + QStringLiteral(" 不符,没有写入"));
}

void noteFen(const Entry& entry, LedgerChange& change)
{
    // Puts `amount_fen` among the touched tables only when the entry carries fen.
    if (entry.fen)
        change.tables.insert(ledgerschema::tableName(Table::AmountFen));
}

void addStep(const platform::Database& db, const Entry& entry, LedgerChange& change)
{
    // The fen are checked before the insert, so a refused entry adds no row.
    checkFen(entry);
    noteFen(entry, change);
    const qint64 id = entrytable::insert(db, entry);
    change.inserted.push_back(id);
    change.rowsWritten += 1;
    change.tables.insert(dataTable());
    // The undo keeps the entry as read back from the table, falling back to the entry given when
    // the read finds nothing.
    change.undo = UndoStep::added(id, entrytable::read(db, id).value_or(entry));
}

[[noreturn]] void notLocated()
{
    throw platform::Error(
        QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read"));
}

// Reads the stored entry, writes only the columns whose text changed, optionally moves the 编号,
// then brings `amount_fen` into line. An edit of 项目备注 alone writes that one column; a newId equal
// to id writes no 编号.
void editStep(const platform::Database& db, qint64 id, const Entry& entry, std::optional<qint64> newId,
              LedgerChange& change)
{
    const std::optional<Entry> before = entrytable::read(db, id);
    if (!before)
        notLocated();
    // Only what differs is written: a value the edit left alone stays exactly as stored.
    const QStringList& names = ledgerschema::entryColumns();
    const QStringList was = before->values();
    const QStringList now = entry.values();
    QStringList columns;
    QStringList values;
    for (int i = 0; i < names.size(); ++i) {
        if (was.at(i) != now.at(i)) {
            columns.append(names.at(i));
            values.append(now.at(i));
        }
    }
    // The 编号 goes after the value columns, as a change of the row's key in the same update.
    if (newId && *newId != id) {
        columns.append(ledgerschema::dataColumns().front());
        values.append(QString::number(*newId));
    }
    change.rowsWritten += platform::rowstatements::update(db, dataTable(), id, columns, values);
    // The id the row has once the update is done: newId when one was given, else the same id.
    const qint64 at = newId.value_or(id);
    // Fen that no longer mean the 金额 (an edit of 金额 alone) would make the balances wrong:
    // they go, and the balances count the new 金额.
    std::optional<qint64> fen = entry.fen;
    if (fen && !ledgerrules::fenAgrees(fen, entry.amount))
        fen.reset();
    // When the fen changed or the row moved, the old id's fen row is cleared and the fen are
    // written under the new id. Moving row 5 to 9 with fen 1250 clears 5 and writes 1250 for 9.
    if (fen != before->fen || at != id) {
        entrytable::writeFen(db, id, std::nullopt);
        entrytable::writeFen(db, at, fen);
        change.tables.insert(ledgerschema::tableName(Table::AmountFen));
    }
    // The updated list carries the id the edit was asked for, also when the row moved.
    change.updated.push_back(id);
    change.tables.insert(dataTable());
    change.undo = UndoStep::edited(id, *before, entrytable::read(db, id).value_or(*before));
}

} // namespace

// The design's datasets write rows by column name; the ledger takes only entries. Each write of
// `data` becomes the matching typed command, and tells the dataset how many rows it wrote so that
// the dataset can tell its own write from anyone else's.
class LedgerService::DataRowWriter : public platform::RowWriter {
public:
    // Holds a reference to its service; the service owns it through m_rowWriter, so it is
    // destroyed with the service.
    explicit DataRowWriter(LedgerService& service) : m_service(service) {}

    // Rebuilds the whole entry from the stored one, with only the given columns replaced, and
    // hands it to edit(), so the undo, the journal and the signal are the editor's own.
    int updateRow(const QString& table, std::int64_t rowid, const QStringList& columns,
                  const QStringList& values) override
    {
        refuseOther(table);
        const std::optional<Entry> before = entrytable::read(m_service.db(), rowid);
        if (!before)
            notLocated();
        // The 编号 is no value of the entry, but the design's dataset may set it like one.
        const QString& key = ledgerschema::dataColumns().front();
        std::optional<qint64> newId;
        QStringList entryColumns = columns;
        QStringList entryValues = values;
        if (const qsizetype at = columns.indexOf(key); at >= 0) {
            bool number = false;
            newId = values.value(at).toLongLong(&number);
            // A 编号 such as "12a" or an empty one fails the conversion and is refused before
            // anything is written.
            if (!number)
                throw platform::Error(QStringLiteral("编号必须是整数: ") + values.value(at));
            entryColumns.removeAt(at);
            entryValues.removeAt(at);
        }
        const Entry after = withValues(*before, entryColumns, entryValues);
        // The amount is checked only when kind or amount changed, so an entry stored earlier with
        // an unreadable amount can still have its other columns edited.
        if (after.kind != before->kind || after.amount != before->amount)
            refuseUnreadableAmount(after);
        // Returns edit's own count, so the dataset can recognise this as its own write.
        return m_service.edit(rowid, after, newId).rowsWritten;
    }

    int insertRow(const QString& table, const QStringList& columns, const QStringList& values,
                  std::int64_t& rowid) override
    {
        refuseOther(table);
        // The exact amount may come beside the entry's columns, to be written with it.
        QStringList entryColumns = columns;
        QStringList entryValues = values;
        std::optional<qint64> fen;
        if (const qsizetype at = columns.indexOf(ledgerschema::amountFenColumns().at(1)); at >= 0) {
            bool number = false;
            // The fen arrive as text and must be whole fen: "1250", not "12.50".
            fen = values.value(at).toLongLong(&number);
            if (!number)
                throw platform::Error(QStringLiteral("精确金额必须是整数分: ") + values.value(at));
            entryColumns.removeAt(at);
            entryValues.removeAt(at);
        }
        // Columns the dataset did not send keep Entry{}'s values.
        Entry entry = withValues(Entry{}, entryColumns, entryValues);
        entry.fen = fen;
        const LedgerChange change = m_service.add(entry);
        // add() inserts exactly one row, so front() is the new 编号 that the dataset is given back.
        rowid = change.inserted.front();
        return change.rowsWritten;
    }

    int deleteRow(const QString& table, std::int64_t rowid) override
    {
        refuseOther(table);
        // The count is 2 when the entry was moved to the trash and 0 when there was nothing to
        // move.
        return m_service.deleteEntry(rowid).rowsWritten;
    }

private:
    // A change typed into a bound control is written when the current row moves, with no window
    // asking first: the amount check of the editor's buttons is made here, on that path too. An
    // insert is the add tab's, which checks before it.
    static void refuseUnreadableAmount(const Entry& entry)
    {
        if (!ledgerrules::totalsCanRead(entry.kind, entry.amount))
            throw platform::Error(ledgerrules::unreadableAmountText());
    }

    static void refuseOther(const QString& table)
    {
        // Only `data` is written through this path; any other table is refused by name.
        if (table != dataTable())
            throw platform::Error(QStringLiteral("账本只接受对 data 表的写入,没有写入 ") + table);
    }

    // Starts from the entry's full value list and replaces by column name. Columns {"金额"} with
    // values {"30"} change index 4 only, and a missing value becomes empty text through value(i).
    // A name outside the entry's columns is refused.
    static Entry withValues(const Entry& entry, const QStringList& columns, const QStringList& values)
    {
        const QStringList& names = ledgerschema::entryColumns();
        QStringList all = entry.values();
        for (int i = 0; i < columns.size(); ++i) {
            const int at = int(names.indexOf(columns.at(i)));
            if (at < 0)
                throw platform::Error(QStringLiteral("账本的记录没有这一列: ") + columns.at(i));
            all[at] = values.value(i);
        }
        return Entry::fromValues(all);
    }

    LedgerService& m_service;
};

LedgerService::LedgerService(QObject* parent)
    : QObject(parent)
    , m_rowWriter(std::make_unique<DataRowWriter>(*this))
{
}

LedgerService::~LedgerService() = default;

platform::RowWriter& LedgerService::rowWriter()
{
    return *m_rowWriter;
}

// Every command reaches the database through here, so none runs without an open ledger.
const platform::Database& LedgerService::db() const
{
    if (!m_db || !m_db->isOpen())
        throw platform::Error(QStringLiteral("Missing Connection or ConnectionString"));
    return *m_db;
}

// The change stamps before and after bracket the write. If the command or the journal throws,
// commit is never reached and changed is not emitted. With journaled false the journal is skipped,
// as for applyMerged.
LedgerChange LedgerService::run(const Command& command, bool journaled)
{
    const platform::Database& ledger = db();
    LedgerChange change;
    change.before = ledger.changeStamp();
    {
        platform::Transaction transaction(ledger);
        command(ledger, change);
        // The journal records inside the same transaction, so the record and the write are
        // committed together.
        if (journaled && m_journal)
            m_journal->record(ledger, change);
        transaction.commit();
    }
    change.after = ledger.changeStamp();
    emit changed(change);
    return change;
}

LedgerChange LedgerService::add(const Entry& entry)
{
    return run([&entry](const platform::Database& db, LedgerChange& change) { addStep(db, entry, change); });
}

// A single add inserts one row, so inserted holds exactly that id.
qint64 LedgerService::addEntry(const Entry& entry)
{
    return add(entry).inserted.front();
}

LedgerChange LedgerService::updateEntry(qint64 id, const Entry& entry)
{
    // Never moves the 编号.
    return edit(id, entry, std::nullopt);
}

LedgerChange LedgerService::edit(qint64 id, const Entry& entry, std::optional<qint64> newId)
{
    return run([id, &entry, newId](const platform::Database& db, LedgerChange& change) {
        editStep(db, id, entry, newId, change);
    });
}

qint64 LedgerService::addPhoneEntry(const Entry& entry, const phoneentries::Origin& origin)
{
    // The entry and its `phone_entry` record are made in one transaction; both run before the one
    // commit.
    const LedgerChange change = run([&](const platform::Database& db, LedgerChange& change) {
        addStep(db, entry, change);
        phoneentries::record(db, change.inserted.front(), origin);
    });
    return change.inserted.front();
}

LedgerChange LedgerService::updatePhoneEntry(qint64 id, const Entry& entry, const QString& clientId, qint64 fen)
{
    return run([&](const platform::Database& db, LedgerChange& change) {
        editStep(db, id, entry, std::nullopt, change);
        // The fen as typed go into `phone_entry`'s 分, beside the edited entry.
        phoneentries::setFen(db, clientId, fen);
    });
}

LedgerChange LedgerService::deleteEntry(qint64 id)
{
    // The deletion time is taken once, before the transaction, and used for the whole write.
    const QString deletedAt = ledgertrash::deletedAtText(now());
    return run([id, &deletedAt](const platform::Database& db, LedgerChange& change) {
        // An entry is never deleted alone: its copy goes into the 回收站 in the same write.
        if (const std::optional<ledgertrash::DeletedEntry> deleted = ledgertrash::moveToTrash(db, id, deletedAt, change)) {
            change.rowsWritten += 2; // the copy into `deleted` and the delete from `data`
            // When moveToTrash finds nothing, no rows are counted and no undo is set, though run
            // still commits and emits.
            change.undo = UndoStep::deletedInto(*deleted);
        }
    });
}

std::vector<qint64> LedgerService::addEntries(const std::vector<Entry>& entries, const QStringList& keys)
{
    // The keys are paired with entries by index; a missing or empty key pairs nothing. The whole
    // import is one undo step, and rowsWritten is not counted here.
    LedgerChange change = run([&entries, &keys](const platform::Database& db, LedgerChange& change) {
        for (size_t i = 0; i < entries.size(); ++i) {
            checkFen(entries[i]);
            noteFen(entries[i], change);
            const qint64 id = entrytable::insert(db, entries[i]);
            change.inserted.push_back(id);
            if (const QString key = keys.value(qsizetype(i)); !key.isEmpty())
                change.keys.emplace_back(id, key);
        }
        change.tables.insert(dataTable());
        change.undo = UndoStep::imported(change.inserted, entries);
    });
    // The inserted ids are moved out rather than copied.
    return std::move(change.inserted);
}

int LedgerService::convertDates(const std::vector<ledgerdates::Conversion>& conversions)
{
    int converted = 0;
    run([&](const platform::Database& db, LedgerChange& change) {
        UndoStep undo{UndoStep::Kind::Edit, {}, {}};
        for (const ledgerdates::Conversion& conversion : conversions) {
            const std::optional<Entry> before = entrytable::read(db, conversion.id);
            // Skips rows that are gone or whose date is no longer the conversion's `from`, so a
            // conversion worked out earlier never overwrites a date changed since.
            if (!before || before->dateText != conversion.from)
                continue;
            Entry after = *before;
            after.dateText = conversion.to;
            change.rowsWritten += platform::rowstatements::update(
                db, dataTable(), conversion.id, {ledgerschema::entryColumns().at(2)}, {conversion.to});
            change.updated.push_back(conversion.id);
            undo.rows.push_back({conversion.id, before, after, 0, {}});
        }
        // Only applied conversions count: of three conversions where one row is gone, converted is
        // 2 and the subject reads "2 条记录的日期".
        converted = int(undo.rows.size());
        // With nothing applied there is no undo and no table is named, but run still commits and
        // emits changed.
        if (converted == 0)
            return;
        change.tables.insert(dataTable());
        undo.subject = platform::intText(converted) + QStringLiteral(" 条记录的日期");
        change.undo = std::move(undo);
    });
    return converted;
}

ledgertrash::Restored LedgerService::restoreFromTrash(const std::vector<qint64>& trashIds)
{
    ledgertrash::Restored restored;
    // The result is taken out of the step through the captured local.
    run([&](const platform::Database& db, LedgerChange& change) { restored = ledgertrash::restore(db, trashIds, change); });
    return restored;
}

int LedgerService::eraseFromTrash(const std::vector<qint64>& trashIds)
{
    int erased = 0;
    run([&](const platform::Database& db, LedgerChange& change) { erased = ledgertrash::erase(db, trashIds, change); });
    return erased;
}

void LedgerService::undo(const UndoStep& step)
{
    // takeBack is given a deletion time made the same way as deleteEntry's.
    const QString deletedAt = ledgertrash::deletedAtText(now());
    run([&](const platform::Database& db, LedgerChange& change) { step.takeBack(db, deletedAt, change); });
}

void LedgerService::setBudget(const QString& category, std::optional<qint64> monthly)
{
    run([&](const platform::Database& db, LedgerChange& change) { budget::write(db, change, category, monthly); });
}

qint64 LedgerService::addRule(const recurring::Rule& rule)
{
    qint64 id = 0;
    run([&](const platform::Database& db, LedgerChange& change) { id = recurring::insertRule(db, rule, change); });
    return id;
}

void LedgerService::updateRule(const recurring::Rule& rule)
{
    run([&](const platform::Database& db, LedgerChange& change) { recurring::writeRule(db, rule, change); });
}

void LedgerService::deleteRule(qint64 id)
{
    run([&](const platform::Database& db, LedgerChange& change) { recurring::removeRule(db, id, change); });
}

int LedgerService::enterOccurrences(const std::vector<recurring::Occurrence>& occurrences)
{
    int written = 0;
    try {
        run([&](const platform::Database& db, LedgerChange& change) {
            written = recurring::writeOccurrences(db, occurrences, change);
        });
    } catch (const platform::Error& e) {
        throw platform::Error(QStringLiteral("记入定期收支失败,没有写入任何记录: ") + e.message());
    }
    return written;
}

// Each of the member and account commands below wraps one step in run(): one transaction, one
// journal record, one changed signal.
QString LedgerService::addMember(const QString& name)
{
    QString stored;
    run([&](const platform::Database& db, LedgerChange& change) { stored = members::addStep(db, name, change); });
    return stored;
}

void LedgerService::renameMember(const QString& from, const QString& to)
{
    run([&](const platform::Database& db, LedgerChange& change) { members::renameStep(db, from, to, change); });
}

void LedgerService::moveMember(const QString& name, int step)
{
    run([&](const platform::Database& db, LedgerChange& change) { members::moveStep(db, name, step, change); });
}

void LedgerService::removeMember(const QString& name, const std::optional<QString>& heir)
{
    run([&](const platform::Database& db, LedgerChange& change) { members::removeStep(db, name, heir, change); });
}

void LedgerService::setHolderNames(const QString& name, const QStringList& holderNames)
{
    run([&](const platform::Database& db, LedgerChange& change) {
        members::setHolderNamesStep(db, name, holderNames, change);
    });
}

void LedgerService::assignHolderNames(const QString& name, const QStringList& holders)
{
    run([&](const platform::Database& db, LedgerChange& change) {
        members::assignHolderNamesStep(db, name, holders, change);
    });
}

QString LedgerService::addAccount(const accounts::Account& account)
{
    QString stored;
    run([&](const platform::Database& db, LedgerChange& change) { stored = accounts::addStep(db, account, change); });
    return stored;
}

void LedgerService::updateAccount(const accounts::Account& account)
{
    run([&](const platform::Database& db, LedgerChange& change) { accounts::updateStep(db, account, change); });
}

void LedgerService::renameAccount(const QString& from, const QString& to)
{
    run([&](const platform::Database& db, LedgerChange& change) { accounts::renameStep(db, from, to, change); });
}

void LedgerService::setAccountClosed(const QString& name, bool closed)
{
    run([&](const platform::Database& db, LedgerChange& change) { accounts::setClosedStep(db, name, closed, change); });
}

void LedgerService::moveAccount(const QString& name, int step)
{
    run([&](const platform::Database& db, LedgerChange& change) { accounts::moveStep(db, name, step, change); });
}

void LedgerService::removeAccount(const QString& name)
{
    run([&](const platform::Database& db, LedgerChange& change) { accounts::removeStep(db, name, change); });
}

void LedgerService::addAccountBillName(const QString& name, const QString& billName)
{
    run([&](const platform::Database& db, LedgerChange& change) {
        accounts::addBillNameStep(db, name, billName, change);
    });
}

void LedgerService::reconcile(const std::vector<qint64>& ids, const QString& account, const QDate& date)
{
    run([&](const platform::Database& db, LedgerChange& change) {
        accounts::reconcileStep(db, ids, account, date, change);
    });
}

LedgerChange LedgerService::applyMerged(const Step& step)
{
    // A merged step is applied without a journal record.
    return run(step, false);
}

// Tells the journal before and after the copy; afterReplace runs in its own transaction once the
// file is replaced. No stamps are set: `everything` tells listeners to reload all, and replaced
// follows changed.
void LedgerService::replaceWith(const platform::Database& copy)
{
    const platform::Database& ledger = db();
    LedgerChange change;
    if (m_journal)
        m_journal->beforeReplace(ledger);
    // The backup API copies every table in one step: the ledger is replaced whole or not at all.
    platform::OnlineBackup(ledger, copy).copyAll();
    if (m_journal) {
        platform::Transaction transaction(ledger);
        m_journal->afterReplace(ledger, change);
        transaction.commit();
    }
    change.everything = true;
    emit changed(change);
    emit replaced();
}
