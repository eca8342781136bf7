#include "platform/core/errors.h"

#include "platform/widgets/dialogs.h"

#include <utility>

namespace platform {

Error::Error(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{
}

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void runGuarded(const std::function<void()>& handler) noexcept
{
    try {
        try {
            handler();
        } catch (const Error& e) {
            showErrorBox(e.message());
        } catch (const std::exception& e) {
            showErrorBox(QString::fromLocal8Bit(e.what()));
        }
    } catch (...) {
        // Showing the box itself failed (out of memory, say): nothing sensible is left to do,
        // but the event loop must still never see the exception.
    }
}

} // namespace platform
