#pragma once

#include <QByteArray>
#include <QDialog>

#include <exception>
#include <functional>
#include <memory>

namespace Ui {
class ZipPassword;
}

// "解压密码": asks for the password of a bill's encrypted ZIP. Each password typed goes to the
// import to try at once; a wrong one is said so in the window, which asks again, until one is
// right ("确定" then closes it) or the user presses "取消". The password is never kept, shown or
// written anywhere.
class ZipPassword : public QDialog {
    Q_OBJECT
public:
    using TryPassword = std::function<bool(const QByteArray& password)>;

    ZipPassword(const QString& archiveName, TryPassword tryPassword, QWidget* parent = nullptr);
    ~ZipPassword() override;

    // Shows the window until a password is right (true) or the user cancels (false); what trying
    // a password threw (a damaged entry) comes out here, once the window is closed.
    static bool ask(QWidget* parent, const QString& archiveName, const TryPassword& tryPassword);

    const std::unique_ptr<Ui::ZipPassword> ui;

private:
    void ButtonOkClick();

    TryPassword m_tryPassword;
    std::exception_ptr m_failure;
};
