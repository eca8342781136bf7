#include "gui/undoshortcut.h"

#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

#include <utility>

namespace {

// A box that takes typing: Ctrl+Z there belongs to the text, even where the box is read-only.
bool isTextBox(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* box = qobject_cast<const QComboBox*>(widget);
    return box && box->isEditable();
}

} // namespace

UndoShortcut::UndoShortcut(QWidget* window, UndoHistory& history, MainWindowHooks hooks)
    : QObject(window)
    , m_history(history)
    , m_hooks(std::move(hooks))
{
    auto* shortcut = new QShortcut(QKeySequence::Undo, window);
    shortcut->setObjectName(QStringLiteral("undoShortcut"));
    platform::bindHandler(shortcut, &QShortcut::activated, this, &UndoShortcut::undoLastChange);
}

void UndoShortcut::undoLastChange()
{
    if (isTextBox(QApplication::focusWidget()))
        return;
    if (m_history.isEmpty()) {
        m_hooks.report(QStringLiteral("没有可以撤销的更改"));
        return;
    }
    QString done;
    try {
        done = m_history.undoLast();
    } catch (const UndoRefused& refused) {
        platform::showMessage(refused.message());
        return;
    }
    // The undo is in the ledger whatever the refresh meets (an old entry's unreadable amount): its
    // failure is shown, and what was undone still is.
    platform::runGuarded(m_hooks.refresh);
    m_hooks.report(done);
}
