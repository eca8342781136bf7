/*
 * Stores rules in table recurring and turns their due dates into ledger entries. readRules loads
 * the rows, dueOccurrences lists each rule's dates and flags names already met, and
 * writeOccurrences enters the ticked ones and then moves each rule's 已记到. Each write adds the
 * tables it touched to the caller's LedgerChange.
 */
#include "ledger/recurringstore.h"

#include "ledger/entry.h"
#include "ledger/entryrules.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <QHash>
#include <QSet>


namespace recurring {

namespace {

using ledgerschema::Table;

const QString kRecurring = ledgerschema::tableName(Table::Recurring);
const QString kExistingName = QStringLiteral("已存在相同的项目名称");

// Binds the rule's values to parameters 1 to 13; 月 and 截止 stay unbound, that is NULL, when
// the rule has none.
void bindRule(platform::Statement& statement, const Rule& rule)
{
    const Entry& entry = rule.entry;
    // These six texts fill parameters 1 to 6 and the rest follow, so the order must match
    // ledgerschema::ruleColumns(), which both the INSERT and the UPDATE take their columns from.
    const QStringList texts{entry.itemName, entry.category, entry.kind, entry.amount, entry.remark, periodName(rule.period)};
    statement.bindAll(texts);
    statement.bind(7, std::int64_t(rule.day));
    // Only a yearly rule stores 月; in an UPDATE the unbound parameter sets the column to NULL, so
    // changing a rule away from 每年 clears its month.
    if (rule.period == Period::Yearly)
        statement.bind(8, std::int64_t(rule.month));
    statement.bind(9, storedDate(rule.start));
    if (rule.end.isValid())
        statement.bind(10, storedDate(rule.end));
    statement.bind(11, entry.member);
    statement.bind(12, entry.account);
    statement.bind(13, entry.toAccount);
}

// 已记到 of a rule as stored now; empty when the rule is gone.
std::optional<QDate> storedMark(const platform::Database& ledger, qint64 id)
{
    platform::Statement read(ledger, QStringLiteral("SELECT \"已记到\" FROM recurring WHERE \"编号\" = ?"));
    read.bind(1, std::int64_t(id));
    if (!read.step())
        return std::nullopt;
    // A row whose 已记到 is NULL or unreadable yields an invalid date, which callers treat as nothing
    // entered yet.
    return dateFromStored(read.columnText(0));
}

} // namespace

std::vector<Rule> readRules(const platform::Database& ledger)
{
    std::vector<Rule> rules;
    if (!ledgerschema::hasTable(ledger, Table::Recurring))
        return rules;
    // Result columns are 0 for 编号, 1 to 13 in ruleColumns() order (6 being 周期), and 14 for 已记到;
    // the reads below must follow these positions.
    const QStringList columns = QStringList{QStringLiteral("编号")} + ledgerschema::ruleColumns() + QStringList{QStringLiteral("已记到")};
    platform::Statement select(ledger, ledgerschema::selectSql(ledger, Table::Recurring, columns)
                                           + QStringLiteral(" ORDER BY \"编号\""));
    while (select.step()) {
        // The table's CHECK admits no other period; a row from elsewhere without one is left out.
        const std::optional<Period> period = periodFromName(select.columnText(6));
        if (!period)
            continue;
        Rule rule;
        rule.id = select.columnInt64(0);
        rule.entry.itemName = select.columnText(1);
        rule.entry.category = select.columnText(2);
        rule.entry.kind = select.columnText(3);
        rule.entry.amount = select.columnText(4);
        rule.entry.remark = select.columnText(5);
        rule.period = *period;
        rule.day = int(select.columnInt64(7));
        rule.month = int(select.columnInt64(8));
        rule.start = dateFromStored(select.columnText(9));
        rule.end = dateFromStored(select.columnText(10));
        rule.entry.member = select.columnText(11);
        rule.entry.account = select.columnText(12);
        rule.entry.toAccount = select.columnText(13);
        rule.enteredTo = dateFromStored(select.columnText(14));
        rules.push_back(rule);
    }
    return rules;
}

std::vector<Occurrence> dueOccurrences(const platform::Database& ledger, const QDate& today)
{
    std::vector<Occurrence> due;
    const std::vector<Rule> rules = readRules(ledger);
    if (rules.empty())
        return due;
    QSet<QString> names = entryrules::ledgerNames(ledger);
    for (const Rule& rule : rules) {
        for (const QDate& date : dueDates(rule, today)) {
            Occurrence occurrence{rule, date, {}, true};
            const QString name = entryName(rule, date);
            if (names.contains(name))
                occurrence.skipReason = kExistingName;
            // The name joins the set whether or not it was skipped, so if two rules are both named
            // 房租 and fall due on the same day, the second occurrence is listed as skipped.
            names.insert(name);
            due.push_back(occurrence);
        }
    }
    return due;
}

qint64 insertRule(const platform::Database& ledger, const Rule& rule, LedgerChange& change)
{
    ledgerschema::ensureTable(ledger, Table::Recurring);
    platform::Statement insert(ledger, ledgerschema::insertSql(Table::Recurring, ledgerschema::ruleColumns()));
    bindRule(insert, rule);
    insert.step();
    change.tables.insert(kRecurring);
    return ledger.lastInsertRowid();
}

void writeRule(const platform::Database& ledger, const Rule& rule, LedgerChange& change)
{
    ledgerschema::ensureTable(ledger, Table::Recurring);
    QStringList assignments;
    for (const QString& column : ledgerschema::ruleColumns())
        assignments.append(platform::quoteIdentifier(column) + QStringLiteral(" = ?"));
    platform::Statement update(ledger, QStringLiteral("UPDATE recurring SET ") + assignments.join(QStringLiteral(", "))
                                           + QStringLiteral(" WHERE \"编号\" = ?"));
    bindRule(update, rule);
    // The id takes the parameter after the column placeholders, which is the one in WHERE.
    update.bind(int(ledgerschema::ruleColumns().size()) + 1, std::int64_t(rule.id));
    update.step();
    // No changed row means no rule has this 编号, so the save throws instead of silently doing
    // nothing, and `change` is left as it was.
    if (ledger.changes() == 0)
        throw platform::Error(QStringLiteral("这条定期收支已经不在了,没有保存"));
    change.tables.insert(kRecurring);
}

void removeRule(const platform::Database& ledger, qint64 id, LedgerChange& change)
{
    // Without the table there is nothing to delete and `change` stays untouched; a missing 编号
    // still records the table as changed.
    if (!ledgerschema::hasTable(ledger, Table::Recurring))
        return;
    platform::Statement remove(ledger, QStringLiteral("DELETE FROM recurring WHERE \"编号\" = ?"));
    remove.bind(1, std::int64_t(id));
    remove.step();
    change.tables.insert(kRecurring);
}

int writeOccurrences(const platform::Database& ledger, const std::vector<Occurrence>& occurrences, LedgerChange& change)
{
    int written = 0;
    ledgerschema::ensureTable(ledger, Table::Recurring);
    // Each rule's mark as this transaction sees it: what another copy of the program entered
    // meanwhile is not entered again. A rule deleted meanwhile enters nothing.
    QHash<qint64, std::optional<QDate>> marks;
    QHash<qint64, QDate> lastListed;
    for (const Occurrence& occurrence : occurrences) {
        const qint64 id = occurrence.rule.id;
        // The mark is read once per rule: with 已记到 at 1 February, the occurrences on 1 January and
        // 1 February are passed over and 1 March goes on.
        if (!marks.contains(id))
            marks.insert(id, storedMark(ledger, id));
        const std::optional<QDate>& mark = marks.value(id);
        // An empty optional means the rule row is gone; an invalid date means nothing was entered
        // yet, so every date counts.
        if (!mark || (mark->isValid() && occurrence.date <= *mark))
            continue;
        QDate& last = lastListed[id];
        // Unticked and skipped occurrences are counted here, before the checks below, so 已记到 still
        // moves past them and they are not offered again.
        if (!last.isValid() || occurrence.date > last)
            last = occurrence.date;
        if (!occurrence.enter || !occurrence.skipReason.isEmpty())
            continue;
        const Entry entry = occurrenceEntry(occurrence.rule, occurrence.date);
        // A name already in the ledger skips only this entry; its date still counts toward the
        // mark.
        if (entryrules::nameTaken(ledger, entry.itemName))
            continue;
        const qint64 entryId = entrytable::insert(ledger, entry);
        change.inserted.push_back(entryId);
        // The key names the rule and the day: rule 7 on 15 March 2025 gives rule:7:2025-03-15.
        change.keys.emplace_back(entryId, QStringLiteral("rule:") + QString::number(id) + u':' + storedDate(occurrence.date));
        ++written;
    }
    // The marks after every entry: a failure between the two undoes the entries too.
    platform::Statement mark(ledger, QStringLiteral("UPDATE recurring SET \"已记到\" = ? WHERE \"编号\" = ?"));
    for (auto i = lastListed.cbegin(); i != lastListed.cend(); ++i) {
        mark.bind(1, storedDate(i.value()));
        mark.bind(2, std::int64_t(i.key()));
        mark.step();
        mark.reset();
    }
    // The data table is reported only when an entry was written, while recurring is reported on
    // every call.
    if (written > 0)
        change.tables.insert(ledgerschema::tableName(Table::Data));
    change.tables.insert(kRecurring);
    return written;
}

} // namespace recurring
