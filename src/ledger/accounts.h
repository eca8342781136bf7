#pragma once

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct LedgerChange;

namespace platform {
class Database;
}

// The family's accounts: table `account` in the family's order, the balances of the entries that
// name them (to the fen), and the steps of the service's commands that change them. An entry names
// its account in 账户, and a 转账 the account it went to in 对方账户; an empty 账户 is "(未指定)".
// No widgets.
namespace accounts {

// The kinds an account may be, in the order the choosers list them: "现金", "储蓄卡", "信用卡",
// "电子钱包", "理财".
const QStringList& kinds();
// The kind whose balance is what the family owes: "信用卡".
QString creditKind();
// How an entry without an account is shown: "(未指定)".
QString unsetText();
QString shownName(const QString& account);

struct Account {
    QString name;
    QString kind;
    // The member who holds it; empty: the whole family.
    QString member;
    // The card's last four digits; empty when it has none.
    QString lastDigits;
    // The names under which bills mention it ("零钱", "招商银行信用卡").
    QStringList billNames;
    // The balance before the first entry, and the day it was that.
    qint64 openingFen = 0;
    QDate openingDate;
    bool closed = false;
};

// The accounts in the family's order; none when the table was never made.
std::vector<Account> list(const platform::Database& ledger);
std::optional<Account> find(const std::vector<Account>& all, const QString& name);

// Why `name` cannot be a new account's name; empty when it can. Taken trimmed.
QString nameProblem(const std::vector<Account>& all, const QString& name);
// Why the account's details cannot be stored (kind, last digits, a bill name of another account);
// empty when they can.
QString detailsProblem(const std::vector<Account>& all, const Account& account);

// How many entries of `data` name the account, as 账户 or as 对方账户, and recurring rules too.
qint64 useCount(const platform::Database& ledger, const QString& name);

// The balance of every account that entries name, in fen: opening balances of the accounts in the
// table, minus what 支出 took, plus what 收入 brought, and each 转账 moved from 账户 to 对方账户. Each
// entry counts its fen, else 金额 × 100 (ledgerrules::balanceFen). Keyed by account name; the
// entries without an account sum under "".
struct Balances {
    QHash<QString, qint64> fen;
    // Entries of 支出, 收入 or 转账 whose amount could not be read: left out of the balances.
    int unreadable = 0;
    qint64 of(const QString& account) const { return fen.value(account); }
};
Balances balances(const platform::Database& ledger);

// The balances kept between writes: counted once, then following each committed change by the
// rows it names, so that a page showing them after a write reads the changed rows only.
class KeptBalances {
public:
    // The balances now; counts the whole ledger the first time and after a replace.
    Balances balances(const platform::Database& ledger);
    // Follows one committed change; a change it cannot follow row by row makes the next ask count again.
    void follow(const platform::Database& ledger, const LedgerChange& change);

private:
    struct Row {
        QString from;
        QString to;
        qint64 fromDelta = 0;
        qint64 toDelta = 0;
        bool unreadable = false;
    };
    void add(qint64 id, const Row& row);
    void remove(qint64 id);

    bool m_counted = false;
    QHash<qint64, Row> m_rows;
    QHash<QString, qint64> m_sums;
    int m_unreadable = 0;
};

// One entry of an account as its list shows it, with the balance after it.
struct AccountLine {
    qint64 id = 0;
    QDate date;
    // The entry's effect on the account: negative when money left it.
    qint64 fen = 0;
    qint64 running = 0;
};
// The entries of an account in the order of their dates (then 编号), each with the running balance
// from the opening balance on. Entries whose date cannot be read come last, in 编号 order.
std::vector<AccountLine> lines(const platform::Database& ledger, const QString& account,
                               const QLocale& locale = QLocale());
// The account's balance at the end of `date`: its opening balance and every entry up to that day.
qint64 balanceOn(const platform::Database& ledger, const QString& account, const QDate& date,
                 const QLocale& locale = QLocale());

// The family's net worth and what each member holds, in fen: the balances of the listed accounts
// (a credit card's balance is negative while the family owes on it). Keyed by member; the family's
// own accounts under "".
struct Worth {
    qint64 holdings = 0; // what every account but the credit cards holds
    qint64 debt = 0;     // what the credit cards owe, as a positive figure
    QHash<QString, qint64> byMember;
    qint64 net() const { return holdings - debt; }
};
Worth worth(const std::vector<Account>& all, const Balances& balances);

// The account whose bill names hold `method` (a bill's 支付方式, trimmed), else whose last four
// digits appear in it ("招商银行信用卡(1875)"); none when no account matches. Closed accounts count.
std::optional<QString> accountForMethod(const std::vector<Account>& all, const QString& method);

// The statement an entry was reconciled against; none when it was not.
struct Reconciliation {
    QString account;
    QDate date;
};
std::optional<Reconciliation> reconciliationOf(const platform::Database& ledger, qint64 id);
// "招商银行信用卡 2026/11/30 的对账单": the statement as a message names it.
QString statementText(const Reconciliation& reconciliation, const QLocale& locale = QLocale());

// The steps of the service's account commands, each inside one write (LedgerService::addAccount and
// the rest). Each throws platform::Error with a message for the user, having written nothing.
QString addStep(const platform::Database& db, const Account& account, LedgerChange& change);
// Kind, holder, last digits, bill names, opening balance and date; not the name or the order.
void updateStep(const platform::Database& db, const Account& account, LedgerChange& change);
// Every entry, deleted entry, recurring rule and reconciliation naming it follows.
void renameStep(const platform::Database& db, const QString& from, const QString& to, LedgerChange& change);
void setClosedStep(const platform::Database& db, const QString& name, bool closed, LedgerChange& change);
void moveStep(const platform::Database& db, const QString& name, int step, LedgerChange& change);
// Refused while any entry or recurring rule names it.
void removeStep(const platform::Database& db, const QString& name, LedgerChange& change);
// Adds a bill name to the account (taken from any other account that had it).
void addBillNameStep(const platform::Database& db, const QString& name, const QString& billName, LedgerChange& change);
// Marks the entries reconciled against the statement of `account` on `date`.
void reconcileStep(const platform::Database& db, const std::vector<qint64>& ids, const QString& account,
                   const QDate& date, LedgerChange& change);

} // namespace accounts
