#pragma once

#include "machine/checked_array.h"
#include "machine/symbols.h"

#include <cstdint>
#include <span>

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

// A stepping stage and the run of symbols built around it, so that a run
// always steps as the machine does and inlines its stage.
struct Stepping {
    SteppingFn step;
    std::size_t (Machine::*run)(PanelSettings& panel, std::span<const std::uint8_t> symbols,
                                std::span<std::uint8_t> out);
};

// One disc at one dial offset: the offset on entering, the wiring (forward,
// or its inverse backward) and the offset on leaving, as one look-up by the
// value 1..31 (entry 0 unused). One cache line per disc and offset.
struct alignas(64) PassageRows {
    std::array<std::uint8_t, 32> forward;
    std::array<std::uint8_t, 32> backward;
};

// The rows of the five places at their positions for one symbol; `turn`
// takes a value from entering the last place through the reflector and back
// out of that place.
struct Route {
    std::array<const PassageRows*, kPlaceCount> rows;
    const std::array<std::uint8_t, 32>* turn;
};

// The cipher path between the key card and its inverse. `saved` receives the
// value that entered the reflector. Needs v in 1..31.
inline int throughDiscs(const Route& route, int v, int& saved) {
    for (std::size_t p = 0; p + 1 < kPlaceCount; ++p) {
        v = route.rows[p]->forward[static_cast<std::size_t>(v)];
    }
    saved = route.rows[kPlaceCount - 1]->forward[static_cast<std::size_t>(v)];
    v = (*route.turn)[static_cast<std::size_t>(v)];
    for (std::size_t p = kPlaceCount - 1; p-- > 0;) {
        v = route.rows[p]->backward[static_cast<std::size_t>(v)];
    }
    return v;
}

// The machine's state and tables, zero until the first Init.
class Machine {
public:
    explicit Machine(const Stepping& stepping);

    // The stepping of a stage function; a scheme's own constant names it
    // (kChainedStepping, kInterleavedStepping).
    template <SteppingFn Step> static constexpr Stepping stage() {
        return {Step, &Machine::runWith<Step>};
    }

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

    // Symbols one after the other, each as Rotation would take it, but the
    // panel is read once and the positions are written back once at the end.
    // symbols[i] goes in, out[i] receives its output symbol (out holds at
    // least as many). Stops before the first symbol that Rotation would
    // refuse (an InputSymbol outside 1..31, an empty card entry, a DiscOrder
    // entry or a position off the dial) and returns how many symbols ran:
    // running that symbol through Rotation then raises its error. Runs
    // nothing before the first Init, whose inverse card is empty. After a
    // run of at least one symbol, InputSymbol, CipherValue, SavedValue, the
    // Y symbol's entry and the positions are what the last Rotation of
    // those symbols leaves; a run of none changes nothing.
    std::size_t Run(PanelSettings& panel, std::span<const std::uint8_t> symbols,
                    std::span<std::uint8_t> out) {
        return (this->*stepping_.run)(panel, symbols, out);
    }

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
    template <SteppingFn Step>
    std::size_t runWith(PanelSettings& panel, std::span<const std::uint8_t> symbols,
                        std::span<std::uint8_t> out);

    // Decipher offsets are encipher offsets at the dial 31 - s.
    static int dial(int position, bool encipher) {
        return encipher ? position : kSymbolCount - position;
    }
    // The rows of the disc in place p at position s; p and s checked by the
    // caller.
    const PassageRows& rowsAt(int place, int position, bool encipher) const {
        return passages_[static_cast<std::size_t>(KeyRecord.DiscOrder[place])]
                        [static_cast<std::size_t>(dial(position, encipher))];
    }
    const std::array<std::uint8_t, 32>& turnAt(int position, bool encipher) const {
        return turns_[static_cast<std::size_t>(KeyRecord.DiscOrder[kPlaceCount])]
                     [static_cast<std::size_t>(dial(position, encipher))];
    }
    bool runnable(const Positions& positions) const;
    // The merged rows from DiscWiring and DiscWiringInverse as they stand.
    void buildPassages();

    Stepping stepping_;
    // Built from the wirings whenever Init has written them (nothing else
    // does), and from the zero tables at construction. Indexed by disc, not
    // by place, so that any disc order finds them current, also one that a
    // key file wrote into KeyRecord without Init. Dials 0..31, 31 the same
    // as 0, so that either mode finds its rows without a test.
    std::array<std::array<PassageRows, kSymbolCount + 1>, kDiscCount> passages_{};
    // Per disc and dial in the last place: in, through the reflector (the
    // unpaired symbol onto itself) and out again.
    std::array<std::array<std::array<std::uint8_t, 32>, kSymbolCount + 1>, kDiscCount> turns_{};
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
// Inline, so that a run of symbols keeps the positions in registers.
inline void chainedStepping(const Machine& machine, Positions& positions) {
    forwardStep(positions, 1);
    if (!notchFlag(machine, positions, 1)) {
        return;
    }
    backwardStep(positions, 2);
    if (!notchFlag(machine, positions, 2)) {
        return;
    }
    forwardStep(positions, 3);
    if (!notchFlag(machine, positions, 3)) {
        return;
    }
    backwardStep(positions, 4);
    if (!notchFlag(machine, positions, 4)) {
        return;
    }
    forwardStep(positions, 5);
}

inline constexpr Stepping kChainedStepping = Machine::stage<chainedStepping>();

template <SteppingFn Step>
std::size_t Machine::runWith(PanelSettings& panel, std::span<const std::uint8_t> symbols,
                             std::span<std::uint8_t> out) {
    if (symbols.empty()) {
        return 0;
    }
    const Positions start = panel.positions();
    if (!runnable(start)) {
        return 0;
    }
    const bool encipher = panel.encipherMode();

    // The first substitution for every byte, 0 where Rotation would refuse
    // the symbol; the last one by the path's value; the rows of each place
    // at each position in this mode.
    std::array<std::uint8_t, 256> entry{};
    std::array<std::uint8_t, 32> exit{};
    for (int s = 1; s <= kSymbolCount; ++s) {
        const int v = KeyCardPerm[s];
        entry[static_cast<std::size_t>(s)] =
            v >= 1 && v <= kSymbolCount ? static_cast<std::uint8_t>(v) : std::uint8_t{0};
        exit[static_cast<std::size_t>(s)] = KeyCardInverse[s];
    }
    std::array<std::array<const PassageRows*, kPositionCount>, kPlaceCount> rowsOf{};
    std::array<const std::array<std::uint8_t, 32>*, kPositionCount> turnOf{};
    for (int s = 0; s < kPositionCount; ++s) {
        for (int p = 1; p <= kPlaceCount; ++p) {
            rowsOf[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(s)] =
                &rowsAt(p, s, encipher);
        }
        turnOf[static_cast<std::size_t>(s)] = &turnAt(s, encipher);
    }

    Positions at = start;
    Route route{};
    const auto advance = [&] {
        for (int p = 1; p <= kPlaceCount; ++p) {
            route.rows[static_cast<std::size_t>(p - 1)] =
                rowsOf[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(at[p])];
        }
        route.turn = turnOf[static_cast<std::size_t>(at[kPlaceCount])];
    };
    advance();
    int saved = SavedValue;
    std::size_t done = 0;
    for (; done < symbols.size(); ++done) {
        const int v = entry[symbols[done]];
        if (v == 0) {
            break;
        }
        out[done] = exit[static_cast<std::size_t>(throughDiscs(route, v, saved))];
        Step(*this, at);
        advance();
    }
    if (done == 0) {
        return 0;
    }
    InputSymbol = symbols[done - 1];
    SymbolChars[kSymbolY] = encipher ? 'Y' : kSpaceChar;
    SavedValue = saved;
    CipherValue = out[done - 1];
    for (int p = 1; p <= kPlaceCount; ++p) {
        if (at[p] != start[p]) {
            panel.setPositionIndex(p, at[p]);
        }
    }
    return done;
}

} // namespace morvek
