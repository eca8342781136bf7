#include "platform/widgets/weblink.h"

#include "platform/widgets/dialogs.h"

#include <QDesktopServices>

#include <utility>

namespace platform {

namespace {

UrlOpener& urlOpener()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void openUrl(const QUrl& url)
{
    const UrlOpener& opener = urlOpener();
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (opened)
        return;
    BoxRequest box{QStringLiteral("无法打开网页: ") + url.toString(), applicationTitle(), QMessageBox::Warning,
                   BoxRequest::Buttons::Ok};
    box.selectableText = true;
    showBox(box);
}

} // namespace platform
