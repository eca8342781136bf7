#include "platform/widgets/handler.h"

#include "platform/widgets/dialogs.h"

namespace platform {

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
