// The record editor: adding on the add tab, saving, dropping and storing changes on the edit tab,
// driven through the real windows as a user does.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"
#include "windowset.h"

#include "platform/core/convert.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>

using fixture::Entry;

namespace {

// The net of the default ledger, 9507 − 415 = 9092. Panel 4 shows it after a cancel.
const QString kNet = QStringLiteral("收入-支出=9092元");
// Expense total of the default ledger; it includes 电费's 215.
const QString kExpenses = QStringLiteral("支出金额共:415元");
const QString kIncomes = QStringLiteral("收入金额共:9507元");

using fixture::Program;

using fixture::rowsOf;

// With no rows there is no cell to hit, so the double click goes to the centre of the grid's
// viewport.
void doubleClickEmptyGrid()
{
    QWidget* viewport = Form1->ui->DBGrid1->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
}

void openAddTab()
{
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
}

void search(const QString& keyword)
{
    Form1->ui->ComboBoxsearch->setEditText(keyword);
    QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
}

// Selects the whole text and types over it.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    // The separate Delete key empties the field even when the text to type is empty, so retyping
    // "" leaves a blank field rather than the old text.
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, text);
}

void retype(QComboBox* box, const QString& text)
{
    // Combo boxes are edited through their editable line edit, so the same key sequence applies.
    retype(box->lineEdit(), text);
}

void retype(QPlainTextEdit* memo, const QString& text)
{
    // The plain-text memo has no line edit, so it gets its own copy of the select-delete-type
    // steps.
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    fixture::typeText(memo, text);
}

QString flag()
{
    // `Edit_falseortrue` is hidden. Its text is read here as "true" when an edit-tab change is
    // still waiting for `Buttonedit`, and "false" otherwise.
    return Form2->ui->Edit_falseortrue->text();
}

bool isEditing()
{
    // Any dataset state other than Browse, that is Edit or Insert, counts as editing.
    return Form1->ADOQuery1.state() != platform::Dataset::State::Browse;
}

// The edit tab's six texts, in the column order of an entry.
QStringList editTexts()
{
    // The order matches an entry's columns, so the result can be compared directly with a row from
    // `rowsOf`.
    const Ui::TForm2& ui = *Form2->ui;
    return {ui.DBEdit_xiangmuedit->text(), ui.DBComboBoxclass->currentText(), ui.DBComboBoxeditdate->currentText(),
            ui.DBComboBoxshouruzhichu->currentText(), ui.DBComboBoxjine->currentText(),
            ui.DBMemoxiangmubeizhuedit->toPlainText()};
}

// The add tab's texts: name, category, kind, amount, date, remark.
QStringList addTexts()
{
    // Unlike `editTexts`, the date comes fifth here, after kind and amount, so tests read the date
    // as index 4 when building an expected row.
    const Ui::TForm2& ui = *Form2->ui;
    return {ui.ComboBoxxiangmu->currentText(), ui.ComboBoxxiangmuleibie->currentText(),
            ui.ComboBoxzhichushouru->currentText(), ui.ComboBoxjine->currentText(), ui.DateTimePickeredit->text(),
            ui.Memobeizhu->toPlainText()};
}

} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void windowsAreBuiltAsDesigned()
    {
        Program program;
        QVERIFY(Form2 && Form3);
        QVERIFY(!Form2->isVisible() && !Form3->isVisible());

        const Ui::TForm2& ui = *Form2->ui;
        QCOMPARE(Form2->windowTitle(), QStringLiteral("项目添加/编辑"));
        // One row taller than designed: the accounts' boxes below the buttons.
        QCOMPARE(Form2->size(), QSize(446, 249 + 28));
        // Equal minimum and maximum sizes make the window fixed-size.
        QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
        const Qt::WindowFlags flags2 = Form2->windowFlags();
        QVERIFY(flags2 & Qt::WindowStaysOnTopHint);
        QVERIFY(flags2 & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags2 & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags2 & Qt::WindowMaximizeButtonHint));
        QCOMPARE(Form3->windowTitle(), QStringLiteral("删除确认"));
        // As wide as designed; as tall as its question needs (see test_delete).
        QCOMPARE(Form3->width(), 265);
        // Only a lower bound is checked, because the confirmation's height grows with its
        // question.
        QVERIFY(Form3->height() >= 92);
        QCOMPARE(Form3->minimumSize(), Form3->maximumSize());
        const Qt::WindowFlags flags3 = Form3->windowFlags();
        QVERIFY(flags3 & Qt::WindowStaysOnTopHint);
        QVERIFY(flags3 & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags3 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Each window's icon must offer both 16×16 and 32×32 pixel sizes.
        for (const QWidget* window : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)}) {
            const QList<QSize> sizes = window->windowIcon().availableSizes();
            QVERIFY(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
        }

        QCOMPARE(ui.PageControl1->currentWidget(), ui.TabSheet1);
        // Default add-tab texts: empty name and category, the 请选择该选项 prompt as kind, 0 as amount,
        // today's date and 备注: as remark.
        QCOMPARE(addTexts(), (QStringList{QString(), QString(), QStringLiteral("请选择该选项"), QStringLiteral("0"),
                                          platform::dateText(QDate::currentDate()), QStringLiteral("备注:")}));
        QCOMPARE(ui.Memobeizhu->maxLength(), 500);
        // The edit tab's remark allows 225 characters, the add tab's 500; `remarkLimits` types
        // past both limits.
        QCOMPARE(ui.DBMemoxiangmubeizhuedit->maxLength(), 225);
        QCOMPARE(ui.DBComboBoxeditdate->count(), 0);
        const QStringList amounts{"50", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"};
        const auto items = [](const QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts.append(box->itemText(i));
            return texts;
        };
        // The design's kinds, then 转账 between the family's own accounts.
        QCOMPARE(items(ui.ComboBoxzhichushouru),
                 (QStringList{QStringLiteral("支出"), QStringLiteral("收入"), QStringLiteral("转账")}));
        QCOMPARE(items(ui.ComboBoxjine), amounts);
        QCOMPARE(items(ui.DBComboBoxjine), amounts);
        QCOMPARE(items(ui.DBComboBoxshouruzhichu),
                 (QStringList{QStringLiteral("支出"), QStringLiteral("支出一次"), QStringLiteral("收入"),
                              QStringLiteral("收入一次"), QStringLiteral("[*]"), QStringLiteral("转账")}));
        QCOMPARE(flag(), QStringLiteral("false"));
        QVERIFY(ui.Edit_falseortrue->isHidden());
        // The save timer starts idle. With an interval of 0, once started it fires on the next
        // pass of the event loop, which is why tests wait for its write with QTRY.
        QVERIFY(!Form2->Timershuaxinliebiao.isActive());
        QCOMPARE(Form2->Timershuaxinliebiao.interval(), 0);

        const QList<QComboBox*> boxes = Form2->findChildren<QComboBox*>();
        // The design's eight, and the 成员, 账户 and 对方账户 boxes of each tab.
        QCOMPARE(boxes.size(), 14);
        for (const QComboBox* box : boxes) {
            QVERIFY2(box->isEditable(), qPrintable(box->objectName()));
            // Every box is editable and uses NoInsert, so pressing Enter never adds an item (see
            // `enterInAComboAddsNoItem`).
            QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);
        }

        // Each box is named by its label.
        const QList<QPair<QWidget*, QString>> labelled{
            {ui.ComboBoxxiangmu, "项目名称"},  {ui.ComboBoxxiangmuleibie, "项目类别"},
            {ui.ComboBoxzhichushouru, "支出/收入"}, {ui.ComboBoxjine, "金额"},
            {ui.DateTimePickeredit, "时间日期"}, {ui.Memobeizhu, "项目备注"},
            {ui.DBEdit_xiangmuedit, "项目名称"}, {ui.DBComboBoxclass, "项目类别"},
            {ui.DBComboBoxshouruzhichu, "支出/收入"}, {ui.DBComboBoxjine, "金额"},
            {ui.DBComboBoxeditdate, "编辑时间"}, {ui.DBMemoxiangmubeizhuedit, "项目备注"},
            {Form2->ComboBoxAccount, "账户"}, {Form2->ComboBoxToAccount, "对方账户"}, {Form2->EditExactAmount, "精确金额"},
            {Form2->DBComboBoxAccount, "账户"}, {Form2->DBComboBoxToAccount, "对方账户"}};
        const QList<QLabel*> labels = Form2->findChildren<QLabel*>();
        // For each control there must be a label whose buddy is that control, and its text must
        // match the expected one.
        for (const auto& [box, text] : labelled) {
            const auto label = std::find_if(labels.begin(), labels.end(), [box = box](const QLabel* l) {
                return l->buddy() == box;
            });
            QVERIFY2(label != labels.end(), qPrintable(box->objectName()));
            QCOMPARE((*label)->text(), text);
        }
        // A label can also be found by its object name.
        QVERIFY(Form2->findChild<QLabel*>(QStringLiteral("时间日期")));
    }

    void nothingIsCutOffOrOverlaps()
    {
        Program program;
        // Each window is shown so its layout is applied before measuring, then hidden again.
        for (QWidget* window : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3)}) {
            window->show();
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                const QFontMetrics metrics = label->fontMetrics();
                // Word-wrapping labels are measured by the height they need at their width; all
                // other labels by one line's width and height.
                if (label->wordWrap()) {
                    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->objectName()));
                    continue;
                }
                QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width()
                             && metrics.height() <= label->height(),
                         qPrintable(label->objectName()));
            }
            window->hide();
        }
        // The controls of one page lie inside it and clear of each other.
        for (const QWidget* group : {Form2->ui->GroupBox1, Form2->ui->GroupBox2}) {
            QList<const QWidget*> placed;
            for (const QObject* child : group->children()) {
                const auto* widget = qobject_cast<const QWidget*>(child);
                if (!widget || widget->isHidden())
                    continue;
                QVERIFY2(group->rect().contains(widget->geometry()), qPrintable(widget->objectName()));
                for (const QWidget* other : placed) {
                    QVERIFY2(!widget->geometry().intersects(other->geometry()),
                             qPrintable(widget->objectName() + u' ' + other->objectName()));
                }
                placed.append(widget);
            }
        }
    }

    void tabOrderFollowsTheDesign_data()
    {
        QTest::addColumn<bool>("addTab");
        QTest::addColumn<QStringList>("order");
        // The order starts at the first name in the list; each Tab press must move focus to the
        // next name.
        QTest::newRow("add tab") << true
                                 << QStringList{"ComboBoxzhichushouru", "ComboBoxjine", "ComboBoxxiangmuleibie",
                                                "Memobeizhu", "Buttonaddinfo", "ComboBoxxiangmu",
                                                "DateTimePickeredit", "Buttoneditxmlb", "Buttonc"};
        QTest::newRow("edit tab") << false
                                  << QStringList{"Buttonedit", "DBEdit_xiangmuedit", "DBMemoxiangmubeizhuedit",
                                                 "DBComboBoxeditdate", "DBComboBoxjine", "DBComboBoxshouruzhichu",
                                                 "DBComboBoxclass", "Buttondel", "Buttonxiugaileibie", "Button1"};
    }
    void tabOrderFollowsTheDesign()
    {
        QFETCH(bool, addTab);
        QFETCH(QStringList, order);
        Program program;
        if (addTab)
            openAddTab();
        else
            fixture::doubleClickGridRow(0);
        // Focus and Tab key events only act on the active window, so the test waits for `Form2` to
        // become active before walking the chain.
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        Form2->findChild<QWidget*>(order.first())->setFocus();
        for (const QString& name : order) {
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    void addRefusesIncompleteEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("kind");
        // Each data row leaves exactly one of name, category or kind empty.
        QTest::newRow("no name") << "" << "家庭支出" << "支出";
        QTest::newRow("no category") << "牛奶" << "" << "支出";
        QTest::newRow("kind not chosen") << "牛奶" << "家庭支出" << "";
    }
    void addRefusesIncompleteEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QString, kind);
        Program program;
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), name);
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), category);
        // With the kind left alone the box keeps its 请选择该选项 prompt, and the add button treats that
        // prompt as no kind chosen.
        if (!kind.isEmpty())
            retype(ui.ComboBoxzhichushouru, kind);
        retype(ui.ComboBoxjine, QStringLiteral("25"));
        const QStringList typed = addTexts();
        const QStringList before = fixture::panelTexts();

        // A refused add raises one plain OK box and keeps everything as it was: the typed texts,
        // every panel, the window and the folder.
        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 1);
        const platform::BoxRequest& box = program.boxes.shown().first();
        QCOMPARE(box.text, QStringLiteral("操作错误!"));
        QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
        QCOMPARE(addTexts(), typed);
        QCOMPARE(fixture::panelTexts(), before);
        QVERIFY(Form2->isVisible());
        QCOMPARE(program.folder.entries(), rowsOf(fixture::householdEntries()));
    }

    void addStoresEntryExactlyAsTyped()
    {
        Program program;
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        // Quotes, %, _, an emoji, a date padded with spaces and a two-line remark must all reach
        // the folder unchanged, with nothing trimmed or escaped.
        const QStringList entry{QStringLiteral("他说\"好\"'%_😀"), QStringLiteral("家庭'支出"),
                                QStringLiteral(" 2026年12月17日 "), QStringLiteral("支出"), QStringLiteral("300"),
                                QStringLiteral("第一行\n50% 的\"折扣\" 😀")};
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), entry[0]);
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), entry[1]);
        retype(ui.DateTimePickeredit, entry[2]);
        retype(ui.ComboBoxzhichushouru, entry[3]);
        retype(ui.ComboBoxjine, entry[4]);
        retype(ui.Memobeizhu, entry[5]);

        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        QCOMPARE(program.boxes.shown().size(), 0);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected.append(entry);
        QCOMPARE(program.folder.entries(), expected);
        // The list and the totals are refreshed: the net replaces the success text.
        QCOMPARE(fixture::panelTexts().mid(1), (QStringList{QStringLiteral("共 13 个记录"), QStringLiteral("支出金额共:715元"),
                                               kIncomes, QStringLiteral("收入-支出=8792元")}));
        QCOMPARE(Form1->ADOQuery1.recordCount(), 13);

        // Ready for the next entry: category and date stay.
        QCOMPARE(addTexts(), (QStringList{QString(), entry[1], QStringLiteral("请选择该选项"), QStringLiteral("0"),
                                          entry[2], QStringLiteral("未填写备注")}));
        QVERIFY(!Form2->isVisible());
    }

    // An entry of a counted kind must carry an amount the totals can read; the other kinds keep
    // whatever was typed, since no total reads them.
    void addRefusesAnAmountTheTotalsCannotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("refused");
        // Refused rows pair a counted kind (支出 or 收入, padded or not) with an amount that is not a
        // whole number or does not fit in 32 bits. Blanks around a number, a leading + and an
        // empty amount pass the check. The other kinds store 12.5 or abc as typed.
        QTest::newRow("支出 12.5") << "支出" << "12.5" << true;
        QTest::newRow("收入 12.5") << "收入" << "12.5" << true;
        QTest::newRow("padded kind") << " 支出 " << "12.5" << true;
        QTest::newRow("grouped") << "收入" << "1,200" << true;
        QTest::newRow("words") << "支出" << "五十" << true;
        QTest::newRow("beyond 32 bits") << "支出" << "3000000000" << true;
        QTest::newRow("blanks around a whole number") << "支出" << " 13 " << false;
        QTest::newRow("signed") << "收入" << "+7" << false;
        QTest::newRow("empty amount") << "支出" << "" << false;
        QTest::newRow("支出一次") << "支出一次" << "12.5" << false;
        QTest::newRow("收入一次") << "收入一次" << "12.5" << false;
        QTest::newRow("[*]") << "[*]" << "abc" << false;
        QTest::newRow("empty kind") << "" << "12.5" << false;
    }
    void addRefusesAnAmountTheTotalsCannotRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(bool, refused);
        Program program;
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("奖金"));
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("工资收入"));
        retype(ui.ComboBoxzhichushouru, kind);
        retype(ui.ComboBoxjine, amount);
        const QStringList typed = addTexts();
        const QStringList before = fixture::panelTexts();

        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        if (refused) {
            QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("金额须为整数元,例如 13")});
            const platform::BoxRequest& box = program.boxes.shown().first();
            QCOMPARE(box.caption, QStringLiteral("Kestrilan"));
            QCOMPARE(box.buttons, platform::BoxRequest::Buttons::Ok);
            QCOMPARE(program.folder.entries(), expected);
            QCOMPARE(addTexts(), typed);
            // Panels from 1 onwards must be unchanged; panel 0 is left out of the comparison.
            QCOMPARE(fixture::panelTexts().mid(1), before.mid(1));
            QVERIFY(Form2->isVisible());
            return;
        }
        QCOMPARE(program.boxes.shown().size(), 0);
        // The stored date is taken from `typed[4]`, the add tab's date field. The remark stays at
        // its default 备注:.
        expected.append({QStringLiteral("奖金"), QStringLiteral("工资收入"), typed[4], kind, amount,
                         QStringLiteral("备注:")});
        QCOMPARE(program.folder.entries(), expected);
        QVERIFY(!Form2->isVisible());
    }

    // A total can still fail after the insert, on an entry that another program stored: the
    // entry is kept and the outcome said, as the refresh's failure ends the handler.
    void addKeepsEntryWhenTotalsFail()
    {
        QList<Entry> entries = fixture::householdEntries();
        Program program(entries);
        // The 12.5 amount is written straight into the folder, so it never passes the add tab's
        // amount check.
        program.folder.exec(QStringLiteral("INSERT INTO data (项目名称, 项目类别, 时间日期, 支出或收入, 金额, 项目备注) "
                                           "VALUES ('旧奖金', '工资收入', '2026/1/1', '收入', '12.5', '')"));
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("奖金"));
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("工资收入"));
        retype(ui.ComboBoxzhichushouru, QStringLiteral("收入"));
        retype(ui.ComboBoxjine, QStringLiteral("300"));
        const QStringList typed = addTexts();

        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        // The new entry is valid, but the totals refresh reads the old 12.5 row and fails with
        // this Critical message.
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("''12.5'' is not a valid integer value.")});
        QCOMPARE(program.boxes.shown().first().icon, QMessageBox::Critical);
        const QList<QStringList> rows = program.folder.entries();
        // 12 default entries, the old income inserted directly and the new one give 14 rows.
        QCOMPARE(rows.size(), 14);
        QCOMPARE(rows.last(), (QStringList{QStringLiteral("奖金"), QStringLiteral("工资收入"), typed[4],
                                           QStringLiteral("收入"), QStringLiteral("300"), QStringLiteral("备注:")}));
        // The success text was set before the refresh failed, so it stays even though an error box
        // followed.
        QCOMPARE(Form1->panelText(4), QStringLiteral("奖金添加成功!"));
        // The failure ends the handler: nothing is reset and the window stays.
        QCOMPARE(addTexts(), typed);
        QVERIFY(Form2->isVisible());
    }

    void addRefusesDuplicateName()
    {
        Program program;
        openAddTab();
        const Ui::TForm2& ui = *Form2->ui;
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("大米"));
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("家庭支出"));
        retype(ui.ComboBoxzhichushouru, QStringLiteral("支出"));
        retype(ui.ComboBoxjine, QStringLiteral("80"));
        retype(ui.Memobeizhu, QStringLiteral("五斤"));

        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        // A duplicate name raises no box; only panel 4 reports it. The add tab is reset as after a
        // success and the window hides, yet nothing is stored.
        QCOMPARE(program.boxes.shown().size(), 0);
        QCOMPARE(Form1->panelText(4), QStringLiteral("大米添加失败,存在相同的项目名称!"));
        QCOMPARE(program.folder.entries(), rowsOf(fixture::householdEntries()));
        QCOMPARE(addTexts(), (QStringList{QString(), QStringLiteral("家庭支出"), QStringLiteral("请选择该选项"),
                                          QStringLiteral("0"), platform::dateText(QDate::currentDate()),
                                          QStringLiteral("未填写备注")}));
        QVERIFY(!Form2->isVisible());
    }

    void doubleClickOpensTheEditTab()
    {
        Program program;
        const Ui::TForm2& ui = *Form2->ui;
        openAddTab();
        QVERIFY(Form2->isVisible());
        // The flag is set to "true" by hand so that its return to "false" proves the double click
        // resets it.
        ui.Edit_falseortrue->setText(QStringLiteral("true"));

        fixture::doubleClickGridRow(2);
        QVERIFY(Form2->isVisible());
        // Only one tab is visible at a time: a double click shows only the edit tab, and the add
        // button shows only the add tab.
        QVERIFY(!ui.PageControl1->isTabVisible(ui.PageControl1->indexOf(ui.TabSheet1)));
        QVERIFY(ui.PageControl1->isTabVisible(ui.PageControl1->indexOf(ui.TabSheet2)));
        QCOMPARE(ui.PageControl1->currentWidget(), ui.TabSheet2);
        QCOMPARE(flag(), QStringLiteral("false"));
        QCOMPARE(editTexts(), rowsOf(fixture::householdEntries()).at(2));
        // Opening the editor alone does not put the dataset into Edit state.
        QVERIFY(!isEditing());

        // The add button turns the window back to the add tab, open or not.
        openAddTab();
        QVERIFY(ui.PageControl1->isTabVisible(ui.PageControl1->indexOf(ui.TabSheet1)));
        QVERIFY(!ui.PageControl1->isTabVisible(ui.PageControl1->indexOf(ui.TabSheet2)));
        QCOMPARE(ui.PageControl1->currentWidget(), ui.TabSheet1);
    }

    void doubleClickOnEmptyLedgerOpensNothing()
    {
        Program program(QList<Entry>{});
        QCOMPARE(Form1->panelText(1), QStringLiteral("共 0 个记录"));
        doubleClickEmptyGrid();
        QVERIFY(!Form2->isVisible());
        // On an empty, unsearched ledger a double click opens nothing and raises no box.
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void unchangedSaveReportsNoChange()
    {
        Program program;
        openAddTab();
        fixture::typeText(Form2->ui->ComboBoxxiangmu->lineEdit(), QStringLiteral("牛奶"));
        // 牛奶 was typed on the add tab before switching to row 0, and the "no change" message below
        // quotes it.
        fixture::doubleClickGridRow(0);

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        // The message names the text from the add tab's name box, not the name of the row being
        // edited.
        QCOMPARE(Form1->panelText(4), QStringLiteral("牛奶未进行修改!"));
        QCOMPARE(flag(), QStringLiteral("false"));
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form2->Timershuaxinliebiao.isActive());
        QCOMPARE(program.folder.entries(), rowsOf(fixture::householdEntries()));
    }

    void amountChangeIsSavedByTheTimer()
    {
        Program program;
        // Searching 费 leaves two rows. Search row 0 is ledger index 2, 电费, stored as " 215 ".
        search(QStringLiteral("费"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到2 个记录"));
        fixture::doubleClickGridRow(0);
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("230"));
        // Typing an amount flips the flag to "true".
        QCOMPARE(flag(), QStringLiteral("true"));

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        // `Buttonedit` reports success and closes the window at once, but nothing is written yet.
        QCOMPARE(Form1->panelText(4), QStringLiteral("修改成功!"));
        QCOMPARE(flag(), QStringLiteral("false"));
        QVERIFY(!Form2->isVisible());
        // Stored a moment later, by the timer, which then reloads the whole list.
        QCOMPARE(program.folder.entries().at(2).at(4), QStringLiteral(" 215 "));
        // QTRY keeps polling until the timer has stored 230.
        QTRY_COMPARE(program.folder.entries().at(2).at(4), QStringLiteral("230"));
        // After storing, the timer reloads the full ledger, so the count goes from the search's 2
        // back to 12.
        QTRY_COMPARE(Form1->panelText(1), QStringLiteral("共 12 个记录"));
        QVERIFY(!Form2->Timershuaxinliebiao.isActive());
        QCOMPARE(Form2->Timershuaxinliebiao.interval(), 0);
        // The totals are the whole ledger's with the new amount; panel 4 keeps the outcome, and
        // the list stands at its first row, as the reload leaves it.
        QCOMPARE(fixture::panelTexts().mid(2), (QStringList{QStringLiteral("支出金额共:430元"), kIncomes,
                                                            QStringLiteral("修改成功!")}));
        // `TotalExpenseText` holds the same expense total as bare digits.
        QCOMPARE(TotalExpenseText, QStringLiteral("430"));
        QCOMPARE(Form1->ADOQuery1.currentRow(), 0);
        QCOMPARE(program.boxes.shown().size(), 0);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected[2][4] = QStringLiteral("230");
        QCOMPARE(program.folder.entries(), expected);
        // What a refresh finds.
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        QCOMPARE(Form1->panelText(2), QStringLiteral("支出金额共:430元"));
    }

    // Both ways the edit tab stores refuse an amount the totals cannot read for a counted kind,
    // and keep the window open with the change typed.
    void editRefusesAnAmountTheTotalsCannotRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        // The rows cover the timed save (same name), the immediate save under a new name, and a
        // kind that neither total counts, which keeps 12.5.
        QTest::newRow("timed save") << "电费" << "支出" << true;
        QTest::newRow("new name") << "电费(十二月)" << "支出" << true;
        QTest::newRow("counted in neither total") << "电费" << "支出一次" << false;
    }
    void editRefusesAnAmountTheTotalsCannotRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        Program program;
        fixture::doubleClickGridRow(2);
        retype(Form2->ui->DBEdit_xiangmuedit, name);
        retype(Form2->ui->DBComboBoxshouruzhichu, kind);
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("12.5"));
        const QStringList typed = editTexts();
        const QStringList before = fixture::panelTexts();

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        if (refused) {
            QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("金额须为整数元,例如 13")});
            QVERIFY(Form2->isVisible());
            QVERIFY(!Form2->Timershuaxinliebiao.isActive());
            QCOMPARE(editTexts(), typed);
            QCOMPARE(flag(), QStringLiteral("true"));
            QCOMPARE(fixture::panelTexts().mid(1), before.mid(1));
            // The wait gives a started timer time to fire; the folder still being unchanged
            // afterwards shows that no delayed save happened.
            QTest::qWait(30);
            QCOMPARE(program.folder.entries(), expected);
            return;
        }
        expected[2] = typed;
        // The kind 支出一次 is not counted, so the row is stored with 12.5 exactly as typed.
        QTRY_COMPARE(program.folder.entries(), expected);
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void failedDelayedSaveIsReportedOnce()
    {
        Program program;
        fixture::doubleClickGridRow(0);
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("130"));
        // Moving to another row stores the change; the flag still says a change is waiting.
        fixture::clickGridRow(3);
        QCOMPARE(program.folder.entries().at(0).at(4), QStringLiteral("130"));
        QCOMPARE(flag(), QStringLiteral("true"));

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        // With the flag still "true", `Buttonedit` starts the timer, and its post finds nothing
        // being edited. That failure is reported in exactly one box.
        QTRY_COMPARE(program.boxes.texts(), QStringList{QStringLiteral("ADOQuery1: Dataset not in edit or insert mode.")});
        QVERIFY(!Form2->Timershuaxinliebiao.isActive());
        QCOMPARE(Form2->Timershuaxinliebiao.interval(), 0);
        // Waiting 50 ms more shows that the failure is not reported again and the timer is not
        // restarted.
        QTest::qWait(50);
        QCOMPARE(program.boxes.shown().size(), 1);
    }

    void renameIsStoredAtOnce()
    {
        Program program;
        fixture::doubleClickGridRow(2);
        const QStringList before = fixture::panelTexts();
        retype(Form2->ui->DBEdit_xiangmuedit, QStringLiteral("电费(十二月)"));

        // A name not used before is stored at once, without the timer. The window stays open, the
        // panels stay the same and the flag stays "true".
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected[2][0] = QStringLiteral("电费(十二月)");
        QCOMPARE(program.folder.entries(), expected);
        QVERIFY(Form2->isVisible());
        QCOMPARE(fixture::panelTexts(), before);
        QCOMPARE(flag(), QStringLiteral("true"));
        QVERIFY(!Form2->Timershuaxinliebiao.isActive());
        QVERIFY(!isEditing());
        // No reload: the row stays current.
        QCOMPARE(Form1->ADOQuery1.currentRow(), 2);
    }

    // A save under a new name leaves the list as it is (here a search's two rows, the edited one
    // current) and the editor open; the totals count the new amount at once, as 刷新 would.
    void renameWithANewAmountUpdatesTheTotals()
    {
        Program program;
        search(QStringLiteral("费"));
        fixture::doubleClickGridRow(0);
        retype(Form2->ui->DBEdit_xiangmuedit, QStringLiteral("电费(十二月)"));
        // The rename and the amount are stored together in the immediate save.
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("230"));

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QCOMPARE(program.folder.entries().at(2).at(4), QStringLiteral("230"));
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form1->ADOQuery1.currentRow(), 0);
        QCOMPARE(editTexts().at(0), QStringLiteral("电费(十二月)"));
        // 230 replaces 电费's 215, giving 430 spent and a net of 9507 − 430 = 9077. The search count
        // stays at "共找到2 个记录".
        const QStringList totals{QStringLiteral("支出金额共:430元"), kIncomes, QStringLiteral("收入-支出=9077元")};
        QCOMPARE(fixture::panelTexts().mid(1), QStringList{QStringLiteral("共找到2 个记录")} + totals);
        QCOMPARE(TotalExpenseText, QStringLiteral("430"));
        QVERIFY(program.boxes.shown().isEmpty());
        // A full refresh must show the same totals that the save computed.
        QTest::mouseClick(Form1->ui->Buttonre, Qt::LeftButton);
        QCOMPARE(fixture::panelTexts().mid(2), totals);
    }

    // On a ledger that no other computer shares, the editor's own save under a new name is no
    // other computer's change: the second "修改" runs the design's steps without that message.
    void secondSaveAfterARenameIsTheEditorsOwn_data()
    {
        QTest::addColumn<QString>("amount"); // typed between the saves; empty: nothing changed
        QTest::addColumn<QStringList>("boxes");
        // The flag still reads "true" and no change waits: the timed post fails, once, as designed.
        QTest::newRow("nothing changed") << QString() << QStringList{QStringLiteral("ADOQuery1: Dataset not in edit or insert mode.")};
        // When the amount changes between the saves, the second save stores it through the timer
        // with no error.
        QTest::newRow("amount changed") << QStringLiteral("230") << QStringList();
    }
    void secondSaveAfterARenameIsTheEditorsOwn()
    {
        QFETCH(QString, amount);
        QFETCH(QStringList, boxes);
        Program program;
        fixture::doubleClickGridRow(2);
        retype(Form2->ui->DBEdit_xiangmuedit, QStringLiteral("电费(十二月)"));
        // The first click stores the new name at once and keeps the editor open for the second
        // click.
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QVERIFY(Form2->isVisible());
        if (!amount.isEmpty())
            retype(Form2->ui->DBComboBoxjine, amount);

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QCOMPARE(Form1->panelText(4), QStringLiteral("修改成功!"));
        QVERIFY(!Form2->isVisible());
        // The second click always closes the window. QTRY waits until the timer has finished
        // before the boxes are read.
        QTRY_VERIFY(!Form2->Timershuaxinliebiao.isActive());
        QCOMPARE(program.boxes.texts(), boxes);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected[2][0] = QStringLiteral("电费(十二月)");
        if (!amount.isEmpty())
            expected[2][4] = amount;
        QCOMPARE(program.folder.entries(), expected);
    }

    void renameToAnExistingNameGoesThroughTheTimer()
    {
        Program program;
        fixture::doubleClickGridRow(2);
        // 大米 already exists, so this rename is not stored at once. It follows the timed path: the
        // window closes and the folder catches up later.
        retype(Form2->ui->DBEdit_xiangmuedit, QStringLiteral("大米"));

        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QCOMPARE(Form1->panelText(4), QStringLiteral("修改成功!"));
        QVERIFY(!Form2->isVisible());
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected[2][0] = QStringLiteral("大米");
        QTRY_COMPARE(program.folder.entries(), expected);
    }

    void cancelOnTheEditTabDropsTheChange()
    {
        Program program;
        fixture::doubleClickGridRow(1);
        // Panel 4 is blanked so that its new text can only come from the cancel.
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("9000"));
        Form1->setPanelText(4, QString());

        // Cancelling drops the typed 9000 and returns the dataset to Browse. Panel 4 gets the net,
        // but the flag stays "true".
        QTest::mouseClick(Form2->ui->Button1, Qt::LeftButton);
        QVERIFY(!Form2->isVisible());
        QVERIFY(!isEditing());
        QCOMPARE(Form1->panelText(4), kNet);
        QCOMPARE(flag(), QStringLiteral("true"));
        QCOMPARE(program.folder.entries(), rowsOf(fixture::householdEntries()));
        // The totals' pass over the reloaded rows ends on the last one, and the editor shows it.
        QCOMPARE(editTexts(), rowsOf(fixture::householdEntries()).at(11));
    }

    void cancelOnTheAddTabKeepsTheTexts()
    {
        Program program;
        openAddTab();
        fixture::typeText(Form2->ui->ComboBoxxiangmu->lineEdit(), QStringLiteral("牛奶"));
        retype(Form2->ui->ComboBoxjine, QStringLiteral("5"));
        const QStringList typed = addTexts();
        Form1->setPanelText(4, QString());

        // `Buttonc` hides the window and shows the net in panel 4, but keeps the typed add-tab
        // texts for the next opening.
        QTest::mouseClick(Form2->ui->Buttonc, Qt::LeftButton);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form1->panelText(4), kNet);
        QCOMPARE(addTexts(), typed);
        QCOMPARE(program.folder.entries(), rowsOf(fixture::householdEntries()));
    }

    void closingOnlyHides()
    {
        Program program;
        // The guarded pointer goes null if the window is deleted, so it still being set proves the
        // close only hid the window.
        const QPointer<TForm2> editor = Form2;
        fixture::doubleClickGridRow(1);
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("9000"));
        Form1->setPanelText(4, QStringLiteral("未动"));

        QVERIFY(Form2->close());
        QVERIFY(editor);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(flag(), QStringLiteral("true"));
        // The hidden editor keeps its pending edit: the dataset stays in Edit state and the typed
        // amount stays in the box.
        QVERIFY(isEditing());
        QCOMPARE(Form2->ui->DBComboBoxjine->currentText(), QStringLiteral("9000"));
        QCOMPARE(Form1->panelText(4), QStringLiteral("未动"));
    }

    void movingTheGridRowStoresTheChange()
    {
        Program program;
        fixture::doubleClickGridRow(0);
        retype(Form2->ui->DBComboBoxjine, QStringLiteral("130"));
        retype(Form2->ui->DBMemoxiangmubeizhuedit, QStringLiteral("十斤\n新米"));

        // Moving to row 3 posts both changed fields for row 0, and the editor then shows row 3.
        fixture::clickGridRow(3);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected[0][4] = QStringLiteral("130");
        expected[0][5] = QStringLiteral("十斤\n新米");
        QCOMPARE(program.folder.entries(), expected);
        QVERIFY(!isEditing());
        QCOMPARE(editTexts(), expected.at(3));
    }

    // The move that stores a pending change makes the amount check too: a counted kind with an
    // amount the totals cannot read is refused, the grid stays on the row, the change waits to
    // be corrected or dropped. An old entry's unreadable amount left as it is locks nothing.
    void movingTheGridRowChecksTheAmount_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        // Each row gives the grid row, the column edited (3 kind, 4 amount, 5 remark) and whether
        // the move is refused. Row 5's stored amount is the unreadable one; changing only its
        // remark passes.
        QTest::newRow("amount 12.5") << 0 << 4 << "12.5" << true;
        QTest::newRow("kind 支出 over the amount abc") << 5 << 3 << "支出" << true;
        QTest::newRow("remark beside the amount abc") << 5 << 5 << "旧" << false;
    }
    void movingTheGridRowChecksTheAmount()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        Program program;
        fixture::doubleClickGridRow(row);
        const Ui::TForm2& ui = *Form2->ui;
        if (column == 3)
            retype(ui.DBComboBoxshouruzhichu, typed);
        else if (column == 4)
            retype(ui.DBComboBoxjine, typed);
        else
            retype(ui.DBMemoxiangmubeizhuedit, typed);

        fixture::clickGridRow(3);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        if (!refused) {
            expected[row][column] = typed;
            QCOMPARE(program.folder.entries(), expected);
            QVERIFY(program.boxes.shown().isEmpty());
            return;
        }
        // The move's refusal raises the dataset's error, prefixed with ADOQuery1 and ending in a
        // period. The grid stays on the row and the change stays typed.
        QCOMPARE(program.boxes.texts(), QStringList{QStringLiteral("ADOQuery1: 金额须为整数元,例如 13.")});
        QCOMPARE(program.folder.entries(), expected);
        QCOMPARE(Form1->ADOQuery1.currentRow(), row);
        QVERIFY(isEditing());
        QCOMPARE(editTexts().at(column), typed);
        // Corrected, the same move stores it.
        retype(ui.DBComboBoxjine, QStringLiteral("13"));
        fixture::clickGridRow(3);
        expected[row][column] = typed;
        expected[row][4] = QStringLiteral("13");
        QCOMPARE(program.folder.entries(), expected);
        QCOMPARE(Form1->ADOQuery1.currentRow(), 3);
    }

    void editOnEmptySearchResultAddsARow()
    {
        Program program;
        search(QStringLiteral("不存在"));
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到0 个记录"));
        doubleClickEmptyGrid();
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->ui->PageControl1->currentWidget(), Form2->ui->TabSheet2);
        // The empty search result opens the edit tab with all six texts blank.
        QCOMPARE(editTexts(), QStringList(6, QString()));

        fixture::typeText(Form2->ui->DBEdit_xiangmuedit, QStringLiteral("新项目"));
        // Typing into the blank edit tab starts an Insert, not an Edit.
        QCOMPARE(Form1->ADOQuery1.state(), platform::Dataset::State::Insert);
        fixture::typeText(Form2->ui->DBComboBoxjine->lineEdit(), QStringLiteral("66"));
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);

        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        // The appended row holds only what was typed, name and amount; its other four fields stay
        // empty.
        expected.append({QStringLiteral("新项目"), QString(), QString(), QString(), QStringLiteral("66"), QString()});
        QCOMPARE(program.folder.entries(), expected);
        QVERIFY(Form2->isVisible());
        QVERIFY(!isEditing());
        QCOMPARE(program.boxes.shown().size(), 0);
    }

    void remarkLimits()
    {
        QList<Entry> entries = fixture::householdEntries();
        // The remark is 6 characters × 50 + 2 = 302 characters, beyond the edit tab's 225 limit.
        const QString longRemark = QString(QStringLiteral("很长的备注,")).repeated(50) + QStringLiteral("\n完");
        entries.append({QStringLiteral("长备注"), QStringLiteral("其他"), QStringLiteral("2026/12/17"),
                        QStringLiteral("支出"), QStringLiteral("1"), longRemark});
        Program program(entries);
        QPlainTextEdit* memo = Form2->ui->DBMemoxiangmubeizhuedit;

        // A stored remark longer than the limit is shown whole and left alone.
        fixture::doubleClickGridRow(12);
        QCOMPARE(memo->toPlainText(), longRemark);
        memo->moveCursor(QTextCursor::End);
        // The stored over-long remark is shown in full, but typing at its end adds nothing, sets
        // no flag and starts no edit.
        fixture::typeText(memo, QStringLiteral("x"));
        QCOMPARE(memo->toPlainText(), longRemark);
        QCOMPARE(flag(), QStringLiteral("false"));
        QVERIFY(!isEditing());

        // Typing stops at 225 characters, on screen and in the row.
        fixture::doubleClickGridRow(1);
        // Typing 250 characters keeps 225, both in the memo and in the dataset field.
        fixture::typeText(memo, QString(250, u'记'));
        QCOMPARE(memo->toPlainText(), QString(225, u'记'));
        QCOMPARE(Form1->ADOQuery1.fieldByName(QStringLiteral("项目备注")), QString(225, u'记'));
        QCOMPARE(flag(), QStringLiteral("true"));
        // Entry 12 in the folder keeps its long remark untouched.
        QCOMPARE(program.folder.entries().at(12).at(5), longRemark);

        // The add tab's remark stops at 500.
        openAddTab();
        Form2->ui->Memobeizhu->moveCursor(QTextCursor::End);
        fixture::typeText(Form2->ui->Memobeizhu, QString(600, u'a'));
        // The initial "备注:" takes 3 of the 500 characters, leaving room for 497 more.
        QCOMPARE(Form2->ui->Memobeizhu->toPlainText(), QStringLiteral("备注:") + QString(497, u'a'));
    }

    void enterInAComboAddsNoItem()
    {
        Program program;
        openAddTab();
        const auto pressEnterInEach = [](const QWidget* page) {
            for (QComboBox* box : page->findChildren<QComboBox*>()) {
                // 对方账户 takes text only for a 转账.
                if (!box->isEnabled())
                    continue;
                const int count = box->count();
                fixture::typeText(box->lineEdit(), QStringLiteral("新"));
                QTest::keyClick(box->lineEdit(), Qt::Key_Return);
                QVERIFY2(box->count() == count, qPrintable(box->objectName()));
                // Enter keeps the typed text in the box but adds no item to its list.
                QVERIFY2(box->currentText().endsWith(u'新'), qPrintable(box->objectName()));
            }
        };
        pressEnterInEach(Form2->ui->GroupBox1);
        fixture::doubleClickGridRow(0);
        pressEnterInEach(Form2->ui->GroupBox2);
    }

    void rebuiltCategoryListKeepsTheRowCategory()
    {
        Program program;
        fixture::doubleClickGridRow(2);
        platform::DbComboBox* box = Form2->ui->DBComboBoxclass;
        // Clearing and refilling the category list, whether 家庭支出 is in the new list or not, must
        // keep showing the row's own category.
        for (const QStringList& items : {QStringList{QStringLiteral("工资收入"), QStringLiteral("其他")},
                                         QStringList{QStringLiteral("其他"), QStringLiteral("家庭支出")}}) {
            box->clear();
            for (const QString& item : items)
                box->addItem(item);
            QCOMPARE(box->currentText(), QStringLiteral("家庭支出"));
        }
        QCOMPARE(flag(), QStringLiteral("false"));
        QVERIFY(!isEditing());
        // Rebuilding the list must not count as an edit: the flag stays "false" and the dataset
        // stays unmodified.
        QVERIFY(!Form1->ADOQuery1.isModified());

        retype(Form2->ui->DBEdit_xiangmuedit, QStringLiteral("电费2"));
        // A later save of the row stores the new name and leaves the category as it was.
        QTest::mouseClick(Form2->ui->Buttonedit, Qt::LeftButton);
        QList<QStringList> expected = rowsOf(fixture::householdEntries());
        expected[2][0] = QStringLiteral("电费2");
        QCOMPARE(program.folder.entries(), expected);
    }
};

QTEST_MAIN(TestEditor)
#include "test_editor.moc"
