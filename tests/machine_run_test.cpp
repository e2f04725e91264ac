/*
 * Checks that Machine::Run gives the same outputs, positions and machine state as feeding each
 * symbol through Rotation, for every stepping scheme in kSchemes. symbolBySymbol and asARun drive
 * two copies of one initialised Machine over copies of one ArrayPanel, and endState gathers what
 * both must agree on. The cases cover random keys and starts, runs that reach a symbol Rotation
 * refuses with RangeError, a DiscOrder changed in the key record without a new Init, and a Run
 * tried before any Init.
 */
#include "keys/key_check.h"
#include "machine/array_panel.h"
#include "machine/machine.h"
#include "tests/stepping_schemes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace morvek {
namespace {

// Everything a step leaves that a run must leave the same.
struct EndState {
    std::int32_t inputSymbol;
    std::int32_t cipherValue;
    std::int32_t savedValue;
    // The Y entry of SymbolChars is compared too, so a run and the steps must leave the same
    // character there.
    char yEntry;
    std::array<int, kPlaceCount> positions;
    // Defaulted equality compares every field, including each position, which the EXPECT_EQ on end
    // states relies on.
    friend bool operator==(const EndState&, const EndState&) = default;
};

EndState endState(const Machine& m, const ArrayPanel& panel) {
    return {m.InputSymbol, m.CipherValue, m.SavedValue, m.SymbolChars[kSymbolY], panel.pos};
}

// Prints every field on one line so a mismatched end state is readable in the failure message.
void PrintTo(const EndState& s, std::ostream* os) {
    *os << "input " << s.inputSymbol << " cipher " << s.cipherValue << " saved " << s.savedValue
        << " Y '" << s.yEntry << "' positions";
    for (int p : s.positions) {
        *os << ' ' << p;
    }
}

// Symbol after symbol through Rotation, as the keyboard does, up to the first
// error.
struct Stepped {
    std::vector<std::uint8_t> out;
    // Index of the symbol whose Rotation threw RangeError, empty when every symbol went through;
    // out then holds only the symbols before it.
    std::optional<std::size_t> failedAt;
};

Stepped symbolBySymbol(Machine& m, ArrayPanel& panel, const std::vector<std::uint8_t>& symbols) {
    Stepped result;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        m.InputSymbol = symbols[i];
        try {
            m.Rotation(panel);
        } catch (const RangeError&) {
            // Stops at the first refused symbol: nothing after it is fed, just as the keyboard
            // stops at the first error.
            result.failedAt = i;
            return result;
        }
        result.out.push_back(static_cast<std::uint8_t>(m.CipherValue));
    }
    return result;
}

// The window's way: a run, and the symbol it does not take through Rotation.
Stepped asARun(Machine& m, ArrayPanel& panel, const std::vector<std::uint8_t>& symbols) {
    // out is sized for every symbol; Run returns how many it handled, and only that prefix is
    // kept.
    std::vector<std::uint8_t> out(symbols.size());
    const std::size_t done = m.Run(panel, symbols, out);
    Stepped result{{out.begin(), out.begin() + static_cast<std::ptrdiff_t>(done)}, {}};
    if (done < symbols.size()) {
        m.InputSymbol = symbols[done];
        // Feeds the symbol Run stopped on to Rotation, which must throw, so both paths end with
        // that symbol's error; a run stopping early without cause fails here.
        EXPECT_THROW(m.Rotation(panel), RangeError) << "the run stopped before symbol " << done;
        result.failedAt = done;
    }
    return result;
}

class RunTest : public testing::TestWithParam<Scheme> {};

TEST_P(RunTest, MatchesRotationSymbolBySymbol) {
    // Fixed seed, so every run of the test draws the same keys, starts and texts.
    std::mt19937 rng(1216);
    std::uniform_int_distribution<int> symbol(1, kSymbolCount);
    std::uniform_int_distribution<int> position(0, kPositionCount - 1);
    std::uniform_int_distribution<int> disc(0, kDiscCount - 1);
    for (int key = 0; key < 40; ++key) {
        ArrayPanel panel;
        std::shuffle(panel.card.begin(), panel.card.end(), rng);
        // Every fourth key draws each disc on its own, so repeated discs occur; the rest shuffle
        // the panel's disc list.
        if (key % 4 == 0) {
            for (int& d : panel.discs) {
                d = disc(rng);
            }
        } else {
            std::shuffle(panel.discs.begin(), panel.discs.end(), rng);
        }
        Machine stepped(*GetParam().stepping);
        checkKey(stepped, panel);
        // Copied after checkKey, so both machines start from the same initialised state.
        Machine run = stepped;
        std::array<int, kPlaceCount> start{};
        for (int& s : start) {
            // Keys 0 and 1 start every place at 0 and at 30; the rest draw positions from 0 to
            // kPositionCount - 1.
            s = key < 2 ? (key == 0 ? 0 : 30) : position(rng);
        }
        // Every fifth key (0, 5, 10, …) runs a single symbol and the rest run 3000, so the
        // one-symbol run is covered under both directions.
        std::vector<std::uint8_t> symbols(key % 5 == 0 ? 1 : 3000);
        for (std::uint8_t& s : symbols) {
            s = static_cast<std::uint8_t>(symbol(rng));
        }
        panel.encipher = key % 2 == 0;

        ArrayPanel runPanel = panel;
        panel.pos = start;
        runPanel.pos = start;
        const Stepped expected = symbolBySymbol(stepped, panel, symbols);
        const Stepped got = asARun(run, runPanel, symbols);
        // ASSERT ends the test if the reference path refuses a valid symbol, since the comparison
        // would then say nothing about Run.
        ASSERT_FALSE(expected.failedAt);
        EXPECT_FALSE(got.failedAt) << "key " << key;
        EXPECT_EQ(got.out, expected.out) << "key " << key;
        EXPECT_EQ(endState(run, runPanel), endState(stepped, panel)) << "key " << key;
    }
}

// Where a run meets a symbol that the step refuses, it ends as the keyboard
// would: the symbols before it done, that symbol's error, nothing after it.
struct ErrorCase {
    std::string name;
    std::size_t at;    // where the refused symbol stands
    int symbol;        // -1: the marked symbol
    bool emptyEntry;   // the card entry of the symbol at `at` empty
    int discOrder;     // -1: as Init left it; else DiscOrder of place 3
    int startPosition; // -1: drawn; else place 2's starting position
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class RunErrorTest : public testing::TestWithParam<std::tuple<Scheme, ErrorCase>> {};

TEST_P(RunErrorTest, StopsWhereSymbolBySymbolStops) {
    const auto& [scheme, c] = GetParam();
    std::mt19937 rng(77);
    ArrayPanel panel;
    std::shuffle(panel.card.begin(), panel.card.end(), rng);
    Machine stepped(*scheme.stepping);
    checkKey(stepped, panel);
    // Place 2 starts at 19 unless the case sets its own value, as PositionOffTheDial does with 31.
    panel.pos = {4, c.startPosition < 0 ? 19 : c.startPosition, 30, 0, 11};
    panel.encipher = false;

    // The symbol at `at` appears nowhere before it.
    std::vector<std::uint8_t> symbols(1200);
    const std::uint8_t marked = 17;
    std::uniform_int_distribution<int> symbol(1, kSymbolCount - 1);
    for (std::uint8_t& s : symbols) {
        const int drawn = symbol(rng);
        // Draws 1 to kSymbolCount - 1 and moves values at or above 17 up by one, so 17 never
        // appears: a drawn 16 stays 16, a drawn 17 becomes 18.
        s = static_cast<std::uint8_t>(drawn >= marked ? drawn + 1 : drawn);
    }
    // The case's symbol, or the marked 17; the disc-order and position cases feed symbol 5 at
    // index 0, so the first step meets the bad state.
    symbols[c.at] = c.symbol >= 0 ? static_cast<std::uint8_t>(c.symbol) : marked;
    if (c.emptyEntry) {
        // Clearing the marked symbol's card entry makes only its step fail, since that symbol
        // appears nowhere before `at`.
        stepped.KeyCardPerm[marked] = 0;
    }
    if (c.discOrder >= 0) {
        // Written after checkKey, so the bad order is met only while stepping.
        stepped.KeyRecord.DiscOrder[3] = static_cast<std::uint8_t>(c.discOrder);
    }
    // Set before any step so that, when the first symbol fails, the end states show whether both
    // paths left these values alike.
    stepped.CipherValue = 9;
    stepped.SavedValue = 8;
    // Copied only after every change above, so both machines and panels start identical.
    Machine run = stepped;
    ArrayPanel runPanel = panel;

    const Stepped expected = symbolBySymbol(stepped, panel, symbols);
    const Stepped got = asARun(run, runPanel, symbols);
    ASSERT_EQ(expected.failedAt, std::optional<std::size_t>(c.at));
    EXPECT_EQ(got.failedAt, expected.failedAt);
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(endState(run, runPanel), endState(stepped, panel));
}

const ErrorCase kErrorCases[] = {
    {"EmptyCardEntryHalfway", 700, -1, true, -1, -1},
    {"EmptyCardEntryFirst", 0, -1, true, -1, -1},
    {"SymbolZeroHalfway", 500, 0, false, -1, -1},
    {"Symbol32NearTheStart", 3, 32, false, -1, -1},
    {"SymbolZeroFirst", 0, 0, false, -1, -1},
    {"DiscOrderOffTheList", 0, 5, false, 5, -1},
    {"PositionOffTheDial", 0, 5, false, -1, 31},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunErrorTest,
                         testing::Combine(testing::ValuesIn(kSchemes),
                                          testing::ValuesIn(kErrorCases)),
                         [](const auto& info) {
                             // Every scheme is combined with every error case, and each instance
                             // is named as the scheme's name, an underscore and the case name.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A key file writes DiscOrder without Init: the step and the run use the
// new order at once, as a machine initialised with that order does.
TEST_P(RunTest, DiscOrderWrittenWithoutInitIsUsedAtOnce) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> symbol(1, kSymbolCount);
    ArrayPanel panel;
    std::shuffle(panel.card.begin(), panel.card.end(), rng);
    Machine loaded(*GetParam().stepping);
    checkKey(loaded, panel);
    std::vector<std::uint8_t> symbols(800);
    for (std::uint8_t& s : symbols) {
        s = static_cast<std::uint8_t>(symbol(rng));
    }

    // Three orders: one with a repeated disc, a permutation, and one disc in every place.
    for (const std::array<int, kPlaceCount> order :
         {std::array<int, kPlaceCount>{4, 2, 2, 0, 1}, {1, 0, 3, 4, 2}, {3, 3, 3, 3, 3}}) {
        for (int p = 1; p <= kPlaceCount; ++p) {
            // Written straight into the record of the already initialised machine, with no
            // checkKey.
            loaded.KeyRecord.DiscOrder[p] =
                static_cast<std::uint8_t>(order[static_cast<std::size_t>(p - 1)]);
        }
        // Reference: the same card with `order` on the panel, initialised through checkKey.
        ArrayPanel initPanel = panel;
        initPanel.discs = order;
        Machine initialised(*GetParam().stepping);
        checkKey(initialised, initPanel);
        for (const bool encipher : {true, false}) {
            for (const bool asRun : {false, true}) {
                ArrayPanel a = panel;
                ArrayPanel b = initPanel;
                a.encipher = b.encipher = encipher;
                a.pos = b.pos = {5, 29, 30, 0, 13};
                // A fresh copy of loaded for each combination, so no earlier run's state carries
                // over.
                Machine m = loaded;
                const Stepped got = asRun ? asARun(m, a, symbols) : symbolBySymbol(m, a, symbols);
                const Stepped expected = symbolBySymbol(initialised, b, symbols);
                EXPECT_EQ(got.out, expected.out)
                    << "order " << order[0] << order[1] << order[2] << order[3] << order[4]
                    << (asRun ? " run" : " step") << (encipher ? " encipher" : " decipher");
                EXPECT_EQ(a.pos, b.pos);
            }
        }
    }
}

TEST_P(RunTest, RunsNothingBeforeTheFirstInit) {
    Machine m(*GetParam().stepping);
    ArrayPanel panel;
    for (int k = 1; k <= kSymbolCount; ++k) {
        // Identity card written directly, without checkKey, so Init has never run.
        m.KeyCardPerm[k] = static_cast<std::uint8_t>(k);
    }
    const std::vector<std::uint8_t> symbols(10, 4);
    std::vector<std::uint8_t> out(symbols.size());
    EXPECT_EQ(m.Run(panel, symbols, out), 0u);
    // positionWrites counts position stores on the panel, so zero shows Run never reached a step.
    EXPECT_EQ(panel.positionWrites, 0);
    EXPECT_EQ(m.SymbolChars[kSymbolY], '\0');
}

// Instances are named after each scheme's name.
INSTANTIATE_TEST_SUITE_P(Schemes, RunTest, testing::ValuesIn(kSchemes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace morvek
