#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace platform {

class Database;

// Where a dataset's own writes go. Each call is one write in one transaction of its own; it
// returns how many rows its statements wrote in all, which may be more than the one row asked
// for (a writer may keep a copy of a deleted row), so that the dataset can tell its write from
// any other. Failures are thrown as platform::Error.
class RowWriter {
public:
    virtual ~RowWriter() = default;

    // Sets `columns` of the row `rowid` to `values`; fails when no row has that rowid.
    virtual int updateRow(const QString& table, std::int64_t rowid, const QStringList& columns,
                          const QStringList& values) = 0;
    // Inserts a row and gives back its rowid.
    virtual int insertRow(const QString& table, const QStringList& columns, const QStringList& values,
                          std::int64_t& rowid) = 0;
    virtual int deleteRow(const QString& table, std::int64_t rowid) = 0;
};

// The rows of one table that a write changed, by rowid.
struct RowChanges {
    std::vector<std::int64_t> inserted;
    std::vector<std::int64_t> updated;
    std::vector<std::int64_t> deleted;
};

// The statements of a row write, on a connection, inside a transaction the caller holds; each
// returns the rows it wrote.
namespace rowstatements {
int update(const Database& db, const QString& table, std::int64_t rowid, const QStringList& columns,
           const QStringList& values);
int insert(const Database& db, const QString& table, const QStringList& columns, const QStringList& values,
           std::int64_t& rowid);
int remove(const Database& db, const QString& table, std::int64_t rowid);
} // namespace rowstatements

} // namespace platform
