#pragma once

#include "machine/machine.h"

#include <array>
#include <numeric>

namespace morvek {

// The panel settings as plain arrays, for driving the machine without a
// window: tests, fuzzers and benchmarks. Starts with the identity card,
// discs 1..5 in order and every position 0.
struct ArrayPanel : PanelSettings {
    std::array<int, kSymbolCount> card{};
    std::array<int, kPlaceCount> discs{0, 1, 2, 3, 4};
    std::array<int, kPlaceCount> pos{};
    bool encipher = true;
    int positionWrites = 0;

    ArrayPanel() { std::iota(card.begin(), card.end(), 1); }

    int keyCardIndex(int k) const override { return card.at(static_cast<std::size_t>(k - 1)); }
    int discIndex(int p) const override { return discs.at(static_cast<std::size_t>(p - 1)); }
    // One load per position: a wide load over positions that the last step
    // has just stored one by one waits until the stores drain.
    Positions positions() const override {
        Positions out;
        for (int p = 1; p <= kPlaceCount; ++p) {
            out[p] = static_cast<const volatile int&>(pos[static_cast<std::size_t>(p - 1)]);
        }
        return out;
    }
    void setPositionIndex(int p, int s) override {
        pos.at(static_cast<std::size_t>(p - 1)) = s;
        ++positionWrites;
    }
    bool encipherMode() const override { return encipher; }
};

} // namespace morvek
