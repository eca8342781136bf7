#pragma once

#include "gui/mainwindowhooks.h"
#include "ledger/ledgerundo.h"

#include <QObject>

class QWidget;

// Ctrl+Z on the main window: takes back the newest change of the ledger made since the program
// started. Where the focus is in a text box, Ctrl+Z takes back typing there, as everywhere.
class UndoShortcut : public QObject {
    Q_OBJECT
public:
    UndoShortcut(QWidget* window, UndoHistory& history, MainWindowHooks hooks);

    const UndoHistory& history() const { return m_history; }

    // The shortcut's handler: one undo, then the full refresh; panel 4 says what was taken back.
    // A refused undo is told in a message box and changes nothing.
    void undoLastChange();

private:
    UndoHistory& m_history;
    MainWindowHooks m_hooks;
};
