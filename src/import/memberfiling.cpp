#include "import/memberfiling.h"

#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <tuple>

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
    // The member its counterparty's name gives: such a row is paired already, with that member.
    QString named {};
};

bool pairs(const Half& a, const Half& b)
{
    const auto takes = [](const Half& row, const Half& partner) {
        return row.named.isEmpty() || row.named == partner.member;
    };
    return a.expense != b.expense && a.member != b.member && a.amount == b.amount && a.moment.isValid()
           && b.moment.isValid() && std::llabs(a.moment.secsTo(b.moment)) <= kPairSeconds && takes(a, b)
           && takes(b, a);
}

} // namespace

QDateTime momentOf(const QString& itemName)
{
    static const QRegularExpression tail(QStringLiteral("(\\S+) (\\d{1,2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = tail.match(itemName);
    if (!match.hasMatch())
        return {};
    QDate date = platform::dateLocale().toDate(match.captured(1), QLocale::ShortFormat);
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
    std::vector<QString> named(rows.size());

    // By name: the counterparty is another member's holder name.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const importrows::Row& row = rows[i];
        if (!takesPart(row) || !row.billRow || !movesMoneyToAPerson(row))
            continue;
        const std::optional<QString> other = members::ownerOf(family.members, row.counterparty);
        if (other && *other != row.member) {
            proposed[i] = true;
            named[i] = *other;
        }
    }

    // By pair: one 支出 with one 收入 at most. A row named by its counterparty still takes part, so
    // that the other member's half of the same transfer pairs with it and with no one else.
    std::vector<Half> halves;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const importrows::Row& row = rows[i];
        if (!takesPart(row) || !row.moment.isValid())
            continue;
        const ledgerrules::Amount amount = ledgerrules::amountOf(row.amount);
        if (amount.state != ledgerrules::Amount::State::Value)
            continue;
        halves.push_back({row.member, ledgerrules::kindOf(row.kind) == ledgerrules::Kind::Expense, amount.value,
                          row.moment, int(i), named[i]});
    }
    const std::size_t imported = halves.size();
    for (const LedgerMoment& entry : family.ledger)
        halves.push_back({entry.member, entry.expense, entry.amount, entry.moment, -1});

    // Every possible pair with at least one half in the import; only halves of the same amount can pair.
    struct Candidate {
        qint64 gap;
        std::size_t a;
        std::size_t b;
    };
    QHash<qint64, std::vector<std::size_t>> byAmount;
    for (std::size_t h = 0; h < halves.size(); ++h)
        byAmount[halves[h].amount].push_back(h);
    std::vector<Candidate> candidates;
    for (std::size_t a = 0; a < imported; ++a) {
        for (const std::size_t b : byAmount.value(halves[a].amount)) {
            // Two imported halves are seen from both sides: each pair once.
            if ((b < imported && b <= a) || !pairs(halves[a], halves[b]))
                continue;
            candidates.push_back({std::llabs(halves[a].moment.secsTo(halves[b].moment)), a, b});
        }
    }
    // The closest in time first, so that a nearer partner is never taken by a farther one; ties in
    // the order of the rows, the same on every run.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        return std::tie(x.gap, x.a, x.b) < std::tie(y.gap, y.a, y.b);
    });
    std::vector<bool> used(halves.size(), false);
    for (const Candidate& candidate : candidates) {
        if (used[candidate.a] || used[candidate.b])
            continue;
        used[candidate.a] = used[candidate.b] = true;
        proposed[std::size_t(halves[candidate.a].row)] = true;
        if (halves[candidate.b].row >= 0)
            proposed[std::size_t(halves[candidate.b].row)] = true;
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        importrows::Row& row = rows[i];
        if (!proposed[i])
            row.internalTicked = false;
        row.internalTransfer = proposed[i];
    }
}

} // namespace memberfiling
