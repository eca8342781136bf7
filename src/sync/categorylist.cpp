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

QString idOf(const QString& category)
{
    return QString(kindLetter(Kind::Category)) + u':' + category;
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
    QMap<QString, SharedObject> known;
    for (SharedObject& object : loadAll(sql, Kind::Category))
        known.insert(object.id.mid(2), std::move(object));
    QSet<QString> listed;
    const QStringList lines = platform::readTextLines(file).lines;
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
}

bool writeFromState(platform::StatementCache& sql, const QString& file)
{
    const std::vector<SharedObject> objects = loadAll(sql, Kind::Category);
    if (objects.empty())
        return false;
    platform::TextLines list = QFileInfo(file).isFile() ? platform::readTextLines(file) : platform::TextLines{};
    QSet<QString> gone;
    std::vector<const SharedObject*> live;
    for (const SharedObject& object : objects) {
        if (object.deleted())
            gone.insert(object.id.mid(2));
        else if (object.fields.contains(placeField()))
            live.push_back(&object);
    }
    QStringList lines;
    for (const QString& line : std::as_const(list.lines)) {
        if (!gone.contains(line))
            lines.append(line);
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
    if (lines == list.lines)
        return false;
    platform::writeTextLines(file, lines, list.encoding);
    return true;
}

} // namespace syncing::categorylist
