#include "platform/core/textfile.h"

#include "platform/core/errors.h"
#include "platform/core/filewrite.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The Unicode forms a list file may be in, in the order their marks are tried.
struct UnicodeForm {
    TextEncoding encoding;
    QByteArrayView mark;
    QStringConverter::Encoding qtEncoding;
};

constexpr std::array<UnicodeForm, 3> kUnicodeForms {{
    {TextEncoding::Utf8, "\xEF\xBB\xBF", QStringConverter::Utf8},
    {TextEncoding::Utf16LE, "\xFF\xFE", QStringConverter::Utf16LE},
    {TextEncoding::Utf16BE, "\xFE\xFF", QStringConverter::Utf16BE},
}};

const UnicodeForm* unicodeForm(TextEncoding encoding)
{
    const auto found = std::find_if(kUnicodeForms.begin(), kUnicodeForms.end(),
                                    [encoding](const UnicodeForm& form) { return form.encoding == encoding; });
    return found == kUnicodeForms.end() ? nullptr : &*found;
}

constexpr char kCodePage[] = "CP936";
// What Alipay's bills are written in: code page 936 and, in four bytes each, every character it
// lacks (an emoji or a rare character in a name).
constexpr char kGb18030[] = "GB18030";
// QString's own storage order, so iconv's output can be taken over as it is.
constexpr const char* kNativeUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

// One iconv conversion; closed when it goes out of scope.
class Iconv {
public:
    Iconv(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Iconv()
    {
        if (isOpen())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool isOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` until it is used up or a sequence is rejected, appending to `out`.
    // Returns false with `in` at the rejected sequence (never empty then).
    bool convert(QByteArrayView& in, QByteArray& out)
    {
        if (!isOpen())
            return in.isEmpty();
        std::array<char, 16384> buffer;
        // iconv takes a non-const input pointer but never writes through it.
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = size_t(in.size());
        bool complete = true;
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            size_t outLeft = buffer.size();
            const size_t converted = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            out.append(buffer.data(), outPtr - buffer.data());
            if (converted == size_t(-1) && err != E2BIG) {
                complete = false;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
                break;
            }
        }
        in = QByteArrayView(inPtr, qsizetype(inLeft));
        return complete || in.isEmpty();
    }

private:
    iconv_t m_cd;
};

QString decodeAnsi(QByteArrayView bytes, const char* codePage = kCodePage)
{
    // Without the code page tables every byte is undecodable; reading still must not fail.
    Iconv converter(kNativeUtf16, codePage);
    QByteArray utf16;
    utf16.reserve(bytes.size() * 2);
    const char16_t replacement = QChar::ReplacementCharacter;
    while (!converter.convert(bytes, utf16)) {
        utf16.append(reinterpret_cast<const char*>(&replacement), sizeof replacement);
        bytes = bytes.sliced(1);
    }
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / qsizetype(sizeof(char16_t)));
}

QByteArray encodeAnsi(const QString& text)
{
    Iconv converter(kCodePage, kNativeUtf16);
    if (!converter.isOpen())
        throw Error(QStringLiteral("Code page 936 is not available: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray out;
    out.reserve(text.size() * 2);
    QByteArrayView in(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    while (!converter.convert(in, out)) {
        // One "?" for each character the code page lacks; a surrogate pair is one character.
        const qsizetype at = text.size() - in.size() / qsizetype(sizeof(char16_t));
        const bool pair = at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate();
        out.append('?');
        in = in.sliced(std::min(in.size(), qsizetype(pair ? 4 : 2)));
    }
    return out;
}

// Lines end at CR LF, lone CR or lone LF; a break at the very end opens no further line.
QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toString());
    return lines;
}

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

Error cannotOpen(const QString& path, const QString& reason)
{
    return Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

} // namespace

TextLines decodeTextLines(const QByteArray& bytes)
{
    TextLines result;
    QByteArrayView body(bytes);
    const UnicodeForm* form = nullptr;
    for (const UnicodeForm& candidate : kUnicodeForms) {
        if (body.startsWith(candidate.mark)) {
            form = &candidate;
            result.encoding = candidate.encoding;
            body = body.sliced(candidate.mark.size());
            break;
        }
    }

    QString text;
    if (form) {
        // Stateless: a sequence cut off at the end reads as U+FFFD instead of vanishing.
        // A second mark is text (U+FEFF) and must survive a round trip.
        QStringDecoder decoder(form->qtEncoding,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(body);
    } else {
        text = decodeAnsi(body);
    }
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    result.lines = splitLines(text);
    return result;
}

QString decodeForeignText(const QByteArray& bytes)
{
    QByteArrayView body(bytes);
    for (const UnicodeForm& form : kUnicodeForms) {
        if (body.startsWith(form.mark)) {
            QStringDecoder decoder(form.qtEncoding, QStringDecoder::Flag::Stateless);
            return decoder.decode(body.sliced(form.mark.size()));
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return decodeAnsi(body, kGb18030);
}

QByteArray encodeTextLines(const QStringList& lines, TextEncoding encoding)
{
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = lines.join(lineBreak);
    if (!lines.isEmpty())
        text += lineBreak;

    const UnicodeForm* form = unicodeForm(encoding);
    if (!form)
        return encodeAnsi(text);
    QStringEncoder encoder(form->qtEncoding, QStringEncoder::Flag::Stateless);
    QByteArray bytes = form->mark.toByteArray();
    bytes += QByteArray(encoder.encode(text));
    return bytes;
}

TextLines readTextLines(const QString& path)
{
    // QFile refuses a folder in words of its own; the user sees the system's.
    if (QFileInfo(path).isDir())
        throw cannotOpen(path, systemText(EISDIR));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen(path, file.errorString());
    return decodeTextLines(bytes);
}

void writeTextLines(const QString& path, const QStringList& lines, TextEncoding encoding)
{
    const QByteArray bytes = encodeTextLines(lines, encoding);

    // The category file's failures name the system's reason only.
    SafeWriteOptions options;
    options.readBack = false;
    writeFileSafely(path, bytes, options);
}

} // namespace platform
