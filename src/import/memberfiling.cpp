#include "import/memberfiling.h"

#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/sqlite.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace memberfiling {

namespace {

// Ten minutes: a transfer and its receipt are booked by two services' clocks, seconds apart.
constexpr qint64 kPairSeconds = 10 * 60;

// A transfer, a 红包 or a 群收款, as the bill's own type, category or goods says.
bool movesMoneyToAPerson(const importrows::Row& row)
{
    for (const QString* text : {&row.billType, &row.billCategory, &row.goods}) {
        if (text->contains(QStringLiteral("转账")) || text->contains(QStringLiteral("红包"))
            || text->contains(QStringLiteral("群收款")))
            return true;
    }
    return false;
}

bool takesPart(const importrows::Row& row)
{
    return row.skipReason.isEmpty() && !row.member.isEmpty()
           && ledgerrules::kindOf(row.kind) != ledgerrules::Kind::Neither;
}

struct Half {
    QString member;
    bool expense = false;
    qint64 amount = 0;
    QDateTime moment;
    int row = -1; // the import's row; -1 for the ledger's entry
};

bool pairs(const Half& a, const Half& b)
{
    return a.expense != b.expense && a.member != b.member && a.amount == b.amount && a.moment.isValid()
           && b.moment.isValid() && std::llabs(a.moment.secsTo(b.moment)) <= kPairSeconds;
}

} // namespace

QDateTime momentOf(const QString& itemName)
{
    static const QRegularExpression tail(QStringLiteral("(\\S+) (\\d{1,2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = tail.match(itemName);
    if (!match.hasMatch())
        return {};
    QDate date = QLocale().toDate(match.captured(1), QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(match.captured(1), QStringLiteral("yyyy/M/d"));
    const QTime time(match.captured(2).toInt(), match.captured(3).toInt(), match.captured(4).toInt());
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

Family readFamily(const platform::Database& ledger)
{
    Family family;
    family.members = members::list(ledger);
    if (family.members.empty())
        return family;
    // 项目名称, 支出或收入, 金额 of the entries that have a member.
    const QStringList& columns = ledgerschema::entryColumns();
    const QString member = ledgerschema::columnSql(ledger, ledgerschema::Table::Data, ledgerschema::memberColumn());
    platform::Statement rows(ledger, ledgerschema::selectSql(ledger, ledgerschema::Table::Data,
                                                             {columns.at(0), columns.at(3), columns.at(4), columns.at(6)})
                                         + QStringLiteral(" WHERE coalesce(") + member + QStringLiteral(", '') <> ''"));
    while (rows.step()) {
        const ledgerrules::Kind kind = ledgerrules::kindOf(rows.columnUtf8(1));
        const ledgerrules::Amount amount = ledgerrules::amountOf(rows.columnUtf8(2));
        if (kind == ledgerrules::Kind::Neither || amount.state != ledgerrules::Amount::State::Value)
            continue;
        const QDateTime moment = momentOf(rows.columnText(0));
        if (moment.isValid())
            family.ledger.push_back({rows.columnText(3), kind == ledgerrules::Kind::Expense, amount.value, moment});
    }
    return family;
}

void fileUnderHolders(importrows::Source& source, const std::vector<members::Member>& family)
{
    for (importrows::BillHolder& holder : source.holders) {
        if (!holder.member.isEmpty())
            continue;
        std::optional<QString> owner = members::ownerOf(family, holder.name);
        if (!owner)
            owner = members::ownerOf(family, holder.account);
        if (owner)
            holder.member = *owner;
    }
    for (importrows::Row& row : source.rows) {
        if (row.holder >= 0 && row.holder < int(source.holders.size()))
            row.member = source.holders[std::size_t(row.holder)].member;
    }
}

std::vector<int> unknownHolders(const importrows::Source& source)
{
    std::vector<int> unknown;
    for (std::size_t i = 0; i < source.holders.size(); ++i) {
        if (source.holders[i].member.isEmpty())
            unknown.push_back(int(i));
    }
    return unknown;
}

void proposeInternalTransfers(std::vector<importrows::Row>& rows, const Family& family)
{
    std::vector<bool> proposed(rows.size(), false);

    // By name: the counterparty is another member's holder name.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const importrows::Row& row = rows[i];
        if (!takesPart(row) || !row.billRow || !movesMoneyToAPerson(row))
            continue;
        const std::optional<QString> other = members::ownerOf(family.members, row.counterparty);
        if (other && *other != row.member)
            proposed[i] = true;
    }

    // By pair: each half pairs once, with the nearest in time of the other kind.
    std::vector<Half> halves;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const importrows::Row& row = rows[i];
        if (!takesPart(row) || proposed[i] || !row.moment.isValid())
            continue;
        const ledgerrules::Amount amount = ledgerrules::amountOf(row.amount);
        if (amount.state != ledgerrules::Amount::State::Value)
            continue;
        halves.push_back({row.member, ledgerrules::kindOf(row.kind) == ledgerrules::Kind::Expense, amount.value,
                          row.moment, int(i)});
    }
    const std::size_t imported = halves.size();
    for (const LedgerMoment& entry : family.ledger)
        halves.push_back({entry.member, entry.expense, entry.amount, entry.moment, -1});
    // Matched by amount first: only halves of the same amount can pair.
    QHash<qint64, std::vector<std::size_t>> byAmount;
    for (std::size_t h = 0; h < halves.size(); ++h)
        byAmount[halves[h].amount].push_back(h);
    std::vector<bool> used(halves.size(), false);
    for (std::size_t a = 0; a < imported; ++a) {
        if (used[a])
            continue;
        std::size_t best = halves.size();
        qint64 bestGap = kPairSeconds + 1;
        for (const std::size_t b : byAmount.value(halves[a].amount)) {
            if (b == a || used[b] || !pairs(halves[a], halves[b]))
                continue;
            const qint64 gap = std::llabs(halves[a].moment.secsTo(halves[b].moment));
            if (gap < bestGap) {
                best = b;
                bestGap = gap;
            }
        }
        if (best == halves.size())
            continue;
        used[a] = used[best] = true;
        proposed[std::size_t(halves[a].row)] = true;
        if (halves[best].row >= 0)
            proposed[std::size_t(halves[best].row)] = true;
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        importrows::Row& row = rows[i];
        if (!proposed[i])
            row.internalTicked = false;
        row.internalTransfer = proposed[i];
    }
}

} // namespace memberfiling
