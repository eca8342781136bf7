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

void showPage(QWidget* page)
{
    QTabWidget* pages = Form1->ui->PageControl1;
    const int index = pages->indexOf(page);
    fixture::require(index >= 0, QStringLiteral("no such page"));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
    fixture::require(pages->currentWidget() == page, QStringLiteral("the page did not open"));
}

QWidget* syncTab()
{
    showPage(Form1->ui->TabSheet3);
    QTabWidget* tabs = Form1->toolsTabs;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QStringLiteral("多台电脑")) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            fixture::require(tabs->currentIndex() == i, QStringLiteral("the tab did not open"));
            return tabs->widget(i);
        }
    }
    throw fixture::SetupFailed(QStringLiteral("no tab 多台电脑"));
}

template <typename T>
T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    fixture::require(found, QStringLiteral("no ") + name);
    return found;
}

void click(QWidget* parent, const QString& button)
{
    QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
}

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
        QWidget* tab = syncTab();
        QVERIFY(child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().startsWith(QStringLiteral("未共用")));
        QVERIFY(!child<QPushButton>(tab, QStringLiteral("ButtonSyncNow"))->isEnabled());

        // The folder dialog chooses the folder; the name is typed.
        {
            fixture::Files files(shared.path());
            click(tab, QStringLiteral("ButtonSyncFolder"));
            QCOMPARE(files.requests.size(), 1);
            QCOMPARE(files.requests.front().mode, platform::FileRequest::Mode::Folder);
        }
        QCOMPARE(child<QLineEdit>(tab, QStringLiteral("EditSyncFolder"))->text(), QDir::toNativeSeparators(shared.path()));
        fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditSyncMachine")), QStringLiteral("客厅"));
        click(tab, QStringLiteral("ButtonSyncSave"));
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
        const syncing::SyncSettings saved = syncing::readSyncSettings(program.folder.ledgerPath());
        QCOMPARE(saved.folder, shared.path());
        QCOMPARE(saved.machine, QStringLiteral("客厅"));
        QVERIFY(child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().contains(QStringLiteral("已共用")));
        // The ledger this computer had is in its log now.
        QVERIFY(QFileInfo(QDir(shared.path()).filePath(QStringLiteral("kestrilan/客厅.log"))).size() > 0);

        // Another computer writes; 立即同步 brings it into the grid and says so in panel 4.
        synctest::Computer laptop(QStringLiteral("笔记本"), shared.path());
        laptop.sync();
        QCOMPARE(laptop.entries().size(), gridRows());
        laptop.service.addEntry(synctest::entry(QStringLiteral("笔记本的午饭"), QStringLiteral("28"), QStringLiteral("午饭")));
        laptop.sync();
        const int before = gridRows();
        click(tab, QStringLiteral("ButtonSyncNow"));
        QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已同步: 来自 笔记本 1 条"));
        QCOMPARE(gridRows(), before + 1);
        auto* computers = child<QTableWidget>(tab, QStringLiteral("TableComputers"));
        QCOMPARE(computers->rowCount(), 1);
        QCOMPARE(computers->item(0, 0)->text(), QStringLiteral("笔记本"));
        QVERIFY(!computers->item(0, 1)->text().contains(QStringLiteral("尚无")));
    }

    void folderHoldingTheLedgerIsRefused()
    {
        fixture::Program program;
        QWidget* tab = syncTab();
        fixture::retype(child<QLineEdit>(tab, QStringLiteral("EditSyncFolder")), program.folder.path());
        click(tab, QStringLiteral("ButtonSyncSave"));
        QCOMPARE(program.boxes.shown().size(), 1);
        QVERIFY2(program.boxes.texts().front().contains(QStringLiteral("同步文件夹不能包含账本文件 data.mdb")),
                 qPrintable(program.boxes.texts().front()));
        QVERIFY(syncing::readSyncSettings(program.folder.ledgerPath()).folder.isEmpty());
        QVERIFY(child<QLabel>(tab, QStringLiteral("LabelSyncState"))->text().startsWith(QStringLiteral("未共用")));
    }
};

QTEST_MAIN(TestSyncWindow)
#include "test_syncwindow.moc"
