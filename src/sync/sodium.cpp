#include "sync/sodium.h"

#include "platform/core/errors.h"

#include <sodium.h>

namespace syncing {

void ensureSodium()
{
    // sodium_init is thread-safe and returns 1 once it has run before.
    if (sodium_init() < 0)
        throw platform::Error(QStringLiteral("加密库无法启动"));
}

} // namespace syncing
