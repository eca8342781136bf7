#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Throws Error "Cannot create file "<path>". <reason>" when `path` is a folder or a file that may
// not be written (no write bits, so root is refused too): a replacement must not go there.
void checkReplaceable(const QString& path);

// Puts new content at `path` in one step: `fill` writes it whole into a new, closed, empty file
// beside the target (its path given), then that file is synced, takes the place of the target by
// a rename, and the folder is synced so that the rename survives a power cut. The new file keeps
// an existing target's mode; a new target gets the user's default (0666 less the umask). On any
// failure the target is as it was and no new file is left. Failures are thrown as Error
// "Cannot create file "<path>". <reason>"; what `fill` throws goes on as it is.
void replaceFileSafely(const QString& path, const std::function<void(const QString& newPath)>& fill);

// As replaceFileSafely, but the new file takes `path` only while nothing is there: an existing file,
// folder or link at `path` is never replaced or touched. False when something is there (nothing
// is then written and no new file is left); other failures are thrown as replaceFileSafely throws
// them.
bool createFileSafely(const QString& path, const std::function<void(const QString& newPath)>& fill);

struct SafeWriteOptions {
    // Reads the written bytes back and compares them before they replace the target, with a
    // failure of its own words. Off, every failure names only the system's reason, as the
    // category file's messages do.
    bool readBack = true;
};

// Writes `bytes` to `path` through replaceFileSafely. A target without write bits is refused,
// even for root.
void writeFileSafely(const QString& path, const QByteArray& bytes, const SafeWriteOptions& options = {});

} // namespace platform
