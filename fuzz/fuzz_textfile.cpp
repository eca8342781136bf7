// Any bytes may sit in a list file: decoding must never crash, and what is written from the
// decoded lines must read back as those lines wherever the encoding can hold them.

#include "platform/core/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using platform::TextEncoding;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

qsizetype markSize(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return 2;
    case TextEncoding::Ansi:
        break;
    }
    return 0;
}

bool startsWithMark(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::TextLines first = platform::decodeTextLines(bytes);
    for (const QString& line : first.lines)
        check(!line.contains(u'\0') && !line.contains(u'\r') && !line.contains(u'\n'));

    const QByteArray written = platform::encodeTextLines(first.lines, first.encoding);
    check(first.lines.isEmpty() == (written.size() == markSize(first.encoding)));
    const platform::TextLines second = platform::decodeTextLines(written);

    if (first.encoding != TextEncoding::Ansi) {
        // The Unicode forms hold every character a decode can give, so nothing may change.
        check(second.encoding == first.encoding);
        check(second.lines == first.lines);
    } else if (!startsWithMark(written)) {
        // Code page 936 may turn characters into "?", but only once: the lines stay the same
        // in number, and writing what was read back gives the same bytes again.
        check(second.lines.size() == first.lines.size());
        check(platform::encodeTextLines(second.lines, TextEncoding::Ansi) == written);
    }
    return 0;
}
