#pragma once

#include "import/importrows.h"
#include "ledger/accounts.h"

#include <QString>
#include <QStringList>

#include <vector>

// Bill rows filed under the family's accounts: each row's 支付方式 (收/付款方式) names its account,
// by the account's bill names or its card's last four digits; and the rows that only move money
// between two of the family's own accounts. No widgets.
namespace accountfiling {

// The ways a row was paid, first first: "零钱&招商银行信用卡(1875)" gives both, "组合支付" words and
// "/" name none.
QStringList methodsOf(const QString& method);

// Gives each bill row without an account the account its first method names; a row paid several
// ways says so in its remark. Returns the methods no account knows, each once, in the rows' order.
QStringList fileUnderAccounts(std::vector<importrows::Row>& rows, const std::vector<accounts::Account>& all);

// Whether the bill row moves money between two of the family's own accounts: a card repaid
// (信用卡还款, 花呗还款, 白条还款), 零钱 topped up or withdrawn, money into or out of 余额宝 or 零钱通.
bool movesBetweenOwnAccounts(const importrows::Row& row);

} // namespace accountfiling
