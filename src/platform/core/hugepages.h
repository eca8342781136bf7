#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole 2 MiB blocks of [data, data + bytes) with huge pages. A buffer
// of many megabytes that is filled once then costs a few page faults instead of thousands; where
// the system cannot, nothing changes.
void preferHugePages(const void* data, std::size_t bytes) noexcept;

} // namespace platform
