#include "ui_Unit_add_edit_del_info.h"
#include "Unit_add_edit_del_info.h"

#include "gui/budgetline.h"
#include "gui/formwindow.h"
#include "gui/memberchoice.h"
#include "gui/reconciledguard.h"
#include "Unit1.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"
#include "UnitaddeditdelXMLB.h"

#include "ledger/accounts.h"
#include "ledger/entrytable.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/widgets/accessiblerole.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScopeGuard>
#include <QShowEvent>

TForm2* Form2 = nullptr;

namespace {

const QString kKindPrompt = QStringLiteral("请选择该选项");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
// The height of the row of account boxes below each tab's buttons.
constexpr int kAccountRow = 28;

// Says why a 转账 cannot be stored without both of its accounts; the editor stays open.
bool refuseTransferWithoutAccounts(const QString& kind, const QString& account, const QString& toAccount)
{
    if (kind.trimmed() != ledgerrules::transferKind())
        return false;
    if (!account.trimmed().isEmpty() && !toAccount.trimmed().isEmpty() && account.trimmed() != toAccount.trimmed())
        return false;
    platform::showMessage(QStringLiteral("转账须选择账户和对方账户, 且两者不同"));
    return true;
}

// A combo box of accounts beside the designed controls: picked from the list or typed.
void placeAccountBox(QComboBox* box, const char* name, const QString& label, const QRect& geometry,
                     const QRect& labelGeometry)
{
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    auto* caption = new QLabel(label, box->parentWidget());
    caption->setGeometry(labelGeometry);
    caption->setBuddy(box);
    box->setAccessibleName(label);
}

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
    addAccountBoxes();
    connectHandlers();
    // Stays above the list it edits; fixed in size, so there is nothing to maximise. One row
    // taller than designed, for the accounts.
    setUpFormWindow(this, QSize(446, 249 + kAccountRow),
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

void TForm2::addAccountBoxes()
{
    // A row below the buttons: the window, its tabs and their groups grow by it.
    for (QWidget* grown : {static_cast<QWidget*>(ui->PageControl1), static_cast<QWidget*>(ui->GroupBox1),
                           static_cast<QWidget*>(ui->GroupBox2)})
        grown->resize(grown->width(), grown->height() + kAccountRow);
    ui->ComboBoxzhichushouru->addItem(ledgerrules::transferKind());
    ui->DBComboBoxshouruzhichu->addItem(ledgerrules::transferKind());

    const int y = 212;
    ComboBoxAccount = new QComboBox(ui->GroupBox1);
    ComboBoxToAccount = new QComboBox(ui->GroupBox1);
    for (QComboBox* box : {ComboBoxAccount, ComboBoxToAccount}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
    }
    placeAccountBox(ComboBoxAccount, "ComboBoxAccount", QStringLiteral("账户"), {36, y, 100, 20}, {8, y + 4, 26, 14});
    placeAccountBox(ComboBoxToAccount, "ComboBoxToAccount", QStringLiteral("对方账户"), {190, y, 100, 20},
                    {140, y + 4, 48, 14});
    EditExactAmount = new QLineEdit(ui->GroupBox1);
    EditExactAmount->setObjectName(QStringLiteral("EditExactAmount"));
    EditExactAmount->setGeometry(346, y, 84, 20);
    EditExactAmount->setMaxLength(16);
    auto* exactLabel = new QLabel(QStringLiteral("精确金额"), ui->GroupBox1);
    exactLabel->setGeometry(296, y + 4, 48, 14);
    exactLabel->setBuddy(EditExactAmount);
    EditExactAmount->setAccessibleName(QStringLiteral("精确金额"));
    EditExactAmount->setAccessibleDescription(QStringLiteral("带分的金额, 例如 12.50; 金额随之取整为元"));
    QWidget::setTabOrder(ComboBoxMember, ComboBoxAccount);
    QWidget::setTabOrder(ComboBoxAccount, ComboBoxToAccount);
    QWidget::setTabOrder(ComboBoxToAccount, EditExactAmount);

    DBComboBoxAccount = new platform::DbComboBox(ui->GroupBox2);
    DBComboBoxToAccount = new platform::DbComboBox(ui->GroupBox2);
    placeAccountBox(DBComboBoxAccount, "DBComboBoxAccount", QStringLiteral("账户"), {36, y, 100, 20}, {8, y + 4, 26, 14});
    placeAccountBox(DBComboBoxToAccount, "DBComboBoxToAccount", QStringLiteral("对方账户"), {190, y, 100, 20},
                    {140, y + 4, 48, 14});
    DBComboBoxAccount->setDataSource(&Form1->DataSource1);
    DBComboBoxAccount->setDataField(ledgerschema::accountColumn());
    DBComboBoxToAccount->setDataSource(&Form1->DataSource1);
    DBComboBoxToAccount->setDataField(ledgerschema::toAccountColumn());
    for (platform::DbComboBox* box : {DBComboBoxAccount, DBComboBoxToAccount})
        box->lineEdit()->setPlaceholderText(accounts::unsetText());
    QWidget::setTabOrder(DBComboBoxMember, DBComboBoxAccount);
    QWidget::setTabOrder(DBComboBoxAccount, DBComboBoxToAccount);
    fillAccountBoxes();
    followKinds();
}

void TForm2::fillAccountBoxes()
{
    const platform::Database* ledger = Form1->ADOConnection1.get();
    QStringList names;
    if (ledger && ledger->isOpen()) {
        for (const accounts::Account& account : accounts::list(*ledger)) {
            if (!account.closed)
                names.append(account.name);
        }
    }
    // The texts typed or shown stay: only the choices are renewed.
    for (QComboBox* box : {ComboBoxAccount, ComboBoxToAccount, static_cast<QComboBox*>(DBComboBoxAccount),
                           static_cast<QComboBox*>(DBComboBoxToAccount)}) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        if (items == names)
            continue;
        const QString text = box->currentText();
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(names);
        box->setEditText(text);
    }
}

void TForm2::followKinds()
{
    // The other account belongs to a 转账 alone.
    ComboBoxToAccount->setEnabled(ui->ComboBoxzhichushouru->currentText().trimmed() == ledgerrules::transferKind());
    DBComboBoxToAccount->setEnabled(ui->DBComboBoxshouruzhichu->currentText().trimmed() == ledgerrules::transferKind()
                                    || !DBComboBoxToAccount->currentText().isEmpty());
}

void TForm2::exactAmountEdited()
{
    const std::optional<qint64> fen = ledgerrules::parseFen(EditExactAmount->text());
    if (fen)
        ui->ComboBoxjine->setEditText(QString::number(ledgerrules::yuanOfFen(*fen)));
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
            fillAccountBoxes();
            followKinds();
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
    // The account boxes are data-aware like the member's: a change marks the row modified.
    bindHandler(DBComboBoxAccount, &platform::DbComboBox::changed, this, &TForm2::DBComboBoxMemberChange);
    bindHandler(DBComboBoxToAccount, &platform::DbComboBox::changed, this, &TForm2::DBComboBoxMemberChange);
    bindHandler(ui->ComboBoxzhichushouru, &QComboBox::currentTextChanged, this, &TForm2::followKinds);
    bindHandler(ui->DBComboBoxshouruzhichu, &QComboBox::currentTextChanged, this, &TForm2::followKinds);
    bindHandler(EditExactAmount, &QLineEdit::textEdited, this, &TForm2::exactAmountEdited);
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
    // The exact amount, where one is typed, decides 金额 as well: its whole yuan, rounded half up.
    std::optional<qint64> fen;
    if (!EditExactAmount->text().trimmed().isEmpty()) {
        fen = ledgerrules::parseFen(EditExactAmount->text());
        if (!fen) {
            platform::showMessage(QStringLiteral("精确金额须为金额, 最多两位小数, 例如 12.50"));
            return;
        }
        ui->ComboBoxjine->setEditText(QString::number(ledgerrules::yuanOfFen(*fen)));
    }
    if (refuseUnreadableAmount(kind, ui->ComboBoxjine->currentText()))
        return;
    const QString account = ComboBoxAccount->currentText().trimmed();
    const QString toAccount = ComboBoxToAccount->isEnabled() ? ComboBoxToAccount->currentText().trimmed() : QString();
    if (refuseTransferWithoutAccounts(kind, account, toAccount))
        return;

    if (ItemNameExists(name)) {
        Form1->setPanelText(4, name + QStringLiteral("添加失败,存在相同的项目名称!"));
    } else {
        // Stored exactly as typed: the amount and the date are the user's own texts.
        InsertEntry(name, category, ui->DateTimePickeredit->text(), kind, ui->ComboBoxjine->currentText(),
                    ui->Memobeizhu->toPlainText(), chosenMember(ComboBoxMember), account, toAccount, fen);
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
    // The account stays, like the category: the next entry is often paid the same way.
    ComboBoxToAccount->setEditText(QString());
    EditExactAmount->clear();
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
    if (refuseTransferWithoutAccounts(kind, DBComboBoxAccount->currentText(), DBComboBoxToAccount->currentText()))
        return;
    const bool newName = !ItemNameExists(name);
    // Asked only when something is saved: a 修改 without a change writes nothing.
    if ((newName || ui->Edit_falseortrue->text() == kTrue)
        && !confirmChangeOfReconciled(Form1->ADOConnection1.get(), Form1->ADOQuery1.currentRowid(), QStringLiteral("修改"))) {
        // Declined: the change is dropped as 取消 drops it, or a later move of the grid would post it.
        Button1Click();
        return;
    }
    if (newName) {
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
