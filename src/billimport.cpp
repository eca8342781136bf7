#include "billimport.h"

namespace billimport {

// The bill formats of the payment services are recognised here; until a reader for them is in
// place, every file goes on to the plain CSV reader.
std::optional<importrows::Source> readBill(const QString& /*text*/)
{
    return std::nullopt;
}

} // namespace billimport
