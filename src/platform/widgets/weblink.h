#pragma once

#include <QUrl>

#include <functional>

namespace platform {

// Opens an address and gives why it could not: empty when it opened.
using UrlOpener = std::function<QString(const QUrl&)>;

// Replaces how addresses are opened (tests); an empty opener restores the desktop's own way.
void setUrlOpener(UrlOpener opener);

// Asks the desktop to open the address (a web page, or a folder or file as a file: address) with
// its default program, through xdg-open. Where it cannot (no xdg-open, or xdg-open fails), a box
// says "无法打开: <address>" and the reason on the next line, with the text ready to be selected
// and copied. xdg-open's failure is known only when it ends: that box comes later.
void openUrl(const QUrl& url);

} // namespace platform
