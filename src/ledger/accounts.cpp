/*
 * Works out account balances from a ledger's entries and carries out the edits of the account
 * table. A balance scan reads `data` in rowid order beside FenCursor's ordered read of the fen
 * table. effectOf turns each row into an Effect, Sums or KeptBalances add the effects per account
 * name, and the opening balances from list() are added last. KeptBalances stores each counted
 * row's effect by id, so a LedgerChange can be followed by taking rows out and putting them back.
 * Most *Step functions check their input against list() and throw platform::Error before their
 * INSERT, UPDATE or DELETE, then record in the LedgerChange the tables they touched.
 */
#include "ledger/accounts.h"

#include "ledger/entrytable.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerreport.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"

#include "platform/core/errors.h"
#include "platform/core/sqlite.h"

#include <algorithm>
#include <string>
#include <utility>

namespace accounts {

namespace {

using ledgerschema::Table;

// Every step that writes the account table records this name in change.tables.
const QString kAccount = ledgerschema::tableName(Table::Account);

// The index follows the order list() reads the columns in: 0 name, 1 kind, 2 member, 3 last
// digits, 4 bill names, 5 opening fen, 6 opening date, 7 closed, 8 the sort order.
QString quotedColumn(int index)
{
    return platform::quoteIdentifier(ledgerschema::accountColumns().at(index));
}

QString quoted(const QString& name)
{
    return platform::quoteIdentifier(name);
}

// The size is passed explicitly, so the view needs no terminating zero.
QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Trims each name and drops empty names and repeats, keeping the first one: {" 零钱", "零钱", ""}
// gives {"零钱"}.
QStringList cleanNames(const QStringList& names)
{
    QStringList clean;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !clean.contains(trimmed))
            clean.append(trimmed);
    }
    return clean;
}

// Callers use it only as an existence check and ignore the result; a missing name throws the
// user's message.
const Account& existing(const std::vector<Account>& all, const QString& name)
{
    const auto at = std::find_if(all.begin(), all.end(), [&](const Account& a) { return a.name == name; });
    if (at == all.end())
        throw platform::Error(QStringLiteral("没有账户“") + name + QStringLiteral("”"));
    return *at;
}

// Whether the ledger's entries have account columns: a read-only ledger of an older version has none.
bool hasAccountColumns(const platform::Database& ledger)
{
    return ledgerschema::hasColumn(ledger, Table::Data, ledgerschema::accountColumn());
}

// The fen of every entry that has them, read in 编号 order beside a scan of `data` in the same
// order: a merge of two ordered scans, with no lookup per row.
class FenCursor {
public:
    // Without the fen table the statement stays empty and m_ready stays false, so at() answers
    // nullopt and never touches the statement.
    explicit FenCursor(const platform::Database& ledger)
    {
        if (!ledgerschema::hasTable(ledger, Table::AmountFen))
            return;
        const QStringList& columns = ledgerschema::amountFenColumns();
        m_statement.emplace(ledger, ledgerschema::selectSql(Table::AmountFen, columns) + QStringLiteral(" ORDER BY ")
                                        + quoted(columns.at(0)));
        // Loads the first row so that at() can compare against it.
        advance();
    }

    // The fen of row `id`; the rows must be asked in rising order.
    std::optional<qint64> at(qint64 id)
    {
        // Skips fen rows below the asked id. With fen rows 2 and 5, at(3) steps past 2, stops on 5
        // and answers nullopt, and a later at(5) answers its fen. Asking a smaller id after that
        // would miss its row.
        while (m_ready && m_id < id)
            advance();
        if (m_ready && m_id == id)
            return m_fen;
        return std::nullopt;
    }

private:
    void advance()
    {
        // Once step() reports the end, m_ready stays false and no further step is taken.
        m_ready = m_statement->step();
        if (m_ready) {
            m_id = m_statement->columnInt64(0);
            m_fen = m_statement->columnInt64(1);
        }
    }

    std::optional<platform::Statement> m_statement;
    bool m_ready = false;
    qint64 m_id = 0;
    qint64 m_fen = 0;
};

// One entry's effect on its accounts: `fen` leaves `from` (when it is an expense or a transfer) or
// reaches it (an income), and a transfer brings it to `to`.
struct Effect {
    // True only when the kind moves money and the amount gave a value; only then do the deltas
    // mean anything.
    bool counts = false;
    bool unreadable = false;
    qint64 fromDelta = 0;
    qint64 toDelta = 0;
    bool transfer = false;
};

// With a value of 1250 fen, an income gives fromDelta +1250 and an expense −1250. A transfer gives
// fromDelta −1250 and toDelta +1250.
Effect effectOf(std::string_view kind, std::string_view amount, std::optional<qint64> fen)
{
    Effect effect;
    const ledgerrules::Kind counted = ledgerrules::kindOf(kind);
    // A transfer is a kind counted as neither income nor expense that still moves money between
    // accounts.
    effect.transfer = counted == ledgerrules::Kind::Neither && ledgerrules::movesBetweenAccounts(kind);
    // Any other kind returns an Effect that neither counts nor is unreadable, so callers skip it
    // entirely.
    if (counted == ledgerrules::Kind::Neither && !effect.transfer)
        return effect;
    const std::optional<qint64> value = ledgerrules::balanceFen(fen, amount);
    if (!value) {
        // An empty amount moves nothing; an unreadable one is left out and counted.
        effect.unreadable = !ledgerrules::amountOf(amount).readable();
        return effect;
    }
    effect.counts = true;
    effect.fromDelta = counted == ledgerrules::Kind::Income ? *value : -*value;
    effect.toDelta = effect.transfer ? *value : 0;
    return effect;
}

// Sums per account name as the stored bytes give them; a ledger names few accounts, and rows
// of one account come in runs, so the last one found is tried first.
class Sums {
public:
    // The check m_last < size covers the empty vector at the start; a miss falls back to a linear
    // search.
    void add(std::string_view name, qint64 fen)
    {
        if (m_last < m_sums.size() && m_sums[m_last].first == name) {
            m_sums[m_last].second += fen;
            return;
        }
        for (std::size_t i = 0; i < m_sums.size(); ++i) {
            if (m_sums[i].first == name) {
                m_last = i;
                m_sums[i].second += fen;
                return;
            }
        }
        // An unseen name is appended and becomes the next one tried first.
        m_last = m_sums.size();
        m_sums.emplace_back(std::string(name), fen);
    }

    QHash<QString, qint64> toHash() const
    {
        QHash<QString, qint64> hash;
        for (const auto& [name, fen] : m_sums)
            hash[QString::fromStdString(name).trimmed()] += fen;
        return hash;
    }

private:
    std::vector<std::pair<std::string, qint64>> m_sums;
    std::size_t m_last = 0;
};

QString entrySelect()
{
    // 编号, 时间日期, 支出或收入, 金额, 账户, 对方账户: in 编号 order, as the fen are read.
    const QStringList& columns = ledgerschema::dataColumns();
    // The ORDER BY rowid must rise with the 编号 in column 0, because FenCursor::at only moves
    // forward.
    return ledgerschema::selectSql(Table::Data, {columns.at(0), columns.at(3), columns.at(4), columns.at(5),
                                                 ledgerschema::accountColumn(), ledgerschema::toAccountColumn()})
           + QStringLiteral(" ORDER BY rowid");
}

} // namespace

const QStringList& kinds()
{
    // Built once on first call and shared; the order is the order the choosers show.
    static const QStringList names{QStringLiteral("现金"), QStringLiteral("储蓄卡"), QStringLiteral("信用卡"),
                                   QStringLiteral("电子钱包"), QStringLiteral("理财")};
    return names;
}

QString creditKind()
{
    return QStringLiteral("信用卡");
}

QString unsetText()
{
    return QStringLiteral("(未指定)");
}

QString shownName(const QString& account)
{
    return account.isEmpty() ? unsetText() : account;
}

std::vector<Account> list(const platform::Database& ledger)
{
    std::vector<Account> all;
    if (!ledgerschema::hasTable(ledger, Table::Account))
        return all;
    // Ties in the order column fall back to rowid, so accounts with equal order values keep their
    // insertion order.
    platform::Statement select(ledger, ledgerschema::selectSql(Table::Account, ledgerschema::accountColumns())
                                           + QStringLiteral(" ORDER BY ") + quotedColumn(8) + QStringLiteral(", rowid"));
    while (select.step()) {
        Account account;
        account.name = select.columnText(0);
        account.kind = select.columnText(1);
        account.member = select.columnText(2);
        account.lastDigits = select.columnText(3);
        // Bill names are stored joined by newlines; SkipEmptyParts makes empty text give an empty
        // list.
        account.billNames = select.columnText(4).split(u'\n', Qt::SkipEmptyParts);
        account.openingFen = select.columnInt64(5);
        // Empty or non-ISO text gives an invalid QDate.
        account.openingDate = QDate::fromString(select.columnText(6), Qt::ISODate);
        account.closed = select.columnInt64(7) != 0;
        all.push_back(std::move(account));
    }
    return all;
}

std::optional<Account> find(const std::vector<Account>& all, const QString& name)
{
    // Returns a copy; names are compared exactly, with no trimming.
    const auto at = std::find_if(all.begin(), all.end(), [&](const Account& a) { return a.name == name; });
    if (at == all.end())
        return std::nullopt;
    return *at;
}

// The rules are checked in order and the first one that fails gives the message.
QString nameProblem(const std::vector<Account>& all, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("账户名称不能为空");
    // These texts stand for no account and for all of them in the choosers.
    if (trimmed == unsetText() || trimmed == QStringLiteral("全部") || trimmed == QStringLiteral("新账户…"))
        return QStringLiteral("“") + trimmed + QStringLiteral("”不能用作账户名称");
    if (trimmed.contains(u'\n'))
        return QStringLiteral("账户名称不能含有换行");
    if (find(all, trimmed))
        return QStringLiteral("已有账户“") + trimmed + QStringLiteral("”");
    return {};
}

QString detailsProblem(const std::vector<Account>& all, const Account& account)
{
    if (!kinds().contains(account.kind))
        return QStringLiteral("账户类型必须是 ") + kinds().join(QStringLiteral("、")) + QStringLiteral(" 之一");
    const QString digits = account.lastDigits.trimmed();
    // Empty digits are allowed; otherwise exactly four characters that QChar::isDigit accepts are
    // required.
    if (!digits.isEmpty()
        && (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })))
        return QStringLiteral("卡号后四位必须是四个数字");
    for (const QString& billName : cleanNames(account.billNames)) {
        for (const Account& other : all) {
            // A bill name held by the account of the same name is no conflict, so updating an
            // account does not clash with itself.
            if (other.name != account.name && other.billNames.contains(billName))
                return QStringLiteral("账单名称“") + billName + QStringLiteral("”已属于账户“") + other.name
                       + QStringLiteral("”");
        }
    }
    return {};
}

qint64 useCount(const platform::Database& ledger, const QString& name)
{
    if (!hasAccountColumns(ledger))
        return 0;
    qint64 count = 0;
    for (const Table table : {Table::Data, Table::Recurring}) {
        if (!ledgerschema::hasTable(ledger, table))
            continue;
        // The one parameter ?1 serves both columns. The stored text is compared exactly, without
        // trimming.
        platform::Statement select(ledger, QStringLiteral("SELECT count(*) FROM ") + quoted(ledgerschema::tableName(table))
                                               + QStringLiteral(" WHERE ") + quoted(ledgerschema::accountColumn())
                                               + QStringLiteral(" = ?1 OR ") + quoted(ledgerschema::toAccountColumn())
                                               + QStringLiteral(" = ?1"));
        select.bind(1, name);
        if (select.step())
            count += select.columnInt64(0);
    }
    return count;
}

Balances balances(const platform::Database& ledger)
{
    Balances result;
    const std::vector<Account> all = list(ledger);
    // Without account columns no entry is scanned, and the result holds only the opening balances.
    if (hasAccountColumns(ledger)) {
        FenCursor fen(ledger);
        Sums sums;
        platform::Statement rows(ledger, entrySelect());
        while (rows.step()) {
            const Effect effect = effectOf(rows.columnUtf8(2), rows.columnUtf8(3), fen.at(rows.columnInt64(0)));
            // Unreadable rows are counted even though they add nothing to any sum.
            if (effect.unreadable)
                ++result.unreadable;
            if (!effect.counts)
                continue;
            sums.add(ledgerrules::trimmedUtf8(rows.columnUtf8(4)), effect.fromDelta);
            // Only a transfer reaches 对方账户; for other kinds that column is not read.
            if (effect.transfer)
                sums.add(ledgerrules::trimmedUtf8(rows.columnUtf8(5)), effect.toDelta);
        }
        result.fen = sums.toHash();
    }
    // Opening balances are added last, so an account with no entries still appears. An opening of
    // 10000 and one expense of 2500 give 7500.
    for (const Account& account : all)
        result.fen[account.name] += account.openingFen;
    return result;
}

void KeptBalances::add(qint64 id, const Row& row)
{
    // insert replaces a row already kept under this id without undoing its sums, so callers remove
    // the id first, as follow() does.
    m_rows.insert(id, row);
    // operator[] creates a zero entry for an unseen name even when the delta is zero, as it is for
    // unreadable rows.
    m_sums[row.from] += row.fromDelta;
    if (row.toDelta != 0)
        m_sums[row.to] += row.toDelta;
    m_unreadable += row.unreadable ? 1 : 0;
}

void KeptBalances::remove(qint64 id)
{
    // An id that was never kept (a row that neither counts nor is unreadable) is ignored.
    const auto kept = m_rows.constFind(id);
    if (kept == m_rows.constEnd())
        return;
    // Subtracting leaves the name in m_sums at zero instead of erasing it.
    m_sums[kept->from] -= kept->fromDelta;
    if (kept->toDelta != 0)
        m_sums[kept->to] -= kept->toDelta;
    m_unreadable -= kept->unreadable ? 1 : 0;
    m_rows.erase(kept);
}

Balances KeptBalances::balances(const platform::Database& ledger)
{
    // A full recount happens only on the first ask or after follow() cleared m_counted; it starts
    // from empty state.
    if (!m_counted) {
        m_rows.clear();
        m_sums.clear();
        m_unreadable = 0;
        if (hasAccountColumns(ledger)) {
            FenCursor fen(ledger);
            platform::Statement rows(ledger, entrySelect());
            while (rows.step()) {
                const qint64 id = rows.columnInt64(0);
                const Effect effect = effectOf(rows.columnUtf8(2), rows.columnUtf8(3), fen.at(id));
                // Unreadable rows are kept as well, so that remove() can later take back their
                // share of m_unreadable.
                if (!effect.counts && !effect.unreadable)
                    continue;
                add(id, {textOf(ledgerrules::trimmedUtf8(rows.columnUtf8(4))),
                         textOf(ledgerrules::trimmedUtf8(rows.columnUtf8(5))), effect.fromDelta, effect.toDelta,
                         effect.unreadable});
            }
        }
        m_counted = true;
    }
    Balances result;
    result.fen = m_sums;
    result.unreadable = m_unreadable;
    // The opening balances are read each time: the table of accounts is small.
    for (const Account& account : list(ledger))
        result.fen[account.name] += account.openingFen;
    return result;
}

void KeptBalances::follow(const platform::Database& ledger, const LedgerChange& change)
{
    // Nothing has been counted yet, so there is nothing to adjust; the first balances() will count
    // anyway.
    if (!m_counted)
        return;
    // A wholesale change, or a ledger without account columns, drops the kept state, and the next
    // balances() rescans.
    if (change.everything || !hasAccountColumns(ledger)) {
        m_counted = false;
        return;
    }
    // Deletions go first; an id that is also among the updated or inserted rows is then re-added
    // from the ledger.
    for (const qint64 id : change.deleted)
        remove(id);
    // Updated and inserted rows are handled alike: the old effect, if any, is taken back and the
    // row is read afresh.
    for (const auto* ids : {&change.updated, &change.inserted}) {
        for (const qint64 id : *ids) {
            remove(id);
            const std::optional<Entry> entry = entrytable::read(ledger, id);
            // When the row cannot be read it stays out of the sums.
            if (!entry)
                continue;
            // The row is turned back into UTF-8 so that effectOf sees the same form as the scan in
            // balances().
            const QByteArray kind = entry->kind.toUtf8();
            const QByteArray amount = entry->amount.toUtf8();
            const Effect effect = effectOf(std::string_view(kind.constData(), std::size_t(kind.size())),
                                           std::string_view(amount.constData(), std::size_t(amount.size())), entry->fen);
            if (effect.counts || effect.unreadable)
                add(id, {entry->account.trimmed(), entry->toAccount.trimmed(), effect.fromDelta, effect.toDelta,
                         effect.unreadable});
        }
    }
}

std::vector<AccountLine> lines(const platform::Database& ledger, const QString& account, const QLocale& locale)
{
    std::vector<AccountLine> result;
    // Looked up before the column check, but used only for the opening balance of the running
    // total.
    const std::optional<Account> listed = find(list(ledger), account);
    if (!hasAccountColumns(ledger))
        return result;
    const QByteArray wanted = account.toUtf8();
    const std::string_view name(wanted.constData(), std::size_t(wanted.size()));
    LedgerDateReader dates(locale);
    QHash<QByteArray, QDate> known;
    FenCursor fen(ledger);
    platform::Statement rows(ledger, entrySelect());
    while (rows.step()) {
        const qint64 id = rows.columnInt64(0);
        const std::optional<qint64> own = fen.at(id);
        // Stored names are trimmed but `account` is not, so the caller must pass the exact trimmed
        // name.
        const bool from = ledgerrules::trimmedUtf8(rows.columnUtf8(4)) == name;
        const bool to = ledgerrules::trimmedUtf8(rows.columnUtf8(5)) == name;
        if (!from && !to)
            continue;
        const Effect effect = effectOf(rows.columnUtf8(2), rows.columnUtf8(3), own);
        if (!effect.counts)
            continue;
        // A transfer from an account to itself sets both flags: −v + v gives a delta of 0.
        qint64 delta = from ? effect.fromDelta : 0;
        if (to && effect.transfer)
            delta += effect.toDelta;
        const std::string_view dateText = rows.columnUtf8(1);
        const QByteArray key(dateText.data(), qsizetype(dateText.size()));
        // Dates are cached by their raw text, so each distinct text is parsed once; unreadable
        // text is cached as an invalid QDate.
        auto date = known.constFind(key);
        if (date == known.constEnd())
            date = known.insert(key, dates.read(textOf(dateText)).value_or(QDate()));
        // running is filled in after sorting.
        result.push_back({id, *date, delta, 0});
    }
    // Undated entries go last; the sort keeps 编号 order among equals.
    std::stable_sort(result.begin(), result.end(), [](const AccountLine& a, const AccountLine& b) {
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid();
        return a.date < b.date;
    });
    // The running total starts at the opening balance: 10000 followed by lines of −2500 and +500
    // gives 7500, then 8000.
    qint64 running = listed ? listed->openingFen : 0;
    for (AccountLine& line : result) {
        running += line.fen;
        line.running = running;
    }
    return result;
}

qint64 balanceOn(const platform::Database& ledger, const QString& account, const QDate& date, const QLocale& locale)
{
    // The account list is read here, and read again inside lines().
    const std::optional<Account> listed = find(list(ledger), account);
    qint64 balance = listed ? listed->openingFen : 0;
    for (const AccountLine& line : lines(ledger, account, locale)) {
        // Undated lines are left out, `date` itself counts, and the opening date is not compared.
        if (line.date.isValid() && line.date <= date)
            balance += line.fen;
    }
    return balance;
}

Worth worth(const std::vector<Account>& all, const Balances& balances)
{
    Worth result;
    for (const Account& account : all) {
        const qint64 fen = balances.of(account.name);
        // A credit card owed on has a negative balance, so −3000 adds 3000 to debt.
        if (account.kind == creditKind())
            result.debt -= fen;
        else
            result.holdings += fen;
        // Member sums take the raw balance, so a card's negative balance lowers its member's
        // figure.
        result.byMember[account.member] += fen;
    }
    return result;
}

std::optional<QString> accountForMethod(const std::vector<Account>& all, const QString& method)
{
    const QString wanted = method.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // Every account's bill names are tried before any digits; the first account in list order
    // wins.
    for (const Account& account : all) {
        if (account.billNames.contains(wanted))
            return account.name;
    }
    // A card is named by its bank and its last four digits, "招商银行信用卡(1875)": the digits
    // must stand alone, not inside a longer number.
    for (const Account& account : all) {
        if (account.lastDigits.isEmpty())
            continue;
        // Every occurrence is tried: in "尾号218751(1875)" with 1875, the first occurrence has a 2
        // before it and is skipped, and the one in parentheses matches.
        for (qsizetype at = wanted.indexOf(account.lastDigits); at >= 0; at = wanted.indexOf(account.lastDigits, at + 1)) {
            const qsizetype end = at + account.lastDigits.size();
            const bool before = at > 0 && wanted.at(at - 1).isDigit();
            const bool after = end < wanted.size() && wanted.at(end).isDigit();
            if (!before && !after)
                return account.name;
        }
    }
    return std::nullopt;
}

std::optional<Reconciliation> reconciliationOf(const platform::Database& ledger, qint64 id)
{
    if (!ledgerschema::hasTable(ledger, Table::Reconciled))
        return std::nullopt;
    const QStringList& columns = ledgerschema::reconciledColumns();
    // mid(1) leaves out the key column, so column 0 is the account and column 1 the date.
    platform::Statement select(ledger, ledgerschema::selectSql(Table::Reconciled, columns.mid(1))
                                           + QStringLiteral(" WHERE ") + quoted(columns.at(0)) + QStringLiteral(" = ?"));
    select.bind(1, id);
    if (!select.step())
        return std::nullopt;
    return Reconciliation{select.columnText(0), QDate::fromString(select.columnText(1), Qt::ISODate)};
}

QString statementText(const Reconciliation& reconciliation, const QLocale& locale)
{
    return reconciliation.account + u' ' + locale.toString(reconciliation.date, QLocale::ShortFormat)
           + QStringLiteral(" 的对账单");
}

QString addStep(const platform::Database& db, const Account& account, LedgerChange& change)
{
    // Runs before list() so that the first account can be added to a ledger that has no account
    // table yet.
    ledgerschema::ensureTable(db, Table::Account);
    const std::vector<Account> all = list(db);
    // The name, digits and bill names are normalised first, so the checks see what will be stored.
    Account stored = account;
    stored.name = account.name.trimmed();
    stored.lastDigits = account.lastDigits.trimmed();
    stored.billNames = cleanNames(account.billNames);
    QString problem = nameProblem(all, stored.name);
    if (problem.isEmpty())
        problem = detailsProblem(all, stored);
    if (!problem.isEmpty())
        throw platform::Error(problem);
    // The new account goes to the end of the order.
    QStringList names;
    for (int i = 0; i < 9; ++i)
        names.append(quotedColumn(i));
    // The order value is computed inside the INSERT: max+1, or 1 on an empty table through
    // coalesce.
    platform::Statement insert(db, QStringLiteral("INSERT INTO account (") + names.join(QStringLiteral(", "))
                                       + QStringLiteral(") SELECT ?, ?, ?, ?, ?, ?, ?, ?, coalesce(max(") + quotedColumn(8)
                                       + QStringLiteral("), 0) + 1 FROM account"));
    // bindAll fills parameters 1–5; 6–8 are bound one by one, and the ninth value comes from the
    // SELECT.
    insert.bindAll({stored.name, stored.kind, stored.member.trimmed(), stored.lastDigits,
                    stored.billNames.join(u'\n')});
    insert.bind(6, std::int64_t(stored.openingFen));
    insert.bind(7, stored.openingDate.isValid() ? stored.openingDate.toString(Qt::ISODate) : QString());
    insert.bind(8, std::int64_t(stored.closed ? 1 : 0));
    insert.step();
    change.tables.insert(kAccount);
    return stored.name;
}

void updateStep(const platform::Database& db, const Account& account, LedgerChange& change)
{
    // The name is not trimmed here; it must match a stored name exactly.
    const std::vector<Account> all = list(db);
    existing(all, account.name);
    Account stored = account;
    stored.lastDigits = account.lastDigits.trimmed();
    stored.billNames = cleanNames(account.billNames);
    const QString problem = detailsProblem(all, stored);
    if (!problem.isEmpty())
        throw platform::Error(problem);
    QStringList sets;
    // Only columns 1–6 are set; the name, the closed flag and the order are left as they are.
    for (int i = 1; i <= 6; ++i)
        sets.append(quotedColumn(i) + QStringLiteral(" = ?"));
    platform::Statement update(db, QStringLiteral("UPDATE account SET ") + sets.join(QStringLiteral(", "))
                                       + QStringLiteral(" WHERE ") + quotedColumn(0) + QStringLiteral(" = ?7"));
    update.bindAll({stored.kind, stored.member.trimmed(), stored.lastDigits, stored.billNames.join(u'\n')});
    update.bind(5, std::int64_t(stored.openingFen));
    update.bind(6, stored.openingDate.isValid() ? stored.openingDate.toString(Qt::ISODate) : QString());
    // ?7 in the WHERE clause takes this name, after the six SET parameters.
    update.bind(7, stored.name);
    update.step();
    change.tables.insert(kAccount);
}

void renameStep(const platform::Database& db, const QString& from, const QString& to, LedgerChange& change)
{
    const QString trimmed = to.trimmed();
    // A name that is unchanged after trimming returns at once, before `from` is even looked up.
    if (trimmed == from)
        return;
    const std::vector<Account> all = list(db);
    existing(all, from);
    const QString problem = nameProblem(all, trimmed);
    if (!problem.isEmpty())
        throw platform::Error(problem);
    // The account row is renamed first; the entries that name it are updated below.
    db.exec(QStringLiteral("UPDATE account SET ") + quotedColumn(0) + QStringLiteral(" = ? WHERE ") + quotedColumn(0)
                + QStringLiteral(" = ?"),
            {trimmed, from});
    change.tables.insert(kAccount);
    // The grid follows the entries by their 编号.
    {
        // The ids are collected by the old name before `data` is rewritten; running this after the
        // loop below would find none.
        platform::Statement ids(db, QStringLiteral("SELECT rowid FROM data WHERE ") + quoted(ledgerschema::accountColumn())
                                        + QStringLiteral(" = ?1 OR ") + quoted(ledgerschema::toAccountColumn())
                                        + QStringLiteral(" = ?1"));
        ids.bind(1, from);
        while (ids.step())
            change.updated.push_back(ids.columnInt64(0));
    }
    // The reconciliation table has only an account column, with no 对方账户.
    for (const Table table : {Table::Data, Table::Deleted, Table::Recurring, Table::Reconciled}) {
        if (!ledgerschema::hasTable(db, table))
            continue;
        const QString name = quoted(ledgerschema::tableName(table));
        QStringList columns{ledgerschema::accountColumn()};
        if (table != Table::Reconciled)
            columns.append(ledgerschema::toAccountColumn());
        for (const QString& column : columns) {
            db.exec(QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + quoted(column) + QStringLiteral(" = ? WHERE ")
                        + quoted(column) + QStringLiteral(" = ?"),
                    {trimmed, from});
            // A table goes into change.tables only when some row in it actually changed.
            if (db.changes() > 0)
                change.tables.insert(ledgerschema::tableName(table));
        }
    }
}

void setClosedStep(const platform::Database& db, const QString& name, bool closed, LedgerChange& change)
{
    // Throws for an unknown name before anything is written.
    existing(list(db), name);
    platform::Statement update(db, QStringLiteral("UPDATE account SET ") + quotedColumn(7) + QStringLiteral(" = ? WHERE ")
                                       + quotedColumn(0) + QStringLiteral(" = ?"));
    update.bind(1, std::int64_t(closed ? 1 : 0));
    update.bind(2, name);
    update.step();
    change.tables.insert(kAccount);
}

void moveStep(const platform::Database& db, const QString& name, int step, LedgerChange& change)
{
    std::vector<Account> all = list(db);
    const auto at = std::find_if(all.begin(), all.end(), [&](const Account& a) { return a.name == name; });
    if (at == all.end())
        throw platform::Error(QStringLiteral("没有账户“") + name + QStringLiteral("”"));
    const qsizetype from = at - all.begin();
    // Only the sign of `step` matters: the account moves one place.
    const qsizetype to = from + (step < 0 ? -1 : 1);
    // Moving past either end writes nothing and records no change.
    if (to < 0 || to >= qsizetype(all.size()))
        return;
    std::swap(all[std::size_t(from)], all[std::size_t(to)]);
    // Written afresh as 1, 2, 3…: whatever order values another program left.
    platform::Statement order(db, QStringLiteral("UPDATE account SET ") + quotedColumn(8) + QStringLiteral(" = ? WHERE ")
                                      + quotedColumn(0) + QStringLiteral(" = ?"));
    // Every account is rewritten, so stored values such as 3, 7, 7 become 1, 2, 3 in the new
    // order.
    for (std::size_t i = 0; i < all.size(); ++i) {
        order.bind(1, std::int64_t(i + 1));
        order.bind(2, all[i].name);
        order.step();
        // reset lets the same prepared statement run again with new bindings.
        order.reset();
    }
    change.tables.insert(kAccount);
}

void removeStep(const platform::Database& db, const QString& name, LedgerChange& change)
{
    existing(list(db), name);
    // useCount looks only at entries and recurring rules; deleted entries and reconciliations do
    // not block removal.
    const qint64 used = useCount(db, name);
    if (used > 0)
        throw platform::Error(QStringLiteral("账户“") + name + QStringLiteral("”还有 ") + QString::number(used)
                              + QStringLiteral(" 条记录,不能删除;可以把它关闭"));
    db.exec(QStringLiteral("DELETE FROM account WHERE ") + quotedColumn(0) + QStringLiteral(" = ?"), {name});
    change.tables.insert(kAccount);
}

void addBillNameStep(const platform::Database& db, const QString& name, const QString& billName, LedgerChange& change)
{
    const QString trimmed = billName.trimmed();
    const std::vector<Account> all = list(db);
    // The account is checked before the empty test, so an unknown account throws even for a blank
    // bill name.
    existing(all, name);
    if (trimmed.isEmpty())
        return;
    platform::Statement write(db, QStringLiteral("UPDATE account SET ") + quotedColumn(4) + QStringLiteral(" = ? WHERE ")
                                      + quotedColumn(0) + QStringLiteral(" = ?"));
    for (const Account& account : all) {
        QStringList names = account.billNames;
        // The target gains the name unless it already has it; any other account that held it loses
        // it; accounts without it are not written.
        if (account.name == name) {
            if (names.contains(trimmed))
                continue;
            names.append(trimmed);
        } else if (!names.removeAll(trimmed)) {
            continue;
        }
        write.bind(1, names.join(u'\n'));
        write.bind(2, account.name);
        write.step();
        write.reset();
    }
    // Recorded even when no row needed writing.
    change.tables.insert(kAccount);
}

void reconcileStep(const platform::Database& db, const std::vector<qint64>& ids, const QString& account,
                   const QDate& date, LedgerChange& change)
{
    if (!date.isValid())
        throw platform::Error(QStringLiteral("对账单日期无效"));
    ledgerschema::ensureTable(db, Table::Reconciled);
    // OR REPLACE makes an insert that hits an existing unique key replace that row, so reconciling
    // an entry again overwrites its earlier statement.
    platform::Statement put(db, ledgerschema::insertSql(Table::Reconciled, ledgerschema::reconciledColumns())
                                    .replace(QStringLiteral("INSERT INTO"), QStringLiteral("INSERT OR REPLACE INTO")));
    for (const qint64 id : ids) {
        // The bindings follow reconciledColumns: the entry id, the account, then the ISO date.
        put.bind(1, std::int64_t(id));
        put.bind(2, account);
        put.bind(3, date.toString(Qt::ISODate));
        put.step();
        put.reset();
    }
    change.tables.insert(ledgerschema::tableName(Table::Reconciled));
}

} // namespace accounts
