#pragma once

#include <QSize>
#include <Qt>

class QWidget;

// Gives one of the program's windows its frame: a title with the given buttons and flags, a fixed
// client size, the program's icon, labels grown to show the installed font, and a place in the
// middle of the screen.
void setUpFormWindow(QWidget* form, const QSize& clientSize, Qt::WindowFlags titleFlags);
