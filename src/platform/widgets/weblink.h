#pragma once

#include <QUrl>

#include <functional>

namespace platform {

using UrlOpener = std::function<bool(const QUrl&)>;

// Replaces how addresses are opened (tests); an empty opener restores the desktop's default browser.
void setUrlOpener(UrlOpener opener);

// Asks the desktop to open the address with its default program. Where none opens it (no web
// browser), a box says "无法打开网页: <address>" with the address ready to be selected and copied.
void openUrl(const QUrl& url);

} // namespace platform
