#pragma once

#include <memory>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TfrmdataBase;
class LedgerSession;

// The program's windows, created once in their fixed order; each global reference is set before
// that window's FormCreate runs, and cleared when the set is destroyed (in reverse order).
class WindowSet {
public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // True when the start failed: the program then ends without entering the event loop.
    bool terminateRequested() const;

    TForm1& mainWindow() const { return *m_form1; }

private:
    // First: the ledger's read starts before the windows are built, and it outlives them.
    std::unique_ptr<LedgerSession> m_session;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TfrmdataBase> m_dataBase;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
};

// Gives the whole application its look: the style sheet and the font, before any window exists.
void applyApplicationStyle();
