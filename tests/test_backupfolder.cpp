// "备份到…" on the tools page: the ledger's backup written into a folder the user chooses, as a
// family keeps a copy on a USB stick, driven through the real window.
#include "fixture.h"

#include "ui_Unit1.h"
#include "Unit1.h"

#include "platform/core/sqlite.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using fixture::Program;

namespace {

QPushButton* backupToButton()
{
    auto* button = Form1->ui->GroupBox4->findChild<QPushButton*>(QStringLiteral("ButtonBackupTo"));
    fixture::require(button, QStringLiteral("no button 备份到…"));
    return button;
}

// The day's backup name, as "备份" writes it (the zh_CN date text with "/" turned into "-").
QString dayBackupName()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-M-d")) + QStringLiteral("_BAK_.mdb");
}

QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every entry of a backup's table `data`, without the 编号 column, as the ledger's rows read back.
QList<QStringList> entriesOf(const QString& path)
{
    platform::Database db;
    db.openReadOnly(path);
    platform::Statement rows(db, "SELECT 项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注 FROM data ORDER BY 编号");
    QList<QStringList> entries;
    while (rows.step()) {
        QStringList values;
        for (int column = 0; column < 6; ++column) {
            const std::string_view text = rows.columnUtf8(column);
            values.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        entries.append(values);
    }
    return entries;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    fixture::require(file.open(QIODevice::ReadOnly), QStringLiteral("cannot read ") + path);
    return file.readAll();
}

// Opens the tools page, where the backup group is.
void openToolsPage()
{
    QTabWidget* pages = Form1->ui->PageControl1;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(Form1->ui->TabSheet3)).center());
    fixture::require(pages->currentWidget() == Form1->ui->TabSheet3, QStringLiteral("the tools page did not open"));
}

void clickBackupTo()
{
    QTest::mouseClick(backupToButton(), Qt::LeftButton);
}

} // namespace

class TestBackupFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void backupGoesToTheChosenFolderAndReplacesOnlyAfterAsking()
    {
        Program program;
        openToolsPage();
        QTemporaryDir stick;
        QVERIFY(stick.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->ui->EditDATABAKNAME->text().isEmpty(), 3000);
        const QString target = stick.filePath(dayBackupName());
        const QStringList programFiles = listing(program.folder.path());

        // Beside "备份", in its group.
        QCOMPARE(backupToButton()->text(), QStringLiteral("备份到…"));
        QVERIFY(backupToButton()->isVisible());
        QVERIFY(!backupToButton()->geometry().intersects(Form1->ui->Buttonbakdatabasa->geometry()));
        QVERIFY(!backupToButton()->geometry().intersects(Form1->ui->Label3->geometry()));

        // The folder dialog cancelled: nothing happens.
        {
            fixture::Files files;
            clickBackupTo();
            QCOMPARE(files.requests.size(), 1);
            QCOMPARE(files.requests.first().mode, platform::FileRequest::Mode::Folder);
        }
        QVERIFY(program.boxes.shown().isEmpty());
        QCOMPARE(listing(stick.path()), QStringList());

        // A folder chosen: the day's backup there, said as "备份" says it; the program folder untouched.
        fixture::Files files(stick.path());
        clickBackupTo();
        QCOMPARE(program.boxes.texts(), QStringList("备份数据库,成功!"));
        QCOMPARE(listing(stick.path()), QStringList(dayBackupName()));
        QCOMPARE(entriesOf(target), fixture::rowsOf(fixture::householdEntries()));
        QCOMPARE(listing(program.folder.path()), programFiles);
        // The dialog proposes the folder chosen last.
        clickBackupTo();
        QCOMPARE(files.requests.last().path, stick.path());

        // Already there: asked first; "No" leaves the file as it is.
        program.folder.exec("DELETE FROM data WHERE 编号 > 2");
        const QByteArray earlier = bytesOf(target);
        program.boxes.clear();
        program.boxes.answerNext(platform::BoxAnswer::No);
        clickBackupTo();
        QCOMPARE(program.boxes.shown().size(), 1);
        const platform::BoxRequest& ask = program.boxes.shown().first();
        QCOMPARE(ask.text, QDir::toNativeSeparators(target) + QStringLiteral(" 已经存在,要替换它吗?"));
        QCOMPARE(ask.buttons, platform::BoxRequest::Buttons::YesNo);
        QCOMPARE(ask.caption, QStringLiteral("Confirm"));
        QCOMPARE(bytesOf(target), earlier);

        // "Yes": replaced by the ledger as it is now.
        program.boxes.clear();
        program.boxes.answerNext(platform::BoxAnswer::Yes);
        clickBackupTo();
        QCOMPARE(program.boxes.texts().last(), QStringLiteral("备份数据库,成功!"));
        QCOMPARE(entriesOf(target), fixture::rowsOf(fixture::householdEntries().mid(0, 2)));
        QCOMPARE(listing(stick.path()), QStringList(dayBackupName()));
    }

    void backupThatCannotBeWrittenSaysSo_data()
    {
        QTest::addColumn<bool>("folderAtTarget");
        // A folder where the file would go: cannot be written by anyone, root included.
        QTest::newRow("folder at the target") << true;
        // The stick pulled out after it was chosen.
        QTest::newRow("folder gone") << false;
    }
    void backupThatCannotBeWrittenSaysSo()
    {
        QFETCH(bool, folderAtTarget);
        Program program;
        openToolsPage();
        QTemporaryDir stick;
        QVERIFY(stick.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->ui->EditDATABAKNAME->text().isEmpty(), 3000);
        QString chosen = stick.path();
        if (folderAtTarget) {
            QVERIFY(QDir(stick.path()).mkdir(dayBackupName()));
            program.boxes.answerNext(platform::BoxAnswer::Yes);
        } else {
            chosen = stick.filePath(QStringLiteral("gone"));
        }
        const QStringList before = listing(stick.path());

        fixture::Files files(chosen);
        clickBackupTo();

        QCOMPARE(program.boxes.texts().last(), QStringLiteral("备份数据库,失败!"));
        QCOMPARE(program.boxes.shown().size(), folderAtTarget ? 2 : 1);
        QCOMPARE(listing(stick.path()), before);
    }
};

QTEST_MAIN(TestBackupFolder)
#include "test_backupfolder.moc"
