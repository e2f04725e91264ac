#include "machine/machine.h"

#include "machine/tables.h"

namespace morvek {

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

    // Offsets entering and leaving the disc of each place; both passes use them.
    Array1<int, kPlaceCount> enter{};
    Array1<int, kPlaceCount> leave{};
    Array1<int, kPlaceCount> row{};
    for (int p = 1; p <= kPlaceCount; ++p) {
        const int s = start[p];
        enter[p] = encipher ? s - 1 : -s - 1;
        leave[p] = encipher ? s + 1 : -s + 1;
        row[p] = discRow(p);
    }

    for (int p = 1; p <= kPlaceCount; ++p) {
        v = fold(v + enter[p]);
        v = DiscWiring[row[p]][v];
        v = fold(v + leave[p]);
    }

    SavedValue = v;
    v = DiscWiring[kReflectorRow][v];
    if (v == 0) {
        v = SavedValue;
    }

    for (int p = kPlaceCount; p >= 1; --p) {
        v = fold(v + enter[p]);
        v = DiscWiringInverse[row[p]][v];
        v = fold(v + leave[p]);
    }
    CipherValue = KeyCardInverse[v];

    Positions stepped = start;
    stepping_(*this, stepped);
    for (int p = 1; p <= kPlaceCount; ++p) {
        if (stepped[p] != start[p]) {
            panel.setPositionIndex(p, stepped[p]);
        }
    }
}

void forwardStep(Positions& positions, int place) {
    const int s = checkedRange(positions[place], 0, kPositionCount - 1);
    positions[place] = s == kPositionCount - 1 ? 0 : s + 1;
}

void backwardStep(Positions& positions, int place) {
    const int s = checkedRange(positions[place], 0, kPositionCount - 1);
    positions[place] = s == 0 ? kPositionCount - 1 : s - 1;
}

bool notchFlag(const Machine& machine, const Positions& positions, int place) {
    const int s = checkedRange(positions[place], 0, kPositionCount - 1);
    return machine.NotchTable[machine.discRow(place)][s + 1] != 0;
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
