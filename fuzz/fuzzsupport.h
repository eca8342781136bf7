// What the import's fuzz targets share: a check that ends the run, and the application the
// readers need.
#pragma once

#include "ledger/entry.h"
#include "ledger/ledgerfile.h"
#include "ledger/ledgerschema.h"

#include "platform/core/sqlite.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace fuzzsupport {

// Aborts, so that libFuzzer keeps the input, when what the code promises does not hold.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The application and the zh_CN locale (date text yyyy/M/d) every run reads with.
inline void startApplication(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

// A ledger file of the given entries in a folder of its own, open while it lives: what the import
// checks its rows against.
class Ledger {
public:
    explicit Ledger(const std::vector<Entry>& entries)
    {
        const QString path = m_folder.filePath(QStringLiteral("data.mdb"));
        check(m_folder.isValid() && ledgerfile::createIfMissing(path));
        m_database.openExisting(path);
        for (const Entry& entry : entries)
            m_database.exec(ledgerschema::insertSql(ledgerschema::Table::Data, ledgerschema::entryColumns()), entry.values());
    }
    const platform::Database& database() const { return m_database; }

private:
    QTemporaryDir m_folder;
    platform::Database m_database;
};

} // namespace fuzzsupport
