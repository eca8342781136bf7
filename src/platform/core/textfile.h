#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// How a list file is stored. Ansi is the system code page of the program's home platform,
// code page 936 (GBK); the other three are told apart by their byte-order marks.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct TextLines {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Picks the encoding from the byte-order mark (none: Ansi) and splits the text at CR LF,
// lone CR or lone LF; the text ends at its first U+0000. Bytes that cannot be decoded
// read as U+FFFD, so this never fails.
TextLines decodeTextLines(const QByteArray& bytes);

// The whole text of a file that comes from elsewhere (an import): the byte-order mark decides;
// without one, text that is valid UTF-8 reads as UTF-8, anything else as GB18030 (code page 936
// and the characters it lacks, as Alipay writes its bills). Line
// breaks stay as they are. Bytes that cannot be decoded read as U+FFFD, so this never fails.
QString decodeForeignText(const QByteArray& bytes);

// The mark of the encoding (none for Ansi), then every line followed by CR LF. Characters
// that code page 936 cannot hold are written as "?".
QByteArray encodeTextLines(const QStringList& lines, TextEncoding encoding);

// Throws Error "Cannot open file "<path>". <system text>".
TextLines readTextLines(const QString& path);

// Replaces the file in one step, so a failed write leaves the old content as it was.
// Throws Error "Cannot create file "<path>". <system text>"; a target without write
// permission is refused, even for root.
void writeTextLines(const QString& path, const QStringList& lines, TextEncoding encoding);

} // namespace platform
