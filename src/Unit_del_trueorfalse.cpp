#include "ui_Unit_del_trueorfalse.h"
#include "Unit_del_trueorfalse.h"

#include "gui/formwindow.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_mokuai.h"

#include "platform/widgets/accessiblerole.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm3>())
{
    platform::setWindowRole(staticMetaObject, QAccessible::Dialog);
    ui->setupUi(this);
    // A screen reader reads the question when the dialog opens, not only the focused button.
    setAccessibleDescription(ui->Label1->text());

    connectHandlers();
    // A small dialog that stays above the list it deletes from; it only has a close button.
    setUpFormWindow(this, QSize(265, 92),
                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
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
    DeleteCurrentEntry();
    ReloadAllRecords();
    Form1->setPanelText(4, QStringLiteral("删除成功!"));
    Form2->close();
    close();
}

void TForm3::ButtonnodelClick()
{
    close();
}
