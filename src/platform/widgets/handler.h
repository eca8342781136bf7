#pragma once

#include "platform/core/errors.h"

#include <QObject>

namespace platform {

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
