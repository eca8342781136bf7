/*
 * Sends each address to one stored opener when it is set, and otherwise to the desktop's default
 * handler. The opener's bool result is ignored.
 */
#include "weblink.h"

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
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace platform
