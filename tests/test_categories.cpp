// The category editor: XMLB.txt read at start or made from the defaults, "+" and "-" writing it
// back as it was stored, and the record editor's two category boxes refilled after each change.
#include "fixture.h"

#include "ui_Unit_add_edit_del_info.h"
#include "ui_UnitaddeditdelXMLB.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "UnitaddeditdelXMLB.h"
#include "windowset.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstring>
#include <memory>

using fixture::Entry;

namespace {

// Name of the category file in the program folder. Tests write it before the windows are built,
// because the windows read it when they are built, and read it again afterwards to check what the
// editor wrote.
const QString kFile = QStringLiteral("XMLB.txt");

// "家庭支出", "店铺收入", "工资收入" in code page 936, each line ended by CR LF.
const QByteArray kDefaultsFile = QByteArray::fromHex(
    "bcd2cda5d6a7b3f6 0d0a b5eac6cccad5c8eb 0d0a b9a4d7cacad5c8eb 0d0a");
// The categories expected from the default file, in file order; compared both with the editor's
// list and with the record editor's boxes.
const QStringList kDefaults{QStringLiteral("家庭支出"), QStringLiteral("店铺收入"), QStringLiteral("工资收入")};

// The UTF-8 byte order mark; rows that start with it expect the mark to survive every rewrite, as
// the "UTF-8 with mark" rows show.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// Collects the item texts in row order, so a comparison also catches wrong order, duplicates and
// blank items; an empty widget gives an empty list.
QStringList listItems(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->item(i)->text());
    return items;
}

// Uses the item texts rather than currentText, so text typed into an editable box that is not one
// of its items is left out.
QStringList boxItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

QComboBox* addTabBox()
{
    return Form2->ui->ComboBoxxiangmuleibie;
}

QComboBox* editTabBox()
{
    return Form2->ui->DBComboBoxclass;
}

// Types the text and presses "+", as a user would; after a successful add the tests expect the
// edit box to be empty again.
void addCategory(const QString& text)
{
    fixture::typeText(Form4->ui->EditXMLB, text);
    QTest::mouseClick(Form4->ui->ButtonXMLBADD, Qt::LeftButton);
}

// The row is an index into the list as it stands at that moment, so removeCategory(1) followed by
// removeCategory(0) empties a two-item list.
void removeCategory(int row)
{
    Form4->ui->ListBoxXMLB->setCurrentRow(row);
    QTest::mouseClick(Form4->ui->ButtonXMLBDEL, Qt::LeftButton);
}

// The C library's wording for an errno value, decoded with the local 8-bit encoding, so the
// expected message matches what the platform reports.
QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// One expense row in the given category; it gives the edit tab a current row whose category is
// either on the list or off it.
Entry entryIn(const QString& category)
{
    return {QStringLiteral("房租"), category, QStringLiteral("2026/12/1"), QStringLiteral("支出"),
            QStringLiteral("900"), QString()};
}

} // namespace

// Both record-editor boxes hold exactly the category list; the add tab's box shows nothing chosen.
#define COMPARE_BOXES_HOLD(expected)                                                                \
    do {                                                                                            \
        QCOMPARE(boxItems(addTabBox()), expected);                                                  \
        QCOMPARE(boxItems(editTabBox()), expected);                                                 \
        QCOMPARE(addTabBox()->currentText(), QString());                                            \
    } while (false)

// Every slot builds its own folder, ledger and file first, then fixture::Boxes, then the
// WindowSet, so that the boxes shown while the windows are being built are captured too.
class TestCategories : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void windowIsBuiltAsDesigned()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;

        // Right after construction the category window exists but is hidden, and the hidden
        // defaults list is already filled, as checked further down.
        QVERIFY(!Form4->isVisible());
        QCOMPARE(Form4->windowTitle(), QStringLiteral("添加 修改 删除 项目类别"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(Form4->minimumSize(), QSize(194, 222));
        QCOMPARE(Form4->maximumSize(), QSize(194, 222));
        const Qt::WindowFlags flags = Form4->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!Form4->windowIcon().isNull());
        QCOMPARE(Form4->ui->EditXMLB->accessibleName(), QStringLiteral("项目类别"));
        QCOMPARE(Form4->ui->ListBoxXMLB->accessibleName(), QStringLiteral("项目类别"));
        QCOMPARE(Form4->ui->ListBoxXMLB->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(listItems(Form4->ui->ListBoxxnlbbak), kDefaults);

        // The window must be active before the key clicks, because each Tab is sent to whatever
        // QApplication::focusWidget() currently is.
        Form4->show();
        QVERIFY(QTest::qWaitForWindowActive(Form4));
        QVERIFY(!Form4->ui->ListBoxxnlbbak->isVisible());
        QCOMPARE(Form4->ui->EditXMLB->font().pixelSize(), 11);
        QCOMPARE(Form4->ui->ButtonXMLBDEL->font().pixelSize(), 11);
        QCOMPARE(Form4->ui->EditXMLB->text(), QString());

        // Tab walks the list, the edit box, "+", "-" and "关闭"; the hidden defaults are skipped.
        Form4->ui->ListBoxXMLB->setFocus();
        // The last entry is the list itself, which shows that focus wraps around after "关闭".
        const QList<QWidget*> order{Form4->ui->EditXMLB, Form4->ui->ButtonXMLBADD, Form4->ui->ButtonXMLBDEL,
                                    Form4->ui->Buttoncloseform, Form4->ui->ListBoxXMLB};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    // Without a file the defaults are written in code page 936 and read back; a ledger that
    // cannot be opened stops nothing here, since every window is still created.
    void missingFileIsMadeFromTheDefaults_data()
    {
        QTest::addColumn<bool>("ledger");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("sound ledger") << true << QStringList();
        // With no ledger, start-up shows exactly one message and asks the program to end, yet the
        // category file is still written.
        QTest::newRow("no ledger") << false << QStringList{QStringLiteral("不能连接到数据库!")};
    }
    void missingFileIsMadeFromTheDefaults()
    {
        QFETCH(bool, ledger);
        QFETCH(QStringList, messages);
        fixture::ProgramFolder folder;
        if (ledger)
            folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;

        // An end of the program is requested exactly when no ledger was created.
        QCOMPARE(windows.terminateRequested(), !ledger);
        QCOMPARE(boxes.texts(), messages);
        // The file created from the defaults matches kDefaultsFile byte for byte.
        QCOMPARE(folder.readFile(kFile), kDefaultsFile);
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), kDefaults);
        COMPARE_BOXES_HOLD(kDefaults);
        // With no ledger rows, the edit tab has no category to show.
        QCOMPARE(editTabBox()->currentText(), QString());
    }

    // An existing file is read as stored and left alone at start; "-" with nothing selected writes
    // the same list back in the encoding it was found in, each line ended by CR LF.
    void existingFileIsReadAsStored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QByteArray>("rewritten");
        // An empty file gives no categories, and rewriting it adds no line endings.
        QTest::newRow("empty") << QByteArray("") << QStringList() << QByteArray("");
        QTest::newRow("code page 936") << kDefaultsFile << kDefaults << kDefaultsFile;
        // Lines ended by LF alone are read normally and written back with CR LF.
        QTest::newRow("LF only") << QByteArray("a\nb c\n") << QStringList{"a", "b c"} << QByteArray("a\r\nb c\r\n");
        QTest::newRow("unterminated last line")
            << QByteArray("a\r\nb c") << QStringList{"a", "b c"} << QByteArray("a\r\nb c\r\n");
        // A blank line becomes an empty category and is kept when the file is rewritten.
        QTest::newRow("blank line kept") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"}
                                         << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("UTF-8 with mark")
            << kUtf8Mark + "工资\r\n" << QStringList{"工资"} << kUtf8Mark + "工资\r\n";
        // Without a mark the bytes are taken as code page 936 and go back as they came.
        QTest::newRow("UTF-8 without mark")
            << QByteArray("工资\r\n") << QStringList{QStringLiteral("宸ヨ祫")} << QByteArray("工资\r\n");
        const QByteArray utf16 = QByteArray::fromHex("fffe e55d 448d 0d00 0a00");
        QTest::newRow("UTF-16LE with mark") << utf16 << QStringList{"工资"} << utf16;
    }
    void existingFileIsReadAsStored()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, categories);
        QFETCH(QByteArray, rewritten);
        fixture::ProgramFolder folder;
        folder.createLedger();
        folder.writeFile(kFile, content);
        fixture::Boxes boxes;
        const WindowSet windows;

        // Reading the file at start never rewrites it, not even when its line endings would
        // change.
        QCOMPARE(folder.readFile(kFile), content);
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), categories);
        COMPARE_BOXES_HOLD(categories);

        // Nothing is selected at this point, so "-" removes nothing and only writes the list back.
        QTest::mouseClick(Form4->ui->ButtonXMLBDEL, Qt::LeftButton);
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), categories);
        QCOMPARE(folder.readFile(kFile), rewritten);
        QVERIFY(boxes.shown().isEmpty());
    }

    void addAppendsTheTextAsTyped_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("code page 936") << kDefaultsFile << QStringLiteral("房租")
                                       << kDefaults + QStringList{"房租"}
                                       << kDefaultsFile + QByteArray::fromHex("b7bfd7e2 0d0a");
        QTest::newRow("UTF-8 with mark") << kUtf8Mark + "工资\r\n" << QStringLiteral("房租")
                                         << QStringList{"工资", "房租"} << kUtf8Mark + "工资\r\n房租\r\n";
        QTest::newRow("into an empty file") << QByteArray("") << QStringLiteral("x") << QStringList{"x"}
                                            << QByteArray("x\r\n");
        // Empty text is still appended, as an empty item and an empty line.
        QTest::newRow("empty text") << QByteArray("a\r\n") << QString() << QStringList{"a", ""}
                                    << QByteArray("a\r\n\r\n");
        // A duplicate is appended, not refused.
        QTest::newRow("duplicate") << QByteArray("a\r\n") << QStringLiteral("a") << QStringList{"a", "a"}
                                   << QByteArray("a\r\na\r\n");
        // Leading and trailing spaces are kept; the text is not trimmed.
        QTest::newRow("blanks kept") << QByteArray("a\r\n") << QStringLiteral("  b c ") << QStringList{"a", "  b c "}
                                     << QByteArray("a\r\n  b c \r\n");
    }
    void addAppendsTheTextAsTyped()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, typed);
        QFETCH(QStringList, categories);
        QFETCH(QByteArray, written);
        fixture::ProgramFolder folder;
        folder.createLedger();
        folder.writeFile(kFile, content);
        fixture::Boxes boxes;
        const WindowSet windows;

        addCategory(typed);
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), categories);
        QCOMPARE(Form4->ui->EditXMLB->text(), QString());
        QCOMPARE(folder.readFile(kFile), written);
        COMPARE_BOXES_HOLD(categories);
        QVERIFY(boxes.shown().isEmpty());
    }

    // The list keeps what was typed until the next start, which reads the file's "?".
    void categoryOutsideCodePageIsWrittenAsQuestionMarks()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        folder.writeFile(kFile, "a\r\n");
        fixture::Boxes boxes;
        const QString typed = QStringLiteral("b\U0001F600\u0E01");
        {
            const WindowSet windows;
            addCategory(typed);
            QCOMPARE(listItems(Form4->ui->ListBoxXMLB), (QStringList{"a", typed}));
            COMPARE_BOXES_HOLD((QStringList{"a", typed}));
        }
        QCOMPARE(folder.readFile(kFile), QByteArray("a\r\nb??\r\n"));
        const WindowSet restarted;
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), (QStringList{"a", "b??"}));
        QVERIFY(boxes.shown().isEmpty());
    }

    void removeTakesOutTheSelectedCategory()
    {
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        // The window is shown so that the item's visual rectangle is real and the click lands on
        // it.
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));

        QListWidget* list = Form4->ui->ListBoxXMLB;
        // Item 1 of the defaults is 店铺收入.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(list->selectedItems().size(), 1);
        QTest::mouseClick(Form4->ui->ButtonXMLBDEL, Qt::LeftButton);

        const QStringList left{"家庭支出", "工资收入"};
        QCOMPARE(listItems(list), left);
        // The selection is gone after the removal, which is why the second "-" below changes
        // nothing.
        QVERIFY(list->selectedItems().isEmpty());
        // The rewrite keeps the remaining two lines in code page 936 with CR LF, in their original
        // order.
        QCOMPARE(folder.readFile(kFile), QByteArray::fromHex("bcd2cda5d6a7b3f6 0d0a b9a4d7cacad5c8eb 0d0a"));
        COMPARE_BOXES_HOLD(left);

        // Nothing is selected now: a second "-" removes nothing.
        QTest::mouseClick(Form4->ui->ButtonXMLBDEL, Qt::LeftButton);
        QCOMPARE(listItems(list), left);
        QVERIFY(boxes.shown().isEmpty());
    }

    void removingEveryCategoryLeavesOnlyTheMark_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("emptied");
        // Code page 936 has no mark, so emptying the list leaves a zero-length file.
        QTest::newRow("code page 936") << QByteArray("a\r\nb\r\n") << QByteArray("");
        QTest::newRow("UTF-8") << kUtf8Mark + "a\r\nb\r\n" << kUtf8Mark;
        QTest::newRow("UTF-16BE") << QByteArray::fromHex("feff 0061 000d 000a 0062 000d 000a")
                                  << QByteArray::fromHex("feff");
    }
    void removingEveryCategoryLeavesOnlyTheMark()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, emptied);
        fixture::ProgramFolder folder;
        // A ledger row outside the list gives the edit tab a current value that is not among the
        // box's items.
        folder.createLedger({entryIn(QStringLiteral("其他"))});
        folder.writeFile(kFile, content);
        fixture::Boxes boxes;
        const WindowSet windows;

        removeCategory(1);
        removeCategory(0);
        QCOMPARE(Form4->ui->ListBoxXMLB->count(), 0);
        QCOMPARE(folder.readFile(kFile), emptied);
        COMPARE_BOXES_HOLD(QStringList());
        // With no choices left the edit tab still shows its row's category.
        QCOMPARE(editTabBox()->currentText(), QStringLiteral("其他"));
        // Refilling the boxes must not put the dataset into an edit state.
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QVERIFY(boxes.shown().isEmpty());
    }

    // The file is read once: "-" with nothing selected writes the whole list over whatever the
    // file became meanwhile. The refill empties what the add tab's box showed; the edit tab's
    // box shows its row's value, if any, without starting an edit.
    void removeWithNothingSelectedWritesTheWholeList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("rowCategory");
        QTest::newRow("file deleted, no row") << "delete" << QList<Entry>() << QString();
        QTest::newRow("file replaced, row outside the list")
            << "replace" << QList<Entry>{entryIn(QStringLiteral("其他"))} << QStringLiteral("其他");
        QTest::newRow("file deleted, row in the list")
            << "delete" << QList<Entry>{entryIn(QStringLiteral("店铺收入"))} << QStringLiteral("店铺收入");
    }
    void removeWithNothingSelectedWritesTheWholeList()
    {
        QFETCH(QString, change);
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, rowCategory);
        fixture::ProgramFolder folder;
        folder.createLedger(entries);
        fixture::Boxes boxes;
        const WindowSet windows;
        // Before the file is changed, the edit tab shows the row's category, or nothing when there
        // is no row.
        QCOMPARE(editTabBox()->currentText(), rowCategory);

        // The file is changed behind the editor's back; the editor keeps the list it read at
        // start.
        if (change == QLatin1String("delete"))
            QVERIFY(QFile::remove(folder.path(kFile)));
        else
            folder.writeFile(kFile, "zzz\r\n");
        // Typing into the add tab's box lets the test check that the refill clears what it showed.
        fixture::typeText(addTabBox()->lineEdit(), QStringLiteral("自定义"));
        QCOMPARE(addTabBox()->currentText(), QStringLiteral("自定义"));

        QTest::mouseClick(Form4->ui->ButtonXMLBDEL, Qt::LeftButton);
        // Whether the file was deleted or replaced, the list held in memory is written back over
        // it.
        QCOMPARE(folder.readFile(kFile), kDefaultsFile);
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), kDefaults);
        COMPARE_BOXES_HOLD(kDefaults);
        QCOMPARE(editTabBox()->currentText(), rowCategory);
        // The expected index comes from indexOf: 店铺收入 gives 1, while 其他 and the empty text give
        // -1, meaning no item is current.
        QCOMPARE(editTabBox()->currentIndex(), kDefaults.indexOf(rowCategory));
        // Without a row there is no dataset state worth checking.
        if (!entries.isEmpty())
            QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QVERIFY(boxes.shown().isEmpty());
    }

    // With both windows open, a new category is at once the last choice of both record-editor
    // boxes, and the edit tab keeps showing its row's category without an edit begun.
    void refillReachesTheOpenRecordEditor()
    {
        fixture::ProgramFolder folder;
        folder.createLedger({entryIn(QStringLiteral("家庭支出")), entryIn(QStringLiteral("其他"))});
        fixture::Boxes boxes;
        const WindowSet windows;
        Form2->show();
        // Index 1 is the edit tab, the one whose button opens the category editor here.
        Form2->ui->PageControl1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QTest::mouseClick(Form2->ui->Buttonxiugaileibie, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QCOMPARE(editTabBox()->currentText(), QStringLiteral("其他"));

        addCategory(QStringLiteral("房租"));
        // A new category becomes the last item of both boxes at once, while Form2 is open.
        QCOMPARE(addTabBox()->itemText(addTabBox()->count() - 1), QStringLiteral("房租"));
        QCOMPARE(editTabBox()->itemText(editTabBox()->count() - 1), QStringLiteral("房租"));
        QCOMPARE(editTabBox()->currentText(), QStringLiteral("其他"));
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QCOMPARE(Form1->ADOQuery1.fieldByName(QStringLiteral("项目类别")), QStringLiteral("其他"));

        // On a row whose category is in the list, that item is the current one after the refill.
        Form1->ADOQuery1.moveTo(0);
        // The list is now the defaults plus 房租, so row 1 is 店铺收入.
        removeCategory(1);
        QCOMPARE(boxItems(editTabBox()), (QStringList{"家庭支出", "工资收入", "房租"}));
        QCOMPARE(editTabBox()->currentText(), QStringLiteral("家庭支出"));
        QCOMPARE(editTabBox()->currentIndex(), 0);
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QVERIFY(Form2->isVisible());
        QVERIFY(boxes.shown().isEmpty());
    }

    void categoryButtonsShowTheEditorWithoutBlocking_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        // Each row names the button by object name, and the tab on which that button is visible.
        QTest::newRow("add tab 修改") << 0 << "Buttoneditxmlb";
        QTest::newRow("edit tab 编辑") << 1 << "Buttonxiugaileibie";
    }
    void categoryButtonsShowTheEditorWithoutBlocking()
    {
        QFETCH(int, tab);
        QFETCH(QString, button);
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        Form2->show();
        Form2->ui->PageControl1->setCurrentIndex(tab);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));

        // The button is looked up by object name, because the name comes from the data row.
        auto* categories = Form2->findChild<QPushButton*>(button);
        QVERIFY(categories && categories->isVisible());
        QTest::mouseClick(categories, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        QVERIFY(!Form4->isModal());
        // No modal widget exists, so the rest of the program still accepts input.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(Form2->isVisible());
        // Still usable: Form2 takes clicks while the category editor is open.
        QTest::mouseClick(Form2->ui->PageControl1->tabBar(), Qt::LeftButton, {},
                          Form2->ui->PageControl1->tabBar()->tabRect(1 - tab).center());
        QCOMPARE(Form2->ui->PageControl1->currentIndex(), 1 - tab);
        QVERIFY(boxes.shown().isEmpty());
    }

    void closingOnlyHides_data()
    {
        QTest::addColumn<bool>("titleBar");
        QTest::newRow("关闭") << false;
        QTest::newRow("title-bar close") << true;
    }
    void closingOnlyHides()
    {
        QFETCH(bool, titleBar);
        fixture::ProgramFolder folder;
        folder.createLedger();
        fixture::Boxes boxes;
        const WindowSet windows;
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        fixture::typeText(Form4->ui->EditXMLB, QStringLiteral("未加"));
        Form4->ui->ListBoxXMLB->setCurrentRow(2);

        // close() returns true when the close was accepted; in both cases the window must only be
        // hidden.
        if (titleBar)
            QVERIFY(Form4->close());
        else
            QTest::mouseClick(Form4->ui->Buttoncloseform, Qt::LeftButton);
        QVERIFY(!Form4->isVisible());

        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        // Reopening shows the same list, edit text, selection and current row, because hiding
        // destroys nothing.
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), kDefaults);
        QCOMPARE(Form4->ui->EditXMLB->text(), QStringLiteral("未加"));
        QCOMPARE(Form4->ui->ListBoxXMLB->selectedItems().size(), 1);
        QCOMPARE(Form4->ui->ListBoxXMLB->currentRow(), 2);
        // Nothing was added, so the file still holds the defaults.
        QCOMPARE(folder.readFile(kFile), kDefaultsFile);
        QVERIFY(boxes.shown().isEmpty());
    }

    // A file that cannot be written keeps its old content. Each failure is shown and ends the
    // handler: "+" keeps the typed text and "-" the removal, and the boxes are not refilled.
    void unwritableFileKeepsItsContent_data()
    {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<QStringList>("atStart");
        QTest::addColumn<int>("err");
        // A read-only file can still be read at start, so its two categories appear; every write
        // fails with EACCES.
        QTest::newRow("read-only file") << false << QStringList{"a", "b"} << EACCES;
        // A folder with the file's name gives an empty list, and start-up already fails to write
        // the defaults, with EISDIR.
        QTest::newRow("folder of that name") << true << QStringList() << EISDIR;
    }
    void unwritableFileKeepsItsContent()
    {
        QFETCH(bool, folderInTheWay);
        QFETCH(QStringList, atStart);
        QFETCH(int, err);
        fixture::ProgramFolder folder;
        folder.createLedger();
        const QString path = folder.path(kFile);
        const QByteArray content("a\r\nb\r\n");
        if (folderInTheWay) {
            QVERIFY(QDir(folder.path()).mkdir(kFile));
        } else {
            folder.writeFile(kFile, content);
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        // The same message is expected at start-up and from both buttons, built from the path and
        // the system's wording for the error.
        const QString message = QStringLiteral("Cannot create file \"%1\". %2.").arg(path, systemText(err));
        // "Unchanged" means that the folder is still a folder, or that the file's bytes are still
        // the original ones.
        const auto fileIsUnchanged = [&] {
            return folderInTheWay ? QFileInfo(path).isDir() : folder.readFile(kFile) == content;
        };

        fixture::Boxes boxes;
        const WindowSet windows;
        // Only the folder case shows a message at start-up; the read-only file is only read.
        QCOMPARE(boxes.texts(), folderInTheWay ? QStringList{message} : QStringList());
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), atStart);
        COMPARE_BOXES_HOLD(atStart);
        // Clearing the boxes here means that each later check counts only the messages from one
        // action.
        boxes.clear();

        addCategory(QStringLiteral("新"));
        QCOMPARE(boxes.texts(), QStringList{message});
        const platform::BoxRequest box = boxes.shown().first();
        QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The list shows the new item even though the write failed, while the boxes keep the old
        // list because the handler stopped before the refill.
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), atStart + QStringList{"新"});
        QCOMPARE(Form4->ui->EditXMLB->text(), QStringLiteral("新"));
        COMPARE_BOXES_HOLD(atStart);
        QVERIFY(fileIsUnchanged());

        boxes.clear();
        removeCategory(0);
        QCOMPARE(boxes.texts(), QStringList{message});
        // mid(1) drops the first item: {a, b, 新} becomes {b, 新}, and {新} becomes an empty list.
        QCOMPARE(listItems(Form4->ui->ListBoxXMLB), (atStart + QStringList{"新"}).mid(1));
        COMPARE_BOXES_HOLD(atStart);
        QVERIFY(fileIsUnchanged());
    }
};

// QTEST_MAIN supplies main(), which creates the application and runs the private slots in the
// order they are declared.
QTEST_MAIN(TestCategories)
#include "test_categories.moc"
