#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to a temporary file beside the target, reads them back, then renames it over
// the target: a failed write leaves no partial file and the old one as it was. A target that is a
// folder or has no write permission is refused, even for root. Throws platform::Error.
void writeFileSafely(const QString& path, const QByteArray& bytes);
