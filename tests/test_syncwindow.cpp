// The tab "多台电脑" as a user works it: choosing the shared folder with the folder dialog and
// naming this computer, the refusal of a folder that holds the ledger, 立即同步 bringing another
// computer's entries into the grid and panel 4, and the list of computers seen.
#include "fixture.h"
#include "synccomputer.h"

#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit1.h"

#include "sync/logrecord.h"
#include "sync/syncsettings.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the rows the main grid's model currently holds, so the count follows any search that is
// on rather than the whole ledger.
int gridRows()
{
    return Form1->ui->DBGrid1->model()->rowCount();
}

} // namespace

// Each slot builds its own fixture::Program, and all but the last its own temporary shared folder,
// then drives the tab "多台电脑" through its named child widgets.
class TestSyncWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { fixture::initApplication(); }

    void shareAndSyncFromTheTab()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("多台电脑"));
        // Before any folder is saved, the state reads 未共用 and 立即同步 is disabled.
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().startsWith(QStringLiteral("未共用")));
        QVERIFY(!fixture::child<QPushButton>(tab, QStringLiteral("ButtonSyncNow"))->isEnabled());

        // The folder dialog chooses the folder; the name is typed.
        {
            // The block bounds the Files object, which records each file request the click makes;
            // exactly one request, in folder mode, is expected.
            fixture::Files files(shared.path());
            fixture::click(tab, QStringLiteral("ButtonSyncFolder"));
            QCOMPARE(files.requests.size(), 1);
            QCOMPARE(files.requests.front().mode, platform::FileRequest::Mode::Folder);
        }
        // The edit shows the path with native separators, while the saved setting below is
        // compared with the path as QTemporaryDir gives it.
        QCOMPARE(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder"))->text(), QDir::toNativeSeparators(shared.path()));
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncMachine")), QStringLiteral("客厅"));
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        // No message box may appear on save; if one does, its texts become the failure message.
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
        const syncing::SyncSettings saved = syncing::readSyncSettings(program.folder.ledgerPath());
        QCOMPARE(saved.folder, shared.path());
        QCOMPARE(saved.machine, QStringLiteral("客厅"));
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().contains(QStringLiteral("已共用")));
        // The ledger this computer had is in its log now.
        const QDir logs(QDir(shared.path()).filePath(QStringLiteral("kestrilan")));
        // Saving writes the ledger this computer already had into exactly one non-empty log under
        // kestrilan/.
        const QStringList ownLog = logs.entryList({QStringLiteral("*.log")}, QDir::Files);
        QCOMPARE(ownLog.size(), 1);
        QVERIFY(QFileInfo(logs.filePath(ownLog.front())).size() > 0);

        // Another computer writes; 立即同步 brings it into the grid and says so in panel 4.
        synctest::Computer laptop(QStringLiteral("笔记本"), shared.path());
        laptop.sync();
        // After its first sync the laptop holds as many entries as the grid shows, so it has read
        // this computer's log.
        QCOMPARE(laptop.entries().size(), gridRows());
        laptop.service.addEntry(synctest::entry(QStringLiteral("笔记本的午饭"), QStringLiteral("28"), QStringLiteral("午饭")));
        laptop.sync();
        const int before = gridRows();
        fixture::click(tab, QStringLiteral("ButtonSyncNow"));
        // The laptop's one new entry is the only arrival: panel 4 names the computer and the count
        // 1, and the grid grows by exactly one row.
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已同步: 来自 笔记本 1 条"));
        QCOMPARE(gridRows(), before + 1);
        auto* computers = fixture::child<QTableWidget>(tab, QStringLiteral("TableComputers"));
        // The list shows only other computers, and the seen column no longer says 尚无 once a log
        // has been read.
        QCOMPARE(computers->rowCount(), 1);
        QCOMPARE(computers->item(0, 0)->text(), QStringLiteral("笔记本"));
        QVERIFY(!computers->item(0, 1)->text().contains(QStringLiteral("尚无")));
    }

    // The record editor open on an entry that another computer changes meanwhile: the merge leaves
    // the editor and what is typed in it alone; the save writes what was changed here, keeps the
    // other computer's change, and says so.
    void openEditorIsNotDisturbed()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("多台电脑"));
        // Here the folder is typed instead of chosen with the dialog.
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder")), shared.path());
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncMachine")), QStringLiteral("客厅"));
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        synctest::Computer laptop(QStringLiteral("笔记本"), shared.path());
        laptop.sync();

        fixture::doubleClickGridRow(0);
        QVERIFY(Form2->isVisible());
        const QString name = Form2->ui->DBEdit_xiangmuedit->text();
        // The amount is typed before the laptop's change arrives, so the merge must leave this
        // unsaved text in place.
        fixture::retype(Form2->ui->DBComboBoxjine, QStringLiteral("77"));

        Entry other;
        // Finds the laptop's copy of the open entry by name; the SELECT lists the columns in the
        // order they are handed to Entry::fromValues.
        for (const QStringList& row : laptop.rows(QStringLiteral("SELECT \"项目名称\", \"项目类别\", \"时间日期\", \"支出或收入\", "
                                                                 "\"金额\", \"项目备注\", \"成员\" FROM data")))
            if (row.at(0) == name)
                other = Entry::fromValues(row);
        // Only the remark changes on the laptop, so the two edits touch different fields.
        other.remark = QStringLiteral("笔记本上改的备注");
        laptop.service.updateEntry(laptop.idOf(name), other);
        laptop.sync();
        fixture::click(tab, QStringLiteral("ButtonSyncNow"));
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已同步: 来自 笔记本 1 条"));
        // Undisturbed: the editor is open on its row with what was typed.
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->ui->DBComboBoxjine->currentText(), QStringLiteral("77"));

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        // Saving shows one box telling that the entry was changed on another computer.
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY2(program.boxes.texts().front().contains(QStringLiteral("已在另一台电脑上修改")),
                 qPrintable(program.boxes.texts().front()));
        // Waits for the editor's refresh timer to stop before reading the ledger back.
        QTRY_VERIFY(!Form2->Timershuaxinliebiao.isActive());
        // Both changes survive, field by field: the amount 77 from here and the remark from the
        // laptop.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT \"金额\", \"项目备注\" FROM data WHERE \"项目名称\" = '") + name + u'\''),
                 (QList<QStringList>{{QStringLiteral("77"), QStringLiteral("笔记本上改的备注")}}));
    }

    // A search is on when another computer's entries come: the grid keeps the search and shows
    // the new entries that match it, not the whole ledger.
    void mergeKeepsTheSearch()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("多台电脑"));
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder")), shared.path());
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncMachine")), QStringLiteral("客厅"));
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        synctest::Computer laptop(QStringLiteral("笔记本"), shared.path());
        laptop.service.addEntry(synctest::entry(QStringLiteral("火锅聚餐"), QStringLiteral("300"), QStringLiteral("周五")));
        laptop.sync();
        fixture::click(tab, QStringLiteral("ButtonSyncNow"));
        // The count of the whole ledger after the first merge, used at the end to check that the
        // search hid rows rather than losing them.
        const int all = gridRows();

        fixture::showPage(Form1->ui->TabSheet1);
        Form1->ui->ComboBoxsearchclass->setCurrentText(QStringLiteral("项目名称"));
        fixture::retype(Form1->ui->ComboBoxsearch, QStringLiteral("火锅"));
        // The name search for 火锅 matches only 火锅聚餐, so the grid shows one row.
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        QCOMPARE(gridRows(), 1);
        // showPage moved away from the tools tab, so it is shown again and the pointer refreshed
        // before its button is clicked.
        tab = fixture::showToolsTab(QStringLiteral("多台电脑"));

        laptop.service.addEntry(synctest::entry(QStringLiteral("火锅底料"), QStringLiteral("25"), QStringLiteral("超市")));
        laptop.service.addEntry(synctest::entry(QStringLiteral("地铁"), QStringLiteral("4"), QStringLiteral("上班")));
        laptop.sync();
        fixture::click(tab, QStringLiteral("ButtonSyncNow"));
        // Two entries arrive, 火锅底料 and 地铁, but only 火锅底料 matches: the grid holds 2 rows, the
        // earlier match plus the new one, and panel 1 counts the rows found.
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已同步: 来自 笔记本 2 条"));
        QCOMPARE(gridRows(), 2);
        QCOMPARE(fixture::panelTexts().at(1), QStringLiteral("共找到2 个记录"));
        QStringList names;
        // Column 1 holds the name; the names are sorted because the grid's order is not what is
        // being tested.
        for (int row = 0; row < gridRows(); ++row)
            names << Form1->ui->DBGrid1->model()->index(row, 1).data().toString();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("火锅底料"), QStringLiteral("火锅聚餐")}));
        // The ledger itself gained both arrivals, the one hidden by the search included.
        QCOMPARE(program.folder.query(QStringLiteral("SELECT count(*) FROM data")).front().front().toInt(), all + 2);
    }

    // A damaged record in another computer's log, and that computer's clock a year ahead: the tab's
    // list and state say both, with the computer's name.
    void tabShowsDamageAndAClockAhead()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("多台电脑"));
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder")), shared.path());
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncMachine")), QStringLiteral("书房"));
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        // The offset is a year in milliseconds: 365 × 24 × 3600 × 1000 = 31,536,000,000, beyond
        // the range of int, hence the long long literal.
        synctest::Computer laptop(QStringLiteral("客厅"), shared.path(), 365LL * 24 * 3600 * 1000);
        for (const QString& name : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")})
            laptop.service.addEntry(synctest::entry(name, QStringLiteral("10"), name));
        laptop.sync();
        {
            QFile log(laptop.engine->ownLogPath());
            QVERIFY(log.open(QIODevice::ReadWrite));
            QByteArray bytes = log.readAll();
            const syncing::FrameScan frames = syncing::scanFrames(bytes);
            // Takes the second-to-last frame found in the log and a byte 24 past its start.
            const qint64 at = frames.frames.at(frames.frames.size() - 2).at + 24;
            // Flips one bit of that byte, so exactly one record is damaged while the file keeps
            // its length.
            bytes[at] = char(bytes.at(at) ^ 0x08);
            // Writing from offset 0 with the same number of bytes replaces the whole file in
            // place.
            QVERIFY(log.seek(0));
            log.write(bytes);
        }
        fixture::click(tab, QStringLiteral("ButtonSyncNow"));
        auto* computers = fixture::child<QTableWidget>(tab, QStringLiteral("TableComputers"));
        QCOMPARE(computers->rowCount(), 1);
        QCOMPARE(computers->item(0, 0)->text(), QStringLiteral("客厅"));
        // Column 4 of the computer's row reports the one damaged record.
        QCOMPARE(computers->item(0, 4)->text(), QStringLiteral("损坏 1 条"));
        // The state label ends with the clock note, naming the computer and the 365 days.
        QVERIFY2(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().endsWith(QStringLiteral("客厅 的时钟快了 365 天")),
                 qPrintable(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text()));
        // When KESTRILAN_GRAB is set, a picture of the tab is saved to the path it holds.
        if (const QString shot = qEnvironmentVariable("KESTRILAN_GRAB"); !shot.isEmpty())
            tab->grab().save(shot);
    }

    // The program's own ledger folder is offered as the shared folder and must be refused.
    void folderHoldingTheLedgerIsRefused()
    {
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("多台电脑"));
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder")), program.folder.path());
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY2(program.boxes.texts().front().contains(QStringLiteral("同步文件夹不能包含账本文件 data.mdb")),
                 qPrintable(program.boxes.texts().front()));
        // The refusal saves nothing: the stored folder stays empty and the state still reads 未共用.
        QVERIFY(syncing::readSyncSettings(program.folder.ledgerPath()).folder.isEmpty());
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().startsWith(QStringLiteral("未共用")));
    }
};

// QTEST_MAIN rather than the GUI-less form, since the tests show and click real widgets.
QTEST_MAIN(TestSyncWindow)
#include "test_syncwindow.moc"
