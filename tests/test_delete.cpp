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

QList<QStringList> householdRows()
{
    return fixture::rowsOf(fixture::householdEntries());
}

// Opens the confirmation from the main window or, after a double click, from the editor.
void openConfirmation(bool fromEditor)
{
    QTest::mouseClick(fromEditor ? Form2->ui->Buttondel : Form1->ui->Buttondel, Qt::LeftButton);
}

} // namespace

class TestDelete : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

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
        if (fromEditor)
            fixture::doubleClickGridRow(2);
        else
            fixture::clickGridRow(2);
        const QString expenses = Form1->panelText(2);
        const QString incomes = Form1->panelText(3);

        openConfirmation(fromEditor);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form2->isVisible(), fromEditor);
        QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);

        QList<QStringList> expected = householdRows();
        expected.removeAt(2);
        QCOMPARE(program.folder.entries(), expected);
        QCOMPARE(Form1->panelText(4), QStringLiteral("删除成功!"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 11 个记录"));
        // The totals are not recomputed.
        QCOMPARE(Form1->panelText(2), expenses);
        QCOMPARE(Form1->panelText(3), incomes);
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(program.boxes.shown().size(), 0);
    }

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

    void deleteOnAnEmptySearchResultFailsOnce()
    {
        Program program;
        Form1->ui->ComboBoxsearch->setEditText(QStringLiteral("不存在"));
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        QWidget* viewport = Form1->ui->DBGrid1->viewport();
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
