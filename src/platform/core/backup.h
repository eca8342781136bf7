#pragma once

#include <QString>

namespace platform {

// The backup's file name for a name text: "/" and "\" become "-", then ".mdb" is appended,
// so a date text such as "2026/12/16_BAK_" or a typed "../" can never lead out of the
// program folder or into sub-folders.
QString backupFileName(const QString& nameText);

// Writes a whole, consistent copy of the SQLite database at sourcePath to targetPath, even
// while other connections hold the source open. True only when the new copy is complete at
// the target; false otherwise, with any earlier file at targetPath left exactly as it was and
// no temporary file left behind. A missing source is never created.
bool backupDatabase(const QString& sourcePath, const QString& targetPath) noexcept;

// What a backup that may not replace anything came to.
enum class NewBackup { Written, Exists, Failed };

// As backupDatabase, but only where nothing is at targetPath yet: an existing file or folder
// there is never touched (Exists), even one that appears while the copy is being made.
NewBackup backupDatabaseAsNew(const QString& sourcePath, const QString& targetPath) noexcept;

} // namespace platform
