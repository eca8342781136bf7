#include "Unit_del_trueorfalse.h"
#include "ui_Unit_del_trueorfalse.h"

#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_mokuai.h"

#include "platform/dialogs.h"
#include "platform/fitfont.h"
#include "platform/handler.h"

#include <QGuiApplication>
#include <QScreen>

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm3>())
{
    ui->setupUi(this);
    // A small dialog that stays above the list it deletes from; it only has a close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(265, 92);

    QIcon icon;
    icon.addFile(QStringLiteral(":/kestrilan16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/kestrilan.png"), QSize(32, 32));
    setWindowIcon(icon);

    connectHandlers();
    platform::growLabelsToFont(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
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
