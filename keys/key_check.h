#pragma once

#include "machine/checked_array.h"
#include "machine/symbols.h"

#include <array>
#include <cstdint>

namespace morvek {

// Faults of a key card over the 961 pairs: 31 for each empty entry, and one
// for each ordered pair of different entries holding the same symbol. Zero
// exactly when the card is a permutation of the 31 symbols.
int countCardErrors(const Array1<std::uint8_t, kSymbolCount>& card);

// The selected indices of the five disc lists are five different discs
// 0..4. A list without selection (-1) refuses the order.
bool discOrderValid(const std::array<int, kPlaceCount>& discIndices);

// The machine's public service key, the same on every machine of the series:
// selected indices of the key-card lists (1..31, symbol order) and of the
// disc lists (0..4, place order).
extern const std::array<int, kSymbolCount> kMaintenanceCard;
extern const std::array<int, kPlaceCount> kMaintenanceDiscs;

} // namespace morvek
