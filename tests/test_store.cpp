// The ledger store's operations on a real SQLite ledger, reached as the windows reach them:
// through the main window's list and check queries.
#include "fixture.h"
#include "errorof.h"

#include "ui_Unit1.h"
#include "Unit1.h"
#include "Unit_mokuai.h"
#include "windowset.h"

#include "platform/core/errors.h"

#include <QTest>

#include <functional>

#include <unistd.h>

using fixture::Entry;

namespace {

// Builds an entry that differs from others only by name and amount; the rest is fixed (类别,
// 2026/12/1, 支出, empty remark), so a row the tests expect to be left alone reads {"a", "类别",
// "2026/12/1", "支出", "1", ""}.
Entry named(const QString& name, const QString& amount = QStringLiteral("1"))
{
    return {name, QStringLiteral("类别"), QStringLiteral("2026/12/1"), QStringLiteral("支出"), amount, QString()};
}

// Reads one column of the main window's list query in row order, using each row's display text, so
// the tests see what the list currently holds; an empty result gives an empty list.
QStringList columnOfResult(const QString& field)
{
    QStringList values;
    platform::Dataset& query = Form1->ADOQuery1;
    for (int row = 0; row < query.recordCount(); ++row)
        values.append(query.displayText(row, query.fieldIndex(field)));
    return values;
}

} // namespace

// In each test, the ledger file is set up (rows, extra columns, triggers, permissions) before the
// WindowSet is constructed. That way, the windows open on that state.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // Checks that the name check compares whole names literally, counts a repeated name, and
    // leaves the list query untouched.
    void itemNameExistsComparesWholeNames()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        QVERIFY(!ItemNameExists(QStringLiteral("大米")));
        // The same name is inserted twice and a name holding '%' once. This way, a repeat still
        // counts, and wildcard characters can be tested as plain text.
        for (const char* name : {"大米", "大米", "x%"})
            folder.exec(fixture::insertSql({"项目名称"}), {QString::fromUtf8(name)});
        QVERIFY(ItemNameExists(QStringLiteral("大米")));
        // A prefix of an existing name is not found, so the check is not a substring match.
        QVERIFY(!ItemNameExists(QStringLiteral("大")));
        // Under a LIKE pattern, "x_" would match the stored "x%". Not finding it shows that '_' is
        // taken literally.
        QVERIFY(!ItemNameExists(QStringLiteral("x_")));
        QVERIFY(ItemNameExists(QStringLiteral("x%")));
        // The check leaves the list query alone.
        QCOMPARE(Form1->ADOQuery1.recordCount(), 0);
    }

    void insertStoresTextsExactlyAndLeavesTheListClosed()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("大米"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        // A quote, double quotes, surrounding blanks, a newline, an emoji, '%' and '_' must all
        // come back unchanged, so nothing trims, escapes or rewrites the texts.
        const QStringList values{QStringLiteral("大米"), QStringLiteral("it's \"家\""), QStringLiteral("2026/12/17"),
                                 QStringLiteral("收入"), QStringLiteral(" 12.5 "), QStringLiteral("line1\nline2 😀 %_")};
        InsertEntry(values[0], values[1], values[2], values[3], values[4], values[5]);
        QVERIFY(!Form1->ADOQuery1.isActive());
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), 0);
        const QList<QStringList> stored = folder.entries();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.last(), values);
        // The seventh column is the database's: the next number.
        QCOMPARE(folder.query(QStringLiteral("SELECT 编号 FROM data ORDER BY rowid")).last().first(), QStringLiteral("2"));
    }

    void updateCurrentEntryPostsTheSixValues()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a")), named(QStringLiteral("b")), named(QStringLiteral("c"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        // Opens the list on all three rows; next() then makes "b" (row 1) current.
        ReloadAllRecords();
        Form1->ADOQuery1.next();
        // A control already began the edit: the update posts once, with the given values.
        Form1->ADOQuery1.edit();
        // The value typed into the pending edit is overwritten: the stored remark is "r2", not
        // "typed".
        Form1->ADOQuery1.setFieldByName(QStringLiteral("项目备注"), QStringLiteral("typed"));
        UpdateCurrentEntry(QStringLiteral("b2"), QStringLiteral("c2"), QStringLiteral("d2"), QStringLiteral("收入"),
                           QStringLiteral("9"), QStringLiteral("r2"));
        // The update posts and returns to Browse without moving off row 1, and only that row is
        // written.
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QCOMPARE(Form1->ADOQuery1.currentRow(), 1);
        QCOMPARE(folder.entries().at(1), (QStringList{"b2", "c2", "d2", "收入", "9", "r2"}));
        QCOMPARE(folder.entries().at(0), (QStringList{"a", "类别", "2026/12/1", "支出", "1", ""}));
        // The grid shows the posted value, so the list is refreshed in place.
        QCOMPARE(Form1->ui->DBGrid1->model()->index(1, 1).data().toString(), QStringLiteral("b2"));
    }

    void updateOnAnEmptyResultAddsARow()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        // A search that matches nothing leaves an empty result; an update then inserts a row
        // instead of failing.
        SearchEntries(QStringLiteral("项目名称"), QStringLiteral("nothing"));
        QCOMPARE(Form1->ADOQuery1.recordCount(), 0);
        UpdateCurrentEntry(QStringLiteral("new"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("支出"),
                           QStringLiteral("5"), QStringLiteral("r"));
        QCOMPARE(folder.entries().size(), 2);
        QCOMPARE(folder.entries().last(), (QStringList{"new", "c", "d", "支出", "5", "r"}));
        // The new row is in the result with the number the database gave it.
        QCOMPARE(Form1->ADOQuery1.recordCount(), 1);
        QCOMPARE(Form1->ADOQuery1.fieldByName(QStringLiteral("编号")), QStringLiteral("2"));
    }

    void refusalsOfTheDataLayer()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        // Posting with no edit in progress fails. The message is the dataset's own, prefixed by
        // the query's name.
        QCOMPARE(fixture::errorOf(PostPendingEdit), QStringLiteral("ADOQuery1: Dataset not in edit or insert mode"));
        SearchEntries(QStringLiteral("项目名称"), QStringLiteral("zzz"));
        // Deleting from an empty result fails, and the ledger keeps its row.
        QCOMPARE(fixture::errorOf(DeleteCurrentEntry), QStringLiteral("ADOQuery1: Cannot perform this operation on an empty dataset"));
        QCOMPARE(folder.entries().size(), 1);
        QCOMPARE(fixture::errorOf([] { Form1->ADOQuery1.fieldByName(QStringLiteral("nope")); }),
                 QStringLiteral("ADOQuery1: Field 'nope' not found"));
    }

    void deleteRemovesTheCurrentRowOnly()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a")), named(QStringLiteral("b")), named(QStringLiteral("c"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        ReloadAllRecords();
        // Selects "b". Afterwards, both the result and the table hold "a" then "c", so only the
        // current row goes.
        Form1->ADOQuery1.moveTo(1);
        DeleteCurrentEntry();
        QCOMPARE(columnOfResult(QStringLiteral("项目名称")), (QStringList{"a", "c"}));
        QCOMPARE(folder.query(QStringLiteral("SELECT 项目名称 FROM data ORDER BY rowid")),
                 (QList<QStringList>{{"a"}, {"c"}}));
    }

    // A change a control made and nobody posted is gone after the next reload, search or date view.
    void unpostedChangeIsDroppedByEveryReopen_data()
    {
        // The reopen code selects which call replaces the list: 0 reload, 1 search, 2 date view.
        QTest::addColumn<int>("reopen");
        QTest::newRow("reload") << 0;
        QTest::newRow("search") << 1;
        QTest::newRow("date view") << 2;
    }
    void unpostedChangeIsDroppedByEveryReopen()
    {
        QFETCH(int, reopen);
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a")), named(QStringLiteral("b"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        // No reload is needed first: the windows already have the list open on both rows.
        Form1->ADOQuery1.edit();
        Form1->ADOQuery1.setFieldByName(QStringLiteral("项目名称"), QStringLiteral("changed"));
        QCOMPARE(Form1->ADOQuery1.fieldByName(QStringLiteral("项目名称")), QStringLiteral("changed"));
        if (reopen == 0)
            ReloadAllRecords();
        else if (reopen == 1)
            SearchEntries(QStringLiteral("项目名称"), QStringLiteral("b"));
        else
            DateViewTotals(QStringLiteral("2026"));
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QVERIFY(!columnOfResult(QStringLiteral("项目名称")).contains(QStringLiteral("changed")));
        // The table still holds "a" and "b", so the dropped change never reached the database.
        QCOMPARE(folder.query(QStringLiteral("SELECT 项目名称 FROM data ORDER BY rowid")), (QList<QStringList>{{"a"}, {"b"}}));
    }

    // Moving the current row stores the change of the row it leaves.
    void movingTheRowPostsThePendingChange()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a")), named(QStringLiteral("b"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        ReloadAllRecords();
        Form1->ADOQuery1.edit();
        Form1->ADOQuery1.setFieldByName(QStringLiteral("金额"), QStringLiteral("42"));
        // Leaving row 0 with 金额 set to 42 posts it; the second row keeps its 1.
        Form1->ADOQuery1.next();
        QCOMPARE(Form1->ADOQuery1.currentRow(), 1);
        QCOMPARE(folder.query(QStringLiteral("SELECT 金额 FROM data ORDER BY rowid")), (QList<QStringList>{{"42"}, {"1"}}));
    }

    void searchColumnsAndPatterns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("names");
        // The keyword matches anywhere in the amount: "5" is in 15, 50 and 500, but not in 70.
        QTest::newRow("digit in amount") << "金额" << "5" << QStringList{"n15", "n50", "n500"};
        // '%' spans any run of characters: n50, n500 and n70 each hold an 'n' later followed by
        // '0'; n15 holds no '0'.
        QTest::newRow("percent is a wildcard") << "项目名称" << "n%0" << QStringList{"n50", "n500", "n70"};
        // '_' stands for exactly one character: "n5" + "0" is in n50 and n500, "n7" + "0" in n70.
        QTest::newRow("underscore is a wildcard") << "项目名称" << "n_0" << QStringList{"n50", "n500", "n70"};
        // A single blank is kept as typed and matches only the remark "a b"; trimmed to empty, it
        // would match every row.
        QTest::newRow("blanks are not trimmed") << "项目备注" << " " << QStringList{"n70"};
        QTest::newRow("quote is plain text") << "项目备注" << "it's" << QStringList{"n15"};
        // The keyword is bound as text, so this matches no row, and all four rows remain.
        QTest::newRow("sql text is plain text") << "项目名称" << "' OR 1=1 --" << QStringList{};
        QTest::newRow("remark substring") << "项目备注" << "早饭" << QStringList{"n50"};
    }
    void searchColumnsAndPatterns()
    {
        QFETCH(QString, column);
        QFETCH(QString, keyword);
        QFETCH(QStringList, names);
        fixture::ProgramFolder folder;
        folder.createLedger({{"n15", "c", "2026/1/1", "支出", "15", "it's"},
                             {"n50", "c", "2026/1/2", "支出", "50", "早饭钱"},
                             {"n500", "c", "2026/1/3", "支出", "500", ""},
                             {"n70", "c", "2026/1/4", "支出", "70", "a b"}});
        fixture::Boxes boxes;
        const WindowSet windows;
        SearchEntries(column, keyword);
        QCOMPARE(columnOfResult(QStringLiteral("项目名称")), names);
        // A search makes its first row current, or none (-1) when nothing matched.
        QCOMPARE(Form1->ADOQuery1.currentRow(), names.isEmpty() ? -1 : 0);
        QCOMPARE(folder.entries().size(), 4);
    }

    void searchRefusesOtherColumnsAndKeepsTheList()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a")), named(QStringLiteral("b"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        // Refused: a column that exists but is not searchable, a name carrying SQL, and an empty
        // name. Each refusal names the allowed columns and leaves the open two-row list as it was.
        for (const QString& column : {QStringLiteral("项目类别"), QStringLiteral("金额\" OR 1=1 --"), QString()}) {
            const QString message = fixture::errorOf([&column] { SearchEntries(column, QStringLiteral("a")); });
            QVERIFY2(message.contains(QStringLiteral("项目名称、金额或项目备注")), qPrintable(message));
            QCOMPARE(Form1->ADOQuery1.recordCount(), 2);
            QVERIFY(Form1->ADOQuery1.isActive());
        }
    }

    void dateFilterMatchesSubstrings()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({{"a", "c", "2026/1/5", "支出", "1", ""},
                             {"b", "c", "2026/12/5", "支出", "1", ""},
                             {"c", "c", "2026/1/15", "支出", "1", ""},
                             {"d", "c", "2025/1/5", "支出", "1", ""}});
        fixture::Boxes boxes;
        const WindowSet windows;
        // "2026/1/" is inside 2026/1/5 and 2026/1/15, but not 2026/12/5, where "2026/1" is
        // followed by "2".
        FilterEntriesByDate(QStringLiteral("2026/1/"));
        QCOMPARE(columnOfResult(QStringLiteral("项目名称")), (QStringList{"a", "c"}));
        FilterEntriesByDate(QStringLiteral("2026/1/5"));
        QCOMPARE(columnOfResult(QStringLiteral("项目名称")), QStringList{"a"});
        // "1/5" is inside 2026/1/5 and 2025/1/5. 2026/1/15 holds "1/1" and "/15", so it is not
        // matched.
        FilterEntriesByDate(QStringLiteral("1/5"));
        QCOMPARE(columnOfResult(QStringLiteral("项目名称")), (QStringList{"a", "d"}));
        // Only the 2025 entry is left out, 3 of 4.
        FilterEntriesByDate(QStringLiteral("2026"));
        QCOMPARE(Form1->ADOQuery1.recordCount(), 3);
    }

    void eighthColumnKeepsTheDefaultWidth()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a"))});
        // An extra column is added to the ledger before the windows open.
        folder.exec(QStringLiteral("ALTER TABLE data ADD COLUMN extra TEXT"));
        fixture::Boxes boxes;
        const WindowSet windows;
        // The unknown column opens without any message box.
        QVERIFY(boxes.shown().isEmpty());
        // 成员, 账户, 对方账户, then the further column: all at the default width.
        const platform::DbGrid* grid = Form1->ui->DBGrid1;
        // Columns 7 to 10 are the three named in the comment above plus the added one. All keep
        // the header's default width, while column 6 keeps its set 300.
        QCOMPARE(grid->model()->columnCount(), 11);
        QCOMPARE(grid->columnWidth(6), 300);
        for (int column = 7; column < 11; ++column)
            QCOMPARE(grid->columnWidth(column), grid->horizontalHeader()->defaultSectionSize());
    }

    // A write the engine refuses fails through the error path and changes nothing.
    void refusedWritesChangeNothing()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a"))});
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            // One trigger per write kind aborts with 'ledger is locked', so the engine refuses
            // every insert, update and delete.
            folder.exec(QStringLiteral("CREATE TRIGGER no_%1 BEFORE %1 ON data BEGIN SELECT RAISE(ABORT, 'ledger is locked'); END")
                            .arg(QString::fromLatin1(op)));
        }
        fixture::Boxes boxes;
        const WindowSet windows;
        const QString insert = fixture::errorOf([] {
            InsertEntry(QStringLiteral("b"), {}, {}, {}, {}, {});
        });
        // The engine's refusal reaches the caller prefixed by the query's name.
        QVERIFY2(insert.startsWith(QStringLiteral("ADOQuery1: ")) && insert.contains(QStringLiteral("ledger is locked")),
                 qPrintable(insert));
        // Reopens the list so the update acts on the existing row "a".
        ReloadAllRecords();
        QVERIFY(fixture::errorOf([] {
                    UpdateCurrentEntry(QStringLiteral("x"), {}, {}, {}, {}, {});
                }).contains(QStringLiteral("ledger is locked")));
        // The refused change stays pending in the row, so it can be corrected or dropped.
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Edit);
        // The reload drops the refused, still pending edit before the delete is tried.
        ReloadAllRecords();
        QVERIFY(fixture::errorOf(DeleteCurrentEntry).contains(QStringLiteral("ledger is locked")));
        QCOMPARE(Form1->ADOQuery1.recordCount(), 1);
        // After all three refusals, the table is exactly as created.
        QCOMPARE(folder.entries(), (QList<QStringList>{{"a", "类别", "2026/12/1", "支出", "1", ""}}));
    }

    void readOnlyLedgerOpensAndRefusesWrites()
    {
        // A process running as root can write to a file with no write permission, so the read-only
        // case cannot be shown there.
        if (geteuid() == 0)
            QSKIP("root writes to a read-only file; the refused writes are covered by the trigger test");
        fixture::ProgramFolder folder;
        folder.createLedger({named(QStringLiteral("a"))});
        QVERIFY(QFile::setPermissions(folder.ledgerPath(), QFileDevice::ReadOwner));
        // The file's bytes are kept so the test can show that opening and the refused write leave
        // them unchanged.
        const QByteArray before = folder.readFile(QStringLiteral("data.mdb"));
        fixture::Boxes boxes;
        {
            const WindowSet windows;
            QVERIFY(!windows.terminateRequested());
            // The status panel counts the one entry, so the read-only ledger was read.
            QCOMPARE(Form1->panelText(1), QStringLiteral("共 1 个记录"));
            QVERIFY(fixture::errorOf([] { InsertEntry(QStringLiteral("b"), {}, {}, {}, {}, {}); }).contains(QStringLiteral("readonly")));
        }
        QCOMPARE(folder.readFile(QStringLiteral("data.mdb")), before);
    }
};

// Builds the application and runs each private slot of TestStore in turn, with initTestCase first.
QTEST_MAIN(TestStore)
#include "test_store.moc"
