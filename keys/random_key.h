#pragma once

#include "machine/symbols.h"

#include <array>
#include <cstdint>
#include <random>

namespace morvek {

struct DrawnKey {
    std::array<int, kSymbolCount> card; // selected index 1..31 of key-card list k
    std::array<int, kPlaceCount> discs; // selected index 0..4 of disc list p
};

// A generator seeded from the clock mixed with std::random_device, so keys
// drawn a moment apart are unrelated and none follows from the time alone.
std::mt19937_64 seededKeyGenerator();

// Draw and retry: results uniform over 0..31 (card) and 0..5 (discs), a 0 or
// a value drawn before discarded. Every card and disc order equally likely.
DrawnKey drawRandomKey(std::mt19937_64& generator);

} // namespace morvek
