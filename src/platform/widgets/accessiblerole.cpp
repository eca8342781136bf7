/*
 * Keeps a table from class name to accessibility role. The first registration installs a Qt
 * factory. For a widget whose exact class is in the table, that factory builds a QAccessibleWidget
 * with the stored role; for anything else it returns null, so Qt's own interfaces apply.
 */
#include "platform/widgets/accessiblerole.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace platform {

namespace {

QHash<QString, QAccessible::Role>& windowRoles()
{
    static QHash<QString, QAccessible::Role> roles;
    return roles;
}

QAccessibleInterface* windowInterface(const QString& className, QObject* object)
{
    // Only the window's own class: its subclasses and everything inside it keep Qt's interfaces.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const auto found = windowRoles().constFind(className);
    if (found == windowRoles().constEnd())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), found.value());
}

} // namespace

void setWindowRole(const QMetaObject& windowClass, QAccessible::Role role)
{
    QHash<QString, QAccessible::Role>& roles = windowRoles();
    // The factory is installed only when the table is still empty, so it is installed once;
    // entries are only ever added.
    if (roles.isEmpty())
        QAccessible::installFactory(&windowInterface);
    // Registering a class again replaces its role.
    roles.insert(QString::fromLatin1(windowClass.className()), role);
}

} // namespace platform
