// A reload of an unchanged ledger uses the rows it read last time; every change to the file, by
// the program or by anyone else, is read again, and the reload looks the same either way.
#include "fixture.h"

#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"

#include "platform/errors.h"
#include "platform/programfolder.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using fixture::Program;

namespace {

const QString kWholeTable = QStringLiteral("SELECT rowid, * FROM \"data\"");

// Counts the reads of the whole table on the program's connection while it lives.
class TableReads {
public:
    TableReads()
    {
        sqlite3_trace_v2(Form1->ADOConnection1->handle(), SQLITE_TRACE_STMT, &TableReads::traced, this);
    }
    ~TableReads() { sqlite3_trace_v2(Form1->ADOConnection1->handle(), 0, nullptr, nullptr); }
    TableReads(const TableReads&) = delete;
    TableReads& operator=(const TableReads&) = delete;

    int count() const { return m_count; }

private:
    static int traced(unsigned, void* context, void* statement, void*)
    {
        if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))) == kWholeTable)
            ++static_cast<TableReads*>(context)->m_count;
        return 0;
    }
    int m_count = 0;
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
    QTRY_VERIFY(!Form2->Timershuaxinliebiao.isActive());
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
                               "时间日期 TEXT, 支出或收入 TEXT, 金额 %2, 项目备注 TEXT)").arg(name, amount));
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

        // A search is its own statement and values: the same one again is not read again.
        search(QStringLiteral("费"));
        search(QStringLiteral("费"));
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
            sqlite3_backup* backup = sqlite3_backup_init(Form1->ADOConnection1->handle(), "main", source.handle(), "main");
            QVERIFY(backup);
            QCOMPARE(sqlite3_backup_step(backup, -1), SQLITE_DONE);
            QCOMPARE(sqlite3_backup_finish(backup), SQLITE_OK);
        }
        platform::setProgramFolder(program.folder.path());

        const TableReads reads;
        clickRefresh();
        // The reload reads; the two collect steps after it find nothing new.
        QCOMPARE(reads.count(), 1);
        QCOMPARE(gridRows(), tableRows(program.folder));
        if (how == QLatin1String("column")) {
            QCOMPARE(Form1->ADOQuery1.fieldCount(), 8);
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
        QTest::newRow("name replacing its duplicate") << QStringLiteral("replace") << QStringLiteral("add-replace");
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
