#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Puts `bytes` at `path` in one step: they go to a temporary file in the same folder, are read
// back and compared, and only then does that file replace the target. On any failure the target
// is as it was and no temporary file is left. A target without write bits is refused, even for
// root. Throws Error "Cannot create file "<path>". <reason>".
void writeFileSafely(const QString& path, const QByteArray& bytes);

} // namespace platform
