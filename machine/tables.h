#pragma once

#include "machine/symbols.h"

#include <array>
#include <cstdint>

namespace morvek {

using ConstRow = std::array<std::uint8_t, kSymbolCount>;

// Rows 0..4: the wirings of discs 1..5 (each a permutation of 1..31);
// row 5: the reflector, partner of each symbol, 0 for the one unpaired symbol.
extern const std::array<ConstRow, kDiscCount + 1> kBuiltInWiring;

// Notch flags of discs 1..5 by position 0..30.
extern const std::array<ConstRow, kDiscCount> kBuiltInNotches;

} // namespace morvek
