#include "machine/machine.h"

#include "machine/tables.h"

namespace morvek {

namespace {

// The fold of any shift of a value: its remainder into 1..31.
constexpr int wrap(int v) {
    return (v - 1 + 2 * kSymbolCount) % kSymbolCount + 1;
}

} // namespace

Machine::Machine(const Stepping& stepping) : stepping_(stepping) {
    buildPassages();
}

void Machine::buildPassages() {
    for (int d = 1; d <= kDiscCount; ++d) {
        for (int dial = 0; dial <= kSymbolCount; ++dial) {
            PassageRows& rows =
                passages_[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(dial)];
            for (int v = 1; v <= kSymbolCount; ++v) {
                const auto through = [&](const auto& wiring) {
                    return static_cast<std::uint8_t>(
                        wrap(wiring[d][wrap(v + dial - 1)] + dial + 1));
                };
                rows.forward[static_cast<std::size_t>(v)] = through(DiscWiring);
                rows.backward[static_cast<std::size_t>(v)] = through(DiscWiringInverse);
            }
        }
    }
    std::array<std::uint8_t, 32> reflector{};
    for (int v = 1; v <= kSymbolCount; ++v) {
        const int partner = DiscWiring[kReflectorRow][v];
        reflector[static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(partner == 0 ? v : partner);
    }
    for (std::size_t d = 0; d < kDiscCount; ++d) {
        for (std::size_t dial = 0; dial <= kSymbolCount; ++dial) {
            const PassageRows& rows = passages_[d][dial];
            for (std::size_t v = 1; v <= kSymbolCount; ++v) {
                turns_[d][dial][v] = rows.backward[reflector[rows.forward[v]]];
            }
        }
    }
}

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
    buildPassages();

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

bool Machine::runnable(const Positions& positions) const {
    for (int p = 1; p <= kPlaceCount; ++p) {
        const int disc = KeyRecord.DiscOrder[p];
        if (disc < 0 || disc >= kDiscCount || positions[p] < 0 || positions[p] >= kPositionCount) {
            return false;
        }
    }
    // Before the first Init the inverse card gives no symbol, which only a
    // single step reports as it always has.
    for (int s = 1; s <= kSymbolCount; ++s) {
        if (KeyCardInverse[s] < 1 || KeyCardInverse[s] > kSymbolCount) {
            return false;
        }
    }
    return true;
}

void Machine::Rotation(PanelSettings& panel) {
    checkedRange(InputSymbol, 1, kSymbolCount);
    Positions at = panel.positions();

    int v = KeyCardPerm[InputSymbol];
    const bool encipher = panel.encipherMode();
    SymbolChars[kSymbolY] = encipher ? 'Y' : kSpaceChar;

    Route route{};
    std::array<int, kPlaceCount> before{};
    for (int p = 1; p <= kPlaceCount; ++p) {
        discRow(p);
        const int s = checkedRange(at[p], 0, kPositionCount - 1);
        before[static_cast<std::size_t>(p - 1)] = s;
        route.rows[static_cast<std::size_t>(p - 1)] = &rowsAt(p, s, encipher);
    }
    route.turn = &turnAt(at[kPlaceCount], encipher);
    // Only a refused card holds an empty entry, and no step runs with one.
    checkedRange(v, 1, kSymbolCount);

    v = throughDiscs(route, v, SavedValue);
    CipherValue = KeyCardInverse[v];

    // Stepped in place: a copy of the positions just read would be one wide
    // load over the narrow stores that delivered them, which waits for the
    // stores to drain.
    stepping_.step(*this, at);
    for (int p = 1; p <= kPlaceCount; ++p) {
        if (at[p] != before[static_cast<std::size_t>(p - 1)]) {
            panel.setPositionIndex(p, at[p]);
        }
    }
}

} // namespace morvek
