#pragma once

#include <QPushButton>
#include <QString>

#include <functional>

// "备份到…" beside "备份": the same consistent copy of the ledger that "备份" makes, written into a
// folder the user chooses (a USB stick, a network share) under the same name, so that the family
// keeps a copy away from the computer it protects. A file already there is replaced only after
// asking; the outcome is said in the words of "备份".
class BackupToFolderButton : public QPushButton {
    Q_OBJECT
public:
    // What the button needs of the main window, handed over by it.
    struct Window {
        // The backup's name text as "备份" takes it ("2026/12/17_BAK_" on the day).
        std::function<QString()> nameText;
        // Runs after a copy was written (the program folder's list of backups may show it).
        std::function<void()> written;
    };

    BackupToFolderButton(Window window, QWidget* parent);

    // Asks for the folder, then writes the copy there.
    void backUp();

private:
    Window m_window;
    // The folder chosen last, proposed again.
    QString m_folder;
};
