#pragma once

namespace syncing {

// libsodium must be set up once before any of its functions runs; safe to call from every use.
// Throws platform::Error when the library cannot start (no source of random numbers).
void ensureSodium();

} // namespace syncing
