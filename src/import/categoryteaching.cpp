/*
 * Reads and writes what a family added to the category proposals in a ledger folder. read builds
 * knowledge from the shipped knowledge plus the words file, and a category-to-concept map from the
 * choices file. choose rereads the choices file, changes one entry and writes the whole file back.
 * A file that does not exist gives nothing; one that exists but cannot be opened throws
 * platform::Error.
 */
#include "import/categoryteaching.h"

#include "platform/core/errors.h"
#include "platform/core/filewrite.h"
#include "platform/core/textfile.h"

#include <QFile>
#include <QFileInfo>

namespace categoryteaching {

namespace {

using namespace Qt::StringLiterals;

// The text of a file the family may have written with any editor; nothing when there is none.
std::optional<QString> readIfThere(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(u"不能读取文件 \""_s + path + u"\": "_s + file.errorString());
    return platform::decodeForeignText(file.readAll());
}

QHash<QString, QString> choicesOf(const QString& text)
{
    QHash<QString, QString> chosen;
    for (const QString& line : text.split(u'\n')) {
        // A category's name may hold "=", a concept's never does: the last one parts them.
        const qsizetype at = line.lastIndexOf(u'=');
        // A line with no "=" gives -1, and "=x" gives 0, which would be an empty category; both
        // are skipped.
        if (at <= 0)
            continue;
        // The category is kept as written, untrimmed. A later line for the same category replaces
        // an earlier one.
        const QString category = line.first(at);
        const QString concept = line.sliced(at + 1).trimmed();
        // A line such as "x=" is dropped, just as choose forgets a choice for an empty concept.
        if (!concept.isEmpty())
            chosen.insert(category, concept);
    }
    return chosen;
}

} // namespace

QString wordsFileName()
{
    return u"类别词语.txt"_s;
}

QString choicesFileName()
{
    return u"类别概念.txt"_s;
}

Teaching read(const QString& folder)
{
    Teaching teaching;
    if (const auto words = readIfThere(folder + wordsFileName()))
        teaching.extended = categoryproposer::extendedKnowledge(categoryproposer::shippedKnowledge(), *words, wordsFileName());
    if (const auto choices = readIfThere(folder + choicesFileName()))
        teaching.chosen = choicesOf(*choices);
    return teaching;
}

void choose(const QString& folder, const QString& category, const QString& concept)
{
    const QString path = folder + choicesFileName();
    // A missing file starts from an empty map, so the first choice creates the file.
    QHash<QString, QString> chosen = choicesOf(readIfThere(path).value_or(QString()));
    if (concept.isEmpty())
        chosen.remove(category);
    else
        chosen.insert(category, concept);
    QStringList categories = chosen.keys();
    // Sorting keeps the written file the same for the same choices, whatever order the hash holds
    // them in.
    categories.sort();
    QString text;
    for (const QString& each : categories)
        text += each + u'=' + chosen.value(each) + u'\n';
    platform::writeFileSafely(path, text.toUtf8());
}

} // namespace categoryteaching
