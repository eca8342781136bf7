/*
 * Creates a new ledger file holding only the empty table data, and leaves any existing file alone.
 */
#include "ledgerfile.h"


#include <QFileInfo>

#include <sqlite3.h>

namespace ledgerfile {

QString createTableSql()
{
    // AUTOINCREMENT keeps SQLite from reusing the 编号 of deleted rows.
    return QStringLiteral(
        "CREATE TABLE data ("
        "\"编号\" INTEGER PRIMARY KEY AUTOINCREMENT, "
        "\"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
        "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT)");
}

bool createIfMissing(const QString& path, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    sqlite3* db = nullptr;
    // Only here, at build and install time, may a ledger be created.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, createTableSql().toUtf8().constData(), nullptr, nullptr, nullptr);
    const bool ok = rc == SQLITE_OK;
    if (!ok && error)
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // sqlite3_close runs on every path and accepts a null handle.
    sqlite3_close(db);
    return ok;
}

} // namespace ledgerfile
