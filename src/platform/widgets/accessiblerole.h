#pragma once

#include <QAccessible>

struct QMetaObject;

namespace platform {

// Makes every window of this class report `role` to assistive technology. Qt gives a window that
// is a plain QWidget the role of a client area, so a screen reader would not present it as a
// window, nor read a confirmation's question as a dialog's text. Call it before the window's
// first accessibility query, that is before setupUi.
void setWindowRole(const QMetaObject& windowClass, QAccessible::Role role);

} // namespace platform
