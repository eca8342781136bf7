// The 回收站 and the undo history on a ledger of their own, without windows: a delete, a 还原 and
// an undo each write in one transaction, exact copies go back and forth, and a ledger killed at
// any moment holds every entry exactly once across `data` and `deleted`.
#include "testcore.h"

#include "ledger/ledgerservice.h"
#include "ledger/ledgertrash.h"
#include "ledger/ledgerundo.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QDateTime kNow(QDate(2026, 12, 20), QTime(9, 30, 5));
const QString kNowText = QStringLiteral("2026-12-20 09:30:05");

// The household's ledger with a connection, a service and an undo history of its own.
struct Ledger {
    fixture::ProgramFolder folder;
    platform::Database db;
    LedgerService service;
    UndoHistory history{service};

    Ledger()
    {
        folder.createLedger(fixture::householdEntries());
        db.openExisting(folder.ledgerPath());
        service.setDatabase(&db);
        service.setClock([] { return kNow; });
    }

    bool hasDeleted() const
    {
        return !folder.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'deleted'")).isEmpty();
    }

    // Every row of both tables as stored, NULLs told apart from empty texts.
    QList<QStringList> snapshot() const
    {
        QList<QStringList> rows = folder.query(QStringLiteral(
            "SELECT 'data', 编号, 项目名称, 项目类别, 时间日期, 支出或收入, 金额, quote(项目备注) FROM data ORDER BY 编号"));
        if (hasDeleted())
            rows += folder.query(QStringLiteral("SELECT 'deleted', rowid, 编号, 项目名称, 项目类别, 时间日期, 支出或收入, 金额, "
                                                "quote(项目备注), 删除时间 FROM deleted ORDER BY rowid"));
        return rows;
    }

    std::vector<qint64> trashIds() const
    {
        std::vector<qint64> ids;
        for (const ledgertrash::DeletedEntry& deleted : ledgertrash::list(db))
            ids.push_back(deleted.trashId);
        return ids;
    }

    ledgertrash::Restored restoreAll()
    {
        return service.restoreFromTrash(trashIds());
    }
};

// Keeps running deletes, 还原 and undos on the ledger at `path` until it is killed; never returns.
[[noreturn]] void churn(const QString& path, quint32 seed)
{
    try {
        platform::Database db;
        db.openExisting(path);
        LedgerService service;
        service.setDatabase(&db);
        UndoHistory history(service);
        QRandomGenerator random(seed);
        // What an earlier writer left in the 回收站 when it was killed goes back first, all at once.
        std::vector<qint64> all;
        for (const ledgertrash::DeletedEntry& deleted : ledgertrash::list(db))
            all.push_back(deleted.trashId);
        service.restoreFromTrash(all);
        for (int round = 0;; ++round) {
            std::vector<qint64> ids;
            platform::Statement select(db, QStringLiteral("SELECT 编号 FROM data"));
            while (select.step())
                ids.push_back(select.columnInt64(0));
            const qint64 id = ids.at(random.bounded(quint32(ids.size())));
            service.deleteEntry(id);
            switch (random.bounded(3)) {
            case 0:
                history.undoLast();
                break;
            case 1: {
                std::vector<qint64> back;
                for (const ledgertrash::DeletedEntry& deleted : ledgertrash::list(db)) {
                    if (deleted.id == id)
                        back.push_back(deleted.trashId);
                }
                service.restoreFromTrash(back);
                break;
            }
            default:
                // An added entry that is taken back goes into the 回收站, then the delete is taken back.
                service.addEntry({QStringLiteral("新") + QString::number(seed) + u'-' + QString::number(round),
                                  QStringLiteral("其他"), QStringLiteral("2026/12/20"),
                                  QStringLiteral("支出"), QStringLiteral("1"), {}});
                history.undoLast();
                history.undoLast();
                break;
            }
        }
    } catch (...) {
        _exit(3);
    }
    _exit(4);
}

} // namespace

class TestLedgerTrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // A delete keeps an exact copy with its 删除时间, and 还原 puts back exactly that, with its 编号.
    void deleteAndRestoreAreExactCopies()
    {
        Ledger ledger;
        // Another program may leave a NULL: it comes back as a NULL, not as an empty text.
        ledger.folder.exec(QStringLiteral("UPDATE data SET 项目备注 = NULL WHERE 编号 = 3"));
        const QList<QStringList> before = ledger.snapshot();
        QVERIFY(!ledger.hasDeleted());

        ledger.service.deleteEntry(3);
        ledger.service.setClock([] { return kNow.addSecs(60); });
        ledger.service.deleteEntry(1);
        QList<QStringList> expected = before;
        expected.removeAt(2);
        expected.removeAt(0);
        QStringList copy3 = before.at(2);
        copy3.replace(0, QStringLiteral("deleted"));
        copy3.insert(1, QStringLiteral("1"));
        copy3.append(kNowText);
        QStringList copy1 = before.at(0);
        copy1.replace(0, QStringLiteral("deleted"));
        copy1.insert(1, QStringLiteral("2"));
        copy1.append(QStringLiteral("2026-12-20 09:31:05"));
        QCOMPARE(ledger.snapshot(), expected + QList<QStringList>({copy3, copy1}));
        QCOMPARE(copy3.at(8), QStringLiteral("NULL"));

        // Newest first.
        const std::vector<ledgertrash::DeletedEntry> listed = ledgertrash::list(ledger.db);
        QCOMPARE(listed.size(), std::size_t(2));
        QCOMPARE(listed.at(0).entry.itemName, QStringLiteral("大米"));
        QCOMPARE(listed.at(1).id, qint64(3));

        const ledgertrash::Restored restored = ledger.restoreAll();
        QCOMPARE(restored.ids, (std::vector<qint64>{1, 3}));
        QVERIFY(restored.takenNames.isEmpty());
        QCOMPARE(ledger.snapshot(), before);
    }

    // An entry whose 编号 went to another entry meanwhile comes back under a new one.
    void takenNumberGivesANewOne()
    {
        Ledger ledger;
        ledger.service.deleteEntry(3);
        ledger.folder.exec(QStringLiteral("INSERT INTO data (编号, 项目名称) VALUES (3, '别的程序')"));
        const ledgertrash::Restored restored = ledger.restoreAll();
        QCOMPARE(restored.ids, std::vector<qint64>{13});
        QCOMPARE(ledger.folder.query(QStringLiteral("SELECT 项目名称, 金额 FROM data WHERE 编号 IN (3, 13) ORDER BY 编号")),
                 (QList<QStringList>{{QStringLiteral("别的程序"), QString()}, {QStringLiteral("电费"), QStringLiteral(" 215 ")}}));
    }

    // Each write is one transaction: a failure at its last statement leaves both tables as they
    // were, and an undo that failed so stays in the history for another try.
    void failedWriteChangesNothing_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("action");
        const QString onDataDelete = QStringLiteral("BEFORE DELETE ON main.data");
        const QString onTrashDelete = QStringLiteral("BEFORE DELETE ON main.deleted");
        QTest::newRow("delete, the first") << QString() << onDataDelete << QStringLiteral("delete");
        QTest::newRow("delete, the table there") << QStringLiteral("delete") << onDataDelete << QStringLiteral("delete");
        QTest::newRow("还原") << QStringLiteral("delete") << onTrashDelete << QStringLiteral("restore");
        QTest::newRow("undo of a delete") << QStringLiteral("delete") << onTrashDelete << QStringLiteral("undo");
        QTest::newRow("undo of an add") << QStringLiteral("add") << onDataDelete << QStringLiteral("undo");
        QTest::newRow("undo of an edit") << QStringLiteral("edit") << QStringLiteral("BEFORE UPDATE ON main.data")
                                         << QStringLiteral("undo");
        QTest::newRow("undo of an import, at its third row") << QStringLiteral("import") << onDataDelete
                                                             << QStringLiteral("undo");
    }
    void failedWriteChangesNothing()
    {
        QFETCH(QString, before);
        QFETCH(QString, trigger);
        QFETCH(QString, action);
        Ledger ledger;
        const QList<Entry> household = fixture::householdEntries();
        if (before == QLatin1String("delete")) {
            ledger.service.deleteEntry(2);
        } else if (before == QLatin1String("add")) {
            ledger.service.addEntry(Entry::fromValues({QStringLiteral("午饭"), QStringLiteral("餐饮")}));
        } else if (before == QLatin1String("edit")) {
            Entry changed = household.at(2);
            changed.amount = QStringLiteral("230");
            ledger.service.updateEntry(3, changed);
        } else if (before == QLatin1String("import")) {
            std::vector<Entry> entries;
            for (int i = 0; i < 5; ++i)
                entries.push_back(Entry::fromValues({QStringLiteral("导入%1").arg(i), QStringLiteral("其他")}));
            ledger.service.addEntries(entries);
        }
        const QList<QStringList> snapshot = ledger.snapshot();
        const bool hadTable = ledger.hasDeleted();
        const std::size_t steps = ledger.history.steps().size();

        // The program's own connection refuses the third row of the table the write ends on.
        ledger.db.exec(QStringLiteral("CREATE TEMP TABLE hits(n INTEGER)"));
        ledger.db.exec(QStringLiteral("INSERT INTO hits VALUES (0)"));
        ledger.db.exec(QStringLiteral("CREATE TEMP TRIGGER refuse ") + trigger
                       + QStringLiteral(" BEGIN UPDATE hits SET n = n + 1; "
                                        "SELECT RAISE(ABORT, 'injected') FROM hits WHERE n >= %1; END")
                             .arg(before == QLatin1String("import") ? 3 : 1));
        const std::function<void()> act = [&] {
            if (action == QLatin1String("delete"))
                ledger.service.deleteEntry(3);
            else if (action == QLatin1String("restore"))
                ledger.restoreAll();
            else
                ledger.history.undoLast();
        };
        QVERIFY_THROWS_EXCEPTION(platform::Error, act());
        QCOMPARE(ledger.snapshot(), snapshot);
        QCOMPARE(ledger.hasDeleted(), hadTable);
        QCOMPARE(ledger.history.steps().size(), steps);
        QVERIFY(!ledger.db.inTransaction());

        // Without the failure the same write goes through.
        ledger.db.exec(QStringLiteral("DROP TRIGGER temp.refuse"));
        act();
        QVERIFY(ledger.snapshot() != snapshot);
    }

    // A ledger made before the 回收站 reads as an empty one, and reading never makes the table.
    void ledgerWithoutTheTable()
    {
        Ledger ledger;
        QVERIFY(ledgertrash::list(ledger.db).empty());
        QVERIFY(!ledgertrash::readDeleted(ledger.db, 1));
        QCOMPARE(ledger.restoreAll().ids.size(), std::size_t(0));
        LedgerChange change;
        QCOMPARE(ledgertrash::erase(ledger.db, {1, 2}, change), 0);
        QVERIFY(!ledger.hasDeleted());
        ledger.service.deleteEntry(1);
        QVERIFY(ledger.hasDeleted());
    }

    // Killed at random moments while it deletes, puts back and undoes, the ledger opens sound and
    // holds every entry exactly once, unchanged, in `data` or in `deleted`.
    void killedAtAnyMomentHoldsEveryEntryOnce()
    {
        Ledger ledger;
        const QString path = ledger.folder.ledgerPath();
        const QString journal = path + QStringLiteral("-journal");
        ledger.db.close();
        std::map<qint64, QStringList> original;
        for (const QStringList& row : ledger.folder.query(QStringLiteral("SELECT * FROM data")))
            original[row.at(0).toLongLong()] = row.mid(1);

        QRandomGenerator random(20261220);
        int kills = 0;
        int midWrite = 0;
        // Until enough kills have landed inside a transaction (a journal left behind).
        while ((midWrite < 20 || kills < 40) && kills < 400) {
            const quint32 seed = random.generate();
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0)
                churn(path, seed);
            usleep(useconds_t(random.bounded(1000, 120000)));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY2(WIFSIGNALED(status), "the writer stopped before it was killed");
            ++kills;
            if (QFileInfo(journal).size() > 0)
                ++midWrite;

            QCOMPARE(ledger.folder.query(QStringLiteral("PRAGMA integrity_check")),
                     QList<QStringList>{{QStringLiteral("ok")}});
            QString both = QStringLiteral("SELECT * FROM data");
            if (ledger.hasDeleted())
                both += QStringLiteral(" UNION ALL SELECT 编号, 项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注, 成员, 账户, 对方账户 FROM deleted");
            const QList<QStringList> rows = ledger.folder.query(both);
            QHash<qint64, int> seen;
            for (const QStringList& row : rows) {
                const qint64 id = row.at(0).toLongLong();
                QVERIFY2(++seen[id] == 1, qPrintable(QStringLiteral("编号 %1 twice").arg(id)));
                const auto known = original.find(id);
                if (known != original.end())
                    QCOMPARE(row.mid(1), known->second);
            }
            for (const auto& [id, values] : original)
                QVERIFY2(seen.value(id) == 1, qPrintable(QStringLiteral("编号 %1 lost").arg(id)));
        }
        QVERIFY2(midWrite >= 15, qPrintable(QString::number(midWrite) + QStringLiteral(" of ") + QString::number(kills)
                                            + QStringLiteral(" kills inside a write")));
    }
};

QTEST_GUILESS_MAIN(TestLedgerTrash)
#include "test_ledgertrash.moc"
