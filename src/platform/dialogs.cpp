/*
 * Routes every message box through one replaceable handler. showBox calls the installed handler
 * when there is one, otherwise it runs a modal QMessageBox. showMessage, showErrorBox and confirm
 * build their requests on top of it.
 */
#include "dialogs.h"

#include "errors.h"

#include <QCoreApplication>
#include <QPushButton>

#include <utility>

namespace platform {

namespace {

BoxHandler& boxHandler()
{
    // One handler for the whole program, created on first use.
    static BoxHandler handler;
    return handler;
}

BoxAnswer execMessageBox(const BoxRequest& request)
{
    QMessageBox box(request.icon, request.caption, request.text);
    if (request.buttons == BoxRequest::Buttons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        // Escape, or any close that does not click Yes, answers No.
        return box.clickedButton() == yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return BoxAnswer::Ok;
}

} // namespace

void setBoxHandler(BoxHandler handler)
{
    // An empty handler makes showBox show the real box again.
    boxHandler() = std::move(handler);
}

BoxAnswer showBox(const BoxRequest& request)
{
    const BoxHandler& handler = boxHandler();
    return handler ? handler(request) : execMessageBox(request);
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

void showMessage(const QString& text)
{
    showBox({text, applicationTitle(), QMessageBox::NoIcon, BoxRequest::Buttons::Ok});
}

void showErrorBox(const QString& message)
{
    showBox({errorBoxText(message), applicationTitle(), QMessageBox::Critical, BoxRequest::Buttons::Ok});
}

bool confirm(const QString& text)
{
    const BoxRequest request{text, QStringLiteral("Confirm"), QMessageBox::Question, BoxRequest::Buttons::YesNo};
    return showBox(request) == BoxAnswer::Yes;
}

} // namespace platform
