#pragma once
// IEEE 754 decimal64 and decimal128 in their densely packed decimal
// encoding (Firebird's DECFLOAT(16) and DECFLOAT(34)), taken apart into sign,
// coefficient digits and exponent, and written as decimal arithmetic's
// scientific string.

#include <cstdint>
#include <string>

#include "db/base/FieldValue.h"

namespace db {

DecFloat decodeDecimal64(std::uint64_t bits);
DecFloat decodeDecimal128(std::uint64_t high, std::uint64_t low);

// "Infinity", "-0", "1.234567890123456E+300", "0.000123": plain notation when
// the exponent is at most 0 and the adjusted exponent at least -6, else one
// digit, the point and the rest, then E and the signed adjusted exponent.
std::string scientificString(const DecFloat& value, char point);

}  // namespace db
