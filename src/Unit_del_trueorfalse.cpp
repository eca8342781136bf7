#include "ui_Unit_del_trueorfalse.h"
#include "Unit_del_trueorfalse.h"

#include "gui/formwindow.h"
#include "gui/reconciledguard.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_mokuai.h"

#include "platform/widgets/accessiblerole.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

TForm3* Form3 = nullptr;

namespace {

// The designed window: the question's label ends 20 pixels above the buttons.
constexpr int kClientWidth = 265;
constexpr int kClientHeight = 92;
constexpr int kButtonTop = 56;
constexpr int kLabelToButtons = 20;
// A longer name is cut, so that the question stays a few lines.
constexpr int kLongestName = 20;

QString questionFor(const platform::Dataset& list)
{
    if (list.currentRow() < 0)
        return QStringLiteral("没有可删除的记录。");
    QString name = list.fieldByName(QStringLiteral("项目名称"));
    if (name.size() > kLongestName)
        name = name.left(kLongestName - 1) + u'…';
    return QStringLiteral("删除“") + name
        + QStringLiteral("”? 删除后可在 辅助工具 → 回收站 中还原,或按 Ctrl+Z 撤销。");
}

} // namespace

TForm3::TForm3(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm3>())
{
    platform::setWindowRole(staticMetaObject, QAccessible::Dialog);
    ui->setupUi(this);
    ui->Label1->setWordWrap(true);

    connectHandlers();
    // A small dialog that stays above the list it deletes from; it only has a close button.
    setUpFormWindow(this, QSize(kClientWidth, kClientHeight),
                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    // "确认" deletes the row current when it is pressed: the question follows that row.
    const platform::Dataset* list = &Form1->ADOQuery1;
    for (const auto signal : {&platform::Dataset::currentRowChanged, &platform::Dataset::layoutChanged,
                              &platform::Dataset::recordChanged}) {
        connect(list, signal, this, [this] {
            if (isVisible())
                showQuestion();
        });
    }
    showQuestion();
}

void TForm3::showEvent(QShowEvent* event)
{
    showQuestion();
    QWidget::showEvent(event);
}

void TForm3::showQuestion()
{
    const QString question = questionFor(Form1->ADOQuery1);
    QLabel* label = ui->Label1;
    if (label->text() == question)
        return;
    label->setText(question);
    // A screen reader reads the question when the dialog opens, not only the focused button.
    setAccessibleDescription(question);
    // The label keeps its place and width and grows downward; the buttons and the window's
    // bottom move down by as much as it needs.
    const int height = label->heightForWidth(label->width());
    label->resize(label->width(), height);
    const int shift = std::max(0, label->y() + height + kLabelToButtons - kButtonTop);
    for (QPushButton* button : {ui->Buttondelyes, ui->Buttonnodel})
        button->move(button->x(), kButtonTop + shift);
    setFixedSize(kClientWidth, kClientHeight + shift);
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::connectHandlers()
{
    using platform::bindHandler;
    bindHandler(ui->Buttondelyes, &QPushButton::clicked, this, &TForm3::ButtondelyesClick);
    bindHandler(ui->Buttonnodel, &QPushButton::clicked, this, &TForm3::ButtonnodelClick);
}

void TForm3::ButtondelyesClick()
{
    // Only the full list tells that the ledger is empty; a search that found nothing goes on
    // and fails on the empty result.
    if (Form1->panelText(1) == QStringLiteral("共 0 个记录")) {
        platform::showMessage(QStringLiteral("大哥没记录了,你把我删了算了!"));
        return;
    }
    if (!confirmChangeOfReconciled(Form1->ADOConnection1.get(), Form1->ADOQuery1.currentRowid(), QStringLiteral("删除")))
        return;
    DeleteCurrentEntry();
    ReloadAllRecords();
    Form1->setPanelText(4, QStringLiteral("删除成功!"));
    Form2->close();
    close();
    // The entry is gone whatever the totals meet (an old entry's unreadable amount): its failure
    // is shown once both windows are closed, so "确认" cannot delete a second row by mistake.
    platform::runGuarded(&RefreshTotalsKeepingOutcome);
}

void TForm3::ButtonnodelClick()
{
    close();
}
