/*
 * Checks a ledger entry before it is stored and looks up item names already used in table `data`.
 * `ledgerNames` collects every stored name, `nameTaken` asks about one name, and `entryProblem`
 * reports the first missing or unreadable value.
 */
#include "ledger/entryrules.h"

#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

namespace entryrules {

using ledgerschema::Table;

QSet<QString> ledgerNames(const platform::Database& ledger)
{
    QSet<QString> names;
    // Only the first entry column is selected, and names stored more than once fall together in
    // the set.
    platform::Statement select(ledger, ledgerschema::selectSql(Table::Data, {ledgerschema::entryColumns().front()}));
    while (select.step())
        names.insert(platform::storedText(select.columnUtf8(0)));
    return names;
}

bool nameTaken(const platform::Database& ledger, const QString& itemName)
{
    // LIMIT 1 ends the search at the first match; the name is compared exactly as given, with no
    // trimming.
    platform::Statement statement(ledger, QStringLiteral("SELECT 1 FROM ")
                                              + platform::quoteIdentifier(ledgerschema::tableName(Table::Data))
                                              + QStringLiteral(" WHERE ")
                                              + platform::quoteIdentifier(ledgerschema::entryColumns().first())
                                              + QStringLiteral(" = ? LIMIT 1"));
    statement.bind(1, itemName);
    return statement.step();
}

// Checks run in order and the first failure wins, so an entry lacking both a name and an amount
// reports NoName.
EntryProblem entryProblem(const Entry& entry)
{
    if (entry.itemName.isEmpty())
        return EntryProblem::NoName;
    if (entry.category.isEmpty())
        return EntryProblem::NoCategory;
    // A 转账 between the family's own accounts is an entry too, counted in neither total.
    if (ledgerrules::kindOf(entry.kind) == ledgerrules::Kind::Neither && entry.kind.trimmed() != ledgerrules::transferKind())
        return EntryProblem::NoKind;
    const ledgerrules::Amount amount = ledgerrules::amountOf(entry.amount);
    // An empty amount is reported before an unreadable one.
    if (amount.empty())
        return EntryProblem::NoAmount;
    if (!amount.readable())
        return EntryProblem::UnreadableAmount;
    return EntryProblem::None;
}

} // namespace entryrules
