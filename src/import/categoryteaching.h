#pragma once

#include "import/categoryproposer.h"

#include <QHash>
#include <QString>

#include <optional>

// What a family taught the category proposals beyond the shipped knowledge, kept beside its
// ledger: its own words ("类别词语.txt", in the knowledge file's format, written by the family) and
// the concept it chose for a category ("类别概念.txt", one "类别=概念" a line, written by the
// category editor). No window code.
namespace categoryteaching {

QString wordsFileName();
QString choicesFileName();

struct Teaching {
    // The shipped knowledge with the family's words; empty where the family has none.
    std::optional<categoryproposer::Knowledge> extended;
    // The concept each category was tied to by the family's own choice.
    QHash<QString, QString> chosen;

    const categoryproposer::Knowledge& knowledge() const
    {
        return extended ? *extended : categoryproposer::shippedKnowledge();
    }
};

// Reads both files in `folder` (ending in its separator); a missing file teaches nothing. Throws
// platform::Error when one cannot be read, or names the line of the words file it cannot read.
Teaching read(const QString& folder);

// Keeps the family's choice of `concept` for `category` in the choices file of `folder`, in one
// safe write; an empty concept forgets the choice. Throws platform::Error when it cannot be written.
void choose(const QString& folder, const QString& category, const QString& concept);

} // namespace categoryteaching
