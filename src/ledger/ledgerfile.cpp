/*
 * Creates a ledger file with its schema only when nothing exists at the path. When the schema
 * cannot be written, the connection is closed first and the half-made file is then removed, so a
 * later call starts over.
 */
#include "ledger/ledgerfile.h"

#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QFile>
#include <QFileInfo>

namespace ledgerfile {

bool createIfMissing(const QString& path, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    // Only here, at build and install time, may a ledger be created.
    platform::Database db;
    try {
        db.createNew(path);
    } catch (const platform::Error& e) {
        if (error)
            *error = e.message();
        return false;
    }
    try {
        ledgerschema::create(db);
    } catch (const platform::Error& e) {
        db.close();
        QFile::remove(path);
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

} // namespace ledgerfile
