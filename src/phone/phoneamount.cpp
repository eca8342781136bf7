#include "phone/phoneamount.h"

namespace phone {

std::optional<qint64> fenOf(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.startsWith(u'¥') || text.startsWith(u'￥'))
        text = text.mid(1).trimmed();
    const qsizetype point = text.indexOf(u'.');
    const QString yuan = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (yuan.isEmpty() || yuan.size() > 9 || fraction.size() > 2 || (point >= 0 && fraction.isEmpty()))
        return std::nullopt;
    qint64 fen = 0;
    for (const QChar c : yuan) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        fen = fen * 10 + (c.unicode() - u'0');
    }
    qint64 cents = 0;
    for (int i = 0; i < 2; ++i) {
        const QChar c = i < fraction.size() ? fraction.at(i) : QChar(u'0');
        if (c < u'0' || c > u'9')
            return std::nullopt;
        cents = cents * 10 + (c.unicode() - u'0');
    }
    return fen * 100 + cents;
}

qint64 roundedYuan(qint64 fen)
{
    return (fen + 50) / 100;
}

QString fenText(qint64 fen)
{
    return QString::number(fen / 100) + u'.' + QString::number(fen % 100).rightJustified(2, u'0');
}

} // namespace phone
