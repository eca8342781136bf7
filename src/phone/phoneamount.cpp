#include "phone/phoneamount.h"

#include "ledger/ledgerrules.h"

namespace phone {

std::optional<qint64> fenOf(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.startsWith(u'¥') || text.startsWith(u'￥'))
        text = text.mid(1).trimmed();
    // A phone enters what was paid or received: no sign, and at most nine digits of yuan.
    if (text.startsWith(u'-') || text.indexOf(u'.') > 9 || (text.indexOf(u'.') < 0 && text.size() > 9))
        return std::nullopt;
    return ledgerrules::parseFen(text);
}

} // namespace phone
