// The delete confirmation, opened from the main window and from the record editor.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "windowset.h"

#include <QTest>

#include <memory>

using fixture::Entry;

namespace {

using fixture::Program;

// Expected folder contents for the default ledger, as rows in the same shape
// `program.folder.entries()` returns, so a test can derive its expectation by removing the deleted
// index.
QList<QStringList> householdRows()
{
    return fixture::rowsOf(fixture::householdEntries());
}

// Opens the confirmation from the main window or, after a double click, from the editor.
void openConfirmation(bool fromEditor)
{
    // Both windows have a button named `Buttondel`, and the flag picks which one is clicked. The
    // editor's button only works once `Form2` is open, so callers pass true only after a double
    // click on a grid row.
    QTest::mouseClick(fromEditor ? Form2->ui->Buttondel : Form1->ui->Buttondel, Qt::LeftButton);
}

} // namespace

class TestDelete : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // Each case below runs twice, once with the confirmation opened from `Form1` and once from
    // `Form2`, and expects the same outcome on both paths.
    void confirmDeletesTheCurrentRow_data()
    {
        QTest::addColumn<bool>("fromEditor");
        QTest::newRow("main window") << false;
        QTest::newRow("record editor") << true;
    }
    void confirmDeletesTheCurrentRow()
    {
        QFETCH(bool, fromEditor);
        Program program;
        // A double click opens `Form2` on row 2, while a single click only makes row 2 current,
        // which is all the main window's button needs.
        if (fromEditor)
            fixture::doubleClickGridRow(2);
        else
            fixture::clickGridRow(2);
        openConfirmation(fromEditor);
        QVERIFY(Form3->isVisible());
        // The editor stays up behind the confirmation only on the path that opened it from there.
        QCOMPARE(Form2->isVisible(), fromEditor);
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);

        QList<QStringList> expected = householdRows();
        // The ledger has 12 entries, so removing index 2 leaves 11, which matches the "共 11 个记录"
        // count checked next.
        expected.removeAt(2);
        QCOMPARE(program.folder.entries(), expected);
        // The totals are the whole ledger's without the entry (电费, 215 of the 415 spent); panel 4
        // keeps the outcome.
        QCOMPARE(fixture::panelTexts().mid(1), (QStringList{"共 11 个记录", "支出金额共:200元", "收入金额共:9507元", "删除成功!"}));
        // After the delete the dataset stands on its first row, not on a neighbour of the removed
        // one.
        QCOMPARE(Form1->ADOQuery1.currentRow(), 0);
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form3->isVisible());
        // A successful delete shows no message box. Both windows close, and only the status panel
        // reports the outcome.
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // The amount typed in the editor leaves `ADOQuery1` modified. Confirming the delete must
    // remove row 1 without first storing the 9000, and must leave the dataset back in Browse
    // state.
    void confirmDeletesARowWithAPendingChange()
    {
        Program program;
        fixture::doubleClickGridRow(1);
        QLineEdit* amount = Form2->ui->DBComboBoxjine->lineEdit();
        amount->selectAll();
        fixture::typeText(amount, QStringLiteral("9000"));
        QVERIFY(Form1->ADOQuery1.isModified());

        openConfirmation(true);
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
        QList<QStringList> expected = householdRows();
        expected.removeAt(1);
        QCOMPARE(program.folder.entries(), expected);
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Browse);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    // With no entries, confirming does not close the confirmation. It raises exactly one plain OK
    // box and leaves panel 4 as it was.
    void emptyLedgerIsNotDeletedFrom()
    {
        Program program(QList<Entry>{});
        const QString status = Form1->panelText(4);
        openConfirmation(false);
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);

        QCOMPARE(program.boxes.shown().size(), 1);
        const platform::BoxRequest& box = program.boxes.shown().first();
        QCOMPARE(box.text, QStringLiteral("大哥没记录了,你把我删了算了!"));
        QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form1->panelText(4), status);
    }

    // A search that matches nothing leaves the grid empty, yet a double click on it still opens
    // the editor. Confirming then surfaces the dataset's own error once, as a Critical box, and
    // deletes nothing.
    void deleteOnAnEmptySearchResultFailsOnce()
    {
        Program program;
        Form1->ui->ComboBoxsearch->setEditText(QStringLiteral("不存在"));
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        QWidget* viewport = Form1->ui->DBGrid1->viewport();
        // No row exists to click, so the double click lands on the centre of the empty viewport.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
        QVERIFY(Form2->isVisible());
        const QString status = Form1->panelText(4);

        openConfirmation(true);
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
        QCOMPARE(program.boxes.texts(),
                 QStringList{QStringLiteral("ADOQuery1: Cannot perform this operation on an empty dataset.")});
        QCOMPARE(program.boxes.shown().first().icon, QMessageBox::Critical);
        QCOMPARE(program.folder.entries(), householdRows());
        QCOMPARE(Form1->panelText(4), status);
        QVERIFY(Form2->isVisible());
        QVERIFY(Form3->isVisible());
    }

    // The question names the row that "确认" deletes at that moment, and follows it.
    void questionNamesTheCurrentRow()
    {
        Program program;
        fixture::clickGridRow(3);
        openConfirmation(false);
        // Every question ends with this same tail; only the quoted name in front of it changes.
        const QString tail = QStringLiteral("? 删除后可在 辅助工具 → 回收站 中还原,或按 Ctrl+Z 撤销。");
        // Row 3 of the default ledger is 水果, so the question quotes that name.
        QCOMPARE(Form3->ui->Label1->text(), QStringLiteral("删除“水果”") + tail);
        QCOMPARE(Form3->accessibleDescription(), Form3->ui->Label1->text());

        // Another row chosen in the grid, or a search, while the window stays open.
        fixture::clickGridRow(6);
        // Picking row 6 while the confirmation is open rewrites the question at once, without
        // reopening the window.
        QCOMPARE(Form3->ui->Label1->text(), QStringLiteral("删除“红包”") + tail);
        Form1->ui->ComboBoxsearch->setEditText(QStringLiteral("费"));
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        // The search for 费 leaves two rows and makes the first, 电费, current; the question follows
        // it.
        QCOMPARE(Form3->ui->Label1->text(), QStringLiteral("删除“电费”") + tail);
        fixture::clickGridRow(1);
        QCOMPARE(Form3->ui->Label1->text(), QStringLiteral("删除“话费”") + tail);

        // The whole question shows, above the buttons, inside the window.
        const QRect label = Form3->ui->Label1->geometry();
        // The label must be at least as tall as its wrapped text needs, so no line of the question
        // is clipped.
        QVERIFY(label.height() >= Form3->ui->Label1->heightForWidth(label.width()));
        QVERIFY(label.bottom() < Form3->ui->Buttondelyes->y());
        QVERIFY(Form3->rect().contains(Form3->ui->Buttondelyes->geometry()));
        QCOMPARE(Form3->ui->Buttondelyes->geometry().size(), QSize(75, 25));
        QCOMPARE(Form3->width(), 265);

        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
        QList<QStringList> expected = householdRows();
        // The row last made current is search row 1, 话费, which sits at index 7 of the full ledger,
        // so index 7 is the one removed.
        expected.removeAt(7);
        QCOMPARE(program.folder.entries(), expected);

        // A long name is cut, so the window stays small.
        const QString longName(60, QChar(u'长'));
        // The rename is written straight into the folder, and `Buttonre` then reloads the grid, so
        // row 0 shows the 60-character name.
        program.folder.exec(QStringLiteral("UPDATE data SET 项目名称 = ? WHERE 项目名称 = '大米'"), {longName});
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        fixture::clickGridRow(0);
        openConfirmation(false);
        // Only the first 19 characters of the name are kept, followed by an ellipsis inside the
        // quotes, so the label stays short enough for a window under 200 pixels tall.
        QCOMPARE(Form3->ui->Label1->text(), QStringLiteral("删除“") + longName.left(19) + QStringLiteral("…”") + tail);
        QVERIFY(Form3->height() < 200);
    }

    // Cancelling must close the confirmation and change nothing: not the entries, and not panel 4.
    void cancelOnlyCloses()
    {
        Program program;
        fixture::clickGridRow(2);
        const QString status = Form1->panelText(4);
        openConfirmation(false);
        QTest::mouseClick(Form3->ui->Buttonnodel, Qt::LeftButton);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(program.folder.entries(), householdRows());
        QCOMPARE(Form1->panelText(4), status);
    }
};

QTEST_MAIN(TestDelete)
#include "test_delete.moc"
