#pragma once

#include "ledger/entry.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Rows read from a file to import, before any is written: a plain CSV of entries, or a payment
// service's bill turned into entries. The import checks every row again (the add tab's checks and
// the names already in the ledger) before the preview shows it.
namespace importrows {

// The entry as it would be stored, with what the import knows about it.
struct Row : Entry {
    // The amount as the file wrote it, where it differs from `amount` (a bill's "¥12.50").
    QString sourceAmount;
    // Empty: the row is to be imported; else why it is skipped (shown after "跳过: ").
    QString skipReason;

    // The bill's own name for the trade, the same on every computer that imports the bill:
    // "alipay:<交易号 or 交易订单号>" or "wechat:<交易单号>", then "#2", "#3" for a key met again
    // in the same import, in file order. Empty for a plain CSV row and a bill row without a number.
    QString billKey {};
    // Whom the bill row's money went to or came from (else its goods): the start of its name.
    QString counterparty {};
    // How the bill says the row was paid or received (WeChat's 支付方式, Alipay's 收/付款方式).
    QString method {};
    // The bill's own category where it has one (Alipay's 交易分类).
    QString billCategory {};
    // The bill's own type of the trade where it has one (WeChat's 交易类型), and its goods text.
    QString billType {};
    QString goods {};
    // Why the row has its category, strongest evidence first: "以往记录", "备注", "名称",
    // "相似记录", "常见商户", "账单分类", "交易类型", "待定" (nothing but the default), and
    // "手动选择" or "跟随" (another row's choice); empty for a plain CSV.
    QString categoryBasis {};
    // The evidence in a few words ("钢琴课 → 孩子"); empty where the basis says it all.
    QString categoryReason {};
    // The word of its goods or note that tells what the row was for; rows sharing it follow a
    // choice made for one of them.
    QString categoryWord {};
    // A bill row's moment of trade; invalid for a plain CSV.
    QDateTime moment {};
    // The bill whose holder the row belongs to: an index into Source::holders; -1 for none.
    int holder = -1;
    // What kind of file the row came from, for the rule that finds one purchase in two files.
    enum class Origin : quint8 { Plain, PaymentBill, Platform, Statement };
    Origin origin = Origin::Plain;
    // The file's short name for the merge's words ("京东", "微信", "工商银行").
    QString sourceName {};
    // The order numbers the row's file gives: a platform's 交易订单号 and 商家订单号, a payment
    // bill's 商户单号; matched across files.
    QStringList orders {};
    // A partly refunded row: what was paid before the refund, in fen (`fen` is what was kept).
    std::optional<qint64> fenBeforeRefund {};
    // A row that is no spending (a card repayment, a move to 余额宝, a withdrawal): why it is
    // proposed as a move between the family's accounts. Empty for any other row.
    QString transferReason {};
    // A row that may be a purchase already in the ledger or on another file's row: that row, as
    // the preview names it. Empty for any other row.
    QString duplicateOf {};
    // Proposed as "可能重复" because another row of this import stays for the same purchase.
    bool merged = false;
    // The row that stays for a purchase several files list: the files it was merged from
    // ("京东 + 微信"). Empty for any other row.
    QString mergedFrom {};
    // Proposed as money moving inside the family: imported only when ticked, and then stored with
    // the kind "家庭内部转账", which neither total counts.
    bool internalTransfer = false;
    // The tick of any proposal that is left unticked (a family-internal transfer, a move between
    // the family's accounts, a possible duplicate): the row is imported only when ticked.
    bool internalTicked = false;
    // A refund listed as income: stays 收入, marked 退款.
    bool refund = false;
    // A row of a payment service's bill: its category is chosen from the family's list. (Beside
    // the other flags, where it takes no room of its own.)
    bool billRow = false;

    // Left unticked for the user to decide: imported only once ticked.
    bool isProposal() const { return internalTransfer || !transferReason.isEmpty() || !duplicateOf.isEmpty(); }
};

// One copy of each text that many rows of an import hold (a category, a date, a shop's name, "支出"),
// the rows sharing it: a row's texts are its largest cost after its fixed size, and most of them
// repeat from row to row.
class SharedTexts {
public:
    QString operator()(const QString& text)
    {
        if (text.isEmpty())
            return text; // null or empty as it was: a null text is stored as NULL
        const auto found = m_texts.constFind(text);
        return found != m_texts.constEnd() ? *found : *m_texts.insert(text);
    }

private:
    QSet<QString> m_texts;
};

// Whose a bill is, as the bill itself names its holder.
struct BillHolder {
    // The file, as the user knows it ("账单.zip/账单.csv").
    QString file;
    // WeChat's 微信昵称, Alipay's 姓名.
    QString name;
    // Alipay's 支付宝账户 (账号 in the older layout).
    QString account;
    // The family member the holder belongs to, once known; empty when not yet.
    QString member {};
    // For a platform's export or a bank's statement: what the file is ("工商银行借记卡明细"), and
    // the first and last day of its rows ("2026/3/8 至 2026/3/21"); empty for the payment bills.
    QString kind {};
    QString period {};
};

struct Source {
    // What the file was recognised as ("支付宝账单", "微信支付账单"); empty for a plain CSV.
    QString title;
    // The file's own counts and sums where it states them (a bill's header lines), as shown to the user.
    QStringList ownSummary;
    // The holder of each bill that names one, in the order of the files.
    std::vector<BillHolder> holders;
    std::vector<Row> rows;
};

} // namespace importrows
