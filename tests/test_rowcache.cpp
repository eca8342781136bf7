// The compact rows a dataset holds, the results kept in step with the file, and a dataset
// without a writer, on real ledger files and checked against what the engine itself reads.

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/resultcache.h"
#include "platform/core/rowstore.h"
#include "platform/core/sqlite.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <stdexcept>

using platform::Database;
using platform::ResultCache;
using platform::RowChanges;
using platform::RowStore;
using platform::Selection;

namespace {

using Table = QList<QStringList>;

// A new database file in a folder of its own, with its tables made by `script`.
struct File {
    QTemporaryDir folder;
    Database db;

    explicit File(const QString& script)
    {
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder");
        db.createNew(path());
        if (!script.isEmpty())
            db.execScript(script);
    }
    QString path() const { return folder.filePath(QStringLiteral("data.mdb")); }
};

// Each row as the engine reads it: its rowid, then every column as text (NULL as empty text).
Table engineRows(const Database& db, const QString& sql, const QStringList& params = {})
{
    platform::Statement statement(db, sql);
    statement.bindAll(params);
    Table rows;
    while (statement.step()) {
        QStringList row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row.append(QString::fromUtf8(statement.columnUtf8(c)));
        rows.append(row);
    }
    return rows;
}

Table tableRows(const Database& db, const QString& table)
{
    return engineRows(db, RowStore::selectSql(table) + QStringLiteral(" ORDER BY rowid"));
}

// The rows as held: the rowid each gives, then its values.
Table heldRows(const RowStore& rows)
{
    Table held;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList row{QString::number(rows.rowid(r))};
        for (int c = 0; c < rows.fields.size(); ++c) {
            const std::string_view value = rows.value(r, c);
            row.append(QString::fromUtf8(value.data(), qsizetype(value.size())));
        }
        held.append(row);
    }
    return held;
}

Database::ChangeStamp stampOf(const Database& db)
{
    const std::optional<Database::ChangeStamp> stamp = db.changeStamp();
    if (!stamp)
        throw std::runtime_error("the connection gives no stamp");
    return *stamp;
}

// Counts the statements that read rows of `table` in bulk: the whole table or a WHERE's rows,
// not one row by its rowid (nor the tests' own reads of the table).
class ReadCounter {
public:
    ReadCounter(const Database& db, const QString& table)
        : m_trace(db, [this, whole = RowStore::selectSql(table), one = RowStore::rowSql(table)](const QString& sql) {
            m_reads += sql == whole || (sql.startsWith(whole + QStringLiteral(" WHERE ")) && sql != one);
        })
    {
    }
    int reads() const { return m_reads; }

private:
    int m_reads = 0;
    platform::StatementTrace m_trace;
};

// A cache with the whole of `table` kept, as a closed dataset leaves it.
void keepWholeTable(ResultCache& cache, const Database& db, const QString& table)
{
    const Selection whole = Selection::of(table);
    std::optional<Database::ChangeStamp> stamp;
    RowStore rows = cache.open(db, whole, stamp);
    cache.keep(whole, stamp, std::move(rows));
}

// The message a write fails with, or a note that it did not fail.
QString failureOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

const QString kEntries = QStringLiteral(
    "CREATE TABLE t (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 项目名称 TEXT, 金额 TEXT);"
    "INSERT INTO t (项目名称, 金额) VALUES ('大米', '120'), ('小米', '35'), ('Rice', '8'), ('工资', '8000');"
    "CREATE TABLE other (x TEXT);");

} // namespace

class TestRowCache : public QObject {
    Q_OBJECT

private slots:
    // Every value comes back as the engine reads it as text, each row with its own rowid, whether
    // a column shows the rowid or not.
    void storedRowsReadBack_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<quint8>>("seen");
        const QString longText = QString(20000, QChar(u'长'));
        QTest::newRow("integer key, texts, empty and long") << QStringLiteral(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT);"
            "INSERT INTO t VALUES (3, '', 'x'), (7, '%1', ''), (8, '一二三', '%2');")
            .arg(QString(200, u'a'), longText)
            << QList<quint8>{RowStore::SeenNotText, 0, 0};
        QTest::newRow("NULLs and numbers, rowid held apart") << QStringLiteral(
            "CREATE TABLE t (a INTEGER, b TEXT, c REAL);"
            "INSERT INTO t (rowid, a, b, c) VALUES (1, 1, NULL, 1.5), (2, 2, 'y', NULL), (5, 9, '', 2);")
            << QList<quint8>{RowStore::SeenNotText, RowStore::SeenNull,
                             RowStore::SeenNotText | RowStore::SeenNull};
        QTest::newRow("column shows the rowid only at first") << QStringLiteral(
            "CREATE TABLE t (a INTEGER, b TEXT);"
            "INSERT INTO t (rowid, a, b) VALUES (1, 1, 'x'), (2, 2, 'y'), (3, 7, 'z'), (4, -4, 'w');")
            << QList<quint8>{RowStore::SeenNotText, 0};
        QTest::newRow("no rows") << QStringLiteral("CREATE TABLE t (a TEXT);") << QList<quint8>{0};
    }
    void storedRowsReadBack()
    {
        QFETCH(QString, script);
        QFETCH(QList<quint8>, seen);
        File file(script);
        const RowStore rows = RowStore::readFrom(file.db, RowStore::selectSql(QStringLiteral("t")), {});
        QCOMPARE(heldRows(rows), tableRows(file.db, QStringLiteral("t")));
        QCOMPARE(QList<quint8>(rows.seen.begin(), rows.seen.end()), seen);
        QVERIFY(rows.ascending);
    }

    // Rows appended one by one far past any room taken ahead, then changed in place, moved and
    // taken out, still read back whole.
    void manyRowsChangedInPlace()
    {
        File file(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT);"));
        RowStore rows;
        rows.fields = QStringList{QStringLiteral("id"), QStringLiteral("a"), QStringLiteral("b")};
        Table expected;
        for (int r = 0; r < 30000; ++r) {
            const std::string id = std::to_string(r * 2 + 1);
            const std::string a = r % 7 == 0 ? std::string() : std::string(std::size_t(r % 300), char('a' + r % 26));
            const std::string b = "行" + std::to_string(r);
            rows.appendRecord(r * 2 + 1, {id, a, b});
            expected.append({QString::fromStdString(id), QString::fromStdString(id), QString::fromStdString(a),
                             QString::fromStdString(b)});
        }
        QCOMPARE(heldRows(rows), expected);

        // A new value for the column that showed the rowid: the rowids stay each row's own.
        const std::string moved = "99999";
        rows.setRecord(10, {moved, "新", ""});
        expected[10] = QStringList{QStringLiteral("21"), QStringLiteral("99999"), QStringLiteral("新"), QString()};
        rows.eraseRow(0);
        expected.removeFirst();
        file.db.exec(QStringLiteral("INSERT INTO t VALUES (4, 'four', NULL)"));
        platform::Statement four(file.db, RowStore::rowSql(QStringLiteral("t")));
        four.bind(1, std::int64_t(4));
        QVERIFY(four.step());
        platform::RowBuffer buffer;
        rows.insertRow(1, four, buffer);
        expected.insert(1, QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("four"), QString()});
        QCOMPARE(heldRows(rows), expected);
        QCOMPARE(rows.seen.at(2), std::uint8_t(RowStore::SeenNull));
        QVERIFY(rows.ascending);
        rows.appendRecord(2, {"2", "", ""});
        QVERIFY(!rows.ascending);
    }

    // The same statement with the same values on an unchanged file is answered from memory; rows
    // containing a text are chosen from the whole table kept, as the engine's LIKE and GLOB choose
    // them, except where a NULL could answer otherwise.
    void repeatedSelectionsAreNotReadAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withNull");
        QTest::addColumn<int>("reads");
        QTest::newRow("same statement") << QStringLiteral("where") << QStringLiteral("小米") << false << 0;
        QTest::newRow("containing") << QStringLiteral("like") << QStringLiteral("米") << false << 0;
        QTest::newRow("ASCII in any case") << QStringLiteral("like") << QStringLiteral("rI") << false << 0;
        QTest::newRow("wildcards typed") << QStringLiteral("like") << QStringLiteral("_米") << false << 0;
        QTest::newRow("NULL, text found") << QStringLiteral("like") << QStringLiteral("米") << true << 0;
        QTest::newRow("NULL, empty text") << QStringLiteral("like") << QString() << true << 1;
        QTest::newRow("whole parts") << QStringLiteral("parts") << QStringLiteral("12") << false << 0;
    }
    void repeatedSelectionsAreNotReadAgain()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, withNull);
        QFETCH(int, reads);
        File file(kEntries + QStringLiteral("INSERT INTO t (项目名称, 金额) VALUES ('小米粥', '12'), ('x', '120');"));
        if (withNull)
            file.db.exec(QStringLiteral("INSERT INTO t (项目名称) VALUES (NULL)"));
        const QString column = kind == QLatin1String("parts") ? QStringLiteral("金额") : QStringLiteral("项目名称");
        Selection selection;
        if (kind == QLatin1String("where"))
            selection = Selection::of(QStringLiteral("t"), QStringLiteral("项目名称 = ?"), {text});
        else if (kind == QLatin1String("like"))
            selection = Selection::containingText(QStringLiteral("t"), column, text);
        else
            selection = Selection::wholeParts(QStringLiteral("t"), column, text);

        ResultCache cache;
        if (kind == QLatin1String("where")) {
            // The statement's own rows, read once and kept.
            std::optional<Database::ChangeStamp> stamp;
            RowStore rows = cache.open(file.db, selection, stamp);
            cache.keep(selection, stamp, std::move(rows));
        } else {
            keepWholeTable(cache, file.db, QStringLiteral("t"));
        }
        const ReadCounter counter(file.db, QStringLiteral("t"));
        std::optional<Database::ChangeStamp> stamp;
        const RowStore rows = cache.open(file.db, selection, stamp);
        QCOMPARE(counter.reads(), reads);
        QCOMPARE(heldRows(rows), engineRows(file.db, selection.sql, selection.params));
        QCOMPARE(stamp, file.db.changeStamp());
    }

    // Kept rows are not used once the file changed behind them, by another connection or by
    // this one.
    void changedFileIsReadAgain_data()
    {
        QTest::addColumn<bool>("otherConnection");
        QTest::newRow("another connection") << true;
        QTest::newRow("same connection") << false;
    }
    void changedFileIsReadAgain()
    {
        QFETCH(bool, otherConnection);
        File file(kEntries);
        ResultCache cache;
        keepWholeTable(cache, file.db, QStringLiteral("t"));
        Database other;
        other.openExisting(file.path());
        (otherConnection ? other : file.db).exec(QStringLiteral("UPDATE t SET 金额 = '7' WHERE 编号 = 2"));

        const ReadCounter counter(file.db, QStringLiteral("t"));
        std::optional<Database::ChangeStamp> stamp;
        const RowStore rows = cache.open(file.db, Selection::of(QStringLiteral("t")), stamp);
        QCOMPARE(counter.reads(), 1);
        QCOMPARE(heldRows(rows), tableRows(file.db, QStringLiteral("t")));
    }

    // Another writer's write that names its rows is followed in memory; one that may have
    // changed rows it does not name (a trigger, a conflict resolved by replacing) drops the kept
    // rows, so that the next open reads the file.
    void followedWrites_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<bool>("followed");
        QTest::newRow("plain table") << QString() << true;
        QTest::newRow("trigger") << QStringLiteral(
            "CREATE TRIGGER mark AFTER UPDATE ON t BEGIN UPDATE t SET 金额 = 'trig' WHERE 编号 = 1; END;") << false;
        QTest::newRow("replace") << QStringLiteral(
            "CREATE TABLE r (x TEXT UNIQUE ON CONFLICT REPLACE);") << false;
    }
    void followedWrites()
    {
        QFETCH(QString, schema);
        QFETCH(bool, followed);
        File file(kEntries + schema);
        ResultCache cache;
        keepWholeTable(cache, file.db, QStringLiteral("t"));
        const QString table = schema.contains(QLatin1String("TABLE r")) ? QStringLiteral("r") : QStringLiteral("t");
        RowChanges changes;
        if (table == QLatin1String("r")) {
            // Kept before the write: a row that the write's insert replaces without naming it.
            file.db.exec(QStringLiteral("INSERT INTO r (rowid, x) VALUES (1, 'a'), (2, 'b')"));
            keepWholeTable(cache, file.db, table);
            const Database::ChangeStamp start = stampOf(file.db);
            file.db.exec(QStringLiteral("INSERT INTO r (rowid, x) VALUES (3, 'a')"));
            changes.inserted = {3};
            QCOMPARE(cache.followRowsChanged(&file.db, table, start, stampOf(file.db), changes, nullptr), followed);
        } else {
            const Database::ChangeStamp before = stampOf(file.db);
            file.db.exec(QStringLiteral("UPDATE t SET 金额 = '9' WHERE 编号 = 3"));
            file.db.exec(QStringLiteral("DELETE FROM t WHERE 编号 = 2"));
            file.db.exec(QStringLiteral("INSERT INTO t (项目名称, 金额) VALUES ('面', '6')"));
            changes = RowChanges{{5}, {3}, {2}};
            QCOMPARE(cache.followRowsChanged(&file.db, table, before, stampOf(file.db), changes, nullptr), followed);
        }

        const ReadCounter counter(file.db, table);
        std::optional<Database::ChangeStamp> stamp;
        const RowStore rows = cache.open(file.db, Selection::of(table), stamp);
        QCOMPARE(counter.reads(), followed ? 0 : 1);
        QCOMPARE(heldRows(rows), tableRows(file.db, table));
    }

    // The rows' own insert is followed only when the connection wrote exactly what it said; a
    // write elsewhere moves the kept rows along, but not past another connection's commit.
    void ownWritesKeepTheRowsInStep_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("followed");
        QTest::newRow("plain table") << kEntries << true;
        QTest::newRow("trigger writes more") << kEntries + QStringLiteral(
            "CREATE TRIGGER mark AFTER INSERT ON t BEGIN UPDATE t SET 金额 = 'trig' WHERE 编号 = 1; END;") << false;
        QTest::newRow("insert replaces a row") << QString(kEntries).replace(
            QStringLiteral("项目名称 TEXT,"), QStringLiteral("项目名称 TEXT UNIQUE ON CONFLICT REPLACE,")) << false;
    }
    void ownWritesKeepTheRowsInStep()
    {
        QFETCH(QString, script);
        QFETCH(bool, followed);
        File file(script);
        ResultCache cache;
        keepWholeTable(cache, file.db, QStringLiteral("t"));
        const std::optional<Database::ChangeStamp> before = cache.stampBeforeInsert(file.db, QStringLiteral("t"));
        QVERIFY(before);
        file.db.exec(QStringLiteral("INSERT INTO t (项目名称) VALUES ('大米')"));
        cache.followInsert(file.db, file.db.lastInsertRowid(), file.db.changes(), before);

        // A write to another table alone leaves them usable.
        const Database::ChangeStamp start = stampOf(file.db);
        file.db.exec(QStringLiteral("INSERT INTO other VALUES ('x')"));
        cache.followWriteElsewhere(start, stampOf(file.db));

        const ReadCounter counter(file.db, QStringLiteral("t"));
        std::optional<Database::ChangeStamp> stamp;
        RowStore rows = cache.open(file.db, Selection::of(QStringLiteral("t")), stamp);
        QCOMPARE(counter.reads(), followed ? 0 : 1);
        QCOMPARE(heldRows(rows), tableRows(file.db, QStringLiteral("t")));

        // Another connection's commit in between is never followed.
        cache.keep(Selection::of(QStringLiteral("t")), stamp, std::move(rows));
        Database other;
        other.openExisting(file.path());
        const Database::ChangeStamp mine = stampOf(file.db);
        other.exec(QStringLiteral("UPDATE t SET 金额 = '0' WHERE 编号 = 2"));
        file.db.exec(QStringLiteral("INSERT INTO other VALUES ('y')"));
        cache.followWriteElsewhere(mine, stampOf(file.db));
        rows = cache.open(file.db, Selection::of(QStringLiteral("t")), stamp);
        QCOMPARE(counter.reads(), followed ? 1 : 2);
        QCOMPARE(heldRows(rows), tableRows(file.db, QStringLiteral("t")));
    }

    // A dataset without a writer only reads: an edit, a new row, a delete or an insert fails in
    // the dataset's name, the file stays as it was and the pending change stays to be dropped.
    void datasetWithoutWriterIsReadOnly()
    {
        File file(kEntries);
        const Table before = tableRows(file.db, QStringLiteral("t"));
        const QString readOnly = QStringLiteral("query: Cannot modify a read-only dataset");
        platform::Dataset dataset(QStringLiteral("query"));
        dataset.setDatabase(&file.db);
        dataset.setSelect(QStringLiteral("t"));
        dataset.open();
        dataset.moveTo(1);

        dataset.edit();
        dataset.setFieldByName(QStringLiteral("金额"), QStringLiteral("1"));
        QCOMPARE(failureOf([&] { dataset.post(); }), readOnly);
        QCOMPARE(dataset.state(), platform::Dataset::State::Edit);
        QCOMPARE(dataset.fieldByName(QStringLiteral("金额")), QStringLiteral("1"));
        QCOMPARE(failureOf([&] { dataset.deleteCurrent(); }), readOnly);
        QCOMPARE(dataset.fieldByName(QStringLiteral("金额")), QStringLiteral("1"));
        dataset.cancel();
        QCOMPARE(failureOf([&] { dataset.deleteCurrent(); }), readOnly);
        QCOMPARE(dataset.recordCount(), 4);
        QCOMPARE(dataset.currentRowid(), 2);
        QCOMPARE(failureOf([&] { dataset.insertRow({QStringLiteral("项目名称")}, {QStringLiteral("面")}); }), readOnly);
        QVERIFY(dataset.isActive());

        // A new row begun on an empty result.
        dataset.setSelect(QStringLiteral("t"), QStringLiteral("项目名称 = ?"), {QStringLiteral("none")});
        dataset.open();
        dataset.edit();
        QCOMPARE(dataset.state(), platform::Dataset::State::Insert);
        dataset.setFieldByName(QStringLiteral("项目名称"), QStringLiteral("面"));
        QCOMPARE(failureOf([&] { dataset.post(); }), readOnly);
        QCOMPARE(dataset.state(), platform::Dataset::State::Insert);
        QCOMPARE(tableRows(file.db, QStringLiteral("t")), before);
    }
};

QTEST_GUILESS_MAIN(TestRowCache)
#include "test_rowcache.moc"
