#pragma once

#include "machine/checked_array.h"
#include "machine/symbols.h"

#include <cstdint>

namespace morvek {

// One key as a key file holds it: 36 bytes, no padding.
struct TKeyRecord {
    Array1<std::uint8_t, kSymbolCount> KeyCard;  // entry k: symbol replacing k, 0 = empty
    Array1<std::uint8_t, kPlaceCount> DiscOrder; // entry p: disc 0..4 in place p
};
static_assert(sizeof(TKeyRecord) == 36);

// Positions 0..30 of places 1..5.
using Positions = Array1<int, kPlaceCount>;

// What the machine needs of the operator panel. Indices are the lists'
// selected indices (-1 = no selection).
class PanelSettings {
public:
    virtual ~PanelSettings() = default;
    virtual int keyCardIndex(int symbol) const = 0; // 0 = empty item, r = symbol r
    virtual int discIndex(int place) const = 0;     // 0..4 = discs 1..5
    virtual Positions positions() const = 0;        // all five position lists at once
    virtual void setPositionIndex(int place, int position) = 0;
    virtual bool encipherMode() const = 0;
};

class Machine;

// The stage that moves the discs after each symbol; `positions` holds the
// positions the symbol was enciphered at and receives the new ones.
using SteppingFn = void (*)(const Machine& machine, Positions& positions);

// The machine's state and tables, zero until the first Init.
class Machine {
public:
    explicit Machine(SteppingFn stepping) : stepping_(stepping) {}

    TKeyRecord KeyRecord{};
    Array1<std::uint8_t, kSymbolCount> KeyCardPerm{};
    Array1<std::uint8_t, kSymbolCount> KeyCardInverse{};
    Table1<std::uint8_t, kDiscCount + 1, kSymbolCount> DiscWiring{}; // row 6: reflector
    Table1<std::uint8_t, kDiscCount, kSymbolCount> DiscWiringInverse{};
    Table1<std::uint8_t, kDiscCount, kPositionCount> NotchTable{};
    Array1<char, kSymbolCount> SymbolChars{};

    std::int32_t InputSymbol = 0;
    std::int32_t CipherValue = 0;
    std::int32_t SavedValue = 0;

    static constexpr int kReflectorRow = kDiscCount + 1;

    // Captures KeyRecord from the panel, rebuilds every table, inverts
    // KeyCardPerm and turns all five discs to the symbol A.
    // Raises RangeError on a list without selection (KeyRecord then holds the
    // entries captured before it; tables, inverse and positions untouched) and
    // on a KeyCardPerm that is not a permutation (nothing but the tables
    // rewritten, which come out the same every time).
    void Init(PanelSettings& panel);

    // One symbol: InputSymbol through the cipher path in the panel's mode at
    // the panel's positions into CipherValue, then the stepping stage.
    // Raises RangeError for InputSymbol outside 1..31 before anything
    // changes, and for a DiscOrder entry outside 0..4, a position outside
    // 0..30 or an empty card entry before any disc moves.
    void Rotation(PanelSettings& panel);

    // The fold, on CipherValue in place.
    void Test() { CipherValue = fold(CipherValue); }

    // One subtraction of 31 above 31, then one addition of 31 at 0 or below.
    static constexpr int fold(int v) {
        if (v > kSymbolCount) {
            v -= kSymbolCount;
        }
        if (v <= 0) {
            v += kSymbolCount;
        }
        return v;
    }

    // Table row (1..5) of the disc in `place`; RangeError for an entry
    // outside 0..4.
    int discRow(int place) const { return checkedRange(KeyRecord.DiscOrder[place], 0, 4) + 1; }

private:
    SteppingFn stepping_;
};

// The three operations on a place that both stepping schemes use. Positions
// outside 0..30 raise RangeError. Inline: every symbol runs several of them.
inline void forwardStep(Positions& positions, int place) {
    const int s = checkedRange(positions[place], 0, kPositionCount - 1);
    positions[place] = s == kPositionCount - 1 ? 0 : s + 1;
}

inline void backwardStep(Positions& positions, int place) {
    const int s = checkedRange(positions[place], 0, kPositionCount - 1);
    positions[place] = s == 0 ? kPositionCount - 1 : s - 1;
}

inline bool notchFlag(const Machine& machine, const Positions& positions, int place) {
    const int s = checkedRange(positions[place], 0, kPositionCount - 1);
    return machine.NotchTable[machine.discRow(place)][s + 1] != 0;
}

// Place 1 moves every symbol; each later place moves when the one before it
// has just moved onto a flagged position. Odd places forward, even backward.
void chainedStepping(const Machine& machine, Positions& positions);

} // namespace morvek
