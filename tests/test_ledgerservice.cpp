// The ledger service without windows: the schema's versions and their migration, commands that
// are all or nothing, the restore of a backup of any known version, and the sums of amounts.
#include "testcore.h"

#include "ledger/ledgerrestore.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/recurring.h"

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QSignalSpy>
#include <QTest>

using fixture::Entry;
using ledgerrules::Kind;
using ledgerrules::Totals;
using ledgerschema::Table;

namespace {

// One entry: item name, category, date, kind, amount and a last text field. It is the only row of
// the backups below and the batch for addEntries.
const Entry kRent{QStringLiteral("房租"), QStringLiteral("家庭支出"), QStringLiteral("2026/1/1"), QStringLiteral("支出"),
                  QStringLiteral("2000"), QStringLiteral("一月")};

// A ledger as programs before schema versions wrote it: table `data` alone, user_version 0.
void makeVersion0Ledger(const QString& path, const QList<Entry>& entries)
{
    // user_version is forced to 0 afterwards, so the file reads as version 0 whatever writeLedger
    // set.
    fixture::writeLedger(path, entries);
    platform::Database db;
    db.openExisting(path);
    db.exec(QStringLiteral("PRAGMA user_version = 0"));
}

QStringList tablesOf(const platform::Database& db)
{
    // Only user tables are listed, because names starting with sqlite_ are internal. Sorting by
    // name keeps comparisons free of creation order.
    platform::Statement statement(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                     "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    while (statement.step())
        names.append(QString::fromUtf8(statement.columnUtf8(0).data(), qsizetype(statement.columnUtf8(0).size())));
    return names;
}

// Makes every insert into `data` on this connection fail once `allowed` rows went in.
void failInsertsAfter(const platform::Database& db, int allowed)
{
    // The counter table and the trigger are TEMP, so they exist only on this connection and leave
    // the file's schema alone. Each insert raises n before its row goes in. With allowed 2, the
    // third insert makes n 3 > 2, and RAISE(ABORT) fails that statement with the text 'injected'.
    db.exec(QStringLiteral("CREATE TEMP TABLE inserts(n INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO inserts VALUES (0)"));
    db.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.data BEGIN "
                           "UPDATE inserts SET n = n + 1; "
                           "SELECT RAISE(ABORT, 'injected') FROM inserts WHERE n > %1; END")
                .arg(allowed));
}

} // namespace

class TestLedgerService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void version0LedgerIsMigrated()
    {
        fixture::ProgramFolder folder;
        makeVersion0Ledger(folder.ledgerPath(), fixture::householdEntries());
        platform::Database db;
        db.openExisting(folder.ledgerPath());
        QCOMPARE(ledgerschema::version(db), 0);
        // migrate lifts the version to kVersion. After closing, the folder reads back every row
        // unchanged.
        ledgerschema::migrate(db);
        QCOMPARE(ledgerschema::version(db), ledgerschema::kVersion);
        db.close();
        QCOMPARE(folder.entries(), fixture::rowsOf(fixture::householdEntries()));
    }

    void commandThatFailsHalfWayLeavesNothing()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        const QList<QStringList> before = folder.entries();
        platform::Database db;
        db.openExisting(folder.ledgerPath());
        LedgerService service;
        service.setDatabase(&db);
        recurring::Rule rule;
        rule.entry.itemName = kRent.itemName;
        rule.entry.category = kRent.category;
        rule.entry.kind = kRent.kind;
        rule.entry.amount = kRent.amount;
        rule.start = QDate(2026, 1, 1);
        // The rule is added before the trigger and the spy exist, so its write neither fails nor
        // counts as a change.
        rule.id = service.addRule(rule);
        const QList<QStringList> rulesBefore = folder.query(QStringLiteral("SELECT * FROM recurring"));
        QSignalSpy changed(&service, &LedgerService::changed);
        // From here on, the third insert on this connection fails.
        failInsertsAfter(db, 2);

        // A command of several writes to two tables: two entries go in, the third fails, and the
        // rule's 已记到 would have moved after them.
        std::vector<recurring::Occurrence> due;
        // Three occurrences, on Jan 1, Feb 1 and Mar 1. Two inserts go in and the third hits the
        // trigger.
        for (int month = 1; month <= 3; ++month)
            due.push_back({rule, QDate(2026, month, 1), {}, true});
        QString message;
        try {
            service.enterOccurrences(due);
        } catch (const platform::Error& e) {
            message = e.message();
        }
        // The message ends with the trigger's text, which shows the failure came from the injected
        // abort.
        QVERIFY2(message.endsWith(QStringLiteral("injected")), qPrintable(message));
        // No signal is sent, no transaction is left open, and both tables equal their snapshots.
        // The two inserts that went in are gone along with the rule's update.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!db.inTransaction());
        QCOMPARE(folder.query(QStringLiteral("SELECT * FROM recurring")), rulesBefore);
        QCOMPARE(folder.entries(), before);

        // The import's command of many entries, all or none, the same.
        QVERIFY_THROWS_EXCEPTION(platform::Error, service.addEntries({kRent, kRent, kRent}));
        QCOMPARE(folder.entries(), before);
        QCOMPARE(changed.count(), 0);

        // The service stays usable: the next command commits and is announced with what it wrote.
        db.exec(QStringLiteral("DROP TRIGGER temp.refuse"));
        const std::vector<qint64> ids = service.addEntries({kRent, kRent});
        QCOMPARE(ids.size(), std::size_t(2));
        QCOMPARE(changed.count(), 1);
        // The first argument of the only emission is the LedgerChange. Its inserted ids equal the
        // ids addEntries returned.
        const LedgerChange change = changed.at(0).at(0).value<LedgerChange>();
        QCOMPARE(change.inserted, ids);
        QVERIFY(change.touches(QStringLiteral("data")));
        QCOMPARE(folder.entries().size(), before.size() + 2);
    }

    void backupOfAnyKnownVersionIsRestoredWithItsTables()
    {
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        const QString backup = folder.path(QStringLiteral("old_BAK_.mdb"));
        // The backup is a version-0 ledger holding only kRent.
        makeVersion0Ledger(backup, {kRent});
        {
            platform::Database db;
            db.openExisting(backup);
            // A budget table and row are added, plus a table the schema doesn't know. The version
            // stays 0, so ensureTable doesn't stamp a version.
            ledgerschema::ensureTable(db, Table::Budget);
            db.exec(ledgerschema::insertSql(Table::Budget, {QStringLiteral("项目类别"), QStringLiteral("每月预算")}),
                    {QStringLiteral("家庭支出"), QStringLiteral("1500")});
            db.exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
            QCOMPARE(ledgerschema::version(db), 0);
        }
        // readBackup judges the file before anything is written: it is restorable, with one
        // record.
        const ledgerrestore::BackupInfo info = ledgerrestore::readBackup(backup);
        QVERIFY2(info.restorable(), qPrintable(info.problem));
        QCOMPARE(info.records, 1);

        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        LedgerService service;
        service.setDatabase(&ledger);
        QStringList heard;
        connect(&service, &LedgerService::changed, this,
                [&heard](const LedgerChange& change) { heard.append(change.everything ? "changed: everything" : "changed"); });
        connect(&service, &LedgerService::replaced, this, [&heard] { heard.append("replaced"); });
        ledgerrestore::BackupCopy(backup).restoreInto(service);

        // Exactly one changed, with everything set, comes before exactly one replaced.
        QCOMPARE(heard, QStringList({"changed: everything", "replaced"}));
        QCOMPARE(ledgerschema::version(ledger), ledgerschema::kVersion);
        // The migration adds the table of exact amounts that today's ledger always has.
        QCOMPARE(tablesOf(ledger), QStringList({"amount_fen", "budget", "data", "notes"}));
        QCOMPARE(folder.entries(), fixture::rowsOf({kRent}));
        QCOMPARE(folder.query(QStringLiteral("SELECT * FROM budget")), QList<QStringList>({{"家庭支出", "1500"}}));
    }

    void datasetWritesBecomeTheServiceCommands()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({kRent});
        platform::Database db;
        db.openExisting(folder.ledgerPath());
        ledgerschema::ensureTable(db, Table::Budget);
        LedgerService service;
        service.setDatabase(&db);
        QSignalSpy changed(&service, &LedgerService::changed);

        platform::Dataset entries(QStringLiteral("entries"));
        entries.setDatabase(&db);
        // With the service's row writer, the dataset's posts and deletes become service commands
        // and send changed.
        entries.setWriter(&service.rowWriter());
        entries.setSelect(QStringLiteral("data"));
        entries.open();

        // An edit of some fields is the service's edit: only they change, and Ctrl+Z can take it back.
        entries.edit();
        entries.setFieldByName(QStringLiteral("金额"), QStringLiteral("2100"));
        entries.post();
        QCOMPARE(changed.count(), 1);
        LedgerChange change = changed.takeFirst().at(0).value<LedgerChange>();
        QVERIFY(change.undo && change.undo->kind == UndoStep::Kind::Edit);
        QCOMPARE(folder.entries(), QList<QStringList>({{"房租", "家庭支出", "2026/1/1", "支出", "2100", "一月"}}));

        // A delete is the service's delete: the entry goes to the 回收站.
        entries.open();
        entries.deleteCurrent();
        QCOMPARE(changed.count(), 1);
        change = changed.takeFirst().at(0).value<LedgerChange>();
        QVERIFY(change.undo && change.undo->kind == UndoStep::Kind::Delete);
        QCOMPARE(folder.query(QStringLiteral("SELECT 编号, 项目名称, 金额 FROM deleted")),
                 QList<QStringList>({{"1", "房租", "2100"}}));

        // A row of any other table is refused and nothing is written.
        platform::Dataset budgets(QStringLiteral("budgets"));
        budgets.setDatabase(&db);
        budgets.setWriter(&service.rowWriter());
        budgets.setSelect(QStringLiteral("budget"));
        // The writer refuses a row of budget: the insert throws, no signal is sent, and the table
        // stays empty.
        QVERIFY_THROWS_EXCEPTION(platform::Error,
                                 budgets.insertRow({QStringLiteral("项目类别"), QStringLiteral("每月预算")},
                                                   {QStringLiteral("家庭支出"), QStringLiteral("100")}));
        QCOMPARE(changed.count(), 0);
        QVERIFY(folder.query(QStringLiteral("SELECT * FROM budget")).isEmpty());
    }

    void backupOfANewerVersionIsRefused()
    {
        fixture::ProgramFolder folder;
        const QString backup = folder.path(QStringLiteral("new_BAK_.mdb"));
        fixture::writeLedger(backup, {kRent});
        {
            platform::Database db;
            db.openExisting(backup);
            // Sets the version one past kVersion.
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(ledgerschema::kVersion + 1));
        }
        const ledgerrestore::BackupInfo info = ledgerrestore::readBackup(backup);
        // The problem text names the backup's version number.
        QCOMPARE(info.problem, QStringLiteral("数据库版本 %1 比本程序新").arg(ledgerschema::kVersion + 1));
    }

    void amountsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("value");
        // An empty or blank text is Empty with value 0. An unreadable text also reports value 0.
        QTest::newRow("empty") << QString() << int(ledgerrules::Amount::State::Empty) << 0;
        QTest::newRow("blanks") << QStringLiteral(" \t") << int(ledgerrules::Amount::State::Empty) << 0;
        QTest::newRow("trimmed") << QStringLiteral(" 215 ") << int(ledgerrules::Amount::State::Value) << 215;
        QTest::newRow("signed") << QStringLiteral("-5") << int(ledgerrules::Amount::State::Value) << -5;
        // A "$" prefix means hexadecimal, so "$10" is 16.
        QTest::newRow("hexadecimal") << QStringLiteral("$10") << int(ledgerrules::Amount::State::Value) << 16;
        QTest::newRow("words") << QStringLiteral("abc") << int(ledgerrules::Amount::State::Unreadable) << 0;
        // 2147483648 is one past the largest signed 32-bit value, so it is unreadable, while
        // 2147483647 is the largest Value.
        QTest::newRow("past 32 bits") << QStringLiteral("2147483648") << int(ledgerrules::Amount::State::Unreadable) << 0;
        QTest::newRow("leading zeros") << QStringLiteral("0012") << int(ledgerrules::Amount::State::Value) << 12;
        QTest::newRow("nine digits") << QStringLiteral("999999999") << int(ledgerrules::Amount::State::Value) << 999999999;
        QTest::newRow("largest") << QStringLiteral("2147483647") << int(ledgerrules::Amount::State::Value) << 2147483647;
        // Full-width digits and digits followed by other characters are both unreadable.
        QTest::newRow("full-width digits") << QStringLiteral("１２") << int(ledgerrules::Amount::State::Unreadable) << 0;
        QTest::newRow("digits and words") << QStringLiteral("12元") << int(ledgerrules::Amount::State::Unreadable) << 0;
    }
    void amountsRead()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(int, value);
        const ledgerrules::Amount amount = ledgerrules::amountOf(text);
        QCOMPARE(int(amount.state), state);
        QCOMPARE(amount.value, value);
    }

    void totalsKeepTheirOverflowPolicy()
    {
        // Builds a fresh Totals with the given policy and adds each kind/amount pair in order.
        const auto sum = [](Totals::Policy policy, const std::vector<std::pair<Kind, const char*>>& rows) {
            Totals totals(policy);
            for (const auto& [kind, amount] : rows)
                totals.add(kind, amount);
            return totals;
        };
        const std::vector<std::pair<Kind, const char*>> big{
            {Kind::Income, "2147483647"}, {Kind::Income, "1"}, {Kind::Expense, "5"}};
        const Totals checked = sum(Totals::Policy::Checked32, big);
        // Checked32 keeps "Integer overflow" as its problem, and check() turns that problem into a
        // thrown platform::Error.
        QCOMPARE(checked.problem(), QStringLiteral("Integer overflow"));
        QVERIFY_THROWS_EXCEPTION(platform::Error, checked.check());
        const Totals wide = sum(Totals::Policy::Wide64, big);
        QVERIFY(wide.ok());
        // Wide64 holds 2147483648, and net is 2147483648 − 5 = 2147483643.
        QCOMPARE(wide.income(), 2147483648LL);
        QCOMPARE(wide.net(), 2147483643LL);

        // Income minus expense may leave 32 bits while each sum fits.
        const Totals net = sum(Totals::Policy::Checked32, {{Kind::Income, "2147483647"}, {Kind::Expense, "-5"}});
        QCOMPARE(net.problem(), QStringLiteral("Integer overflow"));

        // An unreadable amount stops the checked sums with the conversion's text; the wide ones
        // leave it out and count it. Rows of neither kind and empty amounts count in neither.
        const std::vector<std::pair<Kind, const char*>> mixed{
            {Kind::Expense, "12"}, {Kind::Neither, "abc"}, {Kind::Income, "  "}, {Kind::Expense, " y1 "},
            {Kind::Expense, "30"}};
        // Checked32 stops at " y1 ", and its message quotes the trimmed text. The expense stays at
        // 12 because the 30 after it is never added.
        const Totals failed = sum(Totals::Policy::Checked32, mixed);
        QCOMPARE(failed.problem(), QStringLiteral("''y1'' is not a valid integer value"));
        QCOMPARE(failed.expense(), 12);
        // Wide64 skips " y1 " and adds 12 + 30 = 42, counting one unreadable amount. "abc" of
        // Kind::Neither and the blank income are not counted as unreadable.
        const Totals counted = sum(Totals::Policy::Wide64, mixed);
        QVERIFY(counted.ok());
        QCOMPARE(counted.expense(), 42);
        QCOMPARE(counted.unreadable(), 1);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestLedgerService)
#include "test_ledgerservice.moc"
