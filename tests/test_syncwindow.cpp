// The tab "多台电脑" as a user works it: choosing the shared folder with the folder dialog and
// naming this computer, the refusal of a folder that holds the ledger, 立即同步 bringing another
// computer's entries into the grid and panel 4, and the list of computers seen.
#include "fixture.h"
#include "synccomputer.h"

#include "Unit1.h"
#include "ui_Unit1.h"

#include "sync/syncsettings.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

int gridRows()
{
    return Form1->ui->DBGrid1->model()->rowCount();
}

} // namespace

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
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().startsWith(QStringLiteral("未共用")));
        QVERIFY(!fixture::child<QPushButton>(tab, QStringLiteral("ButtonSyncNow"))->isEnabled());

        // The folder dialog chooses the folder; the name is typed.
        {
            fixture::Files files(shared.path());
            fixture::click(tab, QStringLiteral("ButtonSyncFolder"));
            QCOMPARE(files.requests.size(), 1);
            QCOMPARE(files.requests.front().mode, platform::FileRequest::Mode::Folder);
        }
        QCOMPARE(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder"))->text(), QDir::toNativeSeparators(shared.path()));
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncMachine")), QStringLiteral("客厅"));
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
        const syncing::SyncSettings saved = syncing::readSyncSettings(program.folder.ledgerPath());
        QCOMPARE(saved.folder, shared.path());
        QCOMPARE(saved.machine, QStringLiteral("客厅"));
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().contains(QStringLiteral("已共用")));
        // The ledger this computer had is in its log now.
        QVERIFY(QFileInfo(QDir(shared.path()).filePath(QStringLiteral("kestrilan/客厅.log"))).size() > 0);

        // Another computer writes; 立即同步 brings it into the grid and says so in panel 4.
        synctest::Computer laptop(QStringLiteral("笔记本"), shared.path());
        laptop.sync();
        QCOMPARE(laptop.entries().size(), gridRows());
        laptop.service.addEntry(synctest::entry(QStringLiteral("笔记本的午饭"), QStringLiteral("28"), QStringLiteral("午饭")));
        laptop.sync();
        const int before = gridRows();
        fixture::click(tab, QStringLiteral("ButtonSyncNow"));
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已同步: 来自 笔记本 1 条"));
        QCOMPARE(gridRows(), before + 1);
        auto* computers = fixture::child<QTableWidget>(tab, QStringLiteral("TableComputers"));
        QCOMPARE(computers->rowCount(), 1);
        QCOMPARE(computers->item(0, 0)->text(), QStringLiteral("笔记本"));
        QVERIFY(!computers->item(0, 1)->text().contains(QStringLiteral("尚无")));
    }

    void folderHoldingTheLedgerIsRefused()
    {
        fixture::Program program;
        QWidget* tab = fixture::showToolsTab(QStringLiteral("多台电脑"));
        fixture::retype(fixture::child<QLineEdit>(tab, QStringLiteral("EditSyncFolder")), program.folder.path());
        fixture::click(tab, QStringLiteral("ButtonSyncSave"));
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY2(program.boxes.texts().front().contains(QStringLiteral("同步文件夹不能包含账本文件 data.mdb")),
                 qPrintable(program.boxes.texts().front()));
        QVERIFY(syncing::readSyncSettings(program.folder.ledgerPath()).folder.isEmpty());
        QVERIFY(fixture::child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().startsWith(QStringLiteral("未共用")));
    }
};

QTEST_MAIN(TestSyncWindow)
#include "test_syncwindow.moc"
