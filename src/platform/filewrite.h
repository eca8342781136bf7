#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Throws Error "Cannot create file "<path>". <reason>" when `path` is a folder or a file that may
// not be written (no write bits, so root is refused too): a replacement must not go there.
void checkReplaceable(const QString& path);

// Puts `bytes` at `path` in one step: they go to a temporary file in the same folder, are read
// back and compared, and only then does that file replace the target. On any failure the target
// is as it was and no temporary file is left. A target without write bits is refused, even for
// root. Throws Error "Cannot create file "<path>". <reason>".
void writeFileSafely(const QString& path, const QByteArray& bytes);

} // namespace platform
