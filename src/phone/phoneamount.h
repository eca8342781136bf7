#pragma once

#include <QString>

#include <optional>

// An amount typed on the phone, to the fen (its whole yuan and its text are the ledger's rules:
// ledgerrules::yuanOfFen, ledgerrules::fenText). Integers only: a fen never passes through floating
// point.
namespace phone {

// "35", "35.5", "35.50", "¥35", " 1200 " as fen; none for anything else (a sign, a third decimal,
// letters, more than nine digits of yuan).
std::optional<qint64> fenOf(const QString& typed);

} // namespace phone
