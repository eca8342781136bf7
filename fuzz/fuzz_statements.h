// What the .xls and PDF statement targets share: cells chosen by the input from a statement's own
// words and from raw bytes, and the damage done to a file made of them.
#pragma once

#include "fuzzinput.h"

#include <QString>
#include <QStringList>

namespace fuzzstatements {

// A cell: a word a statement holds, a number, a date, or up to 12 characters of the input.
inline QString cell(fuzzsupport::Input& input)
{
    static const char16_t* const words[] = {u"交易日期", u"摘要", u"交易金额", u"账户余额", u"币别", u"人民币",
                                            u"美元", u"还款", u"消费", u"余额宝", u"-25.00", u"+1,000.00",
                                            u"20260309", u"2026-03-09", u"12/29", u"借 Dr", u"贷 Cr", u"卡号: 6217000000009876"};
    switch (input.upTo(3)) {
    case 0: return QString::fromUtf16(words[input.upTo(int(std::size(words)) - 1)]);
    case 1: return QString::number(input.word() - 32768) + u'.' + QString::number(input.upTo(99));
    case 2: return QString();
    default: {
        QString text;
        for (int n = input.upTo(12); n > 0; --n) {
            const char16_t c = char16_t(input.word());
            // Surrogates alone are no text a writer would put in a file.
            text.append(QChar((c >= 0xD800 && c < 0xE000) || c >= 0xFFF0 ? u'?' : c == 0 ? u' ' : c));
        }
        return text;
    }
    }
}

// Damage as files meet it in the field: cut short, bytes overwritten, a run repeated.
inline QByteArray damaged(QByteArray bytes, fuzzsupport::Input& input)
{
    for (int n = input.upTo(3); n > 0 && !bytes.isEmpty(); --n) {
        const qsizetype at = qsizetype(input.word()) * 7 % bytes.size();
        switch (input.upTo(2)) {
        case 0: bytes.truncate(at); break;
        case 1: bytes[at] = char(input.byte()); break;
        default: bytes.insert(at, bytes.mid(at, input.upTo(64))); break;
        }
    }
    return bytes;
}

} // namespace fuzzstatements
