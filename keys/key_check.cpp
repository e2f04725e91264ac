#include "keys/key_check.h"

namespace morvek {

int countCardErrors(const Array1<std::uint8_t, kSymbolCount>& card) {
    int errors = 0;
    for (int i = 1; i <= kSymbolCount; ++i) {
        // No key-card list can show an entry above 31, but a card of bytes
        // can hold one; it counts as an empty entry so that the count stays
        // zero exactly for permutations.
        const bool empty = card[i] == 0 || card[i] > kSymbolCount;
        for (int j = 1; j <= kSymbolCount; ++j) {
            if (empty || (j != i && card[j] == card[i])) {
                ++errors;
            }
        }
    }
    return errors;
}

bool discOrderValid(const std::array<int, kPlaceCount>& discIndices) {
    // The ten pairs alone would accept five different values outside 0..4,
    // such as -1 for a list without selection next to four discs, which
    // Init could not store and no table could be indexed with.
    for (const int d : discIndices) {
        if (d < 0 || d >= kDiscCount) {
            return false;
        }
    }
    for (std::size_t a = 0; a < discIndices.size(); ++a) {
        for (std::size_t b = a + 1; b < discIndices.size(); ++b) {
            if (discIndices[a] == discIndices[b]) {
                return false;
            }
        }
    }
    return true;
}

KeyVerdict checkKey(Machine& machine, PanelSettings& panel,
                    const std::function<void(const KeyVerdict&)>& shown) {
    for (int k = 1; k <= kSymbolCount; ++k) {
        machine.KeyCardPerm[k] = checkedByte(panel.keyCardIndex(k));
    }
    KeyVerdict verdict;
    verdict.errorCount = countCardErrors(machine.KeyCardPerm);
    verdict.cardAccepted = verdict.errorCount == 0;
    if (verdict.cardAccepted) {
        std::array<int, kPlaceCount> discs{};
        for (int p = 1; p <= kPlaceCount; ++p) {
            discs[static_cast<std::size_t>(p - 1)] = panel.discIndex(p);
        }
        verdict.discsAccepted = discOrderValid(discs);
    }
    if (shown) {
        shown(verdict);
    }
    // A refused card leaves the last key's tables, inverse and positions.
    if (verdict.cardAccepted) {
        machine.Init(panel);
    }
    return verdict;
}

const std::array<int, kSymbolCount> kMaintenanceCard = {
    28, 13, 18, 27, 25, 7, 3,  22, 9, 24, 16, 12, 26, 15, 17, 31,
    21, 14, 23, 8,  10, 4, 29, 19, 1, 5,  11, 20, 6,  2,  30,
};

const std::array<int, kPlaceCount> kMaintenanceDiscs = {1, 0, 4, 3, 2};

} // namespace morvek
