#include "platform/widgets/weblink.h"

#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace platform {

namespace {

UrlOpener& urlOpener()
{
    static UrlOpener opener;
    return opener;
}

QString shownAddress(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void sayCannotOpen(const QUrl& url, const QString& reason)
{
    BoxRequest box{QStringLiteral("无法打开: ") + shownAddress(url) + u'\n' + reason, applicationTitle(),
                   QMessageBox::Warning, BoxRequest::Buttons::Ok};
    box.selectableText = true;
    showBox(box);
}

// The exit codes that xdg-open documents.
QString xdgOpenFailure(int exitCode)
{
    switch (exitCode) {
    case 1:
        return QStringLiteral("xdg-open 不接受这个地址");
    case 2:
        return QStringLiteral("文件或文件夹不存在");
    case 3:
        return QStringLiteral("系统中没有能打开它的程序");
    case 4:
        return QStringLiteral("打开它的程序失败了");
    default:
        return QStringLiteral("xdg-open 以代码 ") + QString::number(exitCode) + QStringLiteral(" 结束");
    }
}

// Runs xdg-open as the desktop's own opener would, but waits for its end without blocking: only
// its exit code tells whether anything opened. A browser that it starts is not its child for long,
// so the program ending meanwhile leaves that browser running.
void openWithDesktop(const QUrl& url)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        sayCannotOpen(url, QStringLiteral("系统中没有 xdg-open (Debian 的 xdg-utils 软件包提供它)"));
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, url](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        // The program ending kills an xdg-open still waiting for its browser: nothing failed.
        if (QCoreApplication::closingDown())
            return;
        runGuarded([&] {
            if (status == QProcess::CrashExit)
                sayCannotOpen(url, QStringLiteral("xdg-open 意外终止"));
            else if (exitCode != 0)
                sayCannotOpen(url, xdgOpenFailure(exitCode));
        });
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        const QString reason = QStringLiteral("xdg-open 无法启动: ") + process->errorString();
        runGuarded([&] { sayCannotOpen(url, reason); });
    });
    process->start();
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void openUrl(const QUrl& url)
{
    const UrlOpener& opener = urlOpener();
    if (!opener) {
        openWithDesktop(url);
        return;
    }
    const QString reason = opener(url);
    if (!reason.isEmpty())
        sayCannotOpen(url, reason);
}

} // namespace platform
