#pragma once

#include "platform/core/errors.h"

#include <QObject>

#include <functional>

namespace platform {

// Runs one handler; whatever it throws is shown in the error box and goes no further,
// so no exception ever crosses Qt's event loop.
void runGuarded(const std::function<void()>& handler) noexcept;

// Connects a signal to a window's handler that runs inside the error handler, so a failure ends
// the handler with the error box and never reaches Qt's event loop.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection bindHandler(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)())
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        runGuarded([receiver, handler] { (receiver->*handler)(); });
    });
}

} // namespace platform
