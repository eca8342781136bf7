/*
 * Splits a bill row's payment-method text into single methods and files each unfiled bill row
 * under the account its first method names. It also recognises rows that only move money between
 * the family's own accounts. fileUnderAccounts builds on methodsOf and accounts::accountForMethod;
 * movesBetweenOwnAccounts reads only the row's text fields.
 */
#include "import/accountfiling.h"

#include <QRegularExpression>

namespace accountfiling {

QStringList methodsOf(const QString& method)
{
    // The services join the ways of a combined payment with "&" (some exports with "、" or "+"),
    // and write "/" for none.
    static const QRegularExpression separators(QStringLiteral("[&＆+＋、,，;；]"));
    QStringList methods;
    for (QString part : method.split(separators, Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.startsWith(QStringLiteral("组合支付")))
            part = part.mid(4).trimmed();
        // "组合支付(零钱&…)" leaves its brackets around the parts.
        while (part.startsWith(u'(') || part.startsWith(u'（'))
            part = part.mid(1).trimmed();
        // A closing bracket is chopped only when closers outnumber openers, so "招商银行信用卡(1875)"
        // keeps its bracket while "零钱通)", left over from "组合支付(余额&零钱通)", loses it.
        if (part.count(u')') + part.count(u'）') > part.count(u'(') + part.count(u'（'))
            part.chop(1);
        part = part.trimmed();
        if (!part.isEmpty() && part != QStringLiteral("/"))
            methods.append(part);
    }
    return methods;
}

QStringList fileUnderAccounts(std::vector<importrows::Row>& rows, const std::vector<accounts::Account>& all)
{
    QStringList unknown;
    for (importrows::Row& row : rows) {
        // Rows that already have an account, or are no bill rows, stay as they are; a row with no
        // usable method gets no account and adds nothing to the result.
        if (!row.billRow || !row.account.isEmpty())
            continue;
        const QStringList methods = methodsOf(row.method);
        if (methods.isEmpty())
            continue;
        if (methods.size() > 1) {
            const QString note = QStringLiteral("组合支付, 记入第一种: ") + methods.front();
            row.remark = row.remark.isEmpty() ? note : row.remark + QStringLiteral("; ") + note;
        }
        // Only the first method is looked up; an unknown one is listed once, however many rows
        // name it.
        if (const std::optional<QString> account = accounts::accountForMethod(all, methods.front()))
            row.account = *account;
        else if (!unknown.contains(methods.front()))
            unknown.append(methods.front());
    }
    return unknown;
}

bool movesBetweenOwnAccounts(const importrows::Row& row)
{
    if (!row.billRow)
        return false;
    // The three texts are searched as one, so a keyword may stand in any of them.
    const QString said = row.billType + u' ' + row.goods + u' ' + row.counterparty;
    // A repayment of a card or of credit, however the bill words it ("花呗主动还款").
    if (said.contains(QStringLiteral("还款"))) {
        for (const QString& credit : {QStringLiteral("信用卡"), QStringLiteral("花呗"), QStringLiteral("白条")}) {
            if (said.contains(credit))
                return true;
        }
    }
    if (said.contains(QStringLiteral("零钱充值")) || said.contains(QStringLiteral("零钱提现")))
        return true;
    // Into or out of the services' own funds.
    for (const QString& fund : {QStringLiteral("余额宝"), QStringLiteral("零钱通")}) {
        if (said.contains(fund) && (said.contains(QStringLiteral("转入")) || said.contains(QStringLiteral("转出"))))
            return true;
    }
    return false;
}

} // namespace accountfiling
