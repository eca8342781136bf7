/*
 * Gives a program window its title bar, fixed size, icon, fitted labels and a centred place on the
 * screen.
 */
#include "gui/formwindow.h"

#include "platform/widgets/fitfont.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>

void setUpFormWindow(QWidget* form, const QSize& clientSize, Qt::WindowFlags titleFlags)
{
    // CustomizeWindowHint makes only the listed title hints and buttons show.
    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | titleFlags);
    form->setFixedSize(clientSize);

    QIcon icon;
    icon.addFile(QStringLiteral(":/kestrilan16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/kestrilan.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/kestrilan256.png"), QSize(256, 256));
    form->setWindowIcon(icon);

    platform::growLabelsToFont(form);

    // The window is centred in the primary screen's available area; with no primary screen it
    // keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - QPoint(clientSize.width() / 2, clientSize.height() / 2));
}
