/*
 * Builds one test computer for the ledger-sharing tests. It makes a temporary program folder with
 * a fresh ledger, migrated and handed to a ledger service. It writes sync settings that name the
 * shared folder and the machine, and starts a sync engine whose clock runs `wallOffsetMs` off the
 * real one. The constructor's steps must stay in this order. The query helpers read the ledger
 * back through the same connection, so that tests can compare what each computer holds.
 */
#include "synccomputer.h"

#include "testcore.h"

#include "ledger/ledgerschema.h"

#include "sync/syncsettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace synctest {

namespace {

} // namespace

// Uses /dev/shm only when it is a writable directory, otherwise the system temp path;
// QTemporaryDir fills the trailing XXXXXX with random characters.
QString temporaryTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString base = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return base + QStringLiteral("/kestrilan-sync-XXXXXX");
}

Computer::Computer(const QString& machine, const QString& sharedFolder, qint64 offsetMs)
    : name(machine)
    , folder(sharedFolder)
    , wallOffsetMs(offsetMs)
{
    // `dir` is declared first, so it is already created when the body runs.
    fixture::require(dir.isValid(), QStringLiteral("no temporary folder"));
    // The ledger file must exist before openExisting opens it and before migrate brings its schema
    // up to date.
    fixture::writeLedger(ledgerPath(), {});
    db.openExisting(ledgerPath());
    ledgerschema::migrate(db);
    service.setDatabase(&db);
    // Written before restart() so that the first engine reads this folder and machine name.
    syncing::writeSyncSettings(ledgerPath(), syncing::SyncSettings{folder, machine});
    restart();
}

void Computer::restart()
{
    // The old engine is destroyed before its successor is built on the same ledger and settings.
    engine.reset();
    // Captured by value, so the clock does not reach back into this object; with -60000 it reads
    // one minute behind.
    const qint64 offset = wallOffsetMs;
    engine = std::make_unique<syncing::SyncEngine>(service, ledgerPath(),
                                                   [offset] { return QDateTime::currentMSecsSinceEpoch() + offset; });
    engine->start();
}

QList<QStringList> Computer::rows(const QString& sql) const
{
    QList<QStringList> result;
    platform::Statement statement(db, sql);
    while (statement.step()) {
        QStringList row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row.append(statement.columnText(i));
        result.append(row);
    }
    return result;
}

QList<QStringList> Computer::entries() const
{
    // Sorted by two content columns rather than by id, so two computers that numbered the same
    // entries differently list them identically.
    return rows(ledgerschema::selectSql(ledgerschema::Table::Data, ledgerschema::entryColumns())
                + QStringLiteral(" ORDER BY \"项目备注\", \"项目名称\""));
}

QList<QStringList> Computer::others() const
{
    QList<QStringList> all;
    // Each table is queried only if it exists. The leading literal marks which table a row came
    // from. ORDER BY 2 sorts on the first table column, and the rule query sorts by its second and
    // fifth selected columns.
    if (ledgerschema::hasTable(db, ledgerschema::Table::Budget))
        all += rows(QStringLiteral("SELECT 'budget', * FROM budget ORDER BY 2"));
    if (ledgerschema::hasTable(db, ledgerschema::Table::Member))
        all += rows(QStringLiteral("SELECT 'member', * FROM member ORDER BY 2"));
    if (ledgerschema::hasTable(db, ledgerschema::Table::Recurring))
        all += rows(QStringLiteral("SELECT 'rule', \"项目名称\", \"项目类别\", \"支出或收入\", \"金额\", \"项目备注\", \"周期\", "
                                   "\"日\", \"月\", \"起始\", \"截止\", \"已记到\", \"成员\" FROM recurring ORDER BY 2, 5"));
    return all;
}

qint64 Computer::idOf(const QString& itemName) const
{
    platform::Statement statement(db, QStringLiteral("SELECT \"编号\" FROM data WHERE \"项目名称\" = ?"));
    statement.bind(1, itemName);
    // Only the first row stepped is read.
    return statement.step() ? statement.columnInt64(0) : 0;
}

Entry entry(const QString& name, const QString& amount, const QString& tag, const QString& category)
{
    return Entry{name, category, QStringLiteral("2026/12/1"), QStringLiteral("支出"), amount, tag};
}

} // namespace synctest
