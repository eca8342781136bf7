#pragma once

#include "import/importrows.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {
class Database;
}

// One purchase, one entry: the same trade found in two files (a 京东 order and the WeChat payment
// of it, a card payment and the card's statement), or already in the ledger. No window code.
namespace duplicaterule {

// One trade as the rule compares it, from an import's row or from a ledger entry.
struct Trade {
    // Plain: not known (an entry already in the ledger).
    importrows::Row::Origin origin = importrows::Row::Origin::Plain;
    // The file's short name ("京东", "微信"); empty for a ledger entry.
    QString source;
    // The account's text; for a ledger entry its account and remark, which name the payment method.
    // Set through setAccount, which also finds the card and bank it names.
    QString account;
    // The last four digits of the card the account names ("1234"), and its bank ("招商银行").
    QString card;
    QString bank;
    QString kind;
    // The amount in fen; with `exact` false only the whole yuan are known (an entry in the ledger).
    qint64 fen = 0;
    bool exact = true;
    // A partly refunded platform row: what was paid before the refund.
    std::optional<qint64> fenBeforeRefund;
    QDate date;
    // As the file wrote it, in UTC so that no time zone is asked; invalid where only the day is known.
    QDateTime moment;
    QStringList orders;
    // The row or entry as the preview names it.
    QString name;
};

// Which rule found two trades to be one purchase.
enum class Match {
    None,
    // The same order number, with amounts that agree.
    OrderNumber,
    // The same amount to the fen on the same account within 3 days, one side a statement (a
    // partly refunded row by its amount before the refund; the statement's refund row by the refund).
    StatementAmount,
    // The same amount within 5 minutes, one side a platform's export, the other a payment bill.
    PaymentTime,
};

Match sameTrade(const Trade& a, const Trade& b);

// Sets the trade's account text, and the card and bank it names: "招商银行信用卡(1234)" and
// "招商银行信用卡 (尾号 1234)" name card 1234 of 招商银行; an order number in a remark names no card.
void setAccount(Trade& trade, const QString& account);

// The row as the rule sees it; nothing for a row that is not a bill's.
std::optional<Trade> tradeOf(const importrows::Row& row);

// The ledger's entries that could be the purchase of one of `rows`, as trades, in one read: those
// of a row's whole yuan within 3 days of it, or whose remark holds a row's order number. Each with
// its day from the date text, its moment from a bill row's name ("… 2024/1/5 12:30:45"), its
// order numbers and card from the remark.
std::vector<Trade> ledgerTrades(const platform::Database& ledger, const std::vector<importrows::Row>& rows);

// Finds the purchases that two files of one import both list, and those already in the ledger.
// Of a purchase in several files one row stays, with the platform's item and category and the
// payment bill's account ("合并: 京东 + 微信" in `mergedFrom`); each other row is proposed unticked
// as "可能重复" of it (`merged`). A row whose purchase the ledger already holds is proposed unticked
// as "可能重复" of that entry. Skipped rows are left alone.
void markDuplicates(std::vector<importrows::Row>& rows, const std::vector<Trade>& ledger);

} // namespace duplicaterule
