#pragma once

#include <QString>

#include <optional>

// An amount typed on the phone, to the fen, and the whole yuan the ledger stores of it. Integers
// only: a fen is never rounded through floating point.
namespace phone {

// "35", "35.5", "35.50", "¥35", " 1200 " as fen; none for anything else (a sign, a third decimal,
// letters, more than nine digits of yuan).
std::optional<qint64> fenOf(const QString& typed);
// The whole yuan of `fen`, rounded half up: 3549 → 35, 3550 → 36.
qint64 roundedYuan(qint64 fen);
// "35.50": the fen as yuan with two decimals.
QString fenText(qint64 fen);

} // namespace phone
