#include "platform/widgets/dialogs.h"

#include "platform/core/errors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

BoxHandler& boxHandler()
{
    static BoxHandler handler;
    return handler;
}

bool staysOnTop(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// The program's windows that the user can see now.
QWidgetList shownWindows()
{
    QWidgetList windows = QApplication::topLevelWidgets();
    windows.removeIf([](const QWidget* window) {
        const Qt::WindowType type = window->windowType();
        return !window->isWindow() || !window->isVisible() || window->isMinimized() || type == Qt::Popup
            || type == Qt::ToolTip || type == Qt::Desktop;
    });
    return windows;
}

// The window manager draws the title with its own font beside the frame's icon and buttons; a box
// as narrow as a short text ("您真的要退出吗") would cut its title off. That font is not known here:
// the room is made for a bold one of 15 pixels (11 points), the largest that desktops commonly use.
void makeRoomForTitle(QMessageBox& box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(font.pixelSize(), 15));
    else
        font.setPointSizeF(std::max(font.pointSizeF(), 11.0));
    // The frame's icon, its buttons and margins.
    constexpr int kFrameRoom = 160;
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kFrameRoom;
    // The box fixes its own size from its layout when it is shown: the room goes into the layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

BoxAnswer execMessageBox(const BoxRequest& request)
{
    QMessageBox box(request.icon, request.caption, request.text);
    if (request.selectableText)
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    if (request.buttons == BoxRequest::Buttons::YesNo) {
        yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    } else {
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    }
    makeRoomForTitle(box);
    standAboveTheProgram(box);
    box.exec();
    if (request.buttons == BoxRequest::Buttons::YesNo)
        return box.clickedButton() == yes ? BoxAnswer::Yes : BoxAnswer::No;
    return BoxAnswer::Ok;
}

} // namespace

void setBoxHandler(BoxHandler handler)
{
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

void standAboveTheProgram(QWidget& window)
{
    const QWidgetList windows = shownWindows();
    if (std::any_of(windows.begin(), windows.end(), staysOnTop))
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (QWidget* above = windowToStandAbove(); above && above != &window) {
        window.winId();
        if (QWindow* handle = window.windowHandle())
            handle->setTransientParent(above->windowHandle());
    }
    QPointer<QWidget> shown(&window);
    QMetaObject::invokeMethod(
        &window,
        [shown] {
            if (!shown)
                return;
            shown->raise();
            shown->activateWindow();
        },
        Qt::QueuedConnection);
}

QWidget* windowToStandAbove()
{
    const QWidgetList windows = shownWindows();
    QWidget* active = QApplication::activeWindow();
    if (active && !windows.contains(active))
        active = nullptr;
    const auto onTop = std::find_if(windows.begin(), windows.end(), staysOnTop);
    if (active && (staysOnTop(active) || onTop == windows.end()))
        return active;
    if (onTop != windows.end())
        return *onTop;
    return windows.isEmpty() ? nullptr : windows.first();
}

} // namespace platform
