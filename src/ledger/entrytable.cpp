#include "ledger/entrytable.h"

#include "ledger/ledgerschema.h"

#include "platform/core/rowwriter.h"
#include "platform/core/sqlite.h"

namespace entrytable {

using ledgerschema::Table;

qint64 insert(const platform::Database& db, const Entry& entry)
{
    db.exec(ledgerschema::insertSql(Table::Data, ledgerschema::entryColumns()), entry.values());
    return db.lastInsertRowid();
}

bool write(const platform::Database& db, qint64 id, const Entry& entry)
{
    return platform::rowstatements::update(db, ledgerschema::tableName(Table::Data), id, ledgerschema::entryColumns(),
                                           entry.values())
           > 0;
}

std::optional<Entry> read(const platform::Database& db, qint64 id)
{
    platform::Statement statement(db, ledgerschema::selectSql(db, Table::Data, ledgerschema::entryColumns())
                                          + QStringLiteral(" WHERE rowid = ?"));
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    QStringList values;
    for (int c = 0; c < statement.columnCount(); ++c) {
        const std::string_view text = statement.columnUtf8(c);
        values.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    return Entry::fromValues(values);
}

} // namespace entrytable
