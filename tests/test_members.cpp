// The family's members in the ledger, without windows: the migration of a ledger from before
// members, a restore of an older backup, the member commands (rename and remove in one write),
// the holder names, an undo and a CSV round trip that keep each entry's member.
#include "testcore.h"
#include "errorof.h"

#include "import/ledgertransfer.h"
#include "import/memberfiling.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerrestore.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgerundo.h"
#include "ledger/members.h"
#include "ledger/recurring.h"

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QTest>

// Lets QTest carry a whole list of bill rows as one column value, which the internal-transfer
// table test uses with addColumn and QFETCH.
Q_DECLARE_METATYPE(std::vector<importrows::Row>)

namespace {

// A ledger as version 1 wrote it: the design's seven columns, a 回收站 and a recurring rule.
void writeVersion1Ledger(const fixture::ProgramFolder& folder)
{
    // Written with raw SQL and not through ledgerschema, so the file holds exactly the older
    // layout that migration, restore and export start from.
    platform::Database db;
    db.createNew(folder.ledgerPath());
    // user_version 1 marks the file as the older version. The two data rows get 编号 1 and 2 so
    // entries can be read back by id, the 回收站 row keeps its own 编号 3 and 删除时间, and no table has a
    // 成员 column.
    db.execScript(QStringLiteral(
        "CREATE TABLE data (\"编号\" INTEGER PRIMARY KEY AUTOINCREMENT, \"项目名称\" TEXT, \"项目类别\" TEXT, "
        "\"时间日期\" TEXT, \"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT);"
        "CREATE TABLE deleted (\"编号\" INTEGER NOT NULL, \"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
        "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT, \"删除时间\" TEXT NOT NULL);"
        "CREATE TABLE recurring (\"编号\" INTEGER PRIMARY KEY, \"项目名称\" TEXT NOT NULL, \"项目类别\" TEXT NOT NULL, "
        "\"支出或收入\" TEXT NOT NULL, \"金额\" TEXT NOT NULL, \"项目备注\" TEXT NOT NULL DEFAULT '', "
        "\"周期\" TEXT NOT NULL, \"日\" INTEGER NOT NULL, \"月\" INTEGER, \"起始\" TEXT NOT NULL, \"截止\" TEXT, "
        "\"已记到\" TEXT);"
        "INSERT INTO data VALUES (1, '午饭', '餐饮', '2026/12/1', '支出', '30', '');"
        "INSERT INTO data VALUES (2, '工资', '工资', '2026/12/5', '收入', '5000', '');"
        "INSERT INTO deleted VALUES (3, '旧账', '餐饮', '2026/11/1', '支出', '8', '', '2026-12-01 10:00:00');"
        "INSERT INTO recurring VALUES (1, '房租', '住房', '支出', '2000', '', '每月', 1, NULL, '2026-01-01', NULL, NULL);"
        "PRAGMA user_version = 1;"));
}

// A throwaway ledger for one test: a fresh program folder, a connection to its data file, and the
// service bound to that connection.
struct Ledger {
    fixture::ProgramFolder folder;
    platform::Database db;
    // Declared after db, so it is destroyed before db and never outlives the connection that
    // open() hands it by pointer.
    LedgerService service;

    // Writes a ledger of the current layout holding `entries`, then opens it. `Ledger ledger;` and
    // `Ledger({...})` both land here.
    explicit Ledger(const QList<Entry>& entries = {})
    {
        folder.createLedger(entries);
        open();
    }
    // Only ever called as Ledger(true); fixture::require turns a false into a failure instead of
    // an empty ledger.
    explicit Ledger(bool version1)
    {
        fixture::require(version1, QStringLiteral("only a version 1 ledger"));
        writeVersion1Ledger(folder);
        open();
    }
    // The order matters: the file is migrated before the service gets the connection, so every
    // service call sees a ledger at kVersion. For a version 1 file, this migrate is what adds 成员.
    void open()
    {
        db.openExisting(folder.ledgerPath());
        ledgerschema::migrate(db);
        service.setDatabase(&db);
    }
    // 项目名称 and 成员 of every entry, NULL shown as "NULL".
    QList<QStringList> members(const QString& table = QStringLiteral("data")) const
    {
        // coalesce keeps NULL apart from an empty member. Rows that were there before the
        // migration read "NULL", while entries later given to no one read "". The table name is
        // pasted into the SQL, so only fixed table names are passed. rowid order keeps the rows in
        // insertion order.
        return folder.query(QStringLiteral("SELECT 项目名称, coalesce(成员, 'NULL') FROM ") + table + QStringLiteral(" ORDER BY rowid"));
    }
};

// Fields go in the data table's order: name, category, date, kind, amount, remark, member. The
// category (餐饮), the date (2026/12/1) and an empty remark are fixed. UTF-8 char pointers let the
// callers pass Chinese literals directly.
Entry entry(const char* name, const char* kind, const char* amount, const char* member)
{
    return {QString::fromUtf8(name), QStringLiteral("餐饮"), QStringLiteral("2026/12/1"), QString::fromUtf8(kind),
            QString::fromUtf8(amount), QString(), QString::fromUtf8(member)};
}

// A bill row of `member` as the import reads it.
importrows::Row billRow(const char* member, const char* kind, const char* amount, const QDateTime& moment,
                        const char* counterparty = "商户", const char* type = "商户消费")
{
    // Only the fields that member filing and the import's counts read are set. Holder and
    // skipReason are left for the tests to set.
    importrows::Row row;
    row.billRow = true;
    row.member = QString::fromUtf8(member);
    row.kind = QString::fromUtf8(kind);
    row.amount = QString::fromUtf8(amount);
    row.moment = moment;
    row.counterparty = QString::fromUtf8(counterparty);
    row.billType = QString::fromUtf8(type);
    // The item name is the counterparty, a space and the full time. For example, 邻居 at 2026-12-18
    // 20:07:00 gives "邻居 2026/12/18 20:07:00", which the neighbour test expects as the stored
    // 项目名称.
    row.itemName = row.counterparty + u' ' + moment.toString(QStringLiteral("yyyy/M/d HH:mm:ss"));
    row.category = QStringLiteral("其他");
    // The M and d patterns drop leading zeros, so 5 March 2026 becomes 2026/3/5.
    row.dateText = moment.toString(QStringLiteral("yyyy/M/d"));
    return row;
}

// Gathers each row's internalTransfer flag in row order, so a whole proposal compares against the
// data table's expected list in one QCOMPARE.
QList<bool> proposed(const std::vector<importrows::Row>& rows)
{
    QList<bool> flags;
    for (const importrows::Row& row : rows)
        flags.append(row.internalTransfer);
    return flags;
}

} // namespace

// Works on the database and the service only, with no windows shown. Each test builds its own
// Ledger, so no test reads another's file.
class TestMembers : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test.
    void initTestCase() { fixture::initApplication(); }

    void migrationAddsTheColumnAndKeepsEverything()
    {
        // Ledger(true) writes the version 1 file and migrates it in open(), so every check below
        // sees the migrated file.
        Ledger ledger(true);
        QCOMPARE(ledgerschema::version(ledger.db), ledgerschema::kVersion);
        for (const auto table : {ledgerschema::Table::Data, ledgerschema::Table::Deleted, ledgerschema::Table::Recurring})
            QVERIFY(ledgerschema::hasColumn(ledger.db, table, QStringLiteral("成员")));
        // 成员 comes after the design's seven, so the grid's columns keep their places.
        const QList<QStringList> columns = ledger.folder.query(QStringLiteral("SELECT name FROM pragma_table_info('data')"));
        // value() returns an empty list when there are fewer than eight columns, so a missing 成员
        // fails the comparison instead of indexing out of range. Index 7 is the first place after
        // 编号 and the six visible columns.
        QCOMPARE(columns.value(7), QStringList{QStringLiteral("成员")});
        QCOMPARE(ledger.folder.entries(), fixture::rowsOf({{"午饭", "餐饮", "2026/12/1", "支出", "30", ""},
                                                           {"工资", "工资", "2026/12/5", "收入", "5000", ""}}));
        // A NULL member reads back as an empty member, which shownName shows as (未指定).
        QCOMPARE(members::shownName(entrytable::read(ledger.db, 1)->member), QStringLiteral("(未指定)"));
        // Migration adds the column only and registers no members.
        QVERIFY(members::list(ledger.db).empty());
        // A second start changes nothing.
        ledgerschema::migrate(ledger.db);
        // Existing rows still hold NULL after a second migrate, so migrating neither fills old
        // rows nor fails when the column is already there.
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "NULL"}, {"工资", "NULL"}}));
        // The old rows of the 回收站 and the rules work on: a 还原 and a rule's entry get no member.
        QCOMPARE(ledger.members(QStringLiteral("deleted")), QList<QStringList>({{"旧账", "NULL"}}));
        // The rule's 成员 is expected as an empty string, not NULL, unlike the data and 回收站 rows.
        QCOMPARE(ledger.members(QStringLiteral("recurring")), QList<QStringList>({{"房租", ""}}));
    }

    void restoreOfAnOlderBackupAddsTheColumn()
    {
        // The backup is a separate folder holding an unmigrated version 1 file.
        fixture::ProgramFolder old;
        writeVersion1Ledger(old);
        // The target already has an entry of 妈妈. The expectation after the restore lists only 午饭
        // and 工资, so the restore replaces the ledger's entries rather than merging them.
        Ledger ledger({entry("今天", "支出", "5", "妈妈")});
        // readBackup is asked first. On failure its problem text becomes the failure message.
        const ledgerrestore::BackupInfo info = ledgerrestore::readBackup(old.ledgerPath());
        QVERIFY2(info.restorable(), qPrintable(info.problem));
        ledgerrestore::BackupCopy(old.ledgerPath()).restoreInto(ledger.service);
        // The restored file comes in at the current version, so the restore migrates what it
        // copies in.
        QCOMPARE(ledgerschema::version(ledger.db), ledgerschema::kVersion);
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "NULL"}, {"工资", "NULL"}}));
        // And the restored ledger takes members at once.
        const qint64 id = ledger.service.addEntry(entry("晚饭", "支出", "40", "爸爸"));
        QCOMPARE(entrytable::read(ledger.db, id)->member, QStringLiteral("爸爸"));
    }

    void backupCarriesMembersAndTheirHolders()
    {
        Ledger ledger({entry("午饭", "支出", "30", "妈妈")});
        members::add(ledger.service, QStringLiteral("妈妈"));
        members::setHolderNames(ledger.service, QStringLiteral("妈妈"), {QStringLiteral("小芳"), QStringLiteral("王芳")});
        // An empty ledger of the current layout, so everything checked below can only have come
        // from the backup.
        Ledger other;
        ledgerrestore::BackupCopy(ledger.folder.ledgerPath()).restoreInto(other.service);
        QCOMPARE(other.members(), QList<QStringList>({{"午饭", "妈妈"}}));
        QCOMPARE(members::list(other.db).size(), std::size_t(1));
        // Holder names come through in the order they were set.
        QCOMPARE(members::list(other.db).front().holderNames, QStringList({"小芳", "王芳"}));
    }

    void renameMovesEveryEntryInOneWrite()
    {
        Ledger ledger({entry("午饭", "支出", "30", "妈妈"), entry("工资", "收入", "100", "爸爸"),
                       entry("晚饭", "支出", "40", "妈妈")});
        members::add(ledger.service, QStringLiteral("妈妈"));
        members::add(ledger.service, QStringLiteral("爸爸"));
        members::setOwnMember(QStringLiteral("妈妈"));
        // Moves 晚饭 into the 回收站, so the rename has to reach the deleted table as well as data.
        ledger.service.deleteEntry(3);
        QList<LedgerChange> heard;
        // Collects every changed signal from here on, so the rename's writes can be counted.
        QObject::connect(&ledger.service, &LedgerService::changed, [&heard](const LedgerChange& c) { heard.append(c); });

        // The padded new name is stored trimmed as 王芳.
        members::rename(ledger.service, QStringLiteral("妈妈"), QStringLiteral(" 王芳 "));
        // The renamed member keeps its place ahead of 爸爸.
        QCOMPARE(members::names(ledger.db), QStringList({"王芳", "爸爸"}));
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "王芳"}, {"工资", "爸爸"}}));
        QCOMPARE(ledger.members(QStringLiteral("deleted")), QList<QStringList>({{"晚饭", "王芳"}}));
        // A single signal shows the whole rename went out as one change.
        QCOMPARE(heard.size(), 1);
        // Only entry 1 is listed. Entry 2 belongs to 爸爸, and entry 3 now sits in the 回收站, not in
        // data.
        QCOMPARE(heard.front().updated, std::vector<qint64>{1});
        // This computer's own member follows the rename.
        QCOMPARE(members::ownMember(), QStringLiteral("王芳"));

        // A taken name is refused and nothing changes; a failing write in the middle takes all back.
        QCOMPARE(fixture::errorOf([&] { members::rename(ledger.service, QStringLiteral("王芳"), QStringLiteral("爸爸")); }),
                 QStringLiteral("已有成员“爸爸”"));
        // A TEMP trigger exists only on this connection. It aborts any update of the 回收站, so the
        // next rename fails partway through its writes.
        ledger.db.exec(QStringLiteral("CREATE TEMP TRIGGER stop BEFORE UPDATE ON deleted BEGIN SELECT RAISE(ABORT, 'stop'); END"));
        QVERIFY(!fixture::errorOf([&] { members::rename(ledger.service, QStringLiteral("王芳"), QStringLiteral("妈妈")); }).isEmpty());
        // The member list still shows 王芳, so the member table's change was rolled back along with
        // the entries.
        QCOMPARE(members::names(ledger.db), QStringList({"王芳", "爸爸"}));
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "王芳"}, {"工资", "爸爸"}}));
    }

    // Ctrl+Z takes back a rename and a removal whole: the members with their order and holder
    // names, the entries, the 回收站, the recurring rules and this computer's own member. A family
    // changed since is not overwritten.
    void renameAndRemoveAreUndone()
    {
        Ledger ledger({entry("午饭", "支出", "30", "妈妈"), entry("工资", "收入", "100", "爸爸"),
                       entry("晚饭", "支出", "40", "妈妈")});
        // Three members in a known order, so undo can be checked to put them back in place.
        for (const char* name : {"妈妈", "爸爸", "小明"})
            members::add(ledger.service, QString::fromUtf8(name));
        members::setHolderNames(ledger.service, QStringLiteral("妈妈"), {QStringLiteral("小芳")});
        recurring::Rule rule;
        rule.entry = entry("房租", "支出", "2000", "妈妈");
        rule.start = QDate(2026, 1, 1);
        ledger.service.addRule(rule);
        ledger.service.deleteEntry(3);
        members::setOwnMember(QStringLiteral("妈妈"));
        // The history is created after the setup. Two undos empty it below, which shows the setup
        // steps were never recorded in it.
        UndoHistory history(ledger.service);
        // Snapshots all four tables with every column in rowid order. Equal snapshots therefore
        // mean equal members, holder names, entries, 回收站 rows and rules.
        const auto tables = [&ledger] {
            QList<QList<QStringList>> all;
            for (const char* table : {"member", "data", "deleted", "recurring"})
                all.append(ledger.folder.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table) + QStringLiteral(" ORDER BY rowid")));
            return all;
        };
        const QList<QList<QStringList>> before = tables();

        members::rename(ledger.service, QStringLiteral("妈妈"), QStringLiteral("王芳"));
        const QList<QList<QStringList>> renamed = tables();
        // Proves that the rename changed the snapshot, so the equality checks after the undos are
        // not empty.
        QVERIFY(renamed != before);
        // The entries, the deleted 晚饭 and the rule all pass from 王芳 to the heir 爸爸.
        members::remove(ledger.service, QStringLiteral("王芳"), QStringLiteral("爸爸"));
        QCOMPARE(ledger.members(QStringLiteral("recurring")), QList<QStringList>({{"房租", "爸爸"}}));
        // Removing this computer's own member clears that setting.
        QCOMPARE(members::ownMember(), QString());

        // Undo works newest first and returns a message naming the action and the member it
        // applied to.
        QCOMPARE(history.undoLast(), QStringLiteral("已撤销: 删除成员 王芳"));
        QCOMPARE(tables(), renamed);
        // The undo restores the computer's own member as well as the tables.
        QCOMPARE(members::ownMember(), QStringLiteral("王芳"));
        // Undoing the rename brings back the old name, and its message names the member as it was
        // before the rename.
        QCOMPARE(history.undoLast(), QStringLiteral("已撤销: 成员改名 妈妈"));
        QCOMPARE(tables(), before);
        QCOMPARE(members::names(ledger.db), QStringList({"妈妈", "爸爸", "小明"}));
        QCOMPARE(members::ownMember(), QStringLiteral("妈妈"));
        QVERIFY(history.isEmpty());

        // A member without entries: its removal comes back too, in its place.
        members::remove(ledger.service, QStringLiteral("爸爸"), QString());
        QCOMPARE(members::names(ledger.db), QStringList({"妈妈", "小明"}));
        history.undoLast();
        // After the undo, 爸爸 is back between 妈妈 and 小明 and the entries are as before.
        QCOMPARE(tables(), before);

        // The family changed after the rename: the undo is refused, writes nothing, and is gone.
        members::rename(ledger.service, QStringLiteral("小明"), QStringLiteral("小亮"));
        members::setHolderNames(ledger.service, QStringLiteral("小亮"), {QStringLiteral("小亮的微信")});
        const QList<QList<QStringList>> changed = tables();
        // The refusal message names the rename and says nothing was undone.
        QCOMPARE(fixture::errorOf([&] { history.undoLast(); }),
                 QStringLiteral("无法撤销: 成员改名 小明\n家庭成员在此之后已被更改,没有撤销任何内容"));
        // The refused undo writes nothing.
        QCOMPARE(tables(), changed);
        // A refused undo is dropped from the history, not left on top of it.
        QVERIFY(history.isEmpty());
    }

    void removeNeedsAnHeirForEntries()
    {
        Ledger ledger({entry("午饭", "支出", "30", "妈妈"), entry("工资", "收入", "100", "爸爸")});
        for (const char* name : {"妈妈", "爸爸", "小明"})
            members::add(ledger.service, QString::fromUtf8(name));
        // std::nullopt means no heir was chosen. That is refused while the member still has
        // entries, and the message gives their count.
        QCOMPARE(fixture::errorOf([&] { members::remove(ledger.service, QStringLiteral("妈妈"), std::nullopt); }),
                 QStringLiteral("成员“妈妈”有 1 条记录, 请先选择由谁接收这些记录"));
        QCOMPARE(members::names(ledger.db), QStringList({"妈妈", "爸爸", "小明"}));
        // Naming the removed member as its own heir is refused.
        QVERIFY(!fixture::errorOf([&] { members::remove(ledger.service, QStringLiteral("妈妈"), QStringLiteral("妈妈")); }).isEmpty());

        // 小明 has no entries, so removing it without an heir goes through.
        members::remove(ledger.service, QStringLiteral("小明"), std::nullopt);
        members::remove(ledger.service, QStringLiteral("妈妈"), QStringLiteral("爸爸"));
        QCOMPARE(members::names(ledger.db), QStringList({"爸爸"}));
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "爸爸"}, {"工资", "爸爸"}}));
        // Given to no one: the entries stay, without a member.
        members::remove(ledger.service, QStringLiteral("爸爸"), QString());
        // The entries keep an empty string as their member, not NULL.
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", ""}, {"工资", ""}}));
    }

    void orderAndNames()
    {
        Ledger ledger;
        for (const char* name : {"妈妈", "爸爸", "小明"})
            members::add(ledger.service, QString::fromUtf8(name));
        // Moving by -1 lifts a member one place, so 小明 goes from third to second.
        members::move(ledger.service, QStringLiteral("小明"), -1);
        // A move past the top is accepted and changes nothing.
        members::move(ledger.service, QStringLiteral("妈妈"), -1); // already first
        QCOMPARE(members::names(ledger.db), QStringList({"妈妈", "小明", "爸爸"}));
        // Each of these names is expected to be refused: empty, blanks only, (未指定), 全部, 新成员… and a
        // name already taken.
        for (const char* refused : {"", "  ", "(未指定)", "全部", "新成员…", "妈妈"})
            QVERIFY2(!fixture::errorOf([&] { members::add(ledger.service, QString::fromUtf8(refused)); }).isEmpty(), refused);
        // None of the refused names was added.
        QCOMPARE(members::names(ledger.db).size(), 3);
    }

    void holderNamesBelongToOneMember()
    {
        Ledger ledger;
        members::add(ledger.service, QStringLiteral("妈妈"));
        members::add(ledger.service, QStringLiteral("爸爸"));
        // The padded name, the empty string and the repeat of 小芳 test how holder names are cleaned
        // before they are stored.
        members::setHolderNames(ledger.service, QStringLiteral("妈妈"),
                                {QStringLiteral(" 小芳 "), QString(), QStringLiteral("fang@example.com"), QStringLiteral("小芳")});
        const std::vector<members::Member> family = members::list(ledger.db);
        // Names are trimmed, empty ones are dropped, and a repeat after trimming is kept once, in
        // order of first appearance.
        QCOMPARE(family.front().holderNames, QStringList({"小芳", "fang@example.com"}));
        QCOMPARE(members::ownerOf(family, QStringLiteral("小芳")), std::optional<QString>(QStringLiteral("妈妈")));
        // Holder names match whole, never by prefix.
        QCOMPARE(members::ownerOf(family, QStringLiteral("小")), std::nullopt);
        // An empty name never matches a member.
        QCOMPARE(members::ownerOf(family, QString()), std::nullopt);
        // A holder name belongs to at most one member, and setHolderNames refuses to move it.
        QCOMPARE(fixture::errorOf([&] { members::setHolderNames(ledger.service, QStringLiteral("爸爸"), {QStringLiteral("小芳")}); }),
                 QStringLiteral("账单户名“小芳”已属于成员“妈妈”"));

        // The import's answer for an unknown holder: remembered, and a new member made when asked;
        // a corrected answer moves the names.
        members::assignHolderNames(ledger.service, QStringLiteral("爸爸"), {QStringLiteral("老王"), QString()});
        // 小明 is not a member yet, so this makes it one and adds it after 爸爸.
        members::assignHolderNames(ledger.service, QStringLiteral("小明"), {QStringLiteral("明明"), QStringLiteral("ming@example.com")});
        std::vector<members::Member> now = members::list(ledger.db);
        QCOMPARE(members::ownerOf(now, QStringLiteral("老王")), std::optional<QString>(QStringLiteral("爸爸")));
        QCOMPARE(members::ownerOf(now, QStringLiteral("ming@example.com")), std::optional<QString>(QStringLiteral("小明")));
        QCOMPARE(members::names(ledger.db), QStringList({"妈妈", "爸爸", "小明"}));
        // Unlike setHolderNames, assignHolderNames takes names away from their present owner and
        // adds them after the ones 爸爸 already had.
        members::assignHolderNames(ledger.service, QStringLiteral("爸爸"), {QStringLiteral("明明"), QStringLiteral("ming@example.com")});
        now = members::list(ledger.db);
        QCOMPARE(now.at(1).holderNames, QStringList({"老王", "明明", "ming@example.com"}));
        // 小明 stays a member but is left with no holder names.
        QCOMPARE(now.at(2).holderNames, QStringList());
        // Reserved names are refused here too.
        QVERIFY(!fixture::errorOf([&] { members::assignHolderNames(ledger.service, QStringLiteral("全部"), {QStringLiteral("x")}); }).isEmpty());
    }

    void ownMemberIsASettingOfThisComputer()
    {
        Ledger ledger;
        // No own member has been set in this test, so the setting reads empty.
        QCOMPARE(members::ownMember(), QString());
        members::setOwnMember(QStringLiteral("妈妈"));
        QCOMPARE(members::ownMember(), QStringLiteral("妈妈"));
        // The setting lives in a text file in the program folder.
        QVERIFY(ledger.folder.readFile(QStringLiteral("本机成员.txt")).contains("妈妈"));
        // Not in the ledger: another ledger restored here keeps this computer's member.
        QVERIFY(ledger.folder.query(QStringLiteral("SELECT name FROM sqlite_master WHERE sql LIKE '%本机%'")).isEmpty());
    }

    void billsAreFiledUnderTheirHolder()
    {
        // Each member is given its holder names, which are what the filing matches against.
        const std::vector<members::Member> family{{QStringLiteral("妈妈"), {QStringLiteral("小芳")}},
                                                  {QStringLiteral("爸爸"), {QStringLiteral("wang@example.com")}}};
        importrows::Source source;
        // One holder per bill file: file name, holder name and account. Only b.csv has an account.
        source.holders = {{QStringLiteral("a.xlsx"), QStringLiteral("小芳"), {}},
                          {QStringLiteral("b.csv"), QStringLiteral("王强"), QStringLiteral("wang@example.com")},
                          {QStringLiteral("c.csv"), QStringLiteral("陌生人"), {}}};
        const QDateTime t(QDate(2026, 3, 1), QTime(12, 0));
        source.rows = {billRow("", "支出", "5", t), billRow("", "支出", "6", t), billRow("", "支出", "7", t),
                       billRow("", "支出", "8", t)};
        // Rows point at holders by index. Row 3 points at none.
        source.rows[0].holder = 0;
        source.rows[1].holder = 1;
        source.rows[2].holder = 2;
        // A plain CSV's row keeps the member its file gave it.
        source.rows[3].member = QStringLiteral("小明");
        memberfiling::fileUnderHolders(source, family);
        QCOMPARE(source.holders[1].member, QStringLiteral("爸爸")); // by the account
        // The stranger's holder index is reported, so the import can ask who it is.
        QCOMPARE(memberfiling::unknownHolders(source), std::vector<int>{2});
        QStringList filed;
        for (const importrows::Row& row : source.rows)
            filed.append(row.member);
        // The row of the unknown holder stays without a member, and row 3 keeps 小明.
        QCOMPARE(filed, QStringList({"妈妈", "爸爸", "", "小明"}));
    }

    void internalTransfersByNameAndByPair_data()
    {
        // Each row of the table is a list of bill rows and, in the same order, the
        // internalTransfer flag each should get.
        QTest::addColumn<std::vector<importrows::Row>>("rows");
        QTest::addColumn<QList<bool>>("expected");
        const QDateTime t(QDate(2026, 3, 5), QTime(8, 15));
        // 老王 is a holder name of 爸爸, and a 红包 or 转账 paid to him from 妈妈 is a transfer within the
        // family.
        QTest::newRow("红包 to another member's holder name")
            << std::vector<importrows::Row>{billRow("妈妈", "支出", "200", t, "老王", "微信红包")} << QList<bool>{true};
        QTest::newRow("转账 from another member's holder name")
            << std::vector<importrows::Row>{billRow("妈妈", "收入", "50", t, "老王", "转账")} << QList<bool>{true};
        // With the same counterparty, the bill type 商户消费 makes the row spending.
        QTest::newRow("a purchase from a shop of that name is spending")
            << std::vector<importrows::Row>{billRow("妈妈", "支出", "50", t, "老王", "商户消费")} << QList<bool>{false};
        // A payment to the member's own holder name is not counted as a transfer between members.
        QTest::newRow("the member's own name") << std::vector<importrows::Row>{billRow("妈妈", "支出", "50", t, "小芳", "转账")}
                                               << QList<bool>{false};
        // Rows 0 and 2 pair: same amount, opposite kinds, different members, 30 seconds apart. Row
        // 1, at 600 seconds, is left over, since each row pairs at most once.
        QTest::newRow("a pair within ten minutes")
            << std::vector<importrows::Row>{billRow("妈妈", "支出", "300", t), billRow("爸爸", "收入", "300", t.addSecs(600)),
                                            billRow("爸爸", "收入", "300", t.addSecs(30))}
            << QList<bool>{true, false, true};
        // 660 seconds is past the ten-minute window.
        QTest::newRow("eleven minutes apart") << std::vector<importrows::Row>{billRow("妈妈", "支出", "300", t),
                                                                              billRow("爸爸", "收入", "300", t.addSecs(660))}
                                              << QList<bool>{false, false};
        QTest::newRow("one member's own two rows")
            << std::vector<importrows::Row>{billRow("妈妈", "支出", "300", t), billRow("妈妈", "收入", "300", t)}
            << QList<bool>{false, false};
        QTest::newRow("another amount") << std::vector<importrows::Row>{billRow("妈妈", "支出", "300", t),
                                                                        billRow("爸爸", "收入", "301", t)}
                                        << QList<bool>{false, false};
        QTest::newRow("a row without a member") << std::vector<importrows::Row>{billRow("妈妈", "支出", "300", t),
                                                                                billRow("", "收入", "300", t)}
                                                << QList<bool>{false, false};
        // These rows pair with the family's ledger entry below. The 120 at 8:15 is five minutes
        // from 爸爸's 8:10 entry, and the 121 matches no amount.
        QTest::newRow("against the ledger: 爸爸 paid 120 at 8:10")
            << std::vector<importrows::Row>{billRow("妈妈", "收入", "120", t), billRow("妈妈", "收入", "121", t)}
            << QList<bool>{true, false};
        // Each row pairs once, the closest in time first: 爸爸's 收入 goes to 妈妈's later, nearer 支出.
        QTest::newRow("the closest in time wins")
            << std::vector<importrows::Row>{billRow("妈妈", "支出", "300", t), billRow("爸爸", "收入", "300", t.addSecs(540)),
                                            billRow("妈妈", "支出", "300", t.addSecs(480))}
            << QList<bool>{false, true, true};
        // 爸爸 sends 小芳 (妈妈) 500, her bill shows it from his other name two minutes later, and
        // five minutes after that he pays a neighbour 500: the neighbour's row stays spending.
        const QDateTime evening(QDate(2026, 3, 5), QTime(20, 0));
        // Row 0 is internal by name, since 小芳 is 妈妈. Row 1 at 120 seconds is nearer row 0 than row
        // 2 at 420 seconds, so it pairs with row 0, and row 2 stays spending.
        QTest::newRow("a transfer, its receipt and a payment to a neighbour")
            << std::vector<importrows::Row>{billRow("爸爸", "支出", "500", evening, "小芳", "转账"),
                                            billRow("妈妈", "收入", "500", evening.addSecs(120), "王建国", "转账"),
                                            billRow("爸爸", "支出", "500", evening.addSecs(420), "邻居", "转账")}
            << QList<bool>{true, true, false};
        // The same rows in another order, with the receipt naming 爸爸's holder name 老王. The closest
        // 爸爸 row is still the 500 to 小芳.
        QTest::newRow("the receipt names him too")
            << std::vector<importrows::Row>{billRow("爸爸", "支出", "500", evening, "小芳", "转账"),
                                            billRow("爸爸", "支出", "500", evening.addSecs(420), "邻居", "转账"),
                                            billRow("妈妈", "收入", "500", evening.addSecs(120), "老王", "转账")}
            << QList<bool>{true, false, true};
        // Paid to 妈妈 by name: a 收入 of 小明 nearby is no partner of it.
        QTest::newRow("a named row pairs only with the member it names")
            << std::vector<importrows::Row>{billRow("爸爸", "支出", "500", evening, "小芳", "转账"),
                                            billRow("小明", "收入", "500", evening.addSecs(60), "商户", "转账")}
            << QList<bool>{true, false};
        // The second row carries a skipReason, which is set directly here to stand for a row the
        // checks would skip.
        std::vector<importrows::Row> skipped{billRow("妈妈", "支出", "300", t), billRow("爸爸", "收入", "300", t)};
        skipped[1].skipReason = QStringLiteral("已存在相同的项目名称");
        QTest::newRow("a skipped row takes no part") << skipped << QList<bool>{false, false};
    }

    void internalTransfersByNameAndByPair()
    {
        QFETCH(std::vector<importrows::Row>, rows);
        QFETCH(QList<bool>, expected);
        // The family the proposals read: members with their holder names, and the ledger's earlier
        // entries.
        memberfiling::Family family;
        family.members = {{QStringLiteral("妈妈"), {QStringLiteral("小芳")}},
                          {QStringLiteral("爸爸"), {QStringLiteral("老王")}},
                          {QStringLiteral("小明"), {}}};
        // The ledger entry meant by the "against the ledger" row: 爸爸's 120 at 8:10.
        family.ledger = {{QStringLiteral("爸爸"), true, 120, QDateTime(QDate(2026, 3, 5), QTime(8, 10))}};
        memberfiling::proposeInternalTransfers(rows, family);
        QCOMPARE(proposed(rows), expected);
        // Proposing marks rows but never ticks them, so the user's choice stays separate from the
        // proposal.
        for (const importrows::Row& row : rows)
            QVERIFY(!row.internalTicked);
    }

    void aPaymentToANeighbourIsCountedAsSpending()
    {
        Ledger ledger;
        members::add(ledger.service, QStringLiteral("妈妈"));
        members::setHolderNames(ledger.service, QStringLiteral("妈妈"), {QStringLiteral("小芳")});
        members::add(ledger.service, QStringLiteral("爸爸"));
        const QDateTime evening(QDate(2026, 12, 18), QTime(20, 0));
        std::vector<importrows::Row> rows{billRow("爸爸", "支出", "500", evening, "小芳", "转账"),
                                          billRow("妈妈", "收入", "500", evening.addSecs(120), "王建国", "转账"),
                                          billRow("爸爸", "支出", "500", evening.addSecs(420), "邻居", "转账")};
        // The rows are checked before the proposal is made, in the same order as the import.
        ledgertransfer::checkRows(rows, {});
        // The family is read from the ledger, where 爸爸 has no holder names, so the receipt from
        // 王建国 pairs by time alone.
        memberfiling::proposeInternalTransfers(rows, memberfiling::readFamily(ledger.db));
        importrows::Source source;
        source.title = QStringLiteral("微信支付账单");
        // Only the neighbour's 500 counts as spending. The other two rows, 1000 in all, are shown
        // as internal.
        QCOMPARE(ledgertransfer::countsText(source, ledgertransfer::countsOf(rows)),
                 QStringLiteral("将导入 1 条, 支出 500 元, 收入 0 元, 跳过 0 条; 家庭内部转账 2 条, 共 1000 元 (不计入支出和收入)"));
        QCOMPARE(ledgertransfer::verdictText(rows[2]), QStringLiteral("导入"));
        // writeRows returns the number of rows written: just the neighbour's.
        QCOMPARE(ledgertransfer::writeRows(ledger.service, rows), 1);
        QCOMPARE(ledger.folder.query(QStringLiteral("SELECT 项目名称, 支出或收入, 金额 FROM data")),
                 QList<QStringList>({{"邻居 2026/12/18 20:07:00", "支出", "500"}}));
    }

    void internalTransfersTickedCountInNeitherTotal()
    {
        Ledger ledger({entry("老账", "支出", "10", "爸爸")});
        members::add(ledger.service, QStringLiteral("妈妈"));
        members::add(ledger.service, QStringLiteral("爸爸"));
        const QDateTime t(QDate(2026, 3, 5), QTime(8, 15));
        // A 300 pair 60 seconds apart, plus a 40 at a noodle shop that has no partner.
        std::vector<importrows::Row> rows{billRow("妈妈", "支出", "300", t), billRow("爸爸", "收入", "300", t.addSecs(60)),
                                          billRow("妈妈", "支出", "40", t, "面馆")};
        memberfiling::Family family = memberfiling::readFamily(ledger.db);
        ledgertransfer::checkRows(rows, {});
        memberfiling::proposeInternalTransfers(rows, family);
        ledgertransfer::Counts counts = ledgertransfer::countsOf(rows);
        QCOMPARE(counts.toImport, 1);
        QCOMPARE(counts.internal, 2);
        QCOMPARE(counts.internalSum, 600);
        QCOMPARE(counts.expense, 40);
        QCOMPARE(counts.income, 0);
        importrows::Source source;
        source.title = QStringLiteral("微信支付账单");
        QCOMPARE(ledgertransfer::countsText(source, counts),
                 QStringLiteral("将导入 1 条, 支出 40 元, 收入 0 元, 跳过 0 条; 家庭内部转账 2 条, 共 600 元 (不计入支出和收入)"));
        // An untouched proposed row gets the verdict text saying it is not imported.
        QCOMPARE(ledgertransfer::verdictText(rows[0]), QStringLiteral("不导入: 家庭内部转账"));

        // Ticked anyway: a proposal made again keeps the tick; stored with the kind that no total counts.
        rows[0].internalTicked = true;
        memberfiling::proposeInternalTransfers(rows, family);
        QVERIFY(rows[0].internalTicked);
        // A ticked internal row is imported but still adds nothing to expense.
        QCOMPARE(ledgertransfer::countsOf(rows).toImport, 2);
        QCOMPARE(ledgertransfer::countsOf(rows).expense, 40);
        QCOMPARE(ledgertransfer::writeRows(ledger.service, rows), 2);
        // The ticked row is stored with the kind 家庭内部转账, and both rows keep 妈妈 as their member.
        QCOMPARE(ledger.folder.query(QStringLiteral("SELECT 支出或收入, 金额, 成员 FROM data WHERE rowid > 1 ORDER BY rowid")),
                 QList<QStringList>({{"家庭内部转账", "300", "妈妈"}, {"支出", "40", "妈妈"}}));
        const LedgerReport report = LedgerReport::read(ledger.db);
        // 50 is the earlier 10 plus the 40. The stored 300 transfer counts in neither total.
        QCOMPARE(report.total().expense, 50);
        QCOMPARE(report.total().income, 0);
        // The entry that a bill gave is found again by its time as the other half of a later pair.
        const memberfiling::Family after = memberfiling::readFamily(ledger.db);
        // Only the 40 comes back as a ledger entry for pairing. Neither the stored transfer nor 老账
        // is listed.
        QCOMPARE(after.ledger.size(), std::size_t(1));
        QCOMPARE(after.ledger.front().amount, 40);
        QCOMPARE(after.ledger.front().moment, t);
    }

    void undoOfADeleteKeepsTheMember()
    {
        Ledger ledger({entry("午饭", "支出", "30", "妈妈")});
        UndoHistory history(ledger.service);
        // The deleted row keeps its member in the 回收站.
        ledger.service.deleteEntry(1);
        QCOMPARE(ledger.members(QStringLiteral("deleted")), QList<QStringList>({{"午饭", "妈妈"}}));
        history.undoLast();
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "妈妈"}}));
        // An edit of the member alone is a change that Ctrl+Z takes back.
        Entry changed = *entrytable::read(ledger.db, 1);
        changed.member = QStringLiteral("爸爸");
        ledger.service.updateEntry(1, changed);
        history.undoLast();
        QCOMPARE(ledger.members(), QList<QStringList>({{"午饭", "妈妈"}}));
    }

    void csvRoundTripKeepsMembers()
    {
        Ledger from({entry("午饭", "支出", "30", "妈妈"), entry("工资", "收入", "100", "")});
        // A dataset over the whole data table, as the main window shows it. Exporting from it
        // covers every stored column.
        platform::Dataset shown{QStringLiteral("ADOQuery1")};
        shown.setDatabase(&from.db);
        shown.setSelect(QStringLiteral("data"));
        shown.open();
        const QByteArray file = ledgertransfer::exportCsv(shown);
        // The export opens with a UTF-8 byte order mark, then a ten-column header ending in CRLF.
        QVERIFY(file.startsWith(QByteArrayLiteral("\xEF\xBB\xBF") + QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注,成员,账户,对方账户\r\n").toUtf8()));
        // The exported bytes are read back exactly as a file chosen for import would be.
        importrows::Source source = ledgertransfer::readImport(file);
        Ledger into;
        ledgertransfer::checkRows(source.rows, {});
        QCOMPARE(ledgertransfer::writeRows(into.service, source.rows), 2);
        // The member-less 工资 comes back with an empty member, not one taken from elsewhere.
        QCOMPARE(into.members(), QList<QStringList>({{"午饭", "妈妈"}, {"工资", ""}}));

        // A file of the design's seven columns still imports, without members.
        const QByteArray seven = QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注\r\n"
                                                "1,早饭,餐饮,2026/12/2,支出,6,\r\n").toUtf8();
        // A header without 成员 still parses, and its rows simply get no member.
        importrows::Source old = ledgertransfer::readImport(seven);
        QCOMPARE(old.rows.size(), std::size_t(1));
        QCOMPARE(old.rows.front().member, QString());
        QCOMPARE(old.rows.front().amount, QStringLiteral("6"));

        // A ledger of the older version that could not be brought up (read-only) exports its seven.
        fixture::ProgramFolder older;
        writeVersion1Ledger(older);
        platform::Database olderDb;
        // Opened read-only and never migrated, so the table keeps its seven columns.
        olderDb.openReadOnly(older.ledgerPath());
        platform::Dataset olderRows{QStringLiteral("ADOQuery1")};
        olderRows.setDatabase(&olderDb);
        olderRows.setSelect(QStringLiteral("data"));
        olderRows.open();
        const QString olderFile = QString::fromUtf8(ledgertransfer::exportCsv(olderRows));
        // Only the text before the second data row is compared. The header lists just the table's
        // seven columns.
        QCOMPARE(olderFile.left(olderFile.indexOf(QStringLiteral("\r\n2,"))),
                 QStringLiteral("编号,项目名称,项目类别,时间日期,支出或收入,金额,项目备注\r\n1,午饭,餐饮,2026/12/1,支出,30,"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestMembers)
#include "test_members.moc"
