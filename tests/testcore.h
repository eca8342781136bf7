#pragma once

#include "ledger/entry.h"
#include "ledger/ledgerreport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

// What the tests of the ledger library share, without any window: temporary program folders and
// ledgers built from entries. A fixture that cannot be set up throws fixture::SetupFailed, which
// fails the test at once instead of letting it run on a broken fixture.
namespace fixture {

// The ledger's entry: the six values of an insert, in column order.
using Entry = ::Entry;

struct SetupFailed : std::runtime_error {
    explicit SetupFailed(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Throws SetupFailed saying `what` unless `condition` holds: for helpers, where a failed QVERIFY
// would only return from the helper.
void require(bool condition, const QString& what);

// Makes a ledger file at `path` holding these entries, as the program's build step and then the
// program would write it.
void writeLedger(const QString& path, const QList<Entry>& entries);

// The statement that inserts an entry of only these columns into table `data`: the others stay NULL.
QString insertSql(const QStringList& columns);

// The application title and the zh_CN locale (date text yyyy/M/d) that every test runs with.
void initApplication();

// A temporary program folder with its own files; programFolder() points at it while it lives.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path(const QString& file = {}) const;
    QString ledgerPath() const { return path(QStringLiteral("data.mdb")); }

    // Makes data.mdb with table `data` holding these entries.
    void createLedger(const QList<Entry>& entries = {}) const;
    // Runs a statement on data.mdb through a connection of its own.
    void exec(const QString& sql, const QStringList& params = {}) const;
    // Every row of `sql` on data.mdb, each value as text.
    QList<QStringList> query(const QString& sql) const;
    // Every row of table `data` in rowid order: the design's six columns, without 编号 and 成员.
    QList<QStringList> entries() const;

    QByteArray readFile(const QString& file) const;
    void writeFile(const QString& file, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

// Twelve entries of a small household: expenses, incomes and kinds that do not count.
QList<Entry> householdEntries();

// The entries as the ledger's rows read back, in column order: the design's six columns, as
// ProgramFolder::entries() reads them.
QList<QStringList> rowsOf(const QList<Entry>& entries);

// The reports' figures of these rows, each its stored category, date, kind and amount.
LedgerReport reportOf(const QList<QStringList>& rows);

} // namespace fixture
