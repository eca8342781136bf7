#include "import/neutralrows.h"

#include <QStringList>

namespace neutralrows {

QString transferReason(const Facts& facts)
{
    const QString text = facts.counterparty + u' ' + facts.goods + u' ' + facts.type;
    const auto has = [&text](const char16_t* fragment) { return text.contains(QStringView(fragment)); };
    // Interest and fees are what the money earned or cost, even on a move between accounts.
    for (const char16_t* earned : {u"利息", u"结息", u"手续费", u"年费", u"服务费", u"滞纳金", u"违约金"}) {
        if (has(earned))
            return {};
    }
    if (has(u"信用卡还款") || (has(u"信用卡") && has(u"还款")))
        return QStringLiteral("信用卡还款");
    if (has(u"白条") && has(u"还款"))
        return QStringLiteral("白条还款");
    if (has(u"月付") && has(u"还款"))
        return QStringLiteral("月付还款");
    if (has(u"花呗") && has(u"还款"))
        return QStringLiteral("花呗还款");
    if (facts.creditStatement && has(u"还款"))
        return QStringLiteral("信用卡还款");
    if (has(u"余额宝"))
        return QStringLiteral("余额宝");
    if (has(u"零钱通"))
        return QStringLiteral("零钱通");
    if (has(u"基金") || has(u"理财"))
        return QStringLiteral("基金");
    if (has(u"零钱提现") || has(u"零钱充值") || has(u"余额提现") || has(u"余额充值"))
        return QStringLiteral("零钱充值提现");
    if (has(u"取现") || has(u"取款") || has(u"ATM"))
        return QStringLiteral("取现");
    // His own account at another bank: the counterparty is the holder himself.
    const QString holder = facts.holderName.trimmed();
    if (!holder.isEmpty() && facts.counterparty.trimmed() == holder)
        return QStringLiteral("本人账户");
    return {};
}

} // namespace neutralrows
