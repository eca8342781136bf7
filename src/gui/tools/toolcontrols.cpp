/*
 * Builds the tools tabs' fixed-position controls, each owned by its parent; labelFor also gives
 * the label's text to its buddy as accessible name, so both carry the same words.
 */
#include "gui/tools/toolcontrols.h"

#include <QLabel>
#include <QPushButton>

QLabel* labelFor(QWidget* buddy, const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

QPushButton* namedButton(const QString& text, const char* name, const QRect& geometry, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setGeometry(geometry);
    return result;
}
