#include "ui_Unit_add_edit_del_info.h"
#include "Unit_add_edit_del_info.h"

#include "gui/budgetline.h"
#include "gui/formwindow.h"
#include "gui/memberchoice.h"
#include "Unit1.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"
#include "UnitaddeditdelXMLB.h"

#include "ledger/entrytable.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/widgets/accessiblerole.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QShowEvent>

TForm2* Form2 = nullptr;

namespace {

const QString kKindPrompt = QStringLiteral("请选择该选项");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// Says why the amount is refused; the editor stays open with what was typed.
bool refuseUnreadableAmount(const QString& kind, const QString& amount)
{
    if (ledgerrules::totalsCanRead(kind, amount))
        return false;
    platform::showMessage(ledgerrules::unreadableAmountText());
    return true;
}

// The 编号 of the list's row that the edit tab shows; none for a row not yet stored.
std::optional<qint64> editedRow()
{
    const platform::Dataset& list = Form1->ADOQuery1;
    const int column = list.fieldIndex(QStringLiteral("编号"));
    if (!list.isActive() || column < 0)
        return std::nullopt;
    bool stored = false;
    const qint64 id = list.currentText(column).toLongLong(&stored);
    return stored ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm2>())
{
    platform::setWindowRole(staticMetaObject, QAccessible::Window);
    ui->setupUi(this);

    // Enter adds no item, and what the user types is what gets stored: no inline completion
    // turning "10" into "100".
    const QList<QComboBox*> boxes = findChildren<QComboBox*>();
    for (QComboBox* box : boxes) {
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
    }
    ui->ComboBoxzhichushouru->setEditText(kKindPrompt);
    ui->ComboBoxjine->setEditText(QStringLiteral("0"));

    platform::DataSource* source = &Form1->DataSource1;
    ui->DBEdit_xiangmuedit->setDataSource(source);
    ui->DBComboBoxclass->setDataSource(source);
    ui->DBComboBoxshouruzhichu->setDataSource(source);
    ui->DBComboBoxjine->setDataSource(source);
    ui->DBComboBoxeditdate->setDataSource(source);
    ui->DBMemoxiangmubeizhuedit->setDataSource(source);

    // Under each tab's amount: the month's spending of the category against its budget.
    auto* budgetLines = new BudgetLines(Form1->ledger, this);
    budgetLines->add(ui->addBudgetLine, {ui->ComboBoxxiangmuleibie, ui->ComboBoxzhichushouru, ui->DateTimePickeredit,
                                         ui->ComboBoxjine, {}});
    budgetLines->add(ui->editBudgetLine, {ui->DBComboBoxclass, ui->DBComboBoxshouruzhichu, ui->DBComboBoxeditdate,
                                          ui->DBComboBoxjine, &editedRow});

    Timershuaxinliebiao.setSingleShot(true);
    Timershuaxinliebiao.setInterval(0);

    addMemberBoxes();
    connectHandlers();
    // Stays above the list it edits; fixed in size, so there is nothing to maximise.
    setUpFormWindow(this, QSize(446, 249),
                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                        | Qt::WindowStaysOnTopHint);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::addMemberBoxes()
{
    // Beside each tab's buttons, where the designed controls leave room.
    // Editable like every box of the add tab: a member may be picked or typed.
    ComboBoxMember = new QComboBox(ui->GroupBox1);
    ComboBoxMember->setObjectName(QStringLiteral("ComboBoxMember"));
    ComboBoxMember->setEditable(true);
    ComboBoxMember->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxMember->setCompleter(nullptr);
    ComboBoxMember->setGeometry(268, 182, 122, 20);
    auto* addLabel = new QLabel(QStringLiteral("成员"), ui->GroupBox1);
    addLabel->setGeometry(240, 186, 26, 14);
    addLabel->setBuddy(ComboBoxMember);
    ComboBoxMember->setAccessibleName(QStringLiteral("成员"));
    QWidget::setTabOrder(ui->Buttonc, ComboBoxMember);

    DBComboBoxMember = new platform::DbComboBox(ui->GroupBox2);
    DBComboBoxMember->setObjectName(QStringLiteral("DBComboBoxMember"));
    DBComboBoxMember->setGeometry(350, 184, 84, 20);
    DBComboBoxMember->setDataSource(&Form1->DataSource1);
    DBComboBoxMember->setDataField(ledgerschema::memberColumn());
    DBComboBoxMember->lineEdit()->setPlaceholderText(members::unsetText());
    auto* editLabel = new QLabel(QStringLiteral("成员"), ui->GroupBox2);
    editLabel->setGeometry(322, 188, 26, 14);
    editLabel->setBuddy(DBComboBoxMember);
    DBComboBoxMember->setAccessibleName(QStringLiteral("成员"));
    QWidget::setTabOrder(ui->Button1, DBComboBoxMember);
    fillMemberBoxes();
}

void TForm2::fillMemberBoxes()
{
    const platform::Database* ledger = Form1->ADOConnection1.get();
    if (ledger && !ledger->isOpen())
        ledger = nullptr;
    fillMemberChoice(ComboBoxMember, ledger);
    // The edit tab's box shows the row's own text whatever its items are.
    const QStringList choices = memberChoices(ledger);
    QStringList items;
    for (int i = 0; i < DBComboBoxMember->count(); ++i)
        items.append(DBComboBoxMember->itemText(i));
    if (items != choices) {
        DBComboBoxMember->clear();
        DBComboBoxMember->addItems(choices);
    }
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        platform::runGuarded([this] {
            fillMemberBoxes();
            rememberShownRow();
        });
}

void TForm2::rememberShownRow()
{
    if (!isVisible())
        return;
    const platform::Dataset& list = Form1->ADOQuery1;
    // A row being edited keeps what it was shown with: a merge meanwhile is what the save reports.
    if (list.state() == platform::Dataset::State::Edit || list.state() == platform::Dataset::State::Insert)
        return;
    m_shownRowid = list.currentRowid();
    m_shownEntry.reset();
    if (m_shownRowid != 0 && Form1->ADOConnection1)
        m_shownEntry = entrytable::read(*Form1->ADOConnection1, m_shownRowid);
}

bool TForm2::rowChangedSinceShown() const
{
    if (!m_shownEntry || Form1->ADOQuery1.currentRowid() != m_shownRowid || !Form1->ADOConnection1)
        return false;
    return entrytable::read(*Form1->ADOConnection1, m_shownRowid) != m_shownEntry;
}

void TForm2::connectHandlers()
{
    using platform::bindHandler;
    bindHandler(ui->Buttonaddinfo, &QPushButton::clicked, this, &TForm2::ButtonaddinfoClick);
    bindHandler(ui->Buttonc, &QPushButton::clicked, this, &TForm2::ButtoncClick);
    bindHandler(ui->Buttoneditxmlb, &QPushButton::clicked, this, &TForm2::ButtoneditxmlbClick);
    bindHandler(ui->Buttonxiugaileibie, &QPushButton::clicked, this, &TForm2::ButtoneditxmlbClick);
    bindHandler(ui->Buttonedit, &QPushButton::clicked, this, &TForm2::ButtoneditClick);
    bindHandler(ui->Buttondel, &QPushButton::clicked, this, &TForm2::ButtondelClick);
    bindHandler(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    bindHandler(&Timershuaxinliebiao, &QTimer::timeout, this, &TForm2::TimershuaxinliebiaoTimer);
    bindHandler(ui->DBEdit_xiangmuedit, &platform::DbLineEdit::changed, this, &TForm2::DBEdit_xiangmueditChange);
    bindHandler(ui->DBComboBoxclass, &platform::DbComboBox::changed, this, &TForm2::DBComboBoxclassChange);
    bindHandler(ui->DBComboBoxshouruzhichu, &platform::DbComboBox::changed, this,
                &TForm2::DBComboBoxshouruzhichuChange);
    bindHandler(ui->DBComboBoxjine, &platform::DbComboBox::changed, this, &TForm2::DBComboBoxjineChange);
    bindHandler(ui->DBComboBoxeditdate, &platform::DbComboBox::changed, this, &TForm2::DBComboBoxeditdateChange);
    bindHandler(ui->DBMemoxiangmubeizhuedit, &platform::DbMemo::changed, this,
                &TForm2::DBMemoxiangmubeizhueditChange);
    bindHandler(DBComboBoxMember, &platform::DbComboBox::changed, this, &TForm2::DBComboBoxMemberChange);
    // The row the editor shows moves with the list's current row.
    bindHandler(&Form1->ADOQuery1, &platform::Dataset::currentRowChanged, this, &TForm2::rememberShownRow);
}

void TForm2::FormCreate()
{
    // Set once: an editor left open over midnight keeps the date it was opened with.
    ui->DateTimePickeredit->setText(platform::dateText(QDate::currentDate()));
}

void TForm2::ButtonaddinfoClick()
{
    const QString name = ui->ComboBoxxiangmu->currentText();
    const QString category = ui->ComboBoxxiangmuleibie->currentText();
    const QString kind = ui->ComboBoxzhichushouru->currentText();
    if (name.isEmpty() || category.isEmpty() || kind == kKindPrompt) {
        platform::showMessage(QStringLiteral("操作错误!"));
        return;
    }
    if (refuseUnreadableAmount(kind, ui->ComboBoxjine->currentText()))
        return;

    if (ItemNameExists(name)) {
        Form1->setPanelText(4, name + QStringLiteral("添加失败,存在相同的项目名称!"));
    } else {
        // Stored exactly as typed: the amount and the date are the user's own texts.
        InsertEntry(name, category, ui->DateTimePickeredit->text(), kind, ui->ComboBoxjine->currentText(),
                    ui->Memobeizhu->toPlainText(), chosenMember(ComboBoxMember));
        Form1->setPanelText(4, name + QStringLiteral("添加成功!"));
        RefreshListAndTotals();
    }
    resetAddBoxes();
    close();
}

void TForm2::resetAddBoxes()
{
    // The category and the date stay: the next entry often shares them.
    ui->ComboBoxxiangmu->setEditText(QString());
    ui->ComboBoxjine->setEditText(QStringLiteral("0"));
    ui->ComboBoxzhichushouru->setEditText(kKindPrompt);
    ui->Memobeizhu->setPlainText(QStringLiteral("未填写备注"));
    // The next entry is this computer's member's again.
    chooseOwnMember(ComboBoxMember);
}

void TForm2::ButtoncClick()
{
    RefreshListAndTotals();
    close();
}

void TForm2::ButtoneditxmlbClick()
{
    // The record editor stays open beside it.
    Form4->show();
    Form4->raise();
    Form4->activateWindow();
}

void TForm2::ButtoneditClick()
{
    // Another computer's change to this entry, merged while the editor was open: only what was
    // changed here is written, and the user is told that the rest is the other computer's.
    const auto noteChangedElsewhere = [this] {
        if (rowChangedSinceShown())
            platform::showMessage(QStringLiteral("这条记录在您编辑时已在另一台电脑上修改: 保存的是您在这里改的内容, "
                                                 "其余内容保留另一台电脑的修改。"));
    };
    const QString name = ui->DBEdit_xiangmuedit->text();
    const QString kind = ui->DBComboBoxshouruzhichu->currentText();
    const QString amount = ui->DBComboBoxjine->currentText();
    if (!ItemNameExists(name)) {
        if (refuseUnreadableAmount(kind, amount))
            return;
        // A new name: the texts go into the row at once, and the editor stays open on it.
        noteChangedElsewhere();
        UpdateCurrentEntry(name, ui->DBComboBoxclass->currentText(), ui->DBComboBoxeditdate->currentText(),
                           kind, amount, ui->DBMemoxiangmubeizhuedit->toPlainText(), DBComboBoxMember->currentText());
        // What is stored now is this editor's own: a later save compares with it, not with the
        // entry as first shown.
        rememberShownRow();
        // The totals count the stored amount at once; the list is left as it is.
        RefreshTotalsBesideList();
        return;
    }
    if (ui->Edit_falseortrue->text() != kTrue) {
        ui->Edit_falseortrue->setText(kFalse);
        Form1->setPanelText(4, ui->ComboBoxxiangmu->currentText() + QStringLiteral("未进行修改!"));
        close();
        return;
    }
    if (refuseUnreadableAmount(kind, amount))
        return;
    noteChangedElsewhere();
    // The pending change is posted by the timer, after this window has gone.
    Timershuaxinliebiao.start(10);
    ui->Edit_falseortrue->setText(kFalse);
    Form1->setPanelText(4, ui->ComboBoxxiangmu->currentText() + QStringLiteral("修改成功!"));
    close();
}

void TForm2::TimershuaxinliebiaoTimer()
{
    // Stopped whatever happens, so a failed save is reported once and not again every 10 ms.
    const auto stop = qScopeGuard([this] {
        Timershuaxinliebiao.setInterval(0);
        Timershuaxinliebiao.stop();
    });
    PostPendingEdit();
    ReloadAllRecords();
    RefreshTotalsKeepingOutcome();
}

void TForm2::ButtondelClick()
{
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}

void TForm2::Button1Click()
{
    // The reload drops a change that was not saved.
    RefreshListAndTotals();
    close();
}

void TForm2::markModified()
{
    ui->Edit_falseortrue->setText(kTrue);
}

void TForm2::DBEdit_xiangmueditChange()
{
    markModified();
}

void TForm2::DBComboBoxclassChange()
{
    markModified();
}

void TForm2::DBComboBoxshouruzhichuChange()
{
    markModified();
}

void TForm2::DBComboBoxjineChange()
{
    markModified();
}

void TForm2::DBComboBoxeditdateChange()
{
    markModified();
}

void TForm2::DBMemoxiangmubeizhueditChange()
{
    markModified();
}

void TForm2::DBComboBoxMemberChange()
{
    markModified();
}
