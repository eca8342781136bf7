#pragma once

#include <QUrl>

#include <functional>

namespace platform {

using UrlOpener = std::function<bool(const QUrl&)>;

// Replaces how addresses are opened (tests); an empty opener restores the desktop's default browser.
void setUrlOpener(UrlOpener opener);

// Asks the desktop to open the address with its default program; the outcome is not reported.
void openUrl(const QUrl& url);

} // namespace platform
