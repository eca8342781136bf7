#pragma once

#include "platform/core/rowwriter.h"

namespace fixture {

// Writes a dataset's rows with the plain statements, each in a transaction of its own: for tests
// of the dataset and its controls over tables the ledger service does not write as rows.
class StatementWriter : public platform::RowWriter {
public:
    explicit StatementWriter(const platform::Database& db) : m_db(db) {}

    int updateRow(const QString& table, std::int64_t rowid, const QStringList& columns,
                  const QStringList& values) override;
    int insertRow(const QString& table, const QStringList& columns, const QStringList& values,
                  std::int64_t& rowid) override;
    int deleteRow(const QString& table, std::int64_t rowid) override;

private:
    const platform::Database& m_db;
};

} // namespace fixture
