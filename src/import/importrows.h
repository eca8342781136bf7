#pragma once

#include "ledger/entry.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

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
    // Why the row has its category: "以往记录", "相似记录", "账单分类", "常见商户", "默认",
    // "手动选择"; empty for a plain CSV.
    QString categoryBasis {};
    // A bill row's moment of trade; invalid for a plain CSV.
    QDateTime moment {};
    // The bill whose holder the row belongs to: an index into Source::holders; -1 for none.
    int holder = -1;
    // Proposed as money moving inside the family: imported only when ticked, and then stored with
    // the kind "家庭内部转账", which neither total counts.
    bool internalTransfer = false;
    bool internalTicked = false;
    // A row of a payment service's bill: its category is chosen from the family's list. (Beside
    // the other flags, where it takes no room of its own.)
    bool billRow = false;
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
