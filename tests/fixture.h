#pragma once

#include "testcore.h"

#include "platform/widgets/dialogs.h"
#include "platform/widgets/filedialogs.h"
#include "windowset.h"

#include <QList>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class ImportPreview;
class QComboBox;
class QLineEdit;
class QWidget;

namespace fixture {

// Answers every message box in place of a person and keeps what each box asked.
class Boxes {
public:
    Boxes();
    ~Boxes();
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;

    // The answer to the next Yes/No box (a box with OK is always answered OK).
    void answerNext(platform::BoxAnswer answer) { m_answers.push_back(answer); }
    const QList<platform::BoxRequest>& shown() const { return m_shown; }
    // The texts of the boxes shown so far, in order.
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<platform::BoxRequest> m_shown;
    std::deque<platform::BoxAnswer> m_answers;
};

// Answers every file dialog in place of a person with `answer` (or, where set, with all of
// `answers`), and keeps what each asked.
class Files {
public:
    explicit Files(QString answer = {});
    ~Files();
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    QString answer;
    QStringList answers;
    QList<platform::FileRequest> requests;
};

// Runs `look` on the import preview once it is open and waiting for the user; `shown` tells
// whether it ever opened.
class PreviewWatch {
public:
    explicit PreviewWatch(std::function<void(ImportPreview&)> look);
    ~PreviewWatch();
    PreviewWatch(const PreviewWatch&) = delete;
    PreviewWatch& operator=(const PreviewWatch&) = delete;

    bool shown = false;
};

// The texts of the preview's column headed `name`, row by row; empty when it has no such column.
QStringList previewColumn(const ImportPreview& preview, const QString& name);

// Types text into a widget key by key, as a user does; unlike QTest::keyClicks it takes any
// character (Chinese, emoji), sending each code point as one key press with that text.
void typeText(QWidget* widget, const QString& text);

// A program folder with a ledger of these entries, answered boxes and the whole window set,
// the main window shown.
struct Program {
    ProgramFolder folder;
    Boxes boxes;
    std::unique_ptr<WindowSet> windows;

    explicit Program(const QList<Entry>& entries = householdEntries());
};

// The texts of the main window's status panels 0 to 4.
QStringList panelTexts();

// A click and a double click on a row of the main window's grid, as a user makes them.
void clickGridRow(int row);
void doubleClickGridRow(int row);

// Types a date text into the date view's box and presses "查看", as a user does.
void dateView(const QString& text);

// Restores the backup of this file name from the tools page as a user does: waits until the list
// has checked every backup, clicks its row, presses "恢复" and answers Yes.
void restoreBackup(const QString& fileName, Boxes& boxes);

// Selects the whole text of a box and types over it, as a user does.
void retype(QLineEdit* edit, const QString& text);
void retype(QComboBox* box, const QString& text);

// Opens a page of the main window by clicking its tab, as a user does.
void showPage(QWidget* page);
// Opens the tools page and its tab of this title by clicking them; gives the tab's widget.
QWidget* showToolsTab(const QString& title);

// The child of this object name; throws SetupFailed when there is none.
template <typename T>
T* child(QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    require(found, QStringLiteral("no ") + name);
    return found;
}

// Clicks the push button of this object name inside `parent`.
void click(QWidget* parent, const QString& button);

} // namespace fixture
