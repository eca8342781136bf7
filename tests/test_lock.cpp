// Another program holding the ledger's lock: the actions wait for a lock of a moment, and only a
// lock held past the wait fails, leaving the ledger and the editor as they were.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "windowset.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QElapsedTimer>
#include <QTest>


#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

using fixture::Program;

// An exclusive lock on data.mdb, taken by a connection of its own as another program would.
class LedgerLock {
public:
    explicit LedgerLock(const QString& path)
    {
        m_db.openExisting(path);
        m_db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~LedgerLock()
    {
        if (m_releaser.joinable())
            m_releaser.join();
        release();
    }
    LedgerLock(const LedgerLock&) = delete;
    LedgerLock& operator=(const LedgerLock&) = delete;

    // Lets the lock go from another thread after `delay`, while this thread goes on.
    void releaseAfter(std::chrono::milliseconds delay)
    {
        m_releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }

    // Ends the lock; true once it has been ended without error.
    bool release()
    {
        if (!m_released.exchange(true)) {
            try {
                m_db.exec(QStringLiteral("ROLLBACK"));
                m_rolledBack = true;
            } catch (const platform::Error&) {
                m_rolledBack = false;
            }
            m_releasedAt = Clock::now().time_since_epoch().count();
        }
        return m_rolledBack;
    }

    // When the lock went.
    Clock::time_point releasedAt() const { return Clock::time_point(Clock::duration(m_releasedAt.load())); }

    void waitForRelease()
    {
        if (m_releaser.joinable())
            m_releaser.join();
    }

private:
    platform::Database m_db;
    std::thread m_releaser;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_rolledBack{false};
    std::atomic<Clock::rep> m_releasedAt{0};
};

void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// Opens the add tab and fills in a new entry, as a user does.
void typeNewEntry()
{
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
    const Ui::TForm2& ui = *Form2->ui;
    fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("牛奶"));
    fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("家庭支出"));
    retype(ui.ComboBoxzhichushouru->lineEdit(), QStringLiteral("支出"));
    retype(ui.ComboBoxjine->lineEdit(), QStringLiteral("30"));
    retype(ui.DateTimePickeredit, QStringLiteral("2026/12/17"));
}

// The add tab's texts: name, category, kind, amount, date, remark.
QStringList addTexts()
{
    const Ui::TForm2& ui = *Form2->ui;
    return {ui.ComboBoxxiangmu->currentText(), ui.ComboBoxxiangmuleibie->currentText(),
            ui.ComboBoxzhichushouru->currentText(), ui.ComboBoxjine->currentText(), ui.DateTimePickeredit->text(),
            ui.Memobeizhu->toPlainText()};
}

enum class Action { Add, Delete, Refresh, Backup };

} // namespace

Q_DECLARE_METATYPE(Action)

class TestLock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void actionWaitsForABriefLock_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("add through the editor") << Action::Add;
        QTest::newRow("delete") << Action::Delete;
        QTest::newRow("refresh") << Action::Refresh;
        QTest::newRow("backup") << Action::Backup;
    }
    void actionWaitsForABriefLock()
    {
        QFETCH(Action, action);
        Program program;
        QList<QStringList> expected = fixture::rowsOf(fixture::householdEntries());
        QAbstractButton* button = nullptr;
        switch (action) {
        case Action::Add: {
            typeNewEntry();
            const QStringList typed = addTexts();
            expected.append({typed[0], typed[1], typed[4], typed[2], typed[3], typed[5]});
            button = Form2->ui->Buttonaddinfo;
            break;
        }
        case Action::Delete:
            fixture::clickGridRow(2);
            QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
            expected.removeAt(2);
            button = Form3->ui->Buttondelyes;
            break;
        case Action::Refresh:
            // Written after the start, so only a refresh that reads the ledger can count it.
            program.folder.exec(fixture::insertSql({"项目名称", "支出或收入", "金额"}), {"奖金", "收入", "100"});
            expected.append({QStringLiteral("奖金"), QString(), QString(), QStringLiteral("收入"), QStringLiteral("100"),
                             QString()});
            button = Form1->ui->Buttonre;
            break;
        case Action::Backup:
            // The clock would rewrite the name.
            Form1->Timer.stop();
            Form1->ui->EditDATABAKNAME->setText(QStringLiteral("2026/12/17_BAK_"));
            button = Form1->ui->Buttonbakdatabasa;
            break;
        }

        LedgerLock lock(program.folder.ledgerPath());
        lock.releaseAfter(500ms);
        const Clock::time_point started = Clock::now();
        QTest::mouseClick(button, Qt::LeftButton);
        const Clock::time_point finished = Clock::now();
        lock.waitForRelease();
        QVERIFY(lock.release());

        // The action began while the lock was held and waited for it to go instead of failing.
        QVERIFY2(started < lock.releasedAt(), "the lock went before the action began");
        QVERIFY2(finished >= lock.releasedAt(), "the action ended before the lock went");
        QCOMPARE(program.folder.entries(), expected);
        switch (action) {
        case Action::Add:
            QCOMPARE(program.boxes.shown().size(), 0);
            QCOMPARE(Form1->panelText(1), QStringLiteral("共 13 个记录"));
            QCOMPARE(Form1->panelText(4), QStringLiteral("收入-支出=9062元"));
            QVERIFY(!Form2->isVisible());
            break;
        case Action::Delete:
            QCOMPARE(program.boxes.shown().size(), 0);
            QCOMPARE(Form1->panelText(1), QStringLiteral("共 11 个记录"));
            QCOMPARE(Form1->panelText(4), QStringLiteral("删除成功!"));
            QVERIFY(!Form3->isVisible());
            break;
        case Action::Refresh:
            QCOMPARE(program.boxes.shown().size(), 0);
            QCOMPARE(Form1->panelText(1), QStringLiteral("共 13 个记录"));
            QCOMPARE(Form1->panelText(3), QStringLiteral("收入金额共:9607元"));
            break;
        case Action::Backup: {
            QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("备份数据库,成功!")});
            platform::Database copy;
            copy.openReadOnly(program.folder.path(QStringLiteral("2026-12-17_BAK_.mdb")));
            platform::Statement count(copy, QStringLiteral("SELECT count(*) FROM data"));
            QVERIFY(count.step());
            QCOMPARE(count.columnInt64(0), 12);
            break;
        }
        }
    }

    void addFailsWhenTheLockOutlastsTheWait()
    {
        Program program;
        typeNewEntry();
        const QStringList typed = addTexts();
        const QStringList panels = fixture::panelTexts();

        QElapsedTimer waited;
        {
            LedgerLock lock(program.folder.ledgerPath());
            waited.start();
            QTest::mouseClick(Form2->ui->Buttonaddinfo, Qt::LeftButton);
            QVERIFY(lock.release());
        }
        const qint64 elapsed = waited.elapsed();

        // The wait is five seconds, not forever and not none.
        QVERIFY2(elapsed >= 4500 && elapsed < 30000, qPrintable(QStringLiteral("waited %1 ms").arg(elapsed)));
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("ADOQuery2: database is locked.")});
        QCOMPARE(program.boxes.shown().first().icon, QMessageBox::Critical);
        QCOMPARE(program.folder.entries(), fixture::rowsOf(fixture::householdEntries()));
        // As any failed add leaves it: the typed entry and the open editor stay, the panels too.
        QCOMPARE(addTexts(), typed);
        QVERIFY(Form2->isVisible());
        QCOMPARE(fixture::panelTexts().mid(1), panels.mid(1));

        // Once the lock is gone, the same click adds the entry.
        program.boxes.clear();
        QTest::mouseClick(Form2->ui->Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 0);
        QCOMPARE(program.folder.entries().size(), 13);
        QCOMPARE(program.folder.entries().last().first(), QStringLiteral("牛奶"));
    }
};

QTEST_MAIN(TestLock)
#include "test_lock.moc"
