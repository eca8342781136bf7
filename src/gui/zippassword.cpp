/*
 * Asks for a ZIP password and hands each attempt to the caller's callback while the dialog stays
 * open. ButtonOkClick tries the password, then accepts, shows the wrong-password label, or stores
 * what the callback threw and rejects. ask runs the modal loop, then rethrows that stored
 * exception or returns whether a password was accepted.
 */
#include "gui/zippassword.h"
#include "ui_zippassword.h"

#include "gui/formwindow.h"

#include "platform/widgets/dialogs.h"

#include <QPalette>

ZipPassword::ZipPassword(const QString& archiveName, TryPassword tryPassword, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ZipPassword>())
    , m_tryPassword(std::move(tryPassword))
{
    ui->setupUi(this);
    ui->LabelFile->setText(QStringLiteral("压缩包 “") + archiveName + QStringLiteral("” 中的文件已加密。"));
    QPalette warning = ui->LabelWrong->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    ui->LabelWrong->setPalette(warning);
    ui->LabelWrong->hide();
    // No input method guesses at the digits, and nothing typed is offered to other programs.
    ui->EditPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    ui->EditPassword->setContextMenuPolicy(Qt::NoContextMenu);

    setUpFormWindow(this, QSize(420, 190), Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    platform::standAboveTheProgram(*this);
    ui->ButtonOk->setDefault(true);
    ui->EditPassword->setFocus();

    connect(ui->ButtonOk, &QPushButton::clicked, this, &ZipPassword::ButtonOkClick);
    connect(ui->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

ZipPassword::~ZipPassword() = default;

bool ZipPassword::ask(QWidget* parent, const QString& archiveName, const TryPassword& tryPassword)
{
    ZipPassword window(archiveName, tryPassword, parent);
    const bool right = window.exec() == QDialog::Accepted;
    // A stored failure wins over the result: the dialog was rejected for it, so ask throws instead
    // of returning false as a cancel would.
    if (window.m_failure)
        std::rethrow_exception(window.m_failure);
    return right;
}

void ZipPassword::ButtonOkClick()
{
    QByteArray password = ui->EditPassword->text().toUtf8();
    // The field is emptied before the try, so after a wrong password the user types it again
    // rather than editing it.
    ui->EditPassword->clear();
    bool right = false;
    try {
        right = m_tryPassword(password);
    } catch (...) {
        // Nothing may cross the event loop: the import shows it once the window is closed.
        m_failure = std::current_exception();
    }
    // Overwrites the UTF-8 copy once the callback is done with it, whatever the outcome.
    password.fill('\0');
    if (m_failure) {
        reject();
    } else if (right) {
        accept();
    } else {
        ui->LabelWrong->show();
        ui->EditPassword->setFocus();
    }
}
