// Restoring a backup from the tools page: the table of backups, the checks that keep a file that
// is no ledger out, and the restore itself, driven through the real windows as a user does.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"

#include "ledger/backupreader.h"
#include "ledger/ledgerfile.h"
#include "ledger/ledgerrestore.h"
#include "platform/core/sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>

using fixture::Entry;
using fixture::Program;

namespace {

const QList<Entry> kBackupEntries{
    {QStringLiteral("房租"), QStringLiteral("家庭支出"), QStringLiteral("2026/1/1"), QStringLiteral("支出"), QStringLiteral("2000"), QStringLiteral("一月\n押一付三")},
    {QStringLiteral("奖金"), QStringLiteral("工资收入"), QStringLiteral("2026/1/2"), QStringLiteral("收入"), QStringLiteral("3000"), QStringLiteral("")},
    {QStringLiteral("礼金"), QStringLiteral("其他"), QStringLiteral("2026/1/3"), QStringLiteral("收入一次"), QStringLiteral("600"), QStringLiteral("不计入")},
};

void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    fixture::require(file.open(QIODevice::ReadWrite | QIODevice::Append) && file.setFileTime(time, QFileDevice::FileModificationTime),
                     QStringLiteral("cannot date ") + path);
}

// The name the day's backup gets (the zh_CN date text with its "/" turned into "-").
QString dayBackupName()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-M-d")) + QStringLiteral("_BAK_.mdb");
}

// The copies taken before a restore in the program folder: "<date>_恢复前_<HHmmss>_BAK_.mdb", a
// further one of the same second with "-2", "-3", … after the time.
QStringList beforeRestoreFiles(const fixture::ProgramFolder& folder)
{
    const QRegularExpression name(u'^' + QRegularExpression::escape(QDate::currentDate().toString(QStringLiteral("yyyy-M-d")))
                                  + QStringLiteral("_恢复前_\\d{6}(-\\d+)?_BAK_\\.mdb$"));
    QStringList files = QDir(folder.path()).entryList(QDir::Files);
    files = files.filter(name);
    files.sort();
    return files;
}

// Panel 4 after the restore of `name`, the one restore in this folder.
QString restoredText(const QString& name, const fixture::ProgramFolder& folder)
{
    const QStringList before = beforeRestoreFiles(folder);
    fixture::require(before.size() == 1, QStringLiteral("not one copy before the restore: ") + before.join(u' '));
    return QStringLiteral("已恢复: ") + name + QStringLiteral(",恢复前的数据已备份为 ") + before.first();
}

qint64 entryCount(const QString& path)
{
    platform::Database db;
    db.openReadOnly(path);
    platform::Statement count(db, "SELECT count(*) FROM data");
    fixture::require(count.step(), QStringLiteral("cannot count ") + path);
    return count.columnInt64(0);
}

QTableWidget* table()
{
    return Form1->findChild<QTableWidget*>(QStringLiteral("backupTable"));
}

QPushButton* restoreButton()
{
    return Form1->findChild<QPushButton*>(QStringLiteral("restoreButton"));
}

// The text across the counts of a backup still being read.
const QString kReading = QStringLiteral("正在读取…");

bool anyRowReading()
{
    QTableWidget* t = table();
    for (int row = 0; row < t->rowCount(); ++row) {
        if (t->item(row, 2) && t->item(row, 2)->text() == kReading)
            return true;
    }
    return false;
}

// Waits until every listed backup has been read and checked.
void waitForChecks()
{
    QTRY_VERIFY_WITH_TIMEOUT(!anyRowReading(), 20000);
}

// Clicks the tab of the tools page, which lists the backups.
void clickToolsTab()
{
    QTabWidget* pages = Form1->ui->PageControl1;
    if (pages->currentWidget() == Form1->ui->TabSheet3)
        pages->setCurrentIndex(0);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(Form1->ui->TabSheet3)).center());
    fixture::require(pages->currentWidget() == Form1->ui->TabSheet3, QStringLiteral("the tools page did not open"));
}

// Clicks the tab of the tools page and waits until the table is filled.
void openToolsPage()
{
    clickToolsTab();
    waitForChecks();
}

// The visible texts of each row, spans as one text.
QList<QStringList> tableRows()
{
    QList<QStringList> rows;
    QTableWidget* t = table();
    for (int row = 0; row < t->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < t->columnCount(); column += t->columnSpan(row, column))
            texts.append(t->item(row, column) ? t->item(row, column)->text() : QString());
        rows.append(texts);
    }
    return rows;
}

int rowOf(const QString& fileName)
{
    const QList<QStringList> rows = tableRows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).first() == fileName)
            return row;
    }
    return -1;
}

void clickRow(const QString& fileName)
{
    const int row = rowOf(fileName);
    fixture::require(row >= 0, QStringLiteral("no row for ") + fileName);
    QTableWidget* t = table();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row, 0)).center());
}

void clickRestore(platform::BoxAnswer answer, fixture::Boxes& boxes)
{
    boxes.answerNext(answer);
    fixture::require(restoreButton()->isEnabled(), QStringLiteral("the restore button is disabled"));
    QTest::mouseClick(restoreButton(), Qt::LeftButton);
}

QString confirmText(const QString& fileName)
{
    return QStringLiteral("用备份 %1 替换当前数据库吗? 替换前会先备份当前数据库。").arg(fileName);
}

// The ways a file that looked like a ledger can turn out not to be one.
enum class Broken { NotADatabase, NoTable, WrongColumns, FailsIntegrityCheck };

void writeBroken(const QString& path, Broken broken)
{
    QFile::remove(path);
    switch (broken) {
    case Broken::NotADatabase: {
        QFile file(path);
        fixture::require(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, '\x5a')) == 4096,
                         QStringLiteral("cannot write ") + path);
        break;
    }
    case Broken::NoTable: {
        platform::Database db;
        fixture::require(ledgerfile::createIfMissing(path), QStringLiteral("cannot make ") + path);
        db.openExisting(path);
        db.exec(QStringLiteral("DROP TABLE data"));
        db.exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        break;
    }
    case Broken::WrongColumns: {
        platform::Database db;
        fixture::require(ledgerfile::createIfMissing(path), QStringLiteral("cannot make ") + path);
        db.openExisting(path);
        db.exec(QStringLiteral("DROP TABLE data"));
        db.exec(QStringLiteral("CREATE TABLE data (名称 TEXT, 金额 TEXT)"));
        break;
    }
    case Broken::FailsIntegrityCheck: {
        // Many rows over many pages, then one page in the middle overwritten: the schema still
        // reads, the table does not.
        QList<Entry> many;
        for (int i = 0; i < 400; ++i)
            many.append({QStringLiteral("项目%1").arg(i), QStringLiteral("其他"), QStringLiteral("2026/1/1"),
                         QStringLiteral("支出"), QStringLiteral("1"), QString(200, u'备')});
        fixture::writeLedger(path, many);
        QFile file(path);
        fixture::require(file.open(QIODevice::ReadWrite) && file.size() > 16 * 4096 && file.seek(8 * 4096)
                             && file.write(QByteArray(4096, '\x5a')) == 4096,
                         QStringLiteral("cannot damage ") + path);
        break;
    }
    }
}

QStringList folderListing(const fixture::ProgramFolder& folder)
{
    QStringList files = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    files.sort();
    return files;
}

} // namespace

Q_DECLARE_METATYPE(Broken)

class TestRestore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void tableListsBackupsNewestFirstWithTheirTotals()
    {
        Program program;
        const QString folder = program.folder.path();
        fixture::writeLedger(folder + "2026-1-5_BAK_.mdb", kBackupEntries);
        QVERIFY(QFile::copy(program.folder.ledgerPath(), folder + "2026-1-9_BAK_.mdb"));
        // Restorable, though the totals cannot count its amount.
        fixture::writeLedger(folder + "2026-1-7_BAK_.mdb",
                    {{"坏账", "其他", "2026/1/7", "收入", "12元", ""}, {"好账", "其他", "2026/1/7", "支出", "3", ""}});
        // Not backups by their names.
        fixture::writeLedger(folder + "2026-1-6_bak_.mdb.old", kBackupEntries);
        fixture::writeLedger(folder + "notes.mdb", kBackupEntries);
        setModified(folder + "2026-1-5_BAK_.mdb", QDateTime(QDate(2026, 1, 5), QTime(8, 0, 1)));
        setModified(folder + "2026-1-7_BAK_.mdb", QDateTime(QDate(2026, 1, 7), QTime(21, 30, 0)));
        setModified(folder + "2026-1-9_BAK_.mdb", QDateTime(QDate(2026, 1, 9), QTime(12, 0, 0)));

        openToolsPage();
        const QList<QStringList> expected{
            // The household ledger, as the main window's totals count it.
            {"2026-1-9_BAK_.mdb", "2026/1/9 12:00:00", "12", TotalIncomeText, TotalExpenseText, NetText},
            {"2026-1-7_BAK_.mdb", "2026/1/7 21:30:00", "2", "无法统计: ''12元'' is not a valid integer value"},
            {"2026-1-5_BAK_.mdb", "2026/1/5 08:00:01", "3", "3000", "2000", "1000"},
        };
        QCOMPARE(TotalIncomeText, QStringLiteral("9507"));
        QCOMPARE(NetText, QStringLiteral("9092"));
        QCOMPARE(tableRows(), expected);
        QCOMPARE(table()->horizontalHeaderItem(5)->text(), QStringLiteral("结余"));
        QVERIFY(!restoreButton()->isEnabled());
        clickRow("2026-1-7_BAK_.mdb");
        QVERIFY(restoreButton()->isEnabled());

        // The backup of the tools page refills the table at once, the selection staying on its file.
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->ui->EditDATABAKNAME->text().isEmpty(), 3000);
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList("备份数据库,成功!"));
        QCOMPARE(tableRows().size(), 4);
        QCOMPARE(tableRows().first().first(), dayBackupName());
        waitForChecks();
        QCOMPARE(tableRows().first().mid(2), expected.first().mid(2));
        QCOMPARE(table()->selectedItems().first()->row(), rowOf("2026-1-7_BAK_.mdb"));

        // Showing the page again reads the folder again.
        QVERIFY(QFile::remove(folder + "2026-1-5_BAK_.mdb"));
        openToolsPage();
        QCOMPARE(rowOf("2026-1-5_BAK_.mdb"), -1);
        QCOMPARE(tableRows().size(), 3);
    }

    void listShowsNamesAtOnceAndFillsInWhileTheWindowAnswers()
    {
        Program program;
        const QString folder = program.folder.path();
        fixture::writeLedger(folder + "2026-1-5_BAK_.mdb", kBackupEntries);
        fixture::writeLedger(folder + "2026-1-9_BAK_.mdb", kBackupEntries);
        setModified(folder + "2026-1-5_BAK_.mdb", QDateTime(QDate(2026, 1, 5), QTime(8, 0, 1)));
        setModified(folder + "2026-1-9_BAK_.mdb", QDateTime(QDate(2026, 1, 9), QTime(12, 0, 0)));
        // Another program holds the newest backup: reading it (the first read) waits for the lock,
        // up to the connection's 5 seconds.
        platform::Database holder;
        holder.openExisting(folder + "2026-1-9_BAK_.mdb");
        holder.exec("BEGIN EXCLUSIVE");

        QElapsedTimer clock;
        clock.start();
        clickToolsTab();
        // Names and times at once; the counts are still being read.
        const QList<QStringList> listed{{"2026-1-9_BAK_.mdb", "2026/1/9 12:00:00", kReading},
                                        {"2026-1-5_BAK_.mdb", "2026/1/5 08:00:01", kReading}};
        QCOMPARE(tableRows(), listed);
        // A row not checked yet cannot be restored.
        clickRow("2026-1-5_BAK_.mdb");
        QVERIFY(!restoreButton()->isEnabled());

        // Meanwhile the window answers: a click on another tab, and an event posted now.
        bool handled = false;
        QTimer::singleShot(0, Form1, [&handled] { handled = true; });
        QTabWidget* pages = Form1->ui->PageControl1;
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
        QCOMPARE(pages->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(handled, 1000);
        // Far less than the lock's wait, which a read on the window's thread would have taken.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tableRows(), listed);

        // The lock gone, the rows fill in with the page hidden.
        holder.exec("ROLLBACK");
        waitForChecks();
        QCOMPARE(tableRows(), (QList<QStringList>{{"2026-1-9_BAK_.mdb", "2026/1/9 12:00:00", "3", "3000", "2000", "1000"},
                                                  {"2026-1-5_BAK_.mdb", "2026/1/5 08:00:01", "3", "3000", "2000", "1000"}}));
        // Shown again: the files are unchanged, so what was read shows at once, and the row checked
        // meanwhile can now be restored.
        clickToolsTab();
        QVERIFY(!anyRowReading());
        clickRow("2026-1-5_BAK_.mdb");
        QVERIFY(restoreButton()->isEnabled());
    }

    void readerReadsAFileOnceUntilItChanges()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString older = QStringLiteral("2026-1-1_BAK_.mdb");
        const QString newer = QStringLiteral("2026-1-2_BAK_.mdb");
        fixture::writeLedger(dir.filePath(older), kBackupEntries);
        fixture::writeLedger(dir.filePath(newer), kBackupEntries);
        setModified(dir.filePath(older), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        setModified(dir.filePath(newer), QDateTime(QDate(2026, 1, 2), QTime(9, 0)));

        QMutex mutex;
        QStringList reads;
        QStringList delivered;
        {
            BackupReader reader([&](const QString& path) {
                const QMutexLocker lock(&mutex);
                reads.append(QFileInfo(path).fileName());
                return ledgerrestore::readBackup(path);
            });
            connect(&reader, &BackupReader::read, this,
                    [&delivered](const ledgerrestore::BackupInfo& info) { delivered.append(info.fileName); });
            const auto knownRecords = [&reader](const ledgerrestore::BackupInfo& file) {
                const std::optional<ledgerrestore::BackupInfo> known = reader.known(file);
                return known ? known->records : -1;
            };

            reader.request(ledgerrestore::listBackupFiles(dir.path()));
            QTRY_COMPARE(delivered, QStringList({newer, older}));

            // Listed again unchanged: both are known, and nothing is read.
            QList<ledgerrestore::BackupInfo> files = ledgerrestore::listBackupFiles(dir.path());
            QCOMPARE(knownRecords(files.at(0)), 3);
            QCOMPARE(knownRecords(files.at(1)), 3);
            reader.request(files);

            platform::Database db;
            db.openExisting(dir.filePath(older));
            db.exec("INSERT INTO data (项目名称, 支出或收入, 金额) VALUES ('加', '支出', '1')");
            db.close();
            setModified(dir.filePath(older), QDateTime(QDate(2026, 1, 1), QTime(9, 30)));

            // The changed file is not known as it is now, and it alone is read again.
            files = ledgerrestore::listBackupFiles(dir.path());
            QCOMPARE(files.at(1).fileName, older);
            QCOMPARE(knownRecords(files.at(0)), 3);
            QCOMPARE(knownRecords(files.at(1)), -1);
            reader.request(files);
            QTRY_COMPARE(delivered, QStringList({newer, older, older}));
            QCOMPARE(knownRecords(files.at(1)), 4);
        }
        QCOMPARE(reads, QStringList({newer, older, older}));
    }

    void fileThatIsNoLedgerCannotBeRestored_data()
    {
        QTest::addColumn<Broken>("broken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a database") << Broken::NotADatabase << "无法读取: 不是数据库文件";
        QTest::newRow("no table data") << Broken::NoTable << "无法读取: 没有 data 表";
        QTest::newRow("wrong columns") << Broken::WrongColumns << "无法读取: data 表的列不对: 名称,金额";
        QTest::newRow("integrity check") << Broken::FailsIntegrityCheck << "无法读取: 完整性检查未通过: ";
    }
    void fileThatIsNoLedgerCannotBeRestored()
    {
        QFETCH(Broken, broken);
        QFETCH(QString, reason);
        Program program;
        const QString name = QStringLiteral("2026-2-1_BAK_.mdb");
        writeBroken(program.folder.path(name), broken);
        const QByteArray before = program.folder.readFile(name);

        openToolsPage();
        const QList<QStringList> rows = tableRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().size(), 3);
        QCOMPARE(rows.first().first(), name);
        if (broken == Broken::FailsIntegrityCheck) {
            // The engine's first finding, on one line and without its heading.
            const QString shown = rows.first().last();
            QVERIFY2(shown.startsWith(reason) && shown.size() > reason.size() && !shown.contains(u'\n')
                         && !shown.contains(QStringLiteral("***")),
                     qPrintable(shown));
        }
        else
            QCOMPARE(rows.first().last(), reason);
        clickRow(name);
        QVERIFY(!restoreButton()->isEnabled());
        // Read through a read-only connection: the file is as it was.
        QCOMPARE(program.folder.readFile(name), before);
    }

    void listingReadsAgainOnlyWhatChanged()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        fixture::writeLedger(dir.filePath("2026-1-1_BAK_.mdb"), kBackupEntries);
        fixture::writeLedger(dir.filePath("2026-1-2_BAK_.mdb"), kBackupEntries);
        QList<ledgerrestore::BackupInfo> known = ledgerrestore::listBackups(dir.path());
        QCOMPARE(known.size(), 2);
        // A mark that only an entry taken over unread keeps.
        for (ledgerrestore::BackupInfo& info : known)
            info.records = 99;

        platform::Database db;
        db.openExisting(dir.filePath("2026-1-2_BAK_.mdb"));
        db.exec(fixture::insertSql({"项目名称", "支出或收入", "金额"}), {"加", "支出", "1"});
        db.close();
        setModified(dir.filePath("2026-1-2_BAK_.mdb"), QDateTime(QDate(2026, 1, 3), QTime(9, 0)));

        const QList<ledgerrestore::BackupInfo> again = ledgerrestore::listBackups(dir.path(), known);
        QCOMPARE(again.size(), 2);
        for (const ledgerrestore::BackupInfo& info : again)
            QCOMPARE(info.records, info.fileName == "2026-1-2_BAK_.mdb" ? 4 : 99);
    }

    void restoreReplacesTheLedgerAfterBackingItUp()
    {
        Program program;
        const QString name = QStringLiteral("2026-1-5_BAK_.mdb");
        fixture::writeLedger(program.folder.path(name), kBackupEntries);
        openToolsPage();
        clickRow(name);

        // No: nothing at all happens.
        const QByteArray ledger = program.folder.readFile("data.mdb");
        const QStringList listing = folderListing(program.folder);
        clickRestore(platform::BoxAnswer::No, program.boxes);
        QCOMPARE(program.folder.readFile("data.mdb"), ledger);
        QCOMPARE(folderListing(program.folder), listing);

        program.boxes.clear();
        clickRestore(platform::BoxAnswer::Yes, program.boxes);
        QCOMPARE(program.boxes.shown().size(), 1);
        const platform::BoxRequest& box = program.boxes.shown().first();
        QCOMPARE(box.text, confirmText(name));
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::YesNo);

        QCOMPARE(program.folder.entries(), fixture::rowsOf(kBackupEntries));
        QCOMPARE(program.folder.query("PRAGMA integrity_check"), QList<QStringList>{{"ok"}});
        // The ledger as it was before is a backup of its own now, and the table shows it.
        const QStringList before = beforeRestoreFiles(program.folder);
        QCOMPARE(before.size(), 1);
        QCOMPARE(entryCount(program.folder.path(before.first())), 12);
        QCOMPARE(tableRows().size(), 2);
        QCOMPARE(tableRows().first().first(), before.first());
        // The full refresh ran; panel 4 names both files.
        QCOMPARE(fixture::panelTexts().mid(1),
                 QStringList({"共 3 个记录", "支出金额共:2000元", "收入金额共:3000元",
                              "已恢复: " + name + ",恢复前的数据已备份为 " + before.first()}));
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), 3);
        QStringList expected{before.first(), name, "data.mdb"};
        if (QFile::exists(program.folder.path("XMLB.txt")))
            expected.append("XMLB.txt");
        expected.sort();
        // Nothing else: no temporary file is left behind.
        QCOMPARE(folderListing(program.folder), expected);
    }

    void sameDayRestoreKeepsTheChosenBackup()
    {
        // The day's backup made with "备份", the ledger changed, then that backup restored on the
        // same day: the copy taken before the restore must not land on the chosen backup.
        Program program;
        openToolsPage();
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->ui->EditDATABAKNAME->text().isEmpty(), 3000);
        QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(), QStringList("备份数据库,成功!"));
        const QByteArray chosen = program.folder.readFile(dayBackupName());
        program.folder.exec("DELETE FROM data WHERE 编号 > 3");
        program.folder.exec(fixture::insertSql({"项目名称", "支出或收入", "金额"}), {"买错的东西", "支出", "999"});
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 4 个记录"));
        const QList<QStringList> changed = program.folder.entries();

        openToolsPage();
        clickRow(dayBackupName());
        clickRestore(platform::BoxAnswer::Yes, program.boxes);

        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 12 个记录"));
        // The chosen backup byte for byte; the state the restore undid in a file of its own.
        QCOMPARE(program.folder.readFile(dayBackupName()), chosen);
        const QStringList before = beforeRestoreFiles(program.folder);
        QCOMPARE(before.size(), 1);
        QCOMPARE(entryCount(program.folder.path(before.first())), 4);
        QCOMPARE(Form1->panelText(4), "已恢复: " + dayBackupName() + ",恢复前的数据已备份为 " + before.first());
        // Longer than the panel: beside "恢复" too.
        QCOMPARE(Form1->findChild<QLabel*>(QStringLiteral("restoreNote"))->text(), "恢复前的数据已备份为 " + before.first());
        waitForChecks();
        QCOMPARE(tableRows().size(), 2);
        QCOMPARE(tableRows().at(rowOf(dayBackupName())).at(2), QStringLiteral("12"));
        QCOMPARE(tableRows().at(rowOf(before.first())).at(2), QStringLiteral("4"));

        // Restoring the same backup again in the same second still keeps both earlier files.
        const QByteArray undone = program.folder.readFile(before.first());
        clickRow(dayBackupName());
        clickRestore(platform::BoxAnswer::Yes, program.boxes);
        QCOMPARE(program.folder.readFile(dayBackupName()), chosen);
        QCOMPARE(program.folder.readFile(before.first()), undone);
        QCOMPARE(beforeRestoreFiles(program.folder).size(), 2);

        // And the state the first restore undid can itself be restored.
        waitForChecks();
        clickRow(before.first());
        clickRestore(platform::BoxAnswer::Yes, program.boxes);
        QCOMPARE(program.folder.entries(), changed);
        QCOMPARE(program.folder.readFile(dayBackupName()), chosen);
        QCOMPARE(beforeRestoreFiles(program.folder).size(), 3);
    }

    void restoredLedgerWhoseTotalsFailStillSaysItWasRestored()
    {
        Program program;
        const QString name = QStringLiteral("2026-1-7_BAK_.mdb");
        const QList<Entry> entries{{"坏账", "其他", "2026/1/7", "收入", "12元", ""}};
        fixture::writeLedger(program.folder.path(name), entries);
        openToolsPage();
        clickRow(name);
        clickRestore(platform::BoxAnswer::Yes, program.boxes);

        QCOMPARE(program.folder.entries(), fixture::rowsOf(entries));
        QCOMPARE(program.boxes.texts().last(), QStringLiteral("''12元'' is not a valid integer value."));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 1 个记录"));
        QCOMPARE(Form1->panelText(4), restoredText(name, program.folder));
    }

    void backupBrokenAfterItWasListedChangesNothing_data()
    {
        QTest::addColumn<Broken>("broken");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << Broken::NotADatabase << "无法读取: 不是数据库文件.";
        QTest::newRow("integrity check") << Broken::FailsIntegrityCheck << "无法读取: 完整性检查未通过: ";
        QTest::newRow("wrong columns") << Broken::WrongColumns << "无法读取: data 表的列不对: 名称,金额.";
    }
    void backupBrokenAfterItWasListedChangesNothing()
    {
        QFETCH(Broken, broken);
        QFETCH(QString, message);
        Program program;
        const QString name = QStringLiteral("2026-1-5_BAK_.mdb");
        fixture::writeLedger(program.folder.path(name), kBackupEntries);
        openToolsPage();
        clickRow(name);
        Form1->setPanelText(4, "before");
        writeBroken(program.folder.path(name), broken);
        // A time of its own, so the change shows even within the file system's clock tick.
        setModified(program.folder.path(name), QDateTime(QDate(2026, 1, 6), QTime(10, 0)));
        const QByteArray ledger = program.folder.readFile("data.mdb");
        const QStringList listing = folderListing(program.folder);

        clickRestore(platform::BoxAnswer::Yes, program.boxes);

        QCOMPARE(program.boxes.shown().size(), 2);
        const platform::BoxRequest& error = program.boxes.shown().last();
        QCOMPARE(error.icon, QMessageBox::Critical);
        QVERIFY2(error.text.startsWith(message), qPrintable(error.text));
        QCOMPARE(program.folder.readFile("data.mdb"), ledger);
        // Not even the day's backup was taken.
        QCOMPARE(folderListing(program.folder), listing);
        QCOMPARE(Form1->panelText(4), QStringLiteral("before"));
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        // The table now shows what the file has become.
        waitForChecks();
        QVERIFY(tableRows().first().last().startsWith(QStringLiteral("无法读取: ")));
        QVERIFY(!restoreButton()->isEnabled());
    }

    void failedBackupBeforeTheRestoreRestoresNothing()
    {
        Program program;
        const QString name = QStringLiteral("2026-1-5_BAK_.mdb");
        fixture::writeLedger(program.folder.path(name), kBackupEntries);
        openToolsPage();
        clickRow(name);
        const QByteArray ledger = program.folder.readFile("data.mdb");
        const QStringList listing = folderListing(program.folder);
        Form1->setPanelText(4, "before");

        {
            // No file of this process may grow past one byte while the restore runs: the copy
            // before the restore cannot be written, by root neither.
            struct rlimit limit {};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit usual = limit;
            limit.rlim_cur = 1;
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            clickRestore(platform::BoxAnswer::Yes, program.boxes);
            ::setrlimit(RLIMIT_FSIZE, &usual);
            std::signal(SIGXFSZ, oldHandler);
        }

        const QString text = program.boxes.texts().last();
        QVERIFY2(text.startsWith(QStringLiteral("恢复前备份当前数据库到 ")) && text.endsWith(QStringLiteral(" 失败,没有恢复任何数据.")),
                 qPrintable(text));
        QCOMPARE(program.boxes.shown().last().icon, QMessageBox::Critical);
        QCOMPARE(program.folder.readFile("data.mdb"), ledger);
        QCOMPARE(folderListing(program.folder), listing);
        QCOMPARE(Form1->panelText(4), QStringLiteral("before"));
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), 12);
    }

    void restoreTheLedgerRefusesLeavesItAsItWas()
    {
        Program program;
        const QString name = QStringLiteral("2026-1-5_BAK_.mdb");
        fixture::writeLedger(program.folder.path(name), kBackupEntries);
        openToolsPage();
        clickRow(name);
        const QByteArray ledger = program.folder.readFile("data.mdb");

        // Another program holds the ledger's write lock: it can still be read and backed up, but
        // the restore cannot write it.
        platform::Database other;
        other.openExisting(program.folder.ledgerPath());
        other.exec("BEGIN IMMEDIATE");
        clickRestore(platform::BoxAnswer::Yes, program.boxes);
        other.exec("ROLLBACK");

        QVERIFY2(program.boxes.texts().last().startsWith("恢复数据库失败,当前数据库没有改变: "),
                 qPrintable(program.boxes.texts().last()));
        QCOMPARE(program.folder.readFile("data.mdb"), ledger);
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        QCOMPARE(beforeRestoreFiles(program.folder).size(), 1);
    }

    void openEditorAndConfirmationAreClosedFirst()
    {
        Program program;
        const QString name = QStringLiteral("2026-1-5_BAK_.mdb");
        fixture::writeLedger(program.folder.path(name), kBackupEntries);

        // A change typed into the editor's edit tab and not saved, and the delete confirmation open.
        fixture::doubleClickGridRow(1);
        QVERIFY(Form2->isVisible());
        QLineEdit* amount = Form2->ui->DBComboBoxjine->lineEdit();
        amount->selectAll();
        fixture::typeText(amount, "77");
        QTest::mouseClick(Form2->ui->Buttondel, Qt::LeftButton);
        QVERIFY(Form3->isVisible());

        openToolsPage();
        clickRow(name);
        clickRestore(platform::BoxAnswer::Yes, program.boxes);

        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(Form1->panelText(4), restoredText(name, program.folder));
        // The stale change reaches no row of the restored ledger, not even when the row moves.
        Form1->ui->PageControl1->setCurrentIndex(0);
        fixture::clickGridRow(0);
        fixture::clickGridRow(1);
        QCOMPARE(program.folder.entries(), fixture::rowsOf(kBackupEntries));
    }
};

QTEST_MAIN(TestRestore)
#include "test_restore.moc"
