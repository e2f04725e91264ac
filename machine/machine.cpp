#include "machine/machine.h"

#include "machine/tables.h"

#include <algorithm>

namespace morvek {

namespace {

// fold(v + shift) for a table entry v (0..31) and a shift 1..31, without a
// branch: the unsigned minimum of the two candidates, which the compiler
// makes a conditional move of, both taken straight from v. The cipher
// path's values are what no branch predictor can guess.
constexpr int foldShift(int v, int shift) {
    const auto u = static_cast<unsigned>(v);
    return static_cast<int>(std::min(u + static_cast<unsigned>(shift - 1),
                                     u + static_cast<unsigned>(shift - 32))) +
           1;
}

constexpr bool foldShiftIsFold() {
    for (int v = 0; v <= 31; ++v) {
        for (int shift = 1; shift <= 31; ++shift) {
            if (foldShift(v, shift) != Machine::fold(v + shift)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(foldShiftIsFold());

// The fold of every offset that positions on the dial give, looked up once
// per symbol.
constexpr CheckedArray<int, -1, 62> kFoldedOffset = [] {
    CheckedArray<int, -1, 62> folded{};
    for (int v = -1; v <= 62; ++v) {
        folded[v] = Machine::fold(v);
    }
    return folded;
}();

} // namespace

void Machine::Init(PanelSettings& panel) {
    for (int k = 1; k <= kSymbolCount; ++k) {
        KeyRecord.KeyCard[k] = checkedByte(panel.keyCardIndex(k));
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        KeyRecord.DiscOrder[p] = checkedByte(panel.discIndex(p));
    }

    for (int d = 1; d <= kDiscCount; ++d) {
        for (int j = 1; j <= kPositionCount; ++j) {
            NotchTable[d][j] = kBuiltInNotches[d - 1][j - 1];
        }
    }
    for (int d = 1; d <= kReflectorRow; ++d) {
        for (int j = 1; j <= kSymbolCount; ++j) {
            DiscWiring[d][j] = kBuiltInWiring[d - 1][j - 1];
        }
    }
    for (int d = 1; d <= kDiscCount; ++d) {
        for (int j = 1; j <= kSymbolCount; ++j) {
            const int w = checkedRange(DiscWiring[d][j], 1, kSymbolCount);
            DiscWiringInverse[d][w] = static_cast<std::uint8_t>(j);
        }
    }

    // Built aside so that a card which is no permutation leaves the old
    // inverse whole.
    Array1<std::uint8_t, kSymbolCount> inverse{};
    for (int i = 1; i <= kSymbolCount; ++i) {
        const int s = checkedRange(KeyCardPerm[i], 1, kSymbolCount);
        inverse[s] = static_cast<std::uint8_t>(i);
    }
    KeyCardInverse = inverse;

    for (int k = 1; k <= kSymbolCount; ++k) {
        SymbolChars[k] = charOfSymbol(k);
    }
    SymbolChars[kSymbolY] = kSpaceChar;

    for (int p = 1; p <= kPlaceCount; ++p) {
        panel.setPositionIndex(p, kPositionA);
    }
}

void Machine::Rotation(PanelSettings& panel) {
    checkedRange(InputSymbol, 1, kSymbolCount);
    const Positions start = panel.positions();

    int v = KeyCardPerm[InputSymbol];
    const bool encipher = panel.encipherMode();
    SymbolChars[kSymbolY] = encipher ? 'Y' : kSpaceChar;

    Array1<int, kPlaceCount> row{};
    for (int p = 1; p <= kPlaceCount; ++p) {
        row[p] = discRow(p);
        checkedRange(start[p], 0, kPositionCount - 1);
    }
    // Only a refused card holds an empty entry, and no step runs with one.
    checkedRange(v, 1, kSymbolCount);

    // The values of the twenty folds, with twelve folds and no branch on
    // them: decipher offsets are encipher offsets at 31 - s, the offset
    // leaving one disc and the one entering the next are a single shift,
    // folded once per symbol, and a table entry (the tables hold 0..31)
    // plus a shift needs one correction at most.
    const auto q = [&start, encipher](int p) {
        return encipher ? start[p] : kSymbolCount - start[p];
    };
    const auto between = [&q](int p) { return kFoldedOffset[q(p) + q(p + 1)]; };

    v = foldShift(v, kFoldedOffset[q(1) - 1]);
    for (int p = 1; p < kPlaceCount; ++p) {
        v = foldShift(DiscWiring[row[p]][v], between(p));
    }
    v = foldShift(DiscWiring[row[kPlaceCount]][v], kFoldedOffset[q(kPlaceCount) + 1]);

    SavedValue = v;
    v = DiscWiring[kReflectorRow][v];
    if (v == 0) {
        v = SavedValue;
    }

    v = foldShift(v, kFoldedOffset[q(kPlaceCount) - 1]);
    for (int p = kPlaceCount; p > 1; --p) {
        v = foldShift(DiscWiringInverse[row[p]][v], between(p - 1));
    }
    v = foldShift(DiscWiringInverse[row[1]][v], kFoldedOffset[q(1) + 1]);
    CipherValue = KeyCardInverse[v];

    Positions stepped = start;
    stepping_(*this, stepped);
    for (int p = 1; p <= kPlaceCount; ++p) {
        if (stepped[p] != start[p]) {
            panel.setPositionIndex(p, stepped[p]);
        }
    }
}

void chainedStepping(const Machine& machine, Positions& positions) {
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

} // namespace morvek
