/*
 * Helpers shared by the ledger tests, which set up temporary ledgers and read them back outside
 * any window. ProgramFolder owns a temporary folder and registers it as the program folder for as
 * long as it lives. Each exec or query call opens its own connection to data.mdb, so it sees
 * whatever the program under test has committed. writeLedger builds a ledger from entries,
 * householdEntries supplies a fixed set of entries, and rowsOf and reportOf turn entries or rows
 * into the figures that tests compare against.
 */
#include "testcore.h"

#include "ledger/ledgerfile.h"
#include "platform/core/programfolder.h"
#include "platform/core/sqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace fixture {

namespace {

// The ledger's columns spelled here again on purpose: a test that wrote and read through the
// program's own column list would agree with it even when that list is wrong.
const QString kEntryColumns = QStringLiteral("项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注");

} // namespace

void require(bool condition, const QString& what)
{
    if (!condition)
        throw SetupFailed(what);
}

void writeLedger(const QString& path, const QList<Entry>& entries)
{
    QString error;
    // createIfMissing makes the file and its tables first, so the inserts below can assume that
    // table data exists.
    require(ledgerfile::createIfMissing(path, &error), QStringLiteral("cannot make the ledger: ") + error);
    platform::Database db;
    db.openExisting(path);
    // Every entry is written in one transaction, which is committed only after the loop.
    platform::Transaction transaction(db);
    // The statement has nine placeholders: the six entry columns, then 成员, 账户 and 对方账户. It binds
    // e.values() as they come, so the count and order of those values must match.
    const QString insert = QStringLiteral("INSERT INTO data (") + kEntryColumns
                           + QStringLiteral(", 成员, 账户, 对方账户) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Entry& e : entries) {
        db.exec(insert, e.values());
        // An exact amount is stored only for entries that carry one, keyed by the rowid of the
        // data row just inserted.
        if (e.fen)
            db.exec(QStringLiteral("INSERT INTO amount_fen (编号, 金额分) VALUES (?, ?)"),
                    {QString::number(db.lastInsertRowid()), QString::number(*e.fen)});
    }
    transaction.commit();
}

QString insertSql(const QStringList& columns)
{
    // For example, {"项目名称", "金额"} gives "INSERT INTO data (项目名称, 金额) VALUES (?, ?)".
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO data (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
        + marks.join(QStringLiteral(", ")) + u')';
}

void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kestrilan"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

ProgramFolder::ProgramFolder()
{
    // Throwing here stops the test before the program is pointed at a folder that does not exist.
    if (!m_dir.isValid())
        throw SetupFailed(QStringLiteral("no temporary folder: ") + m_dir.errorString());
    platform::setProgramFolder(m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    // The destructor body runs before m_dir is destroyed, so the program folder is cleared before
    // the temporary folder is removed.
    platform::setProgramFolder({});
}

QString ProgramFolder::path(const QString& file) const
{
    // With the default empty file name this returns the folder path followed by a slash.
    return m_dir.path() + u'/' + file;
}

void ProgramFolder::createLedger(const QList<Entry>& entries) const
{
    writeLedger(ledgerPath(), entries);
}

void ProgramFolder::exec(const QString& sql, const QStringList& params) const
{
    platform::Database db;
    db.openExisting(ledgerPath());
    db.exec(sql, params);
}

QList<QStringList> ProgramFolder::query(const QString& sql) const
{
    platform::Database db;
    db.openExisting(ledgerPath());
    platform::Statement statement(db, sql);
    QList<QStringList> rows;
    // Rows come back in the order the statement gives them, with every column converted from UTF-8
    // text whatever its stored type.
    while (statement.step()) {
        QStringList row;
        for (int c = 0; c < statement.columnCount(); ++c) {
            const std::string_view text = statement.columnUtf8(c);
            row.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        rows.append(row);
    }
    return rows;
}

QList<QStringList> ProgramFolder::entries() const
{
    return query(QStringLiteral("SELECT ") + kEntryColumns + QStringLiteral(" FROM data ORDER BY rowid"));
}

QByteArray ProgramFolder::readFile(const QString& file) const
{
    QFile f(path(file));
    // A file that cannot be opened reads as an empty array, just like an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void ProgramFolder::writeFile(const QString& file, const QByteArray& bytes) const
{
    QFile f(path(file));
    // Truncate drops any old content; a short write or a failed flush counts as failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw SetupFailed(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
}

QList<Entry> householdEntries()
{
    // The list mixes plain entries with unusual kind texts and with padded, signed, blank or
    // non-numeric amounts.
    return {
        {QStringLiteral("大米"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/1"), QStringLiteral("支出"), QStringLiteral("120"), QStringLiteral("十斤")},
        {QStringLiteral("工资"), QStringLiteral("工资收入"), QStringLiteral("2026/12/5"), QStringLiteral("收入"), QStringLiteral("8000"), QStringLiteral("")},
        {QStringLiteral("电费"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/6"), QStringLiteral("支出"), QStringLiteral(" 215 "), QStringLiteral("十二月")},
        {QStringLiteral("水果"), QStringLiteral("家庭支出"), QStringLiteral("2026/11/28"), QStringLiteral("支出"), QStringLiteral("35"), QStringLiteral("")},
        {QStringLiteral("店铺流水"), QStringLiteral("店铺收入"), QStringLiteral("2026/11/30"), QStringLiteral("收入"), QStringLiteral("1500"), QStringLiteral("周末")},
        {QStringLiteral("旧账"), QStringLiteral("家庭支出"), QStringLiteral("2025/12/6"), QStringLiteral("支出一次"), QStringLiteral("abc"), QStringLiteral("不计入")},
        {QStringLiteral("红包"), QStringLiteral("其他"), QStringLiteral("2026/12/10"), QStringLiteral("收入一次"), QStringLiteral("500"), QStringLiteral("")},
        {QStringLiteral("话费"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/12"), QStringLiteral("\t支出 "), QStringLiteral("50"), QStringLiteral("")},
        {QStringLiteral("退款"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/13"), QStringLiteral("支出"), QStringLiteral("-5"), QStringLiteral("退货")},
        {QStringLiteral("利息"), QStringLiteral("其他"), QStringLiteral("2026/12/15"), QStringLiteral("收入"), QStringLiteral("+7"), QStringLiteral("")},
        {QStringLiteral("待定"), QStringLiteral("其他"), QStringLiteral("2026/12/16"), QStringLiteral("支出"), QStringLiteral("   "), QStringLiteral("金额未填")},
        {QStringLiteral("备用"), QStringLiteral("其他"), QStringLiteral("2026/12/16"), QStringLiteral("[*]"), QStringLiteral("999"), QStringLiteral("")},
    };
}

QList<QStringList> rowsOf(const QList<Entry>& entries)
{
    QList<QStringList> rows;
    // Each row keeps the first six values and drops the rest.
    for (const Entry& e : entries)
        rows.append(e.values().mid(0, 6));
    return rows;
}

LedgerReport reportOf(const QList<QStringList>& rows)
{
    LedgerReport report;
    for (const QStringList& row : rows) {
        // Columns are read by position, 0 to 3 as category, date, kind and amount. Rows in
        // rowsOf's order, which begin with 项目名称, must be reordered before they are passed in.
        const QByteArray category = row.at(0).toUtf8();
        const QByteArray date = row.at(1).toUtf8();
        const QByteArray kind = row.at(2).toUtf8();
        const QByteArray amount = row.at(3).toUtf8();
        report.addRow(category.toStdString(), date.toStdString(), kind.toStdString(), amount.toStdString());
    }
    return report;
}

} // namespace fixture
