#include "keys/random_key.h"

#include "machine/checked_array.h"

#include <chrono>
#include <cstdint>

namespace morvek {

std::mt19937_64 seededKeyGenerator() {
    // The clock alone would let anyone who knows roughly when the key was
    // drawn try every seed around that moment; the device words make the
    // seed unpredictable, and the clock still separates two presses should a
    // device ever repeat itself.
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::random_device device;
    std::seed_seq seed{
        static_cast<std::uint32_t>(ticks),
        static_cast<std::uint32_t>(ticks >> 32),
        device(),
        device(),
        device(),
        device(),
        device(),
        device(),
        device(),
        device(),
    };
    return std::mt19937_64(seed);
}

DrawnKey drawRandomKey(std::mt19937_64& generator) {
    // Drawing over 0..n-1 and discarding 0 and the
    // values already taken makes each accepted draw uniform over what is
    // left, so every card and every disc order is equally likely.
    std::uniform_int_distribution<int> symbolDraw(0, kSymbolCount);
    std::uniform_int_distribution<int> discDraw(0, kDiscCount);

    Array1<std::uint8_t, kSymbolCount> symbolPool{};
    Array1<std::uint8_t, kSymbolCount> symbolFree{};
    Array1<std::uint8_t, kSymbolCount> randomPerm{};
    for (int i = 1; i <= kSymbolCount; ++i) {
        symbolPool[i] = static_cast<std::uint8_t>(i);
        symbolFree[i] = 1;
    }

    DrawnKey key{};
    for (int loopI = 1; loopI <= kSymbolCount;) {
        const int randomDraw = symbolDraw(generator);
        if (randomDraw >= 1 && symbolFree[randomDraw] == 1) {
            symbolFree[randomDraw] = 0;
            randomPerm[loopI] = static_cast<std::uint8_t>(randomDraw);
            ++loopI;
        }
    }
    for (int k = 1; k <= kSymbolCount; ++k) {
        key.card[static_cast<std::size_t>(k - 1)] = symbolPool[randomPerm[k]];
    }

    for (int d = 1; d <= kDiscCount; ++d) {
        symbolFree[d] = 1;
    }
    for (int loopI = 1; loopI <= kPlaceCount;) {
        const int randomDraw = discDraw(generator);
        if (randomDraw >= 1 && symbolFree[randomDraw] == 1) {
            symbolFree[randomDraw] = 0;
            key.discs[static_cast<std::size_t>(loopI - 1)] = randomDraw - 1;
            ++loopI;
        }
    }
    return key;
}

} // namespace morvek
