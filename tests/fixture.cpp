/*
 * Drives the program's main window in tests the way a user would. Boxes and Files install handlers
 * that record each message box or file dialog request and answer it from values the test set, and
 * remove those handlers in their destructors. Program builds a ledger folder and the window set,
 * then shows Form1 and waits until it is exposed. The free helpers click tabs, grid rows and
 * buttons through QTest, type text as key events and check each step with require. PreviewWatch
 * queues an inspection of the modal import preview before the code that opens it runs.
 */
#include "fixture.h"

#include "gui/importpreview.h"
#include "ui_importpreview.h"
#include "ui_Unit1.h"
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

namespace fixture {

Boxes::Boxes()
{
    // Every request is recorded first. A box offering only OK is answered Ok without touching the
    // queue; any other box takes the oldest queued answer, or No once the queue is empty, so a
    // test that queued nothing declines every question.
    platform::setBoxHandler([this](const platform::BoxRequest& request) {
        m_shown.append(request);
        if (request.buttons == platform::BoxRequest::Buttons::Ok)
            return platform::BoxAnswer::Ok;
        if (m_answers.empty())
            return platform::BoxAnswer::No;
        const platform::BoxAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

Boxes::~Boxes()
{
    // Clearing the handler keeps later boxes from reaching a lambda that points at this destroyed
    // object.
    platform::setBoxHandler({});
}

QStringList Boxes::texts() const
{
    QStringList texts;
    for (const platform::BoxRequest& request : m_shown)
        texts.append(request.text);
    return texts;
}

void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair stays together, so an emoji (two UTF-16 units) goes out as one key
        // whose text has length 2, while "a中" gives two keys of one unit each.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString key = text.mid(i, length);
        i += length;
        if (key == QStringLiteral("\n")) {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(widget, &release);
    }
}

Program::Program(const QList<Entry>& entries)
{
    folder.createLedger(entries);
    windows = std::make_unique<WindowSet>();
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        throw SetupFailed(QStringLiteral("the main window was never shown"));
}

QStringList panelTexts()
{
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts.append(Form1->panelText(i));
    return texts;
}

namespace {

QPoint gridRowCentre(int row)
{
    const platform::DbGrid* grid = Form1->ui->DBGrid1;
    // visualRect is in viewport coordinates, which is why the click helpers send their mouse
    // events to the grid's viewport; the target is column 1 of the row.
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

} // namespace

void showPage(QWidget* page)
{
    QTabWidget* pages = Form1->ui->PageControl1;
    const int index = pages->indexOf(page);
    require(index >= 0, QStringLiteral("no such page"));
    // The click lands on the tab's centre in the tab bar, so a tab that does not respond leaves
    // the page unchanged and the next require fails.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
    require(pages->currentWidget() == page, QStringLiteral("the page did not open"));
}

QWidget* showToolsTab(const QString& title)
{
    // The tools tabs live inside TabSheet3, so that page is opened first; the first tab whose
    // title matches is taken.
    showPage(Form1->ui->TabSheet3);
    QTabWidget* tabs = Form1->toolsTabs;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == title) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            require(tabs->currentIndex() == i, QStringLiteral("the tab did not open"));
            return tabs->widget(i);
        }
    }
    throw SetupFailed(QStringLiteral("no tab ") + title);
}

void click(QWidget* parent, const QString& button)
{
    QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
}

void clickGridRow(int row)
{
    QTest::mouseClick(Form1->ui->DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(row));
}

void doubleClickGridRow(int row)
{
    QTest::mouseDClick(Form1->ui->DBGrid1->viewport(), Qt::LeftButton, {}, gridRowCentre(row));
}

Files::Files(QString answer)
    : answer(std::move(answer))
{
    platform::setFileHandler([this](const platform::FileRequest& request) {
        requests.append(request);
        // Inside the lambda the bare name would find the moved-from constructor parameter, so the
        // member is reached through this.
        return this->answer;
    });
    platform::setFilesHandler([this](const platform::FileRequest& request) {
        requests.append(request);
        // A multi-file dialog gets every entry of answers when any are set; otherwise it gets the
        // single answer, or an empty list when that answer is empty.
        if (!answers.isEmpty())
            return answers;
        return this->answer.isEmpty() ? QStringList() : QStringList{this->answer};
    });
}

Files::~Files()
{
    platform::setFileHandler({});
    platform::setFilesHandler({});
}

PreviewWatch::PreviewWatch(std::function<void(ImportPreview&)> look)
{
    // A zero-time timer fires only when an event loop next runs, which is the modal preview's own
    // loop when the test opens it right after making the watch; if the active modal widget is then
    // no ImportPreview, shown stays false.
    QTimer::singleShot(0, [this, look = std::move(look)] {
        auto* preview = qobject_cast<ImportPreview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        shown = true;
        look(*preview);
        // A failed check must not leave the test waiting on an open window.
        if (preview->isVisible())
            preview->reject();
    });
}

PreviewWatch::~PreviewWatch()
{
    // Pending events are run so that a still-queued check fires before the object it writes to
    // goes away.
    QCoreApplication::processEvents();
}

QStringList previewColumn(const ImportPreview& preview, const QString& name)
{
    const QAbstractItemModel* model = preview.ui->TableRows->model();
    QStringList cells;
    // Every column whose header equals name adds its cells, so two columns with the same header
    // give both columns' rows one after the other.
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != name)
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            cells.append(model->index(r, c).data().toString());
    }
    return cells;
}

void dateView(const QString& text)
{
    QLineEdit* edit = Form1->ui->EditDate;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
    QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
}

void restoreBackup(const QString& fileName, Boxes& boxes)
{
    QTabWidget* pages = Form1->ui->PageControl1;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(Form1->ui->TabSheet3)).center());
    auto* backups = Form1->findChild<QTableWidget*>(QStringLiteral("backupTable"));
    require(backups && pages->currentWidget() == Form1->ui->TabSheet3, QStringLiteral("no list of backups"));
    // Each backup's counts read "正在读取…" until it has been checked.
    const auto row = [backups, &fileName] {
        for (int r = 0; r < backups->rowCount(); ++r) {
            if (backups->item(r, 0) && backups->item(r, 0)->text() == fileName && backups->item(r, 2)
                && backups->item(r, 2)->text() != QStringLiteral("正在读取…"))
                return r;
        }
        return -1;
    };
    // row() is searched again on each poll because the table's counts change as checks finish; the
    // wait lasts up to 20 seconds in 10 ms steps.
    QDeadlineTimer deadline(20000);
    while (row() < 0 && !deadline.hasExpired())
        QTest::qWait(10);
    require(row() >= 0, QStringLiteral("no checked row for ") + fileName);
    QTest::mouseClick(backups->viewport(), Qt::LeftButton, {}, backups->visualItemRect(backups->item(row(), 0)).center());
    auto* restore = Form1->findChild<QPushButton*>(QStringLiteral("restoreButton"));
    require(restore && restore->isEnabled(), QStringLiteral("the restore button is disabled"));
    // The Yes is queued before the click because the confirmation box takes its answer from the
    // queue when it appears, which may be during the click itself.
    boxes.answerNext(platform::BoxAnswer::Yes);
    QTest::mouseClick(restore, Qt::LeftButton);
}

void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

void retype(QComboBox* box, const QString& text)
{
    // The box must be editable, as only then does lineEdit() give an edit to retype into.
    retype(box->lineEdit(), text);
}

} // namespace fixture
