#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// What the tools page's tabs build their controls with: a label placed beside the control it names
// (which is also the control's accessible name), and a button with its object name.
QLabel* labelFor(QWidget* buddy, const QString& text, const QRect& geometry, QWidget* parent);
QPushButton* namedButton(const QString& text, const char* name, const QRect& geometry, QWidget* parent);
