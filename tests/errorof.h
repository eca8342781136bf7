#pragma once

#include "platform/core/errors.h"

#include <QString>

#include <functional>

namespace fixture {

// The message of the platform error `action` throws; empty when it throws none.
inline QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::Error& e) {
        return e.message();
    }
    return {};
}

} // namespace fixture
