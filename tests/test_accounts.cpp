// The family's accounts in the ledger, without windows: the migration of a ledger of every earlier
// version and the restore of an older backup, the fen beside 金额 through every write, transfers
// that no total counts and that move two balances, the account commands, bill methods mapped to
// accounts, reconciliation and the CSV round trip.
#include "testcore.h"
#include "errorof.h"

#include "import/accountfiling.h"
#include "import/ledgertransfer.h"
#include "ledger/accounts.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerrestore.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgertrash.h"
#include "ledger/ledgerundo.h"
#include "ledger/recurringstore.h"

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Table `data` as each earlier version made it, with two entries and a 回收站 row of that version.
void writeOlderLedger(const fixture::ProgramFolder& folder, int version)
{
    // The 成员 column exists only from version 2 on, so 成员 and its '妈妈' values are added to both
    // tables only then; version 0 sets no user_version, which leaves the ledger at SQLite's
    // default of 0, the state before versions were kept.
    const bool member = version >= 2;
    const QString memberColumn = member ? QStringLiteral(", \"成员\" TEXT") : QString();
    const QString memberValue = member ? QStringLiteral(", '妈妈'") : QString();
    platform::Database db;
    db.createNew(folder.ledgerPath());
    db.execScript(QStringLiteral("CREATE TABLE data (\"编号\" INTEGER PRIMARY KEY AUTOINCREMENT, \"项目名称\" TEXT, "
                                 "\"项目类别\" TEXT, \"时间日期\" TEXT, \"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT")
                  + memberColumn + QStringLiteral(");")
                  + QStringLiteral("CREATE TABLE deleted (\"编号\" INTEGER NOT NULL, \"项目名称\" TEXT, \"项目类别\" TEXT, "
                                   "\"时间日期\" TEXT, \"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT")
                  + memberColumn + QStringLiteral(", \"删除时间\" TEXT NOT NULL);")
                  + QStringLiteral("INSERT INTO data VALUES (1, '午饭', '餐饮', '2026/12/1', '支出', '30', ''") + memberValue
                  + QStringLiteral(");INSERT INTO data VALUES (2, '工资', '工资', '2026/12/5', '收入', '5000', ''") + memberValue
                  + QStringLiteral(");INSERT INTO deleted VALUES (3, '旧账', '餐饮', '2026/11/1', '支出', '8', ''") + memberValue
                  + QStringLiteral(", '2026-12-01 10:00:00');")
                  + (version > 0 ? QStringLiteral("PRAGMA user_version = ") + QString::number(version) : QString()));
}

// The members are built in the order they are declared, so the folder exists before the database
// opens in it. The service holds a pointer to db and is destroyed before it.
struct Ledger {
    fixture::ProgramFolder folder;
    platform::Database db;
    LedgerService service;

    // The folder writes a ledger of today's schema holding the given entries, and that ledger is
    // then opened like any other.
    explicit Ledger(const QList<Entry>& entries = {})
    {
        folder.createLedger(entries);
        open();
    }
    // The older table is written first and then opened, so every test that uses this constructor
    // starts from a ledger the migration has just brought up to date.
    explicit Ledger(int olderVersion)
    {
        writeOlderLedger(folder, olderVersion);
        open();
    }
    // The migration runs before the service is given the database, so the service only ever sees
    // the current columns. Migrating an already current ledger must leave it unchanged, which the
    // migration test checks.
    void open()
    {
        db.openExisting(folder.ledgerPath());
        ledgerschema::migrate(db);
        service.setDatabase(&db);
    }
    // This reads through the folder, not through db, so each query sees what the service has
    // committed.
    QList<QStringList> rows(const QString& sql) const { return folder.query(sql); }
};

// The category is always 其他 and the two unnamed fields stay empty. The fen default to nullopt, so
// by default balances fall back to 金额 counted in whole yuan, and the date defaults to 2026/12/1.
Entry entry(const QString& name, const QString& kind, const QString& amount, const QString& account,
            const QString& toAccount = {}, std::optional<qint64> fen = std::nullopt,
            const QString& date = QStringLiteral("2026/12/1"))
{
    Entry e{name, QStringLiteral("其他"), date, kind, amount, QString(), QString(), account, toAccount};
    e.fen = fen;
    return e;
}

// openingFen is the balance before any entry, in fen, so 100000 is 1000.00 yuan. billNames and
// lastDigits are what bill methods are matched against.
accounts::Account account(const QString& name, const QString& kind, qint64 openingFen = 0,
                          const QStringList& billNames = {}, const QString& digits = {})
{
    accounts::Account a;
    a.name = name;
    a.kind = kind;
    a.openingFen = openingFen;
    a.billNames = billNames;
    a.lastDigits = digits;
    return a;
}

QStringList columnsOf(const Ledger& ledger, const QString& table)
{
    QStringList names;
    for (const QStringList& row : ledger.rows(QStringLiteral("SELECT name FROM pragma_table_info('") + table + QStringLiteral("')")))
        names.append(row.value(0));
    return names;
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // Each row is one older layout: no user_version at all, version 1 without 成员, and version 2
    // with it.
    void migrationFromEveryEarlierVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("before versions") << 0;
        QTest::newRow("version 1") << 1;
        QTest::newRow("version 2, with members") << 2;
    }

    void migrationFromEveryEarlierVersion()
    {
        QFETCH(int, version);
        Ledger ledger(version);
        // After migration the ledger reports the current version, whichever layout it started
        // from.
        QCOMPARE(ledgerschema::version(ledger.db), ledgerschema::kVersion);
        QCOMPARE(columnsOf(ledger, QStringLiteral("data")), ledgerschema::dataColumns());
        // Only these four columns are required in deleted, and other columns there are allowed,
        // because the check is contains rather than equality.
        for (const char* column : {"成员", "账户", "对方账户", "金额分"})
            QVERIFY2(columnsOf(ledger, QStringLiteral("deleted")).contains(QString::fromUtf8(column)), column);
        QVERIFY(ledgerschema::hasTable(ledger.db, ledgerschema::Table::AmountFen));
        // Ledgers older than version 2 had no 成员, so the migrated rows must hold NULL there, which
        // coalesce turns into ''. Version 2 keeps '妈妈'.
        const QString member = version >= 2 ? QStringLiteral("妈妈") : QString();
        QCOMPARE(ledger.rows(QStringLiteral("SELECT 项目名称, 金额, coalesce(成员, ''), coalesce(账户, 'NULL') FROM data")),
                 QList<QStringList>({{"午饭", "30", member, "NULL"}, {"工资", "5000", member, "NULL"}}));
        // An entry whose account is NULL is shown under the fixed label (未指定).
        QCOMPARE(accounts::shownName(entrytable::read(ledger.db, 1)->account), QStringLiteral("(未指定)"));
        // The entries without an account still count in the totals and sum under "".
        QCOMPARE(accounts::balances(ledger.db).of(QString()), qint64(497000));
        // An old 回收站 row comes back, and a new entry takes accounts and fen at once.
        ledger.service.restoreFromTrash({ledgertrash::list(ledger.db).front().trashId});
        // The trash row from the old layout goes back into data next to the two entries, which
        // makes three.
        QCOMPARE(ledger.rows(QStringLiteral("SELECT count(*) FROM data")), QList<QStringList>({{"3"}}));
        const qint64 id = ledger.service.addEntry(entry(QStringLiteral("早饭"), QStringLiteral("支出"), QStringLiteral("6"),
                                                        QStringLiteral("现金"), {}, 550));
        QCOMPARE(entrytable::read(ledger.db, id)->fen, std::optional<qint64>(550));
        // A second start changes nothing.
        ledgerschema::migrate(ledger.db);
        QCOMPARE(columnsOf(ledger, QStringLiteral("data")), ledgerschema::dataColumns());
    }

    // The current ledger already has an account and an entry. Restoring replaces its contents with
    // the backup's, and then brings those up to today's schema.
    void restoreOfAnOlderBackup()
    {
        fixture::ProgramFolder old;
        writeOlderLedger(old, 2);
        Ledger ledger({entry(QStringLiteral("今天"), QStringLiteral("支出"), QStringLiteral("5"), QStringLiteral("现金"))});
        ledger.service.addAccount(account(QStringLiteral("现金"), QStringLiteral("现金")));
        const ledgerrestore::BackupInfo info = ledgerrestore::readBackup(old.ledgerPath());
        // problem holds the reason when the backup cannot be restored, so a failure here prints
        // it.
        QVERIFY2(info.restorable(), qPrintable(info.problem));
        ledgerrestore::BackupCopy(old.ledgerPath()).restoreInto(ledger.service);
        QCOMPARE(ledgerschema::version(ledger.db), ledgerschema::kVersion);
        QCOMPARE(columnsOf(ledger, QStringLiteral("data")), ledgerschema::dataColumns());
        // The backup's own tables: it had no accounts.
        QVERIFY(accounts::list(ledger.db).empty());
        QCOMPARE(ledger.rows(QStringLiteral("SELECT 项目名称, 成员 FROM data")),
                 QList<QStringList>({{"午饭", "妈妈"}, {"工资", "妈妈"}}));

        // A backup of today's version carries accounts and fen.
        Ledger today({entry(QStringLiteral("咖啡"), QStringLiteral("支出"), QStringLiteral("13"), QStringLiteral("零钱"), {}, 1250)});
        // The account opens at 10000 fen, and the coffee's exact 1250 fen are spent from it.
        today.service.addAccount(account(QStringLiteral("零钱"), QStringLiteral("电子钱包"), 10000, {QStringLiteral("零钱")}));
        ledgerrestore::BackupCopy(today.folder.ledgerPath()).restoreInto(ledger.service);
        QCOMPARE(accounts::list(ledger.db).size(), std::size_t(1));
        // Restoring a current-version backup keeps both its accounts and its fen: 10000 − 1250 =
        // 8750.
        QCOMPARE(accounts::balances(ledger.db).of(QStringLiteral("零钱")), qint64(10000 - 1250));
    }

    // Entry ids follow the list order, from 1 to 4, so deleteEntry(3) below removes the card
    // repayment.
    void transferCountsInNeitherTotalAndMovesBothBalances()
    {
        const QString card = QStringLiteral("招行信用卡");
        const QString debit = QStringLiteral("中行储蓄卡");
        Ledger ledger({entry(QStringLiteral("工资"), QStringLiteral("收入"), QStringLiteral("8000"), debit),
                       entry(QStringLiteral("超市"), QStringLiteral("支出"), QStringLiteral("300"), card, {}, 29955),
                       entry(QStringLiteral("还信用卡"), QStringLiteral("转账"), QStringLiteral("300"), debit, card, 29955),
                       entry(QStringLiteral("给妈妈"), QStringLiteral("家庭内部转账"), QStringLiteral("100"), debit,
                             QStringLiteral("现金"))});
        ledger.service.addAccount(account(debit, QStringLiteral("储蓄卡"), 100000));
        ledger.service.addAccount(account(card, QStringLiteral("信用卡")));
        ledger.service.addAccount(account(QStringLiteral("现金"), QStringLiteral("现金")));
        // A plain expense does not move money between accounts, and a 转账 counts as neither income
        // nor expense.
        QVERIFY(!ledgerrules::movesBetweenAccounts(QStringLiteral("支出")));
        QCOMPARE(ledgerrules::kindOf(QStringLiteral("转账")), ledgerrules::Kind::Neither);

        const LedgerReport report = LedgerReport::read(ledger.db);
        // The totals count only 工资 and 超市, in yuan. The 转账 and the 家庭内部转账 appear in neither.
        QCOMPARE(report.total().income, 8000);
        QCOMPARE(report.total().expense, 300);

        const accounts::Balances balances = accounts::balances(ledger.db);
        // The debit card starts at 100000, gains 800000 of salary, pays out the 29955 repayment,
        // and pays out 10000 to 现金. That leaves 860045.
        QCOMPARE(balances.of(debit), qint64(100000 + 800000 - 29955 - 10000));
        // The card spends 29955 on 超市 and receives the same 29955 from the debit card's repayment,
        // which nets to 0.
        QCOMPARE(balances.of(card), qint64(0)); // spent and repaid to the fen
        QCOMPARE(balances.of(QStringLiteral("现金")), qint64(10000));
        const accounts::Worth worth = accounts::worth(accounts::list(ledger.db), balances);
        // Holdings are 860045 on the debit card plus 10000 in cash, which is 870045. The card owes
        // nothing, so this is also the net.
        QCOMPARE(worth.net(), qint64(100000 + 800000 - 29955));

        // The card owes until repaid: net worth is holdings minus that debt.
        ledger.service.deleteEntry(3);
        const accounts::Worth owing = accounts::worth(accounts::list(ledger.db), accounts::balances(ledger.db));
        QCOMPARE(owing.debt, qint64(29955));
        QCOMPARE(owing.net(), owing.holdings - 29955);
        // Holdings are now 900000 and debt is 29955, so the net is still 870045. Repaying a card
        // moves money without changing net worth.
        QCOMPARE(owing.net(), qint64(100000 + 800000 - 29955));
    }

    void fenFollowEveryWrite()
    {
        Ledger ledger;
        // The history records the service's writes, so each undoLast below reverses the most
        // recent one.
        UndoHistory history(ledger.service);
        const qint64 id = ledger.service.addEntry(entry(QStringLiteral("咖啡"), QStringLiteral("支出"), QStringLiteral("13"),
                                                        QStringLiteral("零钱"), {}, 1250));
        // The fen go to their own amount_fen table, keyed by the entry's 编号.
        QCOMPARE(ledger.rows(QStringLiteral("SELECT 编号, 金额分 FROM amount_fen")),
                 QList<QStringList>({{QString::number(id), "1250"}}));
        // Fen that do not mean the 金额 are refused, and nothing is written.
        QCOMPARE(fixture::errorOf([&] {
                     ledger.service.addEntry(entry(QStringLiteral("茶"), QStringLiteral("支出"), QStringLiteral("5"), {}, {}, 1250));
                 }),
                 QStringLiteral("精确金额 12.50 与金额 5 不符,没有写入"));
        // After the refusal only the coffee entry remains in data.
        QCOMPARE(ledger.rows(QStringLiteral("SELECT count(*) FROM data")), QList<QStringList>({{"1"}}));

        // An edit of the 金额 alone drops the fen that meant the old one; Ctrl+Z brings them back.
        Entry edited = *entrytable::read(ledger.db, id);
        edited.amount = QStringLiteral("20");
        ledger.service.updateEntry(id, edited);
        QCOMPARE(entrytable::read(ledger.db, id)->fen, std::nullopt);
        // The fen were dropped, so the balance falls back to 金额 20 times 100, which is −2000.
        QCOMPARE(accounts::balances(ledger.db).of(QStringLiteral("零钱")), qint64(-2000));
        history.undoLast();
        QCOMPARE(entrytable::read(ledger.db, id)->fen, std::optional<qint64>(1250));

        // A delete takes the fen into the 回收站, a 还原 brings them back; an undo of the delete too.
        ledger.service.deleteEntry(id);
        // A delete empties amount_fen, and the fen travel with the trash row instead.
        QCOMPARE(ledger.rows(QStringLiteral("SELECT count(*) FROM amount_fen")), QList<QStringList>({{"0"}}));
        QCOMPARE(ledgertrash::list(ledger.db).front().entry.fen, std::optional<qint64>(1250));
        history.undoLast();
        QCOMPARE(entrytable::read(ledger.db, id)->fen, std::optional<qint64>(1250));
        ledger.service.deleteEntry(id);
        ledger.service.restoreFromTrash({ledgertrash::list(ledger.db).front().trashId});
        QCOMPARE(entrytable::read(ledger.db, id)->fen, std::optional<qint64>(1250));

        // An import and its fen: all or none.
        std::vector<Entry> many;
        for (int i = 0; i < 20; ++i)
            many.push_back(entry(QStringLiteral("导入%1").arg(i), QStringLiteral("支出"), QStringLiteral("0"), {}, {}, 11));
        // The trigger makes the 11th insert into amount_fen fail. The data count below proves the
        // whole import was rolled back, including the ten rows already written.
        ledger.db.exec(QStringLiteral("CREATE TEMP TRIGGER stop BEFORE INSERT ON amount_fen WHEN "
                                      "(SELECT count(*) FROM amount_fen) >= 10 BEGIN SELECT RAISE(ABORT, 'stop'); END"));
        QVERIFY(!fixture::errorOf([&] { ledger.service.addEntries(many); }).isEmpty());
        QCOMPARE(ledger.rows(QStringLiteral("SELECT count(*) FROM data")), QList<QStringList>({{"1"}}));
        ledger.db.exec(QStringLiteral("DROP TRIGGER stop"));
        ledger.service.addEntries(many);
        // These twenty entries have no account, so only they sum under "": 20 × −11 = −220. The
        // coffee is under 零钱.
        QCOMPARE(accounts::balances(ledger.db).of(QString()), qint64(-20 * 11));
    }

    // Each row gives the text as typed, its exact fen, and the whole yuan those fen round to.
    // Halves round away from zero, so 12.5 gives 13 and −2.50 gives −3.
    void amountsInFen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<qint64>("yuan");
        QTest::newRow("whole") << "13" << qint64(1300) << qint64(13);
        QTest::newRow("half rounds up") << "12.5" << qint64(1250) << qint64(13);
        QTest::newRow("under half") << "0.49" << qint64(49) << qint64(0);
        QTest::newRow("one fen") << "0.01" << qint64(1) << qint64(0);
        QTest::newRow("negative rounds away") << "-2.50" << qint64(-250) << qint64(-3);
        QTest::newRow("blanks") << " 7.05 " << qint64(705) << qint64(7);
    }

    void amountsInFen()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, fen);
        QFETCH(qint64, yuan);
        QCOMPARE(ledgerrules::parseFen(typed), std::optional<qint64>(fen));
        QCOMPARE(ledgerrules::yuanOfFen(fen), yuan);
        // Fen agree with a 金额 equal to their rounded yuan and with nothing else. Here that is
        // tested one yuan higher.
        QVERIFY(ledgerrules::fenAgrees(fen, QString::number(yuan)));
        QVERIFY(!ledgerrules::fenAgrees(fen, QString::number(yuan + 1)));
        // fenText must print the fen in a form that parseFen reads back to the same number.
        QCOMPARE(ledgerrules::parseFen(ledgerrules::fenText(fen)), std::optional<qint64>(fen));
    }

    void unreadableAmountsInFen()
    {
        // Each text here is refused: empty text, more than two decimals, letters, a bare point, a
        // comma, a doubled sign, and an exponent.
        for (const char* text : {"", "1.234", "abc", "1.", ".5", "1,5", "--1", "1e3"})
            QVERIFY2(!ledgerrules::parseFen(QString::fromUtf8(text)), text);
    }

    void balanceOfTenThousandImportedRowsToTheFen()
    {
        Ledger ledger;
        ledger.service.addAccount(account(QStringLiteral("零钱"), QStringLiteral("电子钱包"), 123456));
        std::vector<Entry> rows;
        qint64 model = 123456;
        qint64 rounded = 123456;
        // A fixed seed of 37 makes the 10000 rows the same on every run.
        QRandomGenerator random(37);
        for (int i = 0; i < 10000; ++i) {
            // Fen run from 1 to 99999, and about one row in five, where bounded(5) is 0, is
            // income.
            const qint64 fen = random.bounded(1, 100000);
            const bool income = random.bounded(5) == 0;
            const qint64 yuan = ledgerrules::yuanOfFen(fen);
            rows.push_back(entry(QStringLiteral("行%1").arg(i), income ? QStringLiteral("收入") : QStringLiteral("支出"),
                                 QString::number(yuan), QStringLiteral("零钱"), {}, fen));
            // model adds the exact fen and rounded adds only the whole yuan. The two differ once
            // rounding errors pile up, and the ledger has to match model.
            model += income ? fen : -fen;
            rounded += income ? yuan * 100 : -yuan * 100;
        }
        ledger.service.addEntries(rows);
        const accounts::Balances balances = accounts::balances(ledger.db);
        QCOMPARE(balances.of(QStringLiteral("零钱")), model);
        // Whole yuan alone would have drifted: the fen are what make it agree.
        QVERIFY(model != rounded);
        const std::vector<accounts::AccountLine> lines = accounts::lines(ledger.db, QStringLiteral("零钱"));
        // Every one of the 10000 rows lands on 零钱, and the running balance of the last line equals
        // the final balance.
        QCOMPARE(lines.size(), std::size_t(10000));
        QCOMPARE(lines.back().running, model);
    }

    void keptBalancesFollowEveryWrite()
    {
        Ledger ledger({entry(QStringLiteral("工资"), QStringLiteral("收入"), QStringLiteral("8000"), QStringLiteral("卡"))});
        ledger.service.addAccount(account(QStringLiteral("卡"), QStringLiteral("储蓄卡"), 100));
        // kept is updated step by step from each change the service announces, and it is compared
        // after each write with a full recount of the database.
        accounts::KeptBalances kept;
        QObject::connect(&ledger.service, &LedgerService::changed,
                         [&](const LedgerChange& change) { kept.follow(ledger.db, change); });
        UndoHistory history(ledger.service);
        // An account whose entries all left sums to nothing; a fresh count does not name it.
        const auto nonZero = [](QHash<QString, qint64> fen) {
            fen.removeIf([](const QHash<QString, qint64>::iterator it) { return it.value() == 0; });
            return fen;
        };
        // The message names the write after which the two totals stopped agreeing.
        const auto agree = [&](const char* after) {
            QVERIFY2(nonZero(kept.balances(ledger.db).fen) == nonZero(accounts::balances(ledger.db).fen), after);
        };
        agree("the first count");
        const qint64 coffee = ledger.service.addEntry(entry(QStringLiteral("咖啡"), QStringLiteral("支出"), QStringLiteral("13"),
                                                            QStringLiteral("卡"), {}, 1250));
        agree("an add");
        ledger.service.addEntries({entry(QStringLiteral("还款"), QStringLiteral("转账"), QStringLiteral("50"), QStringLiteral("卡"),
                                         QStringLiteral("信用卡"))});
        agree("an import of a transfer");
        Entry edited = *entrytable::read(ledger.db, coffee);
        edited.account = QStringLiteral("现金");
        ledger.service.updateEntry(coffee, edited);
        agree("an edit of the account");
        ledger.service.renameAccount(QStringLiteral("卡"), QStringLiteral("工资卡"));
        agree("a rename");
        ledger.service.deleteEntry(1);
        agree("a delete");
        history.undoLast();
        agree("an undo");
        // The call is made with an empty list, and no comparison follows it directly.
        ledger.service.restoreFromTrash({});
        Ledger other({entry(QStringLiteral("别的"), QStringLiteral("支出"), QStringLiteral("5"), QStringLiteral("现金"))});
        ledgerrestore::BackupCopy(other.folder.ledgerPath()).restoreInto(ledger.service);
        agree("a restore");
        // The restored ledger holds only 别的, 5 yuan from 现金 with no fen, which is −500. kept must
        // follow the restore too.
        QCOMPARE(kept.balances(ledger.db).of(QStringLiteral("现金")), qint64(-500));
    }

    void accountCommands()
    {
        Ledger ledger({entry(QStringLiteral("午饭"), QStringLiteral("支出"), QStringLiteral("30"), QStringLiteral("现金")),
                       entry(QStringLiteral("取现"), QStringLiteral("转账"), QStringLiteral("200"), QStringLiteral("储蓄卡"),
                             QStringLiteral("现金"))});
        // All three accounts are added as type 现金. List order is the order of adding: 现金, 储蓄卡,
        // 支付宝.
        for (const char* name : {"现金", "储蓄卡", "支付宝"})
            ledger.service.addAccount(account(QString::fromUtf8(name), QStringLiteral("现金")));
        const auto names = [&ledger] {
            QStringList result;
            for (const accounts::Account& a : accounts::list(ledger.db))
                result.append(a.name);
            return result;
        };
        // −1 moves an account up one place, so 支付宝 passes 储蓄卡. The same move on the first account
        // changes nothing.
        ledger.service.moveAccount(QStringLiteral("支付宝"), -1);
        ledger.service.moveAccount(QStringLiteral("现金"), -1); // already first
        QCOMPARE(names(), QStringList({"现金", "支付宝", "储蓄卡"}));
        // These names are all refused: empty, blank only, the labels 未指定, 全部 and 新账户…, and 现金,
        // which already exists.
        for (const char* refused : {"", " ", "(未指定)", "全部", "新账户…", "现金"})
            QVERIFY2(!fixture::errorOf([&] { ledger.service.addAccount(account(QString::fromUtf8(refused), QStringLiteral("现金"))); }).isEmpty(),
                     refused);
        // 转账 is an entry kind, not an account type, so it is refused with the list of allowed
        // types.
        QCOMPARE(fixture::errorOf([&] { ledger.service.addAccount(account(QStringLiteral("卡"), QStringLiteral("转账"))); }),
                 QStringLiteral("账户类型必须是 现金、储蓄卡、信用卡、电子钱包、理财 之一"));
        QCOMPARE(fixture::errorOf([&] { ledger.service.addAccount(account(QStringLiteral("卡"), QStringLiteral("储蓄卡"), 0, {}, QStringLiteral("12a4"))); }),
                 QStringLiteral("卡号后四位必须是四个数字"));

        // A rename takes every entry along, 账户 and 对方账户, in one write; a failure takes it all back.
        ledger.service.renameAccount(QStringLiteral("现金"), QStringLiteral(" 钱包 "));
        QCOMPARE(ledger.rows(QStringLiteral("SELECT 账户, 对方账户 FROM data")),
                 QList<QStringList>({{"钱包", ""}, {"储蓄卡", "钱包"}}));
        // The trigger makes the update of 对方账户 fail. The checks below show that the account list
        // and the 账户 column were rolled back too.
        ledger.db.exec(QStringLiteral("CREATE TEMP TRIGGER stop BEFORE UPDATE OF 对方账户 ON data BEGIN SELECT RAISE(ABORT, 'stop'); END"));
        QVERIFY(!fixture::errorOf([&] { ledger.service.renameAccount(QStringLiteral("钱包"), QStringLiteral("现金")); }).isEmpty());
        QCOMPARE(names(), QStringList({"钱包", "支付宝", "储蓄卡"}));
        QCOMPARE(ledger.rows(QStringLiteral("SELECT 账户 FROM data")), QList<QStringList>({{"钱包"}, {"储蓄卡"}}));
        ledger.db.exec(QStringLiteral("DROP TRIGGER stop"));

        // An account with entries is not removed, only closed; one without goes.
        QCOMPARE(fixture::errorOf([&] { ledger.service.removeAccount(QStringLiteral("储蓄卡")); }),
                 QStringLiteral("账户“储蓄卡”还有 1 条记录,不能删除;可以把它关闭"));
        ledger.service.setAccountClosed(QStringLiteral("储蓄卡"), true);
        QVERIFY(accounts::find(accounts::list(ledger.db), QStringLiteral("储蓄卡"))->closed);
        // 支付宝 has no entries, so it is removed, and the other accounts keep their order.
        ledger.service.removeAccount(QStringLiteral("支付宝"));
        QCOMPARE(names(), QStringList({"钱包", "储蓄卡"}));
    }

    void billMethodsNameTheirAccount_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("expected");
        // Methods are matched against bill names after trimming, or by last four digits. The
        // digits can stand in brackets or alone, and they win even when the bank's name differs.
        QTest::newRow("bill name") << "零钱" << "微信零钱";
        QTest::newRow("bill name with blanks") << " 余额宝 " << "余额宝";
        QTest::newRow("card by its last four digits") << "招商银行信用卡(1875)" << "招行信用卡";
        QTest::newRow("digits alone") << "1875" << "招行信用卡";
        QTest::newRow("another bank's card of those digits is still that card") << "工商银行储蓄卡(1234)" << "中行储蓄卡";
        // 1875 inside a longer run of digits does not count as a card's last four.
        QTest::newRow("digits inside a longer number") << "卡号 618754" << "";
        QTest::newRow("unknown") << "花呗" << "";
        QTest::newRow("empty") << "" << "";
    }

    // An unmatched method gives nullopt, which value_or turns into "".
    void billMethodsNameTheirAccount()
    {
        QFETCH(QString, method);
        QFETCH(QString, expected);
        const std::vector<accounts::Account> all{
            account(QStringLiteral("微信零钱"), QStringLiteral("电子钱包"), 0, {QStringLiteral("零钱")}),
            account(QStringLiteral("余额宝"), QStringLiteral("理财"), 0, {QStringLiteral("余额宝")}),
            account(QStringLiteral("招行信用卡"), QStringLiteral("信用卡"), 0, {}, QStringLiteral("1875")),
            account(QStringLiteral("中行储蓄卡"), QStringLiteral("储蓄卡"), 0, {}, QStringLiteral("1234"))};
        QCOMPARE(accounts::accountForMethod(all, method).value_or(QString()), expected);
    }

    void combinedPaymentsTakeTheFirst_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("methods");
        // A card's bracketed digits stay part of the method. & separates the methods of a combined
        // payment, 组合支付(…) is unwrapped to the methods inside it, and "/" means there is none.
        QTest::newRow("one") << "零钱" << QStringList{"零钱"};
        QTest::newRow("a card keeps its digits") << "招商银行信用卡(1875)" << QStringList{"招商银行信用卡(1875)"};
        QTest::newRow("two") << "零钱&招商银行信用卡(1875)" << QStringList{"零钱", "招商银行信用卡(1875)"};
        QTest::newRow("组合支付 in brackets") << "组合支付(花呗&余额宝)" << QStringList{"花呗", "余额宝"};
        QTest::newRow("none") << "/" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void combinedPaymentsTakeTheFirst()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, methods);
        QCOMPARE(accountfiling::methodsOf(method), methods);
    }

    void billRowsFiledUnderAccounts()
    {
        const std::vector<accounts::Account> all{
            account(QStringLiteral("微信零钱"), QStringLiteral("电子钱包"), 0, {QStringLiteral("零钱")}),
            account(QStringLiteral("招行信用卡"), QStringLiteral("信用卡"), 0, {}, QStringLiteral("1875"))};
        // All five rows are bill rows. Row 2 is a combined payment whose first method is 零钱, and
        // rows 3 and 4 use 花呗, which no account claims.
        std::vector<importrows::Row> rows(5);
        const QStringList methods{"零钱", "招商银行信用卡(1875)", "零钱&工商银行(9999)", "花呗", "花呗"};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].billRow = true;
            rows[i].method = methods.at(qsizetype(i));
            rows[i].remark = QStringLiteral("备注");
        }
        rows[4].account = QStringLiteral("现金"); // chosen already: kept
        // The return lists methods left without an account. Row 4 already had 现金, so only row 3's
        // 花呗 is reported.
        QCOMPARE(accountfiling::fileUnderAccounts(rows, all), QStringList{"花呗"});
        QStringList filed;
        for (const importrows::Row& row : rows)
            filed.append(row.account);
        QCOMPARE(filed, QStringList({"微信零钱", "招行信用卡", "微信零钱", "", "现金"}));
        // A combined payment is filed under its first method's account, and the remark records
        // that choice. A single payment leaves the remark as it was.
        QCOMPARE(rows[2].remark, QStringLiteral("备注; 组合支付, 记入第一种: 零钱"));
        QCOMPARE(rows[0].remark, QStringLiteral("备注"));
    }

    void neutralBillRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("counterparty");
        QTest::addColumn<bool>("neutral");
        // Each row gives the bill type, goods and counterparty, and whether the row moves money
        // between the family's own accounts. Repayments, top-ups, withdrawals and fund moves do; a
        // shop with a fund's name, ordinary spending and a repayment to a person do not.
        QTest::newRow("信用卡还款") << "信用卡还款" << "招商银行信用卡还款" << "招商银行" << true;
        QTest::newRow("零钱充值") << "零钱充值" << "/" << "招商银行(1234)" << true;
        QTest::newRow("零钱提现") << "零钱提现" << "/" << "中国银行(5678)" << true;
        QTest::newRow("转入余额宝") << "" << "转入" << "余额宝" << true;
        QTest::newRow("余额宝转出") << "" << "余额宝-转出到余额" << "余额宝" << true;
        QTest::newRow("零钱通转入") << "转入零钱通" << "/" << "/" << true;
        QTest::newRow("花呗还款") << "" << "花呗主动还款-2024年03月账单" << "花呗" << true;
        QTest::newRow("花呗还款 by name") << "" << "花呗还款" << "花呗" << true;
        QTest::newRow("白条还款") << "白条还款" << "京东白条" << "京东" << true;
        QTest::newRow("a shop named after a fund") << "商户消费" << "拿铁" << "余额宝咖啡" << false;
        QTest::newRow("spending") << "商户消费" << "牛肉面" << "面馆" << false;
        QTest::newRow("a repayment to a person") << "转账" << "还款" << "张三" << false;
    }

    void neutralBillRows()
    {
        QFETCH(QString, type);
        QFETCH(QString, goods);
        QFETCH(QString, counterparty);
        QFETCH(bool, neutral);
        importrows::Row row;
        row.billRow = true;
        row.billType = type;
        row.goods = goods;
        row.counterparty = counterparty;
        QCOMPARE(accountfiling::movesBetweenOwnAccounts(row), neutral);
    }

    void billNameRememberedForOneAccount()
    {
        Ledger ledger;
        ledger.service.addAccount(account(QStringLiteral("微信零钱"), QStringLiteral("电子钱包")));
        ledger.service.addAccount(account(QStringLiteral("支付宝"), QStringLiteral("电子钱包"), 0, {QStringLiteral("账户余额")}));
        // The name is trimmed to 零钱. Adding 账户余额 here takes it away from 支付宝, whose list ends up
        // empty.
        ledger.service.addAccountBillName(QStringLiteral("微信零钱"), QStringLiteral(" 零钱 "));
        ledger.service.addAccountBillName(QStringLiteral("微信零钱"), QStringLiteral("账户余额"));
        const std::vector<accounts::Account> all = accounts::list(ledger.db);
        QCOMPARE(all.at(0).billNames, QStringList({"零钱", "账户余额"}));
        QCOMPARE(all.at(1).billNames, QStringList());
        accounts::Account taken = all.at(1);
        taken.billNames = {QStringLiteral("零钱")};
        // A bill name can belong to only one account, so 支付宝 cannot claim 零钱 back through an
        // update.
        QCOMPARE(fixture::errorOf([&] { ledger.service.updateAccount(taken); }), QStringLiteral("账单名称“零钱”已属于账户“微信零钱”"));
    }

    void reconciliationToTheFen()
    {
        const QString card = QStringLiteral("招行信用卡");
        Ledger ledger({entry(QStringLiteral("超市"), QStringLiteral("支出"), QStringLiteral("100"), card, {}, 9999,
                             QStringLiteral("2026/11/3")),
                       entry(QStringLiteral("加油"), QStringLiteral("支出"), QStringLiteral("300"), card, {}, 30010,
                             QStringLiteral("2026/11/28")),
                       entry(QStringLiteral("退货"), QStringLiteral("收入"), QStringLiteral("20"), card, {}, std::nullopt,
                             QStringLiteral("2026/11/30")),
                       entry(QStringLiteral("午饭"), QStringLiteral("支出"), QStringLiteral("30"), card, {}, std::nullopt,
                             QStringLiteral("2026/12/1"))});
        // A credit card opens at −5000 fen, meaning it already owes 50.00 yuan.
        ledger.service.addAccount(account(card, QStringLiteral("信用卡"), -5000));
        const QDate statement(2026, 11, 30);
        // The statement says the card owes 430.09 on 30 November.
        const qint64 ledgerBalance = accounts::balanceOn(ledger.db, card, statement);
        // The balance counts entries up to and including the statement day: −5000 − 9999 − 30010,
        // plus the 20 yuan refund, which has no fen and counts as 2000. That gives −43009.
        QCOMPARE(ledgerBalance, qint64(-5000 - 9999 - 30010 + 2000));
        // The statement's −43009 minus the ledger balance is 0, shown as 0.00.
        QCOMPARE(ledgerrules::fenText(-43009 - ledgerBalance), QStringLiteral("0.00"));
        // A day early the refund is not in yet: the statement is 20.00 above the ledger.
        QCOMPARE(ledgerrules::fenText(-43009 - accounts::balanceOn(ledger.db, card, QDate(2026, 11, 29))),
                 QStringLiteral("20.00"));

        // Entries 1 to 3 are marked as reconciled against this account and date, while entry 4
        // stays open.
        ledger.service.reconcile({1, 2, 3}, card, statement);
        const std::optional<accounts::Reconciliation> found = accounts::reconciliationOf(ledger.db, 2);
        QVERIFY(found);
        QCOMPARE(accounts::statementText(*found), QStringLiteral("招行信用卡 2026/11/30 的对账单"));
        QVERIFY(!accounts::reconciliationOf(ledger.db, 4));
        // A rename of the account keeps what was reconciled against it.
        ledger.service.renameAccount(card, QStringLiteral("信用卡"));
        QCOMPARE(accounts::reconciliationOf(ledger.db, 1)->account, QStringLiteral("信用卡"));
        // An invalid QDate is refused before anything is marked.
        QCOMPARE(fixture::errorOf([&] { ledger.service.reconcile({4}, card, QDate()); }), QStringLiteral("对账单日期无效"));
    }

    void runningBalanceInDateOrder()
    {
        // Entry ids follow the list order. The 转账 from 卡 to 现金 counts as money coming in to 现金,
        // and "某天" is not a readable date.
        Ledger ledger({entry(QStringLiteral("b"), QStringLiteral("支出"), QStringLiteral("5"), QStringLiteral("现金"), {}, {},
                             QStringLiteral("2026/12/3")),
                       entry(QStringLiteral("a"), QStringLiteral("收入"), QStringLiteral("10"), QStringLiteral("现金"), {}, {},
                             QStringLiteral("2026/12/1")),
                       entry(QStringLiteral("x"), QStringLiteral("支出"), QStringLiteral("1"), QStringLiteral("现金"), {}, {},
                             QStringLiteral("某天")),
                       entry(QStringLiteral("in"), QStringLiteral("转账"), QStringLiteral("2"), QStringLiteral("卡"),
                             QStringLiteral("现金"), {}, QStringLiteral("2026/12/2"))});
        ledger.service.addAccount(account(QStringLiteral("现金"), QStringLiteral("现金"), 100));
        QList<QList<qint64>> got;
        for (const accounts::AccountLine& line : accounts::lines(ledger.db, QStringLiteral("现金")))
            got.append({line.id, line.fen, line.running});
        // Lines run by date: a on 12/1 takes 100 to 1100, in on 12/2 takes it to 1300, and b on
        // 12/3 takes it to 800. x has no readable date, so it comes last, at 700.
        QCOMPARE(got, QList<QList<qint64>>({{2, 1000, 1100}, {4, 200, 1300}, {1, -500, 800}, {3, -100, 700}}));
    }

    void recurringRulesCarryAccounts()
    {
        Ledger ledger;
        recurring::Rule rule;
        rule.entry = entry(QStringLiteral("房租"), QStringLiteral("支出"), QStringLiteral("2000"), QStringLiteral("储蓄卡"));
        rule.entry.category = QStringLiteral("住房");
        rule.start = QDate(2026, 1, 1);
        const qint64 id = ledger.service.addRule(rule);
        // A rule keeps its account name even before an account of that name exists.
        QCOMPARE(recurring::readRules(ledger.db).front().entry.account, QStringLiteral("储蓄卡"));
        ledger.service.addAccount(account(QStringLiteral("储蓄卡"), QStringLiteral("储蓄卡")));
        // A rule that uses the account blocks its removal, just as an entry would.
        QVERIFY(!fixture::errorOf([&] { ledger.service.removeAccount(QStringLiteral("储蓄卡")); }).isEmpty());
        ledger.service.renameAccount(QStringLiteral("储蓄卡"), QStringLiteral("工资卡"));
        // A rename rewrites the account inside stored rules too.
        QCOMPARE(recurring::readRules(ledger.db).front().entry.account, QStringLiteral("工资卡"));
        ledger.service.deleteRule(id);
    }

    void csvRoundTripKeepsAccounts()
    {
        Ledger from({entry(QStringLiteral("还款"), QStringLiteral("转账"), QStringLiteral("300"), QStringLiteral("储蓄卡"),
                           QStringLiteral("信用卡")),
                     entry(QStringLiteral("午饭"), QStringLiteral("支出"), QStringLiteral("30"), QString())});
        // The dataset reads the whole data table through from's database, the same way the
        // program's shown table would.
        platform::Dataset shown{QStringLiteral("ADOQuery1")};
        shown.setDatabase(&from.db);
        shown.setSelect(QStringLiteral("data"));
        shown.open();
        const QByteArray file = ledgertransfer::exportCsv(shown);
        // The export starts with a UTF-8 byte order mark and a header of ten columns, ending in 账户
        // and 对方账户, with CRLF line ends.
        QVERIFY(file.startsWith(QByteArrayLiteral("\xEF\xBB\xBF")
                                + QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注,成员,账户,对方账户\r\n").toUtf8()));
        importrows::Source source = ledgertransfer::readImport(file);
        Ledger into;
        // The rows are checked against an empty list before writing. writeRows reports how many
        // rows it wrote: here 2.
        ledgertransfer::checkRows(source.rows, {});
        QCOMPARE(ledgertransfer::writeRows(into.service, source.rows), 2);
        QCOMPARE(into.rows(QStringLiteral("SELECT 项目名称, 支出或收入, 账户, 对方账户 FROM data")),
                 QList<QStringList>({{"还款", "转账", "储蓄卡", "信用卡"}, {"午饭", "支出", "", ""}}));

        // An export made before accounts still imports, without them.
        const QByteArray eight = QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注,成员\r\n"
                                                "1,早饭,餐饮,2026/12/2,支出,6,,妈妈\r\n").toUtf8();
        const importrows::Source old = ledgertransfer::readImport(eight);
        QCOMPARE(old.rows.size(), std::size_t(1));
        QCOMPARE(old.rows.front().member, QStringLiteral("妈妈"));
        QCOMPARE(old.rows.front().account, QString());
    }
};

// The test runs with a core application and no GUI.
QTEST_GUILESS_MAIN(TestAccounts)
#include "test_accounts.moc"
