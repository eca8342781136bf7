#pragma once

#include <QString>

// Rows of a bill that are neither spending nor earning: money moving between the family's own
// accounts. One rule for every bill the import reads.
namespace neutralrows {

// What a bill row says of itself.
struct Facts {
    // Whom the money went to or came from, what it was for, and the bill's type of the trade.
    QString counterparty;
    QString goods;
    QString type;
    // Read from a credit card's statement, where a 还款 is the card being paid back.
    bool creditStatement = false;
    // The bill's holder as the bill names him; a transfer to or from that name is his own money.
    QString holderName;
};

// Why the row is a move between the family's own accounts ("信用卡还款", "白条还款", "月付还款",
// "余额宝", "零钱通", "基金", "零钱充值提现", "取现", "本人账户"); empty for a row that spends or
// earns. Interest and fees stay spending or earning, whatever else their texts say.
QString transferReason(const Facts& facts);

} // namespace neutralrows
