#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// One ledger entry's values, as stored: the row of table `data` without its 编号. The design's six
// values come first; the family member whose entry it is follows (empty: not set), then the
// account it was paid from or into and, for a 转账, the account it went to.
struct Entry {
    QString itemName;
    QString category;
    QString dateText;
    QString kind;
    QString amount;
    QString remark;
    QString member {};
    // The family's account the money left or reached (empty: not set), and for a 转账 the account
    // it went to.
    QString account {};
    QString toAccount {};
    // The exact amount in fen where it is known; kept beside `data` in table `amount_fen`.
    std::optional<qint64> fen {};

    // The values in the order of ledgerschema::entryColumns(); the fen is not among them.
    QStringList values() const
    {
        return {itemName, category, dateText, kind, amount, remark, member, account, toAccount};
    }
    // The entry of the values in that order; missing values are empty, and it has no fen.
    static Entry fromValues(const QStringList& values)
    {
        return {values.value(0), values.value(1), values.value(2), values.value(3), values.value(4),
                values.value(5), values.value(6), values.value(7), values.value(8)};
    }

    friend bool operator==(const Entry& a, const Entry& b) { return a.values() == b.values() && a.fen == b.fen; }
    friend bool operator!=(const Entry& a, const Entry& b) { return !(a == b); }
};
