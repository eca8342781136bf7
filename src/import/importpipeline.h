#pragma once

#include "import/importrows.h"
#include "import/importtable.h"
#include "import/memberfiling.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Database;
}

// The import from the files a user chose or dropped to the rows its preview shows: every file as
// tables of cells, the tables as rows (a bill recognised, or the ledger's own columns), each bill's
// rows filed under its holder's member and the family's categories, every row checked against the
// ledger. One path for
// the tools page, a drop on the window, the tests, the benchmarks and the fuzz targets. No window
// code: a password is asked for through a callback.
namespace importpipeline {

// Far more than any household's ledger; a larger file would not fit in memory once decoded.
constexpr qint64 kLargestFile = 256 * 1024 * 1024;

// One file chosen for import: its name as the user knows it, and where it is or its bytes.
struct ChosenFile {
    QString name;
    // Read when its turn comes, so that only one file's bytes are held at a time; empty when
    // `bytes` are given.
    QString path;
    QByteArray bytes;

    // The file at `path`, named by its file name.
    static ChosenFile atPath(const QString& path);
};

// What the preview shows and the write takes.
struct Prepared {
    // The rows, each with its verdict and a bill row's category and its basis; the files' titles,
    // own sums and holders.
    importrows::Source source;
    // The family's list that the bill rows' categories come from (empty when it could not be
    // read and no row is a bill row).
    QStringList categories;
    // The family's members and the ledger's moments that the bills' rows were filed against.
    memberfiling::Family family;
};

// The family's category list. Only a bill needs it: when no row is a bill row, a list that
// cannot be read (a throw of platform::Error) leaves the categories empty.
using CategoryList = std::function<QStringList()>;

// Reads `files` in their order into one preview's rows, against the entries and names of `ledger`.
// Nothing when the user gave up a password question (nothing of any file is kept). Throws
// platform::Error with the reason when a file cannot be read or imported at all.
std::optional<Prepared> prepareImport(const std::vector<ChosenFile>& files, const platform::Database& ledger,
                                      const CategoryList& categories,
                                      const importtable::PasswordPrompt& askPassword = {});

} // namespace importpipeline
