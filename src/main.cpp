// Kestrilan: a household income and expense ledger.
#include "Unit1.h"
#include "windowset.h"

#include "platform/core/convert.h"
#include "platform/widgets/qttranslation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The program takes no command line: Qt sees only the program's own name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrilan"));
    // Lets a Wayland desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KESTRILAN_APP_ID));
    // Dates and Qt's own widgets follow the interface's locale, not the computer's: the ledger
    // stores dates in that one form on every computer.
    QLocale::setDefault(platform::dateLocale());
    // Qt's own dialogs and menus speak the interface's language, not English.
    platform::installQtTranslation(app);

    const WindowSet windows;
    if (windows.terminateRequested())
        return 0;
    windows.mainWindow().show();
    return QApplication::exec();
}
