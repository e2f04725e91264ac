/*
 * Unit tests for the machine model: the built-in wiring, reflector and notch tables, the symbol
 * mapping, fold arithmetic, the single-place step helpers, key setup through checkKey and Init,
 * the Rotation step, and chained and interleaved stepping. ArrayPanel holds the card, disc choice,
 * dial positions and mode as plain arrays and counts position writes, so tests can set a state and
 * check exactly what a call changed. Most tests call checkKey first, so the machine holds tables
 * built from the panel before Rotation runs. The Rotation tests run once for each entry in
 * kSchemes.
 */
#include "interleaved/interleaved_stepping.h"
#include "keys/key_check.h"
#include "machine/array_panel.h"
#include "machine/machine.h"
#include "machine/tables.h"
#include "tests/stepping_schemes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <vector>

namespace morvek {
namespace {

using FakePanel = ArrayPanel;

// Runs one symbol through the machine. Rotation reads InputSymbol and the panel, leaves the result
// in CipherValue and may move the panel positions, so consecutive calls continue one message.
int encipherOne(Machine& m, FakePanel& panel, int symbol) {
    m.InputSymbol = symbol;
    m.Rotation(panel);
    return m.CipherValue;
}

// Positions is indexed from 1 to 5, so array element i-1 goes to place i; plain does the reverse.
Positions at(std::array<int, 5> p) {
    Positions out;
    for (int i = 1; i <= 5; ++i) {
        out[i] = p[i - 1];
    }
    return out;
}

std::array<int, 5> plain(const Positions& p) {
    return {p[1], p[2], p[3], p[4], p[5]};
}

// Each wiring row must hold 31 distinct values running from 1 to 31, that is, a permutation of the
// symbols.
TEST(BuiltInTables, WiringsArePermutations) {
    for (int d = 0; d < kDiscCount; ++d) {
        std::set<int> seen(kBuiltInWiring[d].begin(), kBuiltInWiring[d].end());
        EXPECT_EQ(seen.size(), 31u) << "disc " << d + 1;
        EXPECT_EQ(*seen.begin(), 1);
        EXPECT_EQ(*seen.rbegin(), 31);
    }
}

// The row after the discs is the reflector. Each nonzero entry must be a partner in 1..31 that
// differs from its own symbol and points back to it, and exactly one entry must be 0.
TEST(BuiltInTables, ReflectorPairsAllButOneSymbol) {
    const auto& r = kBuiltInWiring[kDiscCount];
    int unpaired = 0;
    for (int j = 1; j <= 31; ++j) {
        const int partner = r[j - 1];
        // Zero marks the unpaired symbol, which referencePath passes through the reflector
        // unchanged.
        if (partner == 0) {
            ++unpaired;
            continue;
        }
        ASSERT_GE(partner, 1);
        ASSERT_LE(partner, 31);
        EXPECT_NE(partner, j);
        EXPECT_EQ(r[partner - 1], j);
    }
    EXPECT_EQ(unpaired, 1);
}

// Rows may hold only 0 and 1, with at least two and fewer than 31 flags, and the set must end with
// five distinct patterns.
TEST(BuiltInTables, NotchPatternsAreFlagsAndDiffer) {
    std::set<std::vector<int>> patterns;
    for (int d = 0; d < kDiscCount; ++d) {
        const auto& row = kBuiltInNotches[d];
        const int flagged = std::count(row.begin(), row.end(), 1);
        EXPECT_EQ(std::count(row.begin(), row.end(), 0) + flagged, 31);
        EXPECT_GE(flagged, 2) << "disc " << d + 1;
        EXPECT_LT(flagged, 31) << "disc " << d + 1;
        patterns.insert(std::vector<int>(row.begin(), row.end()));
    }
    EXPECT_EQ(patterns.size(), 5u);
}

// '2' is symbol 1; J, W, X, the digits 0 and 1, underscore and lower case 'a' all give 0, meaning
// not a symbol.
TEST(Symbols, OrderAndSpecialSymbols) {
    EXPECT_EQ(symbolOfChar('2'), 1);
    EXPECT_EQ(charOfSymbol(kSymbolA), 'A');
    EXPECT_EQ(charOfSymbol(kSymbolY), 'Y');
    for (char c : {'J', 'W', 'X', '0', '1', '_', 'a'}) {
        EXPECT_EQ(symbolOfChar(c), 0) << c;
    }
}

struct FoldCase {
    int in;
    int out;
};

// Lets gtest name a failing case as "in folds to out".
void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << c.in << " folds to " << c.out;
}

class FoldTest : public testing::TestWithParam<FoldCase> {};
// Test folds CipherValue into 1..31. The inputs stay within -30..62, where adding or subtracting
// 31 once is enough: -30 gives 1, 0 gives 31, 32 gives 1, 62 gives 31.
TEST_P(FoldTest, OneCorrectionAtMost) {
    Machine m(kChainedStepping);
    m.CipherValue = GetParam().in;
    m.Test();
    EXPECT_EQ(m.CipherValue, GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, FoldTest,
                         testing::Values(FoldCase{-30, 1}, FoldCase{-1, 30}, FoldCase{0, 31},
                                         FoldCase{1, 1}, FoldCase{31, 31}, FoldCase{32, 1},
                                         FoldCase{60, 29}, FoldCase{62, 31}));

TEST(Fold, IsTheRemainderOverTheWholeRange) {
    for (int v = -30; v <= 62; ++v) {
        // The +31 before the second % covers C++'s negative remainders: for v = 0, (-1 % 31 + 31)
        // % 31 + 1 = 30 + 1 = 31.
        const int expected = ((v - 1) % 31 + 31) % 31 + 1;
        EXPECT_EQ(Machine::fold(v), expected) << v;
    }
}

// Dial positions run from 0 to 30. forwardStep on place 1 adds one and wraps 30 to 0; backwardStep
// on place 2 subtracts one and wraps 0 to 30.
TEST(Steps, WrapAround) {
    struct Case {
        int from;
        int forward;
        int backward;
    };
    for (const Case c : {Case{0, 1, 30}, Case{30, 0, 29}, Case{15, 16, 14}}) {
        Positions p = at({c.from, c.from, 0, 0, 0});
        forwardStep(p, 1);
        backwardStep(p, 2);
        EXPECT_EQ(p[1], c.forward);
        EXPECT_EQ(p[2], c.backward);
    }
    // 31 and -1 are off the dial and must throw before any step.
    Positions bad = at({31, -1, 0, 0, 0});
    EXPECT_THROW(forwardStep(bad, 1), RangeError);
    EXPECT_THROW(backwardStep(bad, 2), RangeError);
}

class InitTest : public testing::Test {
protected:
    Machine m{kChainedStepping};
    FakePanel panel;
};

// checkKey copies the 0-based panel card into the 1-based KeyCard, builds the inverse tables,
// takes the disc choice as DiscOrder and turns every panel position to kPositionA; in SymbolChars
// the Y symbol shows as '_'.
TEST_F(InitTest, CapturesKeyBuildsInversesAndTurnsDiscsToA) {
    std::mt19937 rng(7);
    std::shuffle(panel.card.begin(), panel.card.end(), rng);
    panel.discs = {4, 2, 0, 3, 1};
    panel.pos = {3, 4, 5, 6, 7};
    checkKey(m, panel);

    for (int k = 1; k <= 31; ++k) {
        EXPECT_EQ(m.KeyRecord.KeyCard[k], panel.card[k - 1]);
        EXPECT_EQ(m.KeyCardInverse[m.KeyCardPerm[k]], k);
    }
    for (int p = 1; p <= 5; ++p) {
        EXPECT_EQ(m.KeyRecord.DiscOrder[p], panel.discs[p - 1]);
        EXPECT_EQ(panel.pos[p - 1], kPositionA);
    }
    for (int d = 1; d <= 5; ++d) {
        for (int j = 1; j <= 31; ++j) {
            EXPECT_EQ(m.DiscWiringInverse[d][m.DiscWiring[d][j]], j);
            EXPECT_EQ(m.DiscWiring[d][m.DiscWiringInverse[d][j]], j);
        }
    }
    for (int k = 1; k <= 31; ++k) {
        EXPECT_EQ(m.SymbolChars[k], k == kSymbolY ? '_' : charOfSymbol(k));
    }
}

TEST_F(InitTest, TablesComeOutTheSameWhateverTheSettings) {
    checkKey(m, panel);
    const auto wiring = m.DiscWiring;
    const auto notches = m.NotchTable;
    panel.card = {};
    // After zeroing, iota over reverse iterators writes 1 into the last entry, giving the card 31,
    // 30, ..., 1.
    std::iota(panel.card.rbegin(), panel.card.rend(), 1);
    panel.discs = {1, 1, 1, 1, 1};
    checkKey(m, panel);
    EXPECT_EQ(m.DiscWiring, wiring);
    EXPECT_EQ(m.NotchTable, notches);
}

// A card or disc entry of -1 must make Init throw RangeError without writing any position and
// without touching KeyCardInverse or DiscWiring.
TEST_F(InitTest, ListWithoutSelectionTouchesNeitherTablesNorPositions) {
    checkKey(m, panel);
    panel.pos = {1, 2, 3, 4, 5};
    const auto inverse = m.KeyCardInverse;
    const auto wiring = m.DiscWiring;

    struct Case {
        int cardList; // 0: none
        int discList;
    };
    for (const Case c : {Case{1, 0}, Case{17, 0}, Case{0, 3}}) {
        // Each case starts from a copy of the valid panel, and positionWrites is reset so it
        // counts only Init's writes.
        FakePanel broken = panel;
        broken.positionWrites = 0;
        if (c.cardList) {
            // cardList and discList are 1-based, and 0 means the list is left whole.
            broken.card[c.cardList - 1] = -1;
        }
        if (c.discList) {
            broken.discs[c.discList - 1] = -1;
        }
        EXPECT_THROW(m.Init(broken), RangeError);
        EXPECT_EQ(broken.pos, panel.pos);
        EXPECT_EQ(broken.positionWrites, 0);
        EXPECT_EQ(m.KeyCardInverse, inverse);
        EXPECT_EQ(m.DiscWiring, wiring);
    }
}

// The new card differs from the old one in the entries before its hole, so
// an inverse built in place would show their writes.
TEST_F(InitTest, CardThatIsNoPermutationKeepsTheOldInverse) {
    std::mt19937 rng(11);
    std::shuffle(panel.card.begin(), panel.card.end(), rng);
    checkKey(m, panel);
    const auto inverse = m.KeyCardInverse;
    // Entries 1 to 30 become 2 to 31 (1→2, 30→31), and entry 31 is then set to 0, so the value 1
    // never occurs and Init must reject the card.
    for (int k = 1; k <= kSymbolCount; ++k) {
        m.KeyCardPerm[k] = static_cast<std::uint8_t>(k % kSymbolCount + 1);
    }
    m.KeyCardPerm[kSymbolCount] = 0;
    EXPECT_THROW(m.Init(panel), RangeError);
    EXPECT_EQ(m.KeyCardInverse, inverse);
}

// Parameterised by stepping scheme; every test builds its machine from the scheme's stepping.
class RotationTest : public testing::TestWithParam<Scheme> {};

// Deciphering the output from the same start gives back the input, and both
// runs end at the same positions; also with a disc named in several places.
TEST_P(RotationTest, DecipherInvertsEncipherForManyKeys) {
    // A fixed seed keeps the 60 keys and texts the same on each run.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> symbol(1, 31);
    std::uniform_int_distribution<int> position(0, 30);
    std::uniform_int_distribution<int> disc(0, 4);
    for (int key = 0; key < 60; ++key) {
        Machine m(*GetParam().stepping);
        FakePanel panel;
        std::shuffle(panel.card.begin(), panel.card.end(), rng);
        // Every third key draws each disc on its own, so one disc can fill several places; the
        // others shuffle the disc choice.
        if (key % 3 == 0) {
            for (int& d : panel.discs) {
                d = disc(rng);
            }
        } else {
            std::shuffle(panel.discs.begin(), panel.discs.end(), rng);
        }
        checkKey(m, panel);
        std::array<int, 5> start{};
        for (int& s : start) {
            s = position(rng);
        }

        std::vector<int> plainText(400);
        for (int& s : plainText) {
            s = symbol(rng);
        }
        // Both runs start from the same positions, and only the encipher flag differs between
        // them.
        panel.pos = start;
        panel.encipher = true;
        std::vector<int> cipher;
        for (int s : plainText) {
            cipher.push_back(encipherOne(m, panel, s));
        }
        const auto endEncipher = panel.pos;

        panel.pos = start;
        panel.encipher = false;
        std::vector<int> back;
        for (int s : cipher) {
            back.push_back(encipherOne(m, panel, s));
        }
        ASSERT_EQ(back, plainText) << "key " << key;
        // Stepping does not depend on the mode, so both runs end at the same positions.
        EXPECT_EQ(panel.pos, endEncipher);
        // A 400-symbol cipher equal to the plain text would mean the discs had no effect.
        EXPECT_NE(cipher, plainText);
    }
}

// Positions are reset to zero before each call, so s and its output meet the same machine state;
// enciphering the output must give back s, and exactly one symbol may map to itself, matching the
// reflector's one unpaired symbol.
TEST_P(RotationTest, AtPositionsZeroEncipherIsAnInvolutionWithOneFixedPoint) {
    std::mt19937 rng(99);
    for (int key = 0; key < 20; ++key) {
        Machine m(*GetParam().stepping);
        FakePanel panel;
        std::shuffle(panel.card.begin(), panel.card.end(), rng);
        std::shuffle(panel.discs.begin(), panel.discs.end(), rng);
        checkKey(m, panel);
        int fixedPoints = 0;
        for (int s = 1; s <= 31; ++s) {
            panel.pos = {0, 0, 0, 0, 0};
            const int out = encipherOne(m, panel, s);
            panel.pos = {0, 0, 0, 0, 0};
            EXPECT_EQ(encipherOne(m, panel, out), s);
            fixedPoints += out == s;
        }
        EXPECT_EQ(fixedPoints, 1) << "key " << key;
    }
}

// The cipher path as the machine's manual writes it: twenty folds, one
// before and one after every disc passage.
int referencePath(const Machine& m, int symbol, const std::array<int, 5>& pos, bool encipher) {
    // The symbol first passes the key card permutation.
    int v = m.KeyCardPerm[symbol];
    // One passage through place p. The position s shifts the value in, with a -1 offset, before
    // the disc lookup, and shifts it back out, with a +1 offset, after it. Example, enciphering v
    // = 5 at s = 3: fold(5 + 3 - 1) = 7, then the wiring gives w, then fold(w + 3 + 1).
    // Deciphering uses v - s - 1 and v - s + 1. DiscOrder is 0-based while wiring rows start at 1,
    // hence the +1.
    auto pass = [&](int p, const auto& wiring) {
        const int s = pos[static_cast<std::size_t>(p - 1)];
        const int row = m.KeyRecord.DiscOrder[p] + 1;
        v = Machine::fold(encipher ? v + s - 1 : v - s - 1);
        v = wiring[row][v];
        v = Machine::fold(encipher ? v + s + 1 : v - s + 1);
    };
    for (int p = 1; p <= 5; ++p) {
        pass(p, m.DiscWiring);
    }
    // The reflector gives 0 for the unpaired symbol, which then keeps its value.
    const int saved = v;
    v = m.DiscWiring[Machine::kReflectorRow][v];
    if (v == 0) {
        v = saved;
    }
    // The return path runs through places 5 to 1 with the inverse wirings, then undoes the key
    // card.
    for (int p = 5; p >= 1; --p) {
        pass(p, m.DiscWiringInverse);
    }
    return m.KeyCardInverse[v];
}

// The reference takes the positions from before Rotation, so the cipher value must come from the
// positions in force when the symbol is keyed.
TEST_P(RotationTest, MatchesTheTwentyFoldPathEverywhere) {
    std::mt19937 rng(314);
    std::uniform_int_distribution<int> position(0, 30);
    std::uniform_int_distribution<int> disc(0, 4);
    Machine m(*GetParam().stepping);
    FakePanel panel;
    for (int key = 0; key < 40; ++key) {
        std::shuffle(panel.card.begin(), panel.card.end(), rng);
        for (int& d : panel.discs) {
            d = disc(rng);
        }
        checkKey(m, panel);
        for (int trial = 0; trial < 200; ++trial) {
            for (int& s : panel.pos) {
                // The first 62 trials alternate between all zeros and all 30s to hit the fold
                // edges; later trials draw random positions.
                s = trial < 62 ? (trial % 2 ? 30 : 0) : position(rng);
            }
            // Every third trial deciphers, and the symbols cycle through 1..31.
            panel.encipher = trial % 3 != 0;
            const int symbol = trial % 31 + 1;
            const auto before = panel.pos;
            ASSERT_EQ(encipherOne(m, panel, symbol),
                      referencePath(m, symbol, before, panel.encipher))
                << "key " << key << " trial " << trial;
        }
    }
}

// A place at -1 or 31, or a key card entry of 0, must throw RangeError with every position left as
// it was.
TEST_P(RotationTest, PositionOrCardEntryOffTheDialStopsBeforeAnyDiscMoves) {
    Machine m(*GetParam().stepping);
    FakePanel panel;
    checkKey(m, panel);
    for (int bad : {-1, 31}) {
        panel.pos = {3, 3, bad, 3, 3};
        m.InputSymbol = 5;
        EXPECT_THROW(m.Rotation(panel), RangeError);
        EXPECT_EQ(panel.pos, (std::array<int, 5>{3, 3, bad, 3, 3}));
    }
    panel.pos = {3, 3, 3, 3, 3};
    // InputSymbol is still 5 from the loop, so this is the entry Rotation reads.
    m.KeyCardPerm[5] = 0;
    EXPECT_THROW(m.Rotation(panel), RangeError);
    EXPECT_EQ(panel.pos, (std::array<int, 5>{3, 3, 3, 3, 3}));
}

// After checkKey the Y entry shows '_'; an enciphered symbol turns it to 'Y' and a deciphered
// symbol turns it back.
TEST_P(RotationTest, YSymbolShowsTheModeOfTheLastStep) {
    Machine m(*GetParam().stepping);
    FakePanel panel;
    checkKey(m, panel);
    EXPECT_EQ(m.SymbolChars[kSymbolY], '_');
    encipherOne(m, panel, 3);
    EXPECT_EQ(m.SymbolChars[kSymbolY], 'Y');
    panel.encipher = false;
    encipherOne(m, panel, 3);
    EXPECT_EQ(m.SymbolChars[kSymbolY], '_');
}

// Symbols 0, 32 and -1 are rejected with CipherValue, the Y entry, the positions and the write
// count all unchanged.
TEST_P(RotationTest, InputSymbolOutsideRangeChangesNothing) {
    Machine m(*GetParam().stepping);
    FakePanel panel;
    checkKey(m, panel);
    encipherOne(m, panel, 4); // Y entry now "Y"
    panel.encipher = false;
    const auto pos = panel.pos;
    const int writes = panel.positionWrites;
    for (int bad : {0, 32, -1}) {
        m.CipherValue = 17;
        m.InputSymbol = bad;
        EXPECT_THROW(m.Rotation(panel), RangeError);
        EXPECT_EQ(m.CipherValue, 17);
        EXPECT_EQ(m.SymbolChars[kSymbolY], 'Y');
        EXPECT_EQ(panel.pos, pos);
        EXPECT_EQ(panel.positionWrites, writes);
    }
}

// Disc order 5 lies outside the 0..4 range the key tests draw from. Each place is tried on a copy
// so that m stays valid for the next place.
TEST_P(RotationTest, BadDiscOrderStopsBeforeAnyDiscMoves) {
    Machine m(*GetParam().stepping);
    FakePanel panel;
    checkKey(m, panel);
    panel.pos = {30, 0, 30, 0, 30};
    for (int place = 1; place <= 5; ++place) {
        Machine broken = m;
        broken.KeyRecord.DiscOrder[place] = 5;
        broken.InputSymbol = 1;
        EXPECT_THROW(broken.Rotation(panel), RangeError) << place;
        EXPECT_EQ(panel.pos, (std::array<int, 5>{30, 0, 30, 0, 30}));
    }
}

// The disc lists are never read by the step; only KeyRecord's order counts.
TEST_P(RotationTest, DiscListsAreNotReadByTheStep) {
    Machine m(*GetParam().stepping);
    FakePanel panel;
    checkKey(m, panel);
    const int first = encipherOne(m, panel, 7);
    // Resetting to kPositionA restores the state checkKey left, so only the disc lists differ
    // between the two calls.
    panel.pos = {kPositionA, kPositionA, kPositionA, kPositionA, kPositionA};
    panel.discs = {4, 4, 4, 4, 4};
    EXPECT_EQ(encipherOne(m, panel, 7), first);
}

// Positions and mode set on the panel between symbols apply to the next symbol: deciphering from
// the same positions gives back 12.
TEST_P(RotationTest, ModeAndPositionChangesTakeEffectAtTheNextSymbol) {
    Machine m(*GetParam().stepping);
    FakePanel panel;
    checkKey(m, panel);
    panel.pos = {5, 6, 7, 8, 9};
    const int atSet = encipherOne(m, panel, 12);
    panel.pos = {5, 6, 7, 8, 9};
    panel.encipher = false;
    EXPECT_EQ(encipherOne(m, panel, atSet), 12);
}

// Each instance is named after its scheme.
INSTANTIATE_TEST_SUITE_P(Schemes, RotationTest, testing::ValuesIn(kSchemes),
                         [](const auto& info) { return std::string(info.param.name); });

// A machine whose notch table is set by hand, for the stepping cases.
class SteppingFixture : public testing::Test {
protected:
    // SetUp keys the machine with the default panel, and the tests then overwrite NotchTable by
    // hand.
    Machine m{kChainedStepping};
    FakePanel panel;
    void SetUp() override { checkKey(m, panel); }
    // Dial positions are 0..30 while notch columns start at 1, so position s is column s + 1;
    // flags(2, {30}, 0) clears NotchTable[2][31].
    void flags(int disc, std::initializer_list<int> positions, int value = 1) {
        for (int s : positions) {
            m.NotchTable[disc][s + 1] = static_cast<std::uint8_t>(value);
        }
    }
    void allFlags(int value) {
        for (int d = 1; d <= 5; ++d) {
            for (int j = 1; j <= 31; ++j) {
                m.NotchTable[d][j] = static_cast<std::uint8_t>(value);
            }
        }
    }
    // chained and interleaved run one step from the given positions and return the new ones.
    std::array<int, 5> chained(std::array<int, 5> from) {
        Positions p = at(from);
        chainedStepping(m, p);
        return plain(p);
    }
    std::array<int, 5> interleaved(std::array<int, 5> from) {
        Positions p = at(from);
        interleavedStepping(m, p);
        return plain(p);
    }
};

using Pos = std::array<int, 5>;

// With no flags only place 1 moves, wrapping 30 to 0. With every flag set, all five places move,
// alternating forward and backward: 1, 30, 1, 30, 1.
TEST_F(SteppingFixture, ChainedNoFlagsAllFlags) {
    allFlags(0);
    EXPECT_EQ(chained({0, 0, 0, 0, 0}), (Pos{1, 0, 0, 0, 0}));
    EXPECT_EQ(chained({30, 5, 5, 5, 5}), (Pos{0, 5, 5, 5, 5}));
    allFlags(1);
    EXPECT_EQ(chained({0, 0, 0, 0, 0}), (Pos{1, 30, 1, 30, 1}));
}

TEST_F(SteppingFixture, ChainedStopsAtTheFirstUnflaggedPlace) {
    allFlags(1);
    // Disc order is the identity: place p holds disc p.
    flags(2, {30}, 0);
    EXPECT_EQ(chained({0, 0, 4, 4, 4}), (Pos{1, 30, 4, 4, 4}));
    // Place 2 moves from 2 to the flagged position 1, so place 3 moves from 4 to 5; disc 3 is
    // unflagged at 5, so place 4 stays.
    flags(3, {5}, 0);
    EXPECT_EQ(chained({0, 2, 4, 4, 4}), (Pos{1, 1, 5, 4, 4}));
}

TEST_F(SteppingFixture, ChainedReadsTheFlagAtTheNewPosition) {
    allFlags(0);
    flags(1, {0}); // the position place 1 leaves
    EXPECT_EQ(chained({0, 0, 0, 0, 0}), (Pos{1, 0, 0, 0, 0}));
    flags(1, {2});
    // Place 1 lands on its flag at 2, so place 2 moves backward from 0 to 30; disc 2 has no flags,
    // so the chain stops there.
    EXPECT_EQ(chained({1, 0, 0, 0, 0}), (Pos{2, 30, 0, 0, 0}));
}

TEST_F(SteppingFixture, ChainedFlagsFollowTheDiscNotThePlace) {
    allFlags(0);
    flags(4, {1});
    // Disc 4 now sits in place 1, so its flag at position 1 drives place 2.
    m.KeyRecord.DiscOrder[1] = 3; // disc 4 in place 1
    EXPECT_EQ(chained({0, 0, 0, 0, 0}), (Pos{1, 30, 0, 0, 0}));
}

// Places 1 and 2 step on every symbol, forward and backward, while places 3 to 5 need flags.
TEST_F(SteppingFixture, InterleavedNoFlagsAllFlags) {
    allFlags(0);
    EXPECT_EQ(interleaved({0, 0, 0, 0, 0}), (Pos{1, 30, 0, 0, 0}));
    allFlags(1);
    EXPECT_EQ(interleaved({0, 0, 0, 0, 0}), (Pos{1, 30, 1, 30, 1}));
}

// Read from the cases: place 1's flag at its new position moves place 3 forward, place 2's flag at
// its new position moves place 4 backward, and place 3's flag at its position after this step
// moves place 5 forward.
TEST_F(SteppingFixture, InterleavedCases) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> flagged; // disc, position
        Pos from;
        Pos to;
    };
    const std::vector<Case> cases = {
        {"place 3 on a flag keeps moving place 5", {{3, 4}}, {0, 10, 4, 0, 0}, {1, 9, 4, 0, 1}},
        {"place 3 arrives on a flag: place 5 moves too",
         {{1, 1}, {3, 5}},
         {0, 10, 4, 0, 0},
         {1, 9, 5, 0, 1}},
        {"place 3 leaves a flag: place 5 stays",
         {{1, 1}, {3, 4}},
         {0, 10, 4, 0, 0},
         {1, 9, 5, 0, 0}},
        {"place 2 on a flag moves place 4 backward", {{2, 9}}, {0, 10, 4, 0, 0}, {1, 9, 4, 30, 0}},
        {"flag of the position left has no effect",
         {{1, 0}, {2, 10}},
         {0, 10, 4, 0, 0},
         {1, 9, 4, 0, 0}},
        {"driven places wrap around",
         {{1, 1}, {2, 9}, {3, 0}},
         {0, 10, 30, 0, 30},
         {1, 9, 0, 30, 0}},
    };
    for (const auto& c : cases) {
        allFlags(0);
        // The disc order is the identity here, so each disc number is also its place.
        for (auto [disc, position] : c.flagged) {
            flags(disc, {position});
        }
        EXPECT_EQ(interleaved(c.from), c.to) << c.name;
    }
}

// Flags on discs 4 and 5 and a swapped order for them give the same result, 0→1 and 3→2 with the
// rest kept, because discs 1 to 3 carry no flags.
TEST_F(SteppingFixture, InterleavedNeverReadsPlacesFourAndFive) {
    allFlags(0);
    flags(4, {0, 1, 2, 3});
    flags(5, {0, 1, 2, 3});
    const Pos before = interleaved({0, 3, 3, 3, 3});
    m.KeyRecord.DiscOrder[4] = 4;
    m.KeyRecord.DiscOrder[5] = 3;
    EXPECT_EQ(interleaved({0, 3, 3, 3, 3}), before);
    EXPECT_EQ(before, (Pos{1, 2, 3, 3, 3}));
}

// 961 is 31 squared. For each shuffled disc order, all five places must be back at their start
// after that many steps.
TEST_F(SteppingFixture, InterleavedPositionsRepeatAfter961Symbols) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> position(0, 30);
    for (int trial = 0; trial < 10; ++trial) {
        std::shuffle(panel.discs.begin(), panel.discs.end(), rng);
        checkKey(m, panel);
        Pos start{};
        for (int& s : start) {
            s = position(rng);
        }
        Positions p = at(start);
        for (int i = 0; i < 961; ++i) {
            interleavedStepping(m, p);
        }
        EXPECT_EQ(plain(p), start) << trial;
    }
}

} // namespace
} // namespace morvek
