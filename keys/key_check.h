#pragma once

#include "machine/checked_array.h"
#include "machine/machine.h"
#include "machine/symbols.h"

#include <array>
#include <cstdint>
#include <functional>

namespace morvek {

// Faults of a key card over the 961 pairs: 31 for each empty entry, and one
// for each ordered pair of different entries holding the same symbol. Zero
// exactly when the card is a permutation of the 31 symbols.
int countCardErrors(const Array1<std::uint8_t, kSymbolCount>& card);

// The selected indices of the five disc lists are five different discs
// 0..4. A list without selection (-1) refuses the order.
bool discOrderValid(const std::array<int, kPlaceCount>& discIndices);

// What a key check decided. The disc order is tested only for an accepted
// card, so a refused card leaves discsAccepted false.
struct KeyVerdict {
    int errorCount = 0; // countCardErrors of the card taken
    bool cardAccepted = false;
    bool discsAccepted = false;
};

// The key check on the machine: takes the card that the panel's key-card
// lists show into KeyCardPerm, counts its faults, tests the panel's disc
// order and, whenever the card is accepted (the disc order refused or not),
// runs Init, which turns every disc to A. `shown` receives the verdict
// before Init runs, so that a caller shows it even when Init raises.
// Raises RangeError for a key-card list without selection (the entries
// before it taken, nothing shown, no Init), and Init's RangeError for a disc
// list without selection (the verdict shown: card accepted, discs refused).
KeyVerdict checkKey(Machine& machine, PanelSettings& panel,
                    const std::function<void(const KeyVerdict&)>& shown = {});

// The machine's public service key, the same on every machine of the series:
// selected indices of the key-card lists (1..31, symbol order) and of the
// disc lists (0..4, place order).
extern const std::array<int, kSymbolCount> kMaintenanceCard;
extern const std::array<int, kPlaceCount> kMaintenanceDiscs;

} // namespace morvek
