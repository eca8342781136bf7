// What assistive technology reads from the windows, through Qt's accessibility interface, after
// the actions a user takes: the status panels' values, the boxes that show a value, what each
// control without a caption is for, and the texts of the confirmation and of the message boxes.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_Unit_del_trueorfalse.h"
#include "ui_UnitaddeditdelXMLB.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "UnitaddeditdelXMLB.h"
#include "windowset.h"

#include "platform/core/convert.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/imagebox.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using fixture::Program;

// Every reading helper below goes through this, so a widget without an interface stops the test
// with the widget's object name in the message.
QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    fixture::require(iface, QStringLiteral("no accessibility interface for ") + object->objectName());
    return iface;
}

QString nameOf(QObject* object)
{
    return accessible(object)->text(QAccessible::Name);
}

QString valueOf(QObject* object)
{
    return accessible(object)->text(QAccessible::Value);
}

QString descriptionOf(QObject* object)
{
    return accessible(object)->text(QAccessible::Description);
}

// Panels are found by object name under Form1's status bar; the tests use indexes 0 to 4, and
// index 0 is the clock panel.
QLabel* panel(int index)
{
    auto* label = Form1->ui->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(index));
    fixture::require(label, QStringLiteral("status panel ") + QString::number(index) + QStringLiteral(" missing"));
    return label;
}

// Panels 1 to 4 as a screen reader reads them.
QStringList spokenPanels()
{
    QStringList names;
    for (int i = 1; i <= 4; ++i)
        names.append(nameOf(panel(i)));
    return names;
}

// The text of a grid cell as a screen reader reads it.
QString spokenCell(int row, int column)
{
    // A grid without a table interface, or a missing cell, yields a marker text instead of a null
    // dereference, so a QCOMPARE shows what went wrong.
    QAccessibleTableInterface* table = accessible(Form1->ui->DBGrid1)->tableInterface();
    if (!table)
        return QStringLiteral("<no table>");
    QAccessibleInterface* cell = table->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

// Selecting all and pressing Delete empties the box first, so the typed text replaces what it held
// instead of being appended.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

// What a screen reader says the control is for: its name, its description, or the label that
// names it. On Linux Qt reads a combo box's text as its name, which says nothing of its purpose.
QString purposeOf(QWidget* widget)
{
    QAccessibleInterface* iface = accessible(widget);
    QStringList said;
    // A combo box's name is its current text, so it is left out; the parts are joined with no
    // separator and trimmed, which makes the result empty only when name, description and every
    // labelling widget's name are all blank.
    if (!qobject_cast<QComboBox*>(widget))
        said.append(iface->text(QAccessible::Name));
    said.append(iface->text(QAccessible::Description));
    const auto labels = iface->relations(QAccessible::Label);
    for (const auto& label : labels)
        said.append(label.first->text(QAccessible::Name));
    return said.join(QString()).trimmed();
}

// Controls that show or take a value and so must say what they are.
bool needsPurpose(QWidget* widget)
{
    // An image box is tested before the parent rule and always counts; checkVisibleControls also
    // exempts it from the label branch, so it is judged here.
    if (qobject_cast<platform::ImageBox*>(widget))
        return true;
    // The inner line edit of a combo or spin box and the headers of a grid belong to their box.
    QWidget* parent = widget->parentWidget();
    if (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)
        || qobject_cast<QAbstractItemView*>(parent))
        return false;
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget)
           || qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
           || qobject_cast<QAbstractItemView*>(widget);
}

// Checks every control that a user sees in `window` now.
void checkVisibleControls(QWidget* window, const QString& where)
{
    // findChildren searches recursively. Hidden children are skipped, so a control on a tab is
    // checked only while that tab is current.
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!child->isVisible())
            continue;
        const QString what = where + u'/' + child->objectName();
        const auto* label = qobject_cast<QLabel*>(child);
        // A label with empty text falls through to needsPurpose, which does not count a plain
        // label, so it is not checked.
        if (label && !qobject_cast<platform::ImageBox*>(child) && !label->text().isEmpty()) {
            // A label is read out as what it shows.
            QVERIFY2(nameOf(child) == label->text(), qPrintable(what + QStringLiteral(" reads ") + nameOf(child)));
            continue;
        }
        // QVERIFY2 inside this void helper returns only from the helper; callers look at
        // QTest::currentTestFailed to stop.
        if (needsPurpose(child))
            QVERIFY2(!purposeOf(child).isEmpty(), qPrintable(what + QStringLiteral(" says nothing of what it is")));
    }
}

// What a screen reader reads from a message box.
struct SpokenBox {
    // These defaults remain when no message box appeared, so the caller's comparisons fail instead
    // of passing on stale data.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString value;
    QString labelText;
    bool answered = false;
};

// Shows the real message box behind the seam, reads it as a screen reader does, then presses the
// button that reads `answer`.
SpokenBox readRealBox(const std::function<void()>& open, const QString& answer)
{
    // An empty handler makes the program show a real QMessageBox, which can then be read through
    // its accessibility interface.
    platform::setBoxHandler({});
    // Shared with the timer, which may outlive this call if no box opens.
    const auto spoken = std::make_shared<SpokenBox>();
    // A zero-delay timer fires once the modal box's own event loop runs inside open(). If open()
    // shows no box, the timer fires later, finds no message box and returns.
    QTimer::singleShot(0, [spoken, answer] {
        QWidget* box = QApplication::activeModalWidget();
        if (!qobject_cast<QMessageBox*>(box))
            return;
        QAccessibleInterface* iface = accessible(box);
        spoken->role = iface->role();
        spoken->name = iface->text(QAccessible::Name);
        spoken->value = iface->text(QAccessible::Value);
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            spoken->labelText = nameOf(label);
        const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            // The button is chosen by its accessible name, which proves that the name a screen
            // reader says is the one that answers. When none matches, the box is closed so the
            // test cannot hang, and `answered` stays false.
            if (nameOf(button) == answer) {
                spoken->answered = true;
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box->close();
    });
    open();
    // open() returns only after the box has closed, so the timer has filled `spoken` by now.
    return *spoken;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // Each row pairs an action with panels 1 to 4 afterwards. The refresh row inserts an income of
    // 100, so 9507 becomes 9607, the net 9092 becomes 9192, and the count goes from 12 to 13.
    // Adding an expense of 30 gives 415+30=445 and 9092-30=9062. The date view's net is
    // 8007-380=7627. For a cell click and a duplicate add, panel 4 shows a message instead of the
    // net.
    void panelsReadOutTheirValues_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("spoken");
        const QString expenses = QStringLiteral("支出金额共:415元");
        const QString incomes = QStringLiteral("收入金额共:9507元");
        const QString net = QStringLiteral("收入-支出=9092元");
        QTest::newRow("refresh") << "refresh"
                                 << QStringList{QStringLiteral("共 13 个记录"), expenses,
                                                QStringLiteral("收入金额共:9607元"), QStringLiteral("收入-支出=9192元")};
        QTest::newRow("search") << "search" << QStringList{QStringLiteral("共找到1 个记录"), expenses, incomes, net};
        QTest::newRow("cell click") << "cell click" << QStringList{QStringLiteral("共 12 个记录"), expenses, incomes,
                                                                   QStringLiteral("电费")};
        QTest::newRow("add") << "add"
                             << QStringList{QStringLiteral("共 13 个记录"), QStringLiteral("支出金额共:445元"), incomes,
                                            QStringLiteral("收入-支出=9062元")};
        QTest::newRow("add of a name that exists")
            << "duplicate add"
            << QStringList{QStringLiteral("共 12 个记录"), expenses, incomes,
                           QStringLiteral("大米添加失败,存在相同的项目名称!")};
        QTest::newRow("delete") << "delete"
                                << QStringList{QStringLiteral("共 11 个记录"), QStringLiteral("支出金额共:200元"),
                                               incomes, QStringLiteral("删除成功!")};
        QTest::newRow("date view") << "date view"
                                   << QStringList{QStringLiteral("共 12 个记录"), QStringLiteral("支出金额共:380元"),
                                                  QStringLiteral("收入金额共:8007元"), QStringLiteral("收入-支出=7627元")};
    }
    void panelsReadOutTheirValues()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, spoken);
        Program program;
        // At start, the refresh's values: the panels are read as what they show.
        QCOMPARE(spokenPanels(), (QStringList{QStringLiteral("共 12 个记录"), QStringLiteral("支出金额共:415元"),
                                              QStringLiteral("收入金额共:9507元"), QStringLiteral("收入-支出=9092元")}));

        // The row goes straight into the database, bypassing the UI, so only the refresh button
        // brings it into the panels.
        if (action == QStringLiteral("refresh")) {
            program.folder.exec(fixture::insertSql({"项目名称", "支出或收入", "金额"}), {"奖金", "收入", "100"});
            QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        } else if (action == QStringLiteral("search")) {
            // Clearing first makes the single typed character the whole search key; the search
            // then finds one record, while the sum panels keep their start values.
            Form1->ui->ComboBoxsearch->setEditText(QString());
            fixture::typeText(Form1->ui->ComboBoxsearch->lineEdit(), QStringLiteral("大"));
            QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
            QCOMPARE(spokenCell(0, 1), QStringLiteral("大米"));
        } else if (action == QStringLiteral("cell click")) {
            fixture::clickGridRow(2);
        } else if (action == QStringLiteral("add") || action == QStringLiteral("duplicate add")) {
            QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
            // The add button opens Form2 on its add page; the first two boxes are typed into
            // directly.
            const Ui::TForm2& ui = *Form2->ui;
            fixture::typeText(ui.ComboBoxxiangmu->lineEdit(),
                              action == QStringLiteral("add") ? QStringLiteral("牛奶") : QStringLiteral("大米"));
            fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("家庭支出"));
            // retype is used rather than typeText so that whatever these two boxes show already is
            // replaced, not extended.
            retype(ui.ComboBoxzhichushouru->lineEdit(), QStringLiteral("支出"));
            retype(ui.ComboBoxjine->lineEdit(), QStringLiteral("30"));
            QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        } else if (action == QStringLiteral("delete")) {
            fixture::clickGridRow(2);
            QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
            // Form3 is the delete confirmation; after yes, the count drops to 11 and the expenses
            // go from 415 to 200.
            QTest::mouseClick(Form3->ui->Buttondelyes, Qt::LeftButton);
        } else if (action == QStringLiteral("date view")) {
            retype(Form1->ui->EditDate, QStringLiteral("2026/12"));
            QTest::mouseClick(Form1->ui->Button2, Qt::LeftButton);
        }

        // Every outcome, including a failed duplicate add, must be reported in the panels and
        // never in a message box.
        QCOMPARE(program.boxes.shown().size(), 0);
        QCOMPARE(spokenPanels(), spoken);
    }

    void panelsSayWhatTheyAre()
    {
        Program program;
        QStringList descriptions;
        // All five panels, clock included, need a non-empty description, and no two may share one.
        for (int i = 0; i < 5; ++i) {
            const QString description = descriptionOf(panel(i));
            QVERIFY2(!description.isEmpty(), qPrintable(QStringLiteral("panel %1 has no description").arg(i)));
            QVERIFY(!descriptions.contains(description));
            descriptions.append(description);
        }
        // The clock panel is empty until the first tick, then read as the clock.
        QTRY_VERIFY_WITH_TIMEOUT(!nameOf(panel(0)).isEmpty(), 3000);
        QVERIFY2(nameOf(panel(0)).startsWith(QStringLiteral("今天是") + platform::dateText(QDate::currentDate())),
                 qPrintable(nameOf(panel(0))));
    }

    void boxesReadOutTheValueTheyShow()
    {
        Program program;
        Ui::TForm1& ui = *Form1->ui;
        QCOMPARE(nameOf(ui.Edit_SoftVer), QStringLiteral("Ver"));
        QCOMPARE(valueOf(ui.Edit_SoftVer), QStringLiteral("1.0.20130204"));

        // The clock writes the backup name; the date picker writes the date box.
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(ui.EditDATABAKNAME),
                                  platform::dateText(QDate::currentDate()) + QStringLiteral("_BAK_"), 3000);
        QCOMPARE(nameOf(ui.EditDATABAKNAME), QStringLiteral("备份数据库"));
        // One Down key moves the picker off today; the date box must follow, and both must read
        // the same value.
        ui.DateTimePicker1->setFocus();
        QTest::keyClick(ui.DateTimePicker1, Qt::Key_Down);
        QCOMPARE(valueOf(ui.EditDate), platform::dateText(ui.DateTimePicker1->date()));
        QVERIFY(ui.DateTimePicker1->date() != QDate::currentDate());
        QCOMPARE(valueOf(ui.DateTimePicker1), valueOf(ui.EditDate));
        QCOMPARE(nameOf(ui.DateTimePicker1), QStringLiteral("按时间查看"));

        // The edit tab reads out the row the grid's double click opened.
        fixture::doubleClickGridRow(1);
        const Ui::TForm2& edit = *Form2->ui;
        QCOMPARE(valueOf(edit.DBEdit_xiangmuedit), QStringLiteral("工资"));
        QCOMPARE(valueOf(edit.DBComboBoxjine), QStringLiteral("8000"));
        QCOMPARE(valueOf(edit.DBComboBoxclass), QStringLiteral("工资收入"));
        QCOMPARE(spokenCell(1, 1), QStringLiteral("工资"));
    }

    void everyVisibleControlSaysWhatItIs()
    {
        Program program;
        QTabWidget* pages = Form1->ui->PageControl1;
        // Each tab is made current so that its controls become visible; the loop stops at the
        // first failure, because the helper's failed QVERIFY2 does not end this test function.
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            checkVisibleControls(Form1, pages->tabText(page));
            if (QTest::currentTestFailed())
                return;
        }
        pages->setCurrentIndex(0);

        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        checkVisibleControls(Form2, QStringLiteral("添加"));
        if (QTest::currentTestFailed())
            return;
        // Form2 is closed so that the double click reopens it on its edit page with the grid's
        // first row.
        Form2->close();
        fixture::doubleClickGridRow(0);
        checkVisibleControls(Form2, QStringLiteral("编辑"));
        if (QTest::currentTestFailed())
            return;
        // From the edit page, Buttonxiugaileibie opens Form4 and Buttondel opens Form3; each
        // opened window is checked while it is visible.
        QTest::mouseClick(Form2->ui->Buttonxiugaileibie, Qt::LeftButton);
        checkVisibleControls(Form4, QStringLiteral("项目类别"));
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(Form2->ui->Buttondel, Qt::LeftButton);
        checkVisibleControls(Form3, QStringLiteral("删除确认"));
        if (QTest::currentTestFailed())
            return;

        // The controls the old design left without a caption.
        QCOMPARE(descriptionOf(Form1->ui->ComboBoxsearch), QStringLiteral("搜索关键字"));
        QCOMPARE(descriptionOf(Form1->ui->ComboBoxsearchclass), QStringLiteral("搜索列"));
        QCOMPARE(nameOf(Form1->ui->DBGrid1), QStringLiteral("收支记录"));
        QVERIFY(!nameOf(Form1->ui->Image1).isEmpty());
        QVERIFY(!descriptionOf(Form4->ui->ButtonXMLBADD).isEmpty());
        QVERIFY(!descriptionOf(Form4->ui->ButtonXMLBDEL).isEmpty());
    }

    void windowsReadOutAsWindowsAndTheConfirmationItsQuestion()
    {
        Program program;
        // The same question text must reach the dialog's description and its label, so a screen
        // reader says it whichever one it reads.
        const QString question = QStringLiteral("删除“大米”? 删除后可在 辅助工具 → 回收站 中还原,或按 Ctrl+Z 撤销。");
        fixture::clickGridRow(0);
        QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
        QVERIFY(Form3->isVisible());
        QCOMPARE(accessible(Form3)->role(), QAccessible::Dialog);
        QCOMPARE(nameOf(Form3), QStringLiteral("删除确认"));
        QCOMPARE(descriptionOf(Form3), question);
        QCOMPARE(nameOf(Form3->ui->Label1), question);

        QCOMPARE(accessible(Form1)->role(), QAccessible::Window);
        QCOMPARE(accessible(Form2)->role(), QAccessible::Window);
        QCOMPARE(nameOf(Form2), QStringLiteral("项目添加/编辑"));
        QCOMPARE(accessible(Form4)->role(), QAccessible::Window);
    }

    void messageBoxesReadOutTheirText_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        // Each row gives what opens the box, the caption and text it must read out, and the button
        // to press. The error row passes no full stop and expects one in the text shown.
        QTest::newRow("plain message") << "search" << "Kestrilan" << "请输入搜索关键字" << "OK";
        // Answering No to the exit confirmation must leave Form1 open, which is checked after the
        // box closes.
        QTest::newRow("confirmation") << "close" << "Confirm" << "您真的要退出吗" << "No";
        QTest::newRow("error") << "error" << "Kestrilan" << "ADOQuery2: database is locked." << "OK";
    }
    void messageBoxesReadOutTheirText()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, answer);
        Program program;
        const SpokenBox spoken = readRealBox(
            [&trigger] {
                if (trigger == QStringLiteral("search"))
                    QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
                else if (trigger == QStringLiteral("close"))
                    QTest::mouseClick(Form1->ui->Button_close, Qt::LeftButton);
                else
                    platform::showErrorBox(QStringLiteral("ADOQuery2: database is locked"));
            },
            answer);
        // The box must read as an alert whose name is the caption and whose value equals the
        // label's text.
        QCOMPARE(spoken.role, QAccessible::AlertMessage);
        QCOMPARE(spoken.name, caption);
        QCOMPARE(spoken.value, text);
        QCOMPARE(spoken.labelText, text);
        // The box was answered by the button the screen reader named.
        QVERIFY(spoken.answered);
        // After each answer the main window stays open and no modal widget remains.
        QVERIFY(Form1->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
