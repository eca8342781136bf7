// A reload of an unchanged ledger uses the rows it read last time; every change to the file, by
// the program or by anyone else, is read again, and the reload looks the same either way.
#include "fixture.h"
#include "statementwriter.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"

#include "gui/undoshortcut.h"
#include "ledger/ledgerpreload.h"
#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/core/sqlite.h"
#include "platform/core/sqllike.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>


using fixture::Program;

namespace {

const QString kWholeTable = QStringLiteral("SELECT rowid, * FROM \"data\"");

// Counts the reads of the whole table on the program's connection while it lives (or, given a
// text, the statements that contain it).
class TableReads {
public:
    explicit TableReads(QString part = {})
        : m_part(std::move(part))
        , m_trace(*Form1->ADOConnection1, [this](const QString& sql) {
            if (m_part.isEmpty() ? sql == kWholeTable : sql.contains(m_part))
                ++m_count;
        })
    {
    }

    int count() const { return m_count; }
    void reset() { m_count = 0; }

private:
    QString m_part;
    int m_count = 0;
    platform::StatementTrace m_trace;
};

// Every cell the grid shows, row by row.
QList<QStringList> gridRows()
{
    const QAbstractItemModel* model = Form1->ui->DBGrid1->model();
    QList<QStringList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row.append(model->index(r, c).data().toString());
        rows.append(row);
    }
    return rows;
}

QList<QStringList> tableRows(const fixture::ProgramFolder& folder)
{
    return folder.query(QStringLiteral("SELECT * FROM data"));
}

void clickRefresh()
{
    QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
}

void search(const QString& keyword)
{
    Form1->ui->ComboBoxsearch->setEditText(keyword);
    QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
}

void retypeAmount(const QString& text)
{
    QLineEdit* edit = Form2->ui->DBComboBoxjine->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// Changes the amount of row `row` on the edit tab and saves it; the save timer stores it.
void saveAmount(int row, const QString& amount)
{
    fixture::doubleClickGridRow(row);
    retypeAmount(amount);
    QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
    fixture::require(QTest::qWaitFor([] { return !Form2->Timershuaxinliebiao.isActive(); }),
                     QStringLiteral("the edit tab's save timer never ran"));
}

void addEntry(const QString& name, const QString& kind, const QString& amount)
{
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
    const Ui::TForm2& ui = *Form2->ui;
    fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), name);
    fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("其他"));
    ui.ComboBoxzhichushouru->setEditText(kind);
    ui.ComboBoxjine->setEditText(amount);
    QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
}

void deleteRow(int row)
{
    fixture::clickGridRow(row);
    QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
    QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
}

// What a reload leaves that a user or a handler can see.
struct Seen {
    QStringList panels;
    QList<QStringList> grid;
    QStringList headers;
    QList<int> widths;
    int currentRow = -1;
    bool eof = false;
    platform::Dataset::State state = platform::Dataset::State::Inactive;
    bool modified = false;
    QString editorAmount;
};

Seen seen()
{
    Seen s;
    s.panels = fixture::panelTexts().mid(1);
    s.grid = gridRows();
    const QAbstractItemModel* model = Form1->ui->DBGrid1->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        s.headers.append(model->headerData(c, Qt::Horizontal).toString());
        s.widths.append(Form1->ui->DBGrid1->columnWidth(c));
    }
    const platform::Dataset& query = Form1->ADOQuery1;
    s.currentRow = query.currentRow();
    s.eof = query.eof();
    s.state = query.state();
    s.modified = query.isModified();
    s.editorAmount = Form2->ui->DBComboBoxjine->currentText();
    return s;
}

// Builds table `data` anew with these declarations of the name and the amount column.
void rebuildTable(const fixture::ProgramFolder& folder, const QString& name, const QString& amount)
{
    folder.exec(QStringLiteral("ALTER TABLE data RENAME TO old"));
    folder.exec(QStringLiteral("CREATE TABLE data (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 项目名称 %1, 项目类别 TEXT, "
                               "时间日期 TEXT, 支出或收入 TEXT, 金额 %2, 项目备注 TEXT, 成员 TEXT, 账户 TEXT, 对方账户 TEXT)").arg(name, amount));
    folder.exec(QStringLiteral("INSERT INTO data SELECT * FROM old"));
    folder.exec(QStringLiteral("DROP TABLE old"));
}

// Two commits that end where they began: the file's content is the same, but the next reload
// cannot know that without reading. (A write of the same values commits nothing at all.)
void touchFile(const fixture::ProgramFolder& folder)
{
    folder.exec(QStringLiteral("UPDATE data SET 项目备注 = '改' WHERE rowid = 1"));
    folder.exec(QStringLiteral("UPDATE data SET 项目备注 = '十斤' WHERE rowid = 1"));
}

// Texts that LIKE treats in ways easy to get wrong, and the keywords searched for in them.
const QStringList kTrickyTexts{
    QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("aXc"), QStringLiteral("a_c"), QStringLiteral("100%"),
    QStringLiteral("ＡＢＣ"), QStringLiteral("ａｂｃ"), QStringLiteral("Äpfel"), QStringLiteral("äpfel"), QString(),
    QStringLiteral("电费 十二月"), QStringLiteral("50"), QStringLiteral("x'y"), QStringLiteral("Straße"), QStringLiteral("😀 a"),
};
const QStringList kTrickyKeywords{
    QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("a_c"), QStringLiteral("AbC"), QStringLiteral("ＡＢＣ"),
    QStringLiteral("ａｂｃ"), QStringLiteral("ä"), QStringLiteral("Ä"), QString(), QStringLiteral("100%"),
    QStringLiteral("%_%"), QStringLiteral("费"), QStringLiteral("x'y"), QStringLiteral("SS"), QStringLiteral("_a"),
    QStringLiteral("__"), QStringLiteral("0%"), QStringLiteral("c%"), QStringLiteral("😀"), QStringLiteral("%c"),
    QStringLiteral("50"), QStringLiteral("bC"), QStringLiteral("e "),
};

// Date texts and typed dates for the date view's match of whole parts.
const QStringList kDateTexts{
    QStringLiteral("2026/12/1"), QStringLiteral("2026/12/10"), QStringLiteral("2026/1/12"), QStringLiteral("2025/12/1"),
    QStringLiteral("2012/1/1"), QStringLiteral("2026-12-01"), QStringLiteral("2026年12月1日"),
    QStringLiteral("2026年12月15日"), QStringLiteral("x2026/12/1y"), QStringLiteral("12/1"), QString(),
    QStringLiteral("a*b?[c]"), QStringLiteral("１２/1"), QStringLiteral("😀12/1"), QStringLiteral("2026/12/1 08:05"),
};
const QStringList kDateKeywords{
    QStringLiteral("2026/12/1"), QStringLiteral("2026/12"), QStringLiteral("2026"), QStringLiteral("12/1"),
    QStringLiteral("2026/1"), QStringLiteral("/1"), QStringLiteral("12/"), QStringLiteral("1"), QStringLiteral("12月1"),
    QStringLiteral("年12月1日"), QStringLiteral("*"), QStringLiteral("?"), QStringLiteral("[c]"), QStringLiteral("a*b"),
    QStringLiteral("😀1"), QStringLiteral("2/1"), QStringLiteral("1 08"), QStringLiteral("%"), QStringLiteral("_"),
};

// What a fresh program shows of a ledger, to be compared with what the running one shows.
struct View {
    QStringList panels;
    QList<QStringList> grid;
    QStringList expenses;
    QStringList incomes;
    QString expenseTotal;
    QString incomeTotal;
    int currentRow = -1;
    bool eof = false;
    QStringList boxes;
};

View view(const fixture::Boxes& boxes)
{
    const Ui::TForm1& ui = *Form1->ui;
    return {fixture::panelTexts().mid(1), gridRows(), ui.ListBoxtjzhichu->items(), ui.ListBoxtjshouru->items(),
            ui.Edittjzhichu->text(), ui.Edittjshouru->text(), Form1->ADOQuery1.currentRow(), Form1->ADOQuery1.eof(),
            boxes.texts()};
}

// A failed sum ends the refresh: the panels and the steps after it stay as they were, which a
// fresh program has never shown, so those are compared only where nothing failed.
void compareViews(const View& running, const View& fresh)
{
    QCOMPARE(running.grid, fresh.grid);
    QCOMPARE(running.expenses, fresh.expenses);
    QCOMPARE(running.expenseTotal, fresh.expenseTotal);
    if (running.boxes.isEmpty()) {
        QCOMPARE(running.panels, fresh.panels);
        QCOMPARE(running.incomes, fresh.incomes);
        QCOMPARE(running.incomeTotal, fresh.incomeTotal);
    }
    QCOMPARE(running.currentRow, fresh.currentRow);
    QCOMPARE(running.eof, fresh.eof);
    QCOMPARE(running.boxes, fresh.boxes);
}

} // namespace

class TestReuse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void unchangedLedgerIsNotReadAgain()
    {
        Program program;
        const QStringList panels = fixture::panelTexts().mid(1);
        const TableReads reads;
        clickRefresh();
        QCOMPARE(reads.count(), 0);
        QCOMPARE(fixture::panelTexts().mid(1), panels);
        QCOMPARE(gridRows(), tableRows(program.folder));
        // The refresh ends on the last row, as when it reads.
        QCOMPARE(Form1->ADOQuery1.currentRow(), 11);
        QVERIFY(Form1->ADOQuery1.eof());

        // A search chooses from the rows in memory: neither it nor the same one again reads the ledger.
        const TableReads searchReads(QStringLiteral("FROM"));
        search(QStringLiteral("费"));
        search(QStringLiteral("费"));
        QCOMPARE(searchReads.count(), 0);
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到2 个记录"));
        search(QStringLiteral("大米"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到1 个记录"));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void everyChangeOfTheFileIsRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("second connection") << QStringLiteral("second");
        QTest::newRow("program's own connection") << QStringLiteral("own");
        QTest::newRow("new column on the program's connection") << QStringLiteral("column");
        QTest::newRow("backup written into the program's connection") << QStringLiteral("backup");
    }
    void everyChangeOfTheFileIsRead()
    {
        QFETCH(QString, how);
        Program program;
        // Same length and same row count: only the content tells the two apart.
        const QString update = QStringLiteral("UPDATE data SET 金额 = '900' WHERE 项目名称 = '大米'");
        if (how == QLatin1String("second")) {
            program.folder.exec(update);
        } else if (how == QLatin1String("own")) {
            Form1->ADOConnection1->exec(update);
        } else if (how == QLatin1String("column")) {
            Form1->ADOConnection1->exec(QStringLiteral("ALTER TABLE data ADD COLUMN 备用 TEXT DEFAULT 'x'"));
        } else {
            fixture::ProgramFolder other;
            other.createLedger(fixture::householdEntries());
            other.exec(update);
            platform::Database source;
            source.openReadOnly(other.ledgerPath());
            platform::OnlineBackup(*Form1->ADOConnection1, source).copyAll();
        }
        platform::setProgramFolder(program.folder.path());

        const TableReads reads;
        clickRefresh();
        // The reload reads; the two collect steps after it find nothing new.
        QCOMPARE(reads.count(), 1);
        QCOMPARE(gridRows(), tableRows(program.folder));
        if (how == QLatin1String("column")) {
            // 编号, the design's six, 成员, 账户, 对方账户 and the new column.
            QCOMPARE(Form1->ADOQuery1.fieldCount(), 11);
            QCOMPARE(Form1->panelText(2), QStringLiteral("支出金额共:415元"));
        } else {
            QCOMPARE(Form1->panelText(2), QStringLiteral("支出金额共:1195元"));
        }
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void rolledBackWriteIsNotShown()
    {
        Program program;
        platform::Database& connection = *Form1->ADOConnection1;
        connection.exec(QStringLiteral("BEGIN"));
        connection.exec(QStringLiteral("DELETE FROM data WHERE 项目名称 = '大米'"));
        ReloadAllRecords();
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 11 个记录"));
        connection.exec(QStringLiteral("ROLLBACK"));
        ReloadAllRecords();
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 12 个记录"));
        QCOMPARE(gridRows(), tableRows(program.folder));
    }

    void reopenedLedgerIsReadAfresh()
    {
        Program program;
        fixture::ProgramFolder other;
        other.createLedger({fixture::householdEntries().at(1)});
        platform::setProgramFolder(program.folder.path());
        Form1->ADOConnection1->close();
        QVERIFY(QFile::remove(program.folder.ledgerPath()));
        QVERIFY(QFile::copy(other.ledgerPath(), program.folder.ledgerPath()));
        OpenLedger();
        ReloadAllRecords();
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 1 个记录"));
        QCOMPARE(gridRows(), tableRows(program.folder));
    }

    // The pending change of the current row goes with a reload that reads nothing, as with one
    // that reads: both leave exactly the same to see.
    void unpostedEditIsDroppedAsByARead()
    {
        QList<Seen> after;
        for (const bool changedMeanwhile : {false, true}) {
            Program program;
            fixture::doubleClickGridRow(2);
            retypeAmount(QStringLiteral("230"));
            QVERIFY(Form1->ADOQuery1.isModified());
            if (changedMeanwhile)
                touchFile(program.folder);

            const TableReads reads;
            clickRefresh();
            QCOMPARE(reads.count(), changedMeanwhile ? 1 : 0);
            after.append(seen());
            QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
            try {
                PostPendingEdit();
                QFAIL("a dropped change was posted");
            } catch (const platform::Error& e) {
                QCOMPARE(e.message(), QStringLiteral("ADOQuery1: Dataset not in edit or insert mode"));
            }
            QCOMPARE(program.boxes.shown().size(), 0);
        }
        QCOMPARE(after[0].panels, after[1].panels);
        QCOMPARE(after[0].grid, after[1].grid);
        QCOMPARE(after[0].headers, after[1].headers);
        QCOMPARE(after[0].widths, after[1].widths);
        QCOMPARE(after[0].currentRow, after[1].currentRow);
        QCOMPARE(after[0].eof, after[1].eof);
        QCOMPARE(after[0].state, after[1].state);
        QCOMPARE(after[0].modified, after[1].modified);
        QCOMPARE(after[0].editorAmount, after[1].editorAmount);
        QCOMPARE(after[0].grid.at(2).at(5), QStringLiteral(" 215 "));
        QCOMPARE(after[0].state, platform::Dataset::State::Browse);
        QCOMPARE(after[0].currentRow, 11);
        QCOMPARE(after[0].widths.mid(0, 7), (QList<int>{50, 100, 60, 70, 65, 65, 300}));
    }

    // An edit, an add and a delete of the program itself leave the rows in memory as the table
    // now holds them, so the reload after them need not read.
    void ownWritesAreFollowedExactly_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("edit") << QStringLiteral("edit");
        QTest::newRow("add") << QStringLiteral("add");
        QTest::newRow("delete") << QStringLiteral("delete");
    }
    void ownWritesAreFollowedExactly()
    {
        QFETCH(QString, action);
        Program program;
        const TableReads reads;
        QString expenses = QStringLiteral("支出金额共:415元");
        if (action == QLatin1String("edit")) {
            saveAmount(2, QStringLiteral("230"));
            clickRefresh();
            expenses = QStringLiteral("支出金额共:430元");
        } else if (action == QLatin1String("add")) {
            addEntry(QStringLiteral("牛奶"), QStringLiteral("支出"), QStringLiteral("60"));
            expenses = QStringLiteral("支出金额共:475元");
            QCOMPARE(gridRows().last().at(0), QStringLiteral("13"));
        } else {
            deleteRow(0);
            clickRefresh();
            expenses = QStringLiteral("支出金额共:295元");
        }
        QCOMPARE(reads.count(), 0);
        QCOMPARE(gridRows(), tableRows(program.folder));
        QCOMPARE(Form1->panelText(2), expenses);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // Where a write did more than the dataset's own row, or the table stores other text than the
    // dataset wrote, the rows are read again.
    void writesBeyondTheOwnRowAreRead_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("action");
        QTest::newRow("update trigger") << QStringLiteral(
            "CREATE TRIGGER t AFTER UPDATE ON data BEGIN UPDATE data SET 项目备注 = 'x' WHERE rowid = 1; END")
                                        << QStringLiteral("edit");
        QTest::newRow("insert trigger") << QStringLiteral(
            "CREATE TRIGGER t AFTER INSERT ON data BEGIN DELETE FROM data WHERE rowid = 1; END")
                                        << QStringLiteral("add");
        QTest::newRow("delete trigger") << QStringLiteral(
            "CREATE TRIGGER t AFTER DELETE ON data BEGIN UPDATE data SET 金额 = '1' WHERE rowid = 2; END")
                                        << QStringLiteral("delete");
        QTest::newRow("insert trigger under an import") << QStringLiteral(
            "CREATE TRIGGER t AFTER INSERT ON data BEGIN DELETE FROM data WHERE rowid = 1; END")
                                        << QStringLiteral("import");
        QTest::newRow("name replacing its duplicate") << QStringLiteral("replace") << QStringLiteral("add-replace");
        QTest::newRow("name replacing its duplicate in an import") << QStringLiteral("replace")
                                                                   << QStringLiteral("import-replace");
        QTest::newRow("numeric amount column") << QStringLiteral("numeric") << QStringLiteral("edit");
    }
    void writesBeyondTheOwnRowAreRead()
    {
        QFETCH(QString, setup);
        QFETCH(QString, action);
        Program program;
        if (setup == QLatin1String("numeric")) {
            // A column of numbers stores "0230" as 230: the grid shows what the table holds.
            rebuildTable(program.folder, QStringLiteral("TEXT"), QStringLiteral("NUMERIC"));
        } else if (setup == QLatin1String("replace")) {
            // The insert deletes the row of the same name without counting it as a change.
            rebuildTable(program.folder, QStringLiteral("TEXT UNIQUE ON CONFLICT REPLACE"), QStringLiteral("TEXT"));
        } else {
            program.folder.exec(setup);
        }
        clickRefresh();
        const TableReads reads;
        if (action == QLatin1String("edit")) {
            saveAmount(2, QStringLiteral("0230"));
        } else if (action == QLatin1String("add")) {
            addEntry(QStringLiteral("牛奶"), QStringLiteral("支出"), QStringLiteral("60"));
        } else if (action == QLatin1String("import") || action == QLatin1String("import-replace")) {
            // The service names only the rows it wrote.
            Form1->ledger.addEntries({{QStringLiteral("大米"), QStringLiteral("其他"), QStringLiteral("2026/12/20"),
                                       QStringLiteral("支出"), QStringLiteral("9"), QString()}});
            ReloadAllRecords();
        } else if (action == QLatin1String("add-replace")) {
            // The name check is the editor's; the store itself takes any name.
            InsertEntry(QStringLiteral("大米"), QString(), QString(), QString(), QStringLiteral("1"), QString());
            ReloadAllRecords();
        } else {
            deleteRow(0);
        }
        QCOMPARE(reads.count(), 1);
        QCOMPARE(gridRows(), tableRows(program.folder));
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // The match used on rows in memory gives the engine's answer for every text and keyword.
    void likeMatchesTheEngine()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database db;
        db.openReadOnly(folder.ledgerPath());
        platform::Statement like(db, QStringLiteral("SELECT ? LIKE ('%' || ? || '%')"));
        for (const QString& text : kTrickyTexts) {
            for (const QString& keyword : kTrickyKeywords) {
                like.reset();
                like.bindAll({text, keyword});
                QVERIFY(like.step());
                const bool engine = like.columnInt64(0) == 1;
                const QByteArray pattern = (QStringLiteral("%") + keyword + QStringLiteral("%")).toUtf8();
                const QByteArray bytes = text.toUtf8();
                const QString what = text + QStringLiteral(" LIKE %") + keyword + QStringLiteral("%");
                QVERIFY2(platform::likeMatches(pattern.toStdString(), bytes.toStdString()) == engine, qPrintable(what));
                QVERIFY2(platform::LikePattern(pattern.toStdString()).matches(bytes.toStdString()) == engine,
                         qPrintable(what));
            }
        }
        // Both texts end at a NUL byte, as the engine reads them.
        using namespace std::string_view_literals;
        QVERIFY(platform::likeMatches("%a%"sv, "xa\0b"sv));
        QVERIFY(!platform::likeMatches("%b%"sv, "xa\0b"sv));
        QVERIFY(platform::likeMatches("%\0zzz"sv, "abc"sv));
        QVERIFY(platform::LikePattern("%a%").matches("xA\0b"sv));
        QVERIFY(!platform::LikePattern("%b%").matches("xa\0b"sv));
        QVERIFY(!platform::LikePattern("%b%").matches("xa\0B"sv));
    }

    // The date view's match of whole parts, on rows in memory, answers as the statement's GLOB
    // patterns do and as the rule says: the typed text found where no number is cut in two.
    void wholePartsMatchTheEngineAndTheRule()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        platform::Database db;
        db.openReadOnly(folder.ledgerPath());
        for (const QString& typed : kDateKeywords) {
            const platform::WholePartsPattern parts(typed.toStdString());
            QStringList alternatives;
            QStringList params{QString()};
            for (const std::string& glob : parts.globPatterns()) {
                alternatives.append(QStringLiteral("?1 GLOB ?"));
                params.append(QString::fromStdString(glob));
            }
            platform::Statement statement(db, QStringLiteral("SELECT ") + alternatives.join(QStringLiteral(" OR ")));
            // The rule written another way: no digit beside an end of the text that is a digit.
            const QString escaped = QRegularExpression::escape(typed);
            const bool digitFirst = !typed.isEmpty() && typed.front() >= u'0' && typed.front() <= u'9';
            const bool digitLast = !typed.isEmpty() && typed.back() >= u'0' && typed.back() <= u'9';
            const QRegularExpression rule((digitFirst ? QStringLiteral("(?<![0-9])") : QString()) + escaped
                                          + (digitLast ? QStringLiteral("(?![0-9])") : QString()));
            for (const QString& text : kDateTexts) {
                params[0] = text;
                statement.reset();
                statement.bindAll(params);
                QVERIFY(statement.step());
                const bool engine = statement.columnInt64(0) == 1;
                const QString what = text + QStringLiteral(" holds ") + typed;
                QVERIFY2(parts.matches(text.toStdString()) == engine, qPrintable(what));
                QVERIFY2(rule.match(text).hasMatch() == engine, qPrintable(what));
            }
        }
        // The text ends at a NUL byte, as the engine reads it.
        using namespace std::string_view_literals;
        QVERIFY(platform::WholePartsPattern("12/1").matches("2026/12/1\0" "5"sv));
        QVERIFY(!platform::WholePartsPattern("5").matches("2026/12/1\0" "5"sv));
    }

    // A date view of an unchanged ledger chooses from the rows in memory the rows the statement
    // finds, without running it.
    void dateViewFromMemoryFindsWhatTheStatementFinds()
    {
        QList<fixture::Entry> entries;
        for (const QString& text : kDateTexts)
            entries.append({text, QStringLiteral("其他"), text, QStringLiteral("支出"), QStringLiteral("1"), text});
        Program program(entries);
        program.folder.exec(QStringLiteral("INSERT INTO data (项目名称) VALUES ('no date')"));
        program.folder.exec(QStringLiteral("CREATE TABLE other_program (a)"));
        clickRefresh();
        for (const QString& typed : kDateKeywords) {
            const TableReads statements(QStringLiteral(" GLOB "));
            FilterEntriesByDate(typed);
            const QList<QStringList> inMemory = gridRows();
            QVERIFY2(statements.count() == 0, qPrintable(typed));
            // Another program's write makes the statement choose.
            program.folder.exec(QStringLiteral("INSERT INTO other_program VALUES (1)"));
            FilterEntriesByDate(typed);
            QVERIFY2(statements.count() == 1, qPrintable(typed));
            QVERIFY2(gridRows() == inMemory, qPrintable(typed));
            clickRefresh();
        }
    }

    // A search and a date view of an unchanged ledger choose from the rows in memory exactly the
    // rows the statement finds, NULLs included; only where a NULL could answer otherwise than
    // the empty text it reads as does the statement run.
    void searchFromMemoryFindsWhatTheStatementFinds()
    {
        QList<fixture::Entry> entries;
        for (const QString& text : kTrickyTexts)
            entries.append({text, QStringLiteral("其他"), text, QStringLiteral("支出"), text, text});
        Program program(entries);
        program.folder.exec(QStringLiteral("INSERT INTO data (项目名称) VALUES ('abc null')"));
        clickRefresh();
        const QStringList columns{QStringLiteral("项目名称"), QStringLiteral("金额"), QStringLiteral("项目备注")};
        for (const QString& column : columns) {
            for (const QString& keyword : kTrickyKeywords) {
                const TableReads statements(QStringLiteral(" LIKE "));
                SearchEntries(column, keyword);
                const QList<QStringList> expected = program.folder.query(
                    QStringLiteral("SELECT * FROM data WHERE \"%1\" LIKE '%' || '%2' || '%'")
                        .arg(column, QString(keyword).replace(u'\'', QStringLiteral("''"))));
                const QString what = column + QStringLiteral(" LIKE %") + keyword + QStringLiteral("%");
                QVERIFY2(gridRows() == expected, qPrintable(what));
                // A NULL differs from the empty text it reads as only where the pattern matches "".
                const bool nullMatters =
                    program.folder.query(QStringLiteral("SELECT 1 FROM data WHERE \"%1\" IS NULL").arg(column)).size() > 0
                    && platform::likeMatches((QStringLiteral("%") + keyword + QStringLiteral("%")).toStdString(), {});
                QVERIFY2(statements.count() == (nullMatters ? 1 : 0), qPrintable(what));
            }
        }
        // The whole table is still at hand after all of them.
        const TableReads reads;
        clickRefresh();
        QCOMPARE(reads.count(), 0);
        QCOMPARE(gridRows(), tableRows(program.folder));
    }

    // After every kind of change, the grid, the panels, the hidden total lists and the totals are
    // what a fresh program shows of the same ledger, whether they were kept in step or read.
    void everyChangeLeavesWhatAFreshProgramShows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("reads"); // whole-table reads of the action and the refresh after it
        QTest::newRow("refresh") << QStringLiteral("refresh") << 0;
        QTest::newRow("add") << QStringLiteral("add") << 0;
        QTest::newRow("add of an amount that is no number") << QStringLiteral("add-bad") << 0;
        QTest::newRow("add that overflows the sum") << QStringLiteral("add-overflow") << 0;
        QTest::newRow("edit of an amount") << QStringLiteral("edit") << 0;
        QTest::newRow("edit of the kind") << QStringLiteral("edit-kind") << 0;
        QTest::newRow("edit mending a bad amount") << QStringLiteral("edit-mend") << 0;
        QTest::newRow("delete") << QStringLiteral("delete") << 0;
        QTest::newRow("delete of a counted row") << QStringLiteral("delete-counted") << 0;
        QTest::newRow("import") << QStringLiteral("import") << 0;
        QTest::newRow("undo of a delete") << QStringLiteral("undo-delete") << 0;
        QTest::newRow("undo of an edit") << QStringLiteral("undo-edit") << 0;
        QTest::newRow("undo of an add") << QStringLiteral("undo-add") << 0;
        QTest::newRow("edit of the 编号") << QStringLiteral("edit-id") << 1;
        QTest::newRow("id past 32 bits") << QStringLiteral("big-id") << 0;
        QTest::newRow("restore") << QStringLiteral("restore") << 1;
        QTest::newRow("budget") << QStringLiteral("budget") << 0;
        QTest::newRow("search, then edit of a found row") << QStringLiteral("search-edit") << 1;
        QTest::newRow("second connection") << QStringLiteral("second") << 1;
        QTest::newRow("second connection between own writes") << QStringLiteral("second-between") << 1;
    }
    void everyChangeLeavesWhatAFreshProgramShows()
    {
        QFETCH(QString, action);
        QFETCH(int, reads);
        const auto program = std::make_unique<Program>();
        {
            TableReads tableReads;
            if (action == QLatin1String("add")) {
                addEntry(QStringLiteral("牛奶"), QStringLiteral("收入"), QStringLiteral("60"));
            } else if (action == QLatin1String("add-bad")) {
                addEntry(QStringLiteral("牛奶"), QStringLiteral("支出"), QStringLiteral("6o"));
            } else if (action == QLatin1String("add-overflow")) {
                addEntry(QStringLiteral("牛奶"), QStringLiteral("收入"), QStringLiteral("2147483000"));
            } else if (action == QLatin1String("edit")) {
                saveAmount(2, QStringLiteral("230"));
            } else if (action == QLatin1String("edit-kind") || action == QLatin1String("edit-mend")) {
                // Through the service's command: the windows refuse an unreadable counted amount,
                // but a ledger can still come to hold one (another program, an older version).
                const bool mend = action == QLatin1String("edit-mend");
                Form1->ledger.updateEntry(Form1->ADOQuery1.rowidAt(5),
                                          {QStringLiteral("旧账"), QStringLiteral("家庭支出"), QStringLiteral("2025/12/6"),
                                           mend ? QStringLiteral("支出一次") : QStringLiteral("支出"),
                                           mend ? QStringLiteral("12") : QStringLiteral("abc"), QString()});
                ReloadAllRecords();
            } else if (action == QLatin1String("delete")) {
                deleteRow(11);
            } else if (action == QLatin1String("delete-counted")) {
                deleteRow(1);
            } else if (action == QLatin1String("import")) {
                Form1->ledger.addEntries({{QStringLiteral("奖金"), QStringLiteral("工资收入"), QStringLiteral("2026/12/20"),
                                           QStringLiteral("收入"), QStringLiteral("300"), QString()}});
                RefreshListAndTotals();
            } else if (action == QLatin1String("undo-delete")) {
                // The row goes back with its own 编号, between the others.
                deleteRow(3);
                Form1->undoShortcut->undoLastChange();
            } else if (action == QLatin1String("undo-edit")) {
                saveAmount(2, QStringLiteral("230"));
                Form1->undoShortcut->undoLastChange();
            } else if (action == QLatin1String("undo-add")) {
                addEntry(QStringLiteral("牛奶"), QStringLiteral("支出"), QStringLiteral("60"));
                Form1->undoShortcut->undoLastChange();
            } else if (action == QLatin1String("edit-id")) {
                // A new 编号 moves the row in the table's order.
                Form1->ADOQuery1.moveTo(1);
                Form1->ADOQuery1.edit();
                Form1->ADOQuery1.setFieldByName(QStringLiteral("编号"), QStringLiteral("99"));
                Form1->ADOQuery1.post();
                ReloadAllRecords();
            } else if (action == QLatin1String("big-id")) {
                // Read once with the row, then kept in step with the program's own add.
                program->folder.exec(QStringLiteral("INSERT INTO data (编号, 项目名称, 支出或收入, 金额) "
                                                    "VALUES (5000000000, '远', '支出', '3')"));
                clickRefresh();
                tableReads.reset();
                addEntry(QStringLiteral("牛奶"), QStringLiteral("支出"), QStringLiteral("60"));
            } else if (action == QLatin1String("restore")) {
                // Another file's content in place of the ledger, announced as a restore is.
                platform::Database copy;
                copy.openExisting(QStringLiteral(":memory:"));
                platform::OnlineBackup(copy, *Form1->ledger.database()).copyAll();
                copy.exec(QStringLiteral("UPDATE data SET 金额 = '1' WHERE 项目名称 = '工资'"));
                Form1->ledger.replaceWith(copy);
            } else if (action == QLatin1String("budget")) {
                Form1->ledger.setBudget(QStringLiteral("家庭支出"), 100);
            } else if (action == QLatin1String("search-edit")) {
                search(QStringLiteral("费"));
                UpdateCurrentEntry(QStringLiteral("电费"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/6"),
                                   QStringLiteral("收入"), QStringLiteral("215"), QString());
                ReloadAllRecords();
            } else if (action == QLatin1String("second")) {
                program->folder.exec(QStringLiteral("UPDATE data SET 金额 = '121' WHERE 项目名称 = '大米'"));
            } else if (action == QLatin1String("second-between")) {
                saveAmount(2, QStringLiteral("230"));
                program->folder.exec(QStringLiteral("DELETE FROM data WHERE 项目名称 = '工资'"));
                saveAmount(3, QStringLiteral("36"));
            }
            program->boxes.clear();
            clickRefresh();
            QCOMPARE(tableReads.count(), reads);
        }
        const View running = view(program->boxes);
        QCOMPARE(running.grid, tableRows(program->folder));
        // The same program made to read everything shows exactly the same, panels included.
        touchFile(program->folder);
        program->boxes.clear();
        {
            const TableReads tableReads;
            clickRefresh();
            QCOMPARE(tableReads.count(), 1);
        }
        const View reread = view(program->boxes);
        QCOMPARE(running.panels, reread.panels);
        QCOMPARE(running.incomes, reread.incomes);
        QCOMPARE(running.incomeTotal, reread.incomeTotal);
        compareViews(running, reread);

        // A fresh program on the same folder, after the first has gone.
        program->windows.reset();
        program->boxes.clear();
        program->windows = std::make_unique<WindowSet>();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        compareViews(running, view(program->boxes));
    }

    // A row is written by its own rowid, whether or not a column shows it, and whatever a column
    // that showed it for the first rows holds later.
    void rowsAreWrittenByTheirOwnRowid()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        folder.exec(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT)"));
        folder.exec(QStringLiteral("INSERT INTO t (rowid, a, b) VALUES (1, '1', 'x'), (5, '2', 'y'), (9, '9', 'z')"));
        folder.exec(QStringLiteral("CREATE TABLE u (a INTEGER, b TEXT)"));
        folder.exec(QStringLiteral("INSERT INTO u (rowid, a, b) VALUES (1, 1, 'x'), (2, 2, 'y')"));
        platform::Database db;
        db.openExisting(folder.ledgerPath());
        fixture::StatementWriter writer(db);
        platform::Dataset dataset(QStringLiteral("query"));
        dataset.setDatabase(&db);
        dataset.setWriter(&writer);

        dataset.setSelect(QStringLiteral("t"));
        dataset.open();
        QCOMPARE((QList<qint64>{dataset.rowidAt(0), dataset.rowidAt(1), dataset.rowidAt(2)}), (QList<qint64>{1, 5, 9}));
        dataset.moveTo(1);
        dataset.deleteCurrent();
        dataset.moveTo(1);
        dataset.edit();
        dataset.setFieldByName(QStringLiteral("a"), QStringLiteral("7"));
        dataset.post();
        QCOMPARE(folder.query(QStringLiteral("SELECT rowid, a FROM t")),
                 (QList<QStringList>{{"1", "1"}, {"9", "7"}}));

        // Every row's column shows its rowid until an edit changes one.
        dataset.setSelect(QStringLiteral("u"));
        dataset.open();
        dataset.edit();
        dataset.setFieldByName(QStringLiteral("a"), QStringLiteral("5"));
        dataset.post();
        QCOMPARE(dataset.rowidAt(0), 1);
        dataset.moveTo(1);
        dataset.deleteCurrent();
        QCOMPARE(folder.query(QStringLiteral("SELECT rowid, a, b FROM u")), (QList<QStringList>{{"1", "5", "x"}}));
    }

    // Rows read while the window is built are used only while the file is as they were read: a
    // write by another program in between is seen, and without one the table is not read twice.
    void preloadedRowsAreUsedOnlyWhileTheFileIsUnchanged_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged") << false;
        QTest::newRow("written in between") << true;
    }
    void preloadedRowsAreUsedOnlyWhileTheFileIsUnchanged()
    {
        QFETCH(bool, written);
        fixture::ProgramFolder folder;
        folder.createLedger(fixture::householdEntries());
        LedgerPreload preload(folder.ledgerPath());
        preload.wait();
        if (written)
            folder.exec(QStringLiteral("UPDATE data SET 金额 = '7' WHERE rowid = 3"));
        platform::Database db;
        platform::Dataset dataset(QStringLiteral("ADOQuery1"));
        dataset.setDatabase(&db);
        QVERIFY(preload.takeInto(db, dataset));
        QVERIFY(!preload.takeInto(db, dataset));
        int reads = 0;
        const platform::StatementTrace trace(db, [&reads](const QString& sql) { reads += sql == kWholeTable; });
        dataset.setSelect(QStringLiteral("data"));
        dataset.open();
        QCOMPARE(reads, written ? 1 : 0);
        QList<QStringList> rows;
        for (int r = 0; r < dataset.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < dataset.fieldCount(); ++c)
                row.append(dataset.displayText(r, c));
            rows.append(row);
        }
        QCOMPARE(rows, tableRows(folder));

        // A ledger that is not there is not made, and is left to the usual open.
        LedgerPreload missing(folder.path(QStringLiteral("none.mdb")));
        platform::Database other;
        QVERIFY(!missing.takeInto(other, dataset));
        QVERIFY(!other.isOpen());
        QVERIFY(!QFile::exists(folder.path(QStringLiteral("none.mdb"))));
    }

    // A search result is not the whole table, even when it finds every row: a row that an edit
    // takes out of it is gone from the same search afterwards.
    void editedSearchResultIsReadAgain()
    {
        const QList<fixture::Entry> entries = fixture::householdEntries().mid(0, 1);
        fixture::Entry millet = entries.at(0);
        millet.itemName = QStringLiteral("小米");
        Program program({entries.at(0), millet});
        search(QStringLiteral("米"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到2 个记录"));
        UpdateCurrentEntry(QStringLiteral("大麦"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/1"),
                           QStringLiteral("支出"), QStringLiteral("120"), QStringLiteral("十斤"));
        search(QStringLiteral("米"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到1 个记录"));
        QCOMPARE(gridRows(), program.folder.query(QStringLiteral("SELECT * FROM data WHERE 项目名称 = '小米'")));
    }
};

QTEST_MAIN(TestReuse)
#include "test_reuse.moc"
