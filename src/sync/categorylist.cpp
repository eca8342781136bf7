#include "sync/categorylist.h"

#include "platform/core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace syncing::categorylist {

namespace {

const QString& placeField()
{
    static const QString field = QStringLiteral("顺序");
    return field;
}

const QString& linesField()
{
    static const QString field = QStringLiteral("列表");
    return field;
}

QString idOf(const QString& category)
{
    return QString(kindLetter(Kind::Category)) + u':' + category;
}

// The whole list, its empty lines and its order, as one shared thing. No line of the file holds a
// line break, so no category has this id.
const QString& listId()
{
    static const QString id = idOf(QStringLiteral("\n"));
    return id;
}

// Each line followed by a line break: an empty list and a list of one empty line differ.
QString encodeLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

QStringList decodeLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    return lines;
}

// The list as the shared state gives it: the last list shared whole, without the categories
// removed since, then the categories added since that it lacks, in the order of their places.
// Only the state decides it, so every computer that knows the same state shows the same list.
QStringList sharedList(const std::vector<SharedObject>& objects)
{
    QSet<QString> gone;
    std::vector<const SharedObject*> live;
    const SharedObject* whole = nullptr;
    for (const SharedObject& object : objects) {
        if (object.id == listId())
            whole = &object;
        else if (object.deleted())
            gone.insert(object.id.mid(2));
        else if (object.fields.contains(placeField()))
            live.push_back(&object);
    }
    QStringList lines;
    if (whole) {
        for (const QString& line : decodeLines(whole->value(linesField()))) {
            if (!gone.contains(line))
                lines.append(line);
        }
    }
    std::sort(live.begin(), live.end(), [](const SharedObject* a, const SharedObject* b) {
        const int placeA = a->value(placeField()).toInt();
        const int placeB = b->value(placeField()).toInt();
        return placeA != placeB ? placeA < placeB : a->id < b->id;
    });
    const QSet<QString> present(lines.cbegin(), lines.cend());
    for (const SharedObject* object : live) {
        if (!present.contains(object->id.mid(2)))
            lines.append(object->id.mid(2));
    }
    return lines;
}

} // namespace

QString path(const QString& ledgerPath)
{
    return QFileInfo(ledgerPath).absoluteDir().filePath(QStringLiteral("XMLB.txt"));
}

void logChanges(platform::StatementCache& sql, const QString& file, const Send& send)
{
    if (!QFileInfo(file).isFile())
        return;
    std::vector<SharedObject> objects = loadAll(sql, Kind::Category);
    const QStringList lines = platform::readTextLines(file).lines;
    // A file just as the shared state makes it holds no change of this computer's: a list that a
    // merge wrote is not sent back, where it could undo a newer list of another computer.
    const bool asShared = !objects.empty() && lines == sharedList(objects);
    SharedObject whole;
    QMap<QString, SharedObject> known;
    for (SharedObject& object : objects) {
        if (object.id == listId())
            whole = std::move(object);
        else
            known.insert(object.id.mid(2), std::move(object));
    }
    QSet<QString> listed;
    for (int place = 0; place < lines.size(); ++place) {
        const QString& category = lines.at(place);
        if (category.isEmpty() || listed.contains(category))
            continue;
        listed.insert(category);
        SharedObject object = known.take(category);
        if (object.id.isEmpty()) {
            object.id = idOf(category);
            object.kind = Kind::Category;
        } else if (!object.deleted()) {
            continue;
        }
        send(object, {{placeField(), place}, {LogRecord::deletedField, false}});
        saveObject(sql, object);
    }
    for (SharedObject& object : known) {
        if (object.deleted())
            continue;
        send(object, {{LogRecord::deletedField, true}});
        saveObject(sql, object);
    }
    if (asShared)
        return;
    if (whole.id.isEmpty()) {
        whole.id = listId();
        whole.kind = Kind::Category;
    }
    send(whole, {{linesField(), encodeLines(lines)}});
    saveObject(sql, whole);
}

bool writeFromState(platform::StatementCache& sql, const QString& file)
{
    const std::vector<SharedObject> objects = loadAll(sql, Kind::Category);
    if (objects.empty())
        return false;
    const platform::TextLines list = QFileInfo(file).isFile() ? platform::readTextLines(file) : platform::TextLines{};
    const QStringList lines = sharedList(objects);
    if (lines == list.lines)
        return false;
    platform::writeTextLines(file, lines, list.encoding);
    return true;
}

} // namespace syncing::categorylist
