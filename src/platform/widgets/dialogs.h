#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace platform {

// Everything a message box is asked to show; tests read it to answer boxes without a person.
struct BoxRequest {
    enum class Buttons { Ok, YesNo };
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Buttons buttons = Buttons::Ok;
    // The text can be selected and copied (an address to paste elsewhere).
    bool selectableText = false;
};

enum class BoxAnswer { Ok, Yes, No };

using BoxHandler = std::function<BoxAnswer(const BoxRequest&)>;

// Replaces how boxes are shown (tests); an empty handler restores the real QMessageBox.
void setBoxHandler(BoxHandler handler);

// Shows one box through the current handler and waits for its answer. A real box stands above
// every window of the program, those that stay on top included, takes the focus, and is wide
// enough for its title.
BoxAnswer showBox(const BoxRequest& request);

// The application's title: the caption of plain and error boxes.
QString applicationTitle();

// A plain message: the text, one "OK" button, no icon, the application's title.
void showMessage(const QString& text);

// The error box of the default handler: error icon, the application's title, the rule's ".".
void showErrorBox(const QString& message);

// The standard confirmation "Confirm" with "&Yes" (default) and "&No"; true on Yes.
bool confirm(const QString& text);

// A box or dialog opened under a window that stays on top (the record editor) would sit hidden
// behind it, and the program would look frozen: the window stays on top as well where one does,
// belongs to the window it must stand above, and takes the focus once shown. Called just before
// it is shown.
void standAboveTheProgram(QWidget& window);

// The window a box or dialog of the program must stand above: the active window when it is the
// program's, else the program's window that stays on top; a window that stays on top (the record
// editor, the delete confirmation) wins over one that does not. Null when none is shown.
QWidget* windowToStandAbove();

} // namespace platform
