#pragma once

#include "importrows.h"

#include <QString>

#include <optional>

namespace billimport {

// The entries of a payment service's bill (Alipay, WeChat Pay) when `text` is one; std::nullopt
// when it is not, and the import reads it as a plain CSV of entries.
std::optional<importrows::Source> readBill(const QString& text);

} // namespace billimport
