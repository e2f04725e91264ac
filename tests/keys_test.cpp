/*
 * Tests the key check, random key drawing, the 36-byte key record and the key-file load and save
 * against the key, machine and panel code. Small helpers turn 1-based symbol lists kept in 0-based
 * std::arrays into byte cards and key records, and most suites are parameterised over rows whose
 * name becomes the test name. KeyCheckTest loads the maintenance key once and then moves the disc
 * positions, so each row can see whether the check ran Init. KeyFileTest gives every test its own
 * temporary folder and removes it afterwards, whatever permissions the test left on it.
 */
#include "keys/key_check.h"
#include "keys/key_file.h"
#include "keys/random_key.h"
#include "machine/array_panel.h"

#include "errors/errors.h"
#include "tests/file_system_helpers.h"
#include "tests/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace morvek {
namespace {

namespace fs = std::filesystem;
using testing_support::SmallFileSystem;
using testing_support::Unprivileged;

using Card = Array1<std::uint8_t, kSymbolCount>;
using Bytes = std::vector<std::uint8_t>;

// Entry k holds k and is stored at index k-1, so element 0 is 1 and element 30 is 31, the last of
// the kSymbolCount symbols.
std::array<int, kSymbolCount> identityIndices() {
    std::array<int, kSymbolCount> a{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        a[static_cast<std::size_t>(k - 1)] = k;
    }
    return a;
}

// Moves a 0-based int list into the 1-based byte card: indices[k-1] becomes card[k], passing
// through checkedByte on the way.
Card cardOf(const std::array<int, kSymbolCount>& indices) {
    Card card{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        card[k] = checkedByte(indices[static_cast<std::size_t>(k - 1)]);
    }
    return card;
}

// Identity card with some entries changed: {symbol, new entry}.
Card identityWith(std::initializer_list<std::pair<int, int>> changes) {
    // Pairs are applied in order, so a later pair for the same symbol wins; {{5, 0}} sets element
    // 4 to 0 and leaves symbol 5's entry empty.
    auto indices = identityIndices();
    for (const auto& [k, v] : changes) {
        indices[static_cast<std::size_t>(k - 1)] = v;
    }
    return cardOf(indices);
}

// Both parts of the record are filled 1-based: card entry k and disc place p come from elements
// k-1 and p-1.
TKeyRecord recordOf(const std::array<int, kSymbolCount>& card,
                    const std::array<int, kPlaceCount>& discs) {
    TKeyRecord r{};
    r.KeyCard = cardOf(card);
    for (int p = 1; p <= kPlaceCount; ++p) {
        r.DiscOrder[p] = checkedByte(discs[static_cast<std::size_t>(p - 1)]);
    }
    return r;
}

TKeyRecord maintenanceRecord() {
    return recordOf(kMaintenanceCard, kMaintenanceDiscs);
}

// Compares through the encoding, so two records count as equal exactly when their serialised bytes
// match.
bool sameRecord(const TKeyRecord& a, const TKeyRecord& b) {
    return encodeKeyRecord(a) == encodeKeyRecord(b);
}

// The message of the InOutError that `f` raises; a test failure if it
// raises none or another error.
std::string inOutMessage(const std::function<void()>& f) {
    // Only InOutError yields a message; a std::exception of another type, or a normal return,
    // records a non-fatal failure and returns an empty string, which also fails any comparison
    // with an expected message.
    try {
        f();
    } catch (const InOutError& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "expected InOutError, got: " << e.what();
        return {};
    }
    ADD_FAILURE() << "expected InOutError, nothing raised";
    return {};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One countCardErrors case: the name doubles as the test name, and errors is the count the card
// must produce.
struct CardRow {
    const char* name;
    Card card;
    int errors;
};

// Lets gtest print the row by name instead of dumping the card bytes.
void PrintTo(const CardRow& row, std::ostream* os) {
    *os << row.name;
}

class CardErrorsTest : public ::testing::TestWithParam<CardRow> {};

TEST_P(CardErrorsTest, CountsThe961Pairs) {
    EXPECT_EQ(countCardErrors(GetParam().card), GetParam().errors);
}

std::array<int, kSymbolCount> reversedIndices() {
    auto a = identityIndices();
    std::reverse(a.begin(), a.end());
    return a;
}

// The rows fix the counting: a zero or above-31 entry costs 31, and n entries sharing one symbol
// cost n·(n-1), so 2 for two and 6 for three. The symbol left unselected by such a change adds
// nothing of its own, and an all-zero card reaches 31·31 = 961.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardErrorsTest,
    ::testing::Values(CardRow{"identity", cardOf(identityIndices()), 0},
                      CardRow{"reversed", cardOf(reversedIndices()), 0},
                      CardRow{"maintenance", cardOf(kMaintenanceCard), 0},
                      CardRow{"emptyEntry", identityWith({{5, 0}}), 31},
                      CardRow{"emptyFirstEntry", identityWith({{1, 0}}), 31},
                      CardRow{"twoEmptyEntries", identityWith({{5, 0}, {9, 0}}), 62},
                      CardRow{"symbolInTwoLists", identityWith({{5, 6}}), 2},
                      CardRow{"symbolInThreeLists", identityWith({{4, 6}, {5, 6}}), 6},
                      CardRow{"twoSymbolsInTwoLists", identityWith({{1, 2}, {30, 31}}), 4},
                      CardRow{"entryAbove31", identityWith({{31, 32}}), 31},
                      CardRow{"allZero", Card{}, 961}),
    [](const auto& info) { return std::string(info.param.name); });

// valid is what discOrderValid must answer for the five disc numbers.
struct DiscRow {
    const char* name;
    std::array<int, kPlaceCount> discs;
    bool valid;
};

void PrintTo(const DiscRow& row, std::ostream* os) {
    *os << row.name;
}

class DiscOrderTest : public ::testing::TestWithParam<DiscRow> {};

TEST_P(DiscOrderTest, FiveDifferentDiscs) {
    EXPECT_EQ(discOrderValid(GetParam().discs), GetParam().valid);
}

// Valid means five different discs from 0 to 4; a repeat anywhere, the -1 of no selection, or a
// value of 5 or more is refused.
INSTANTIATE_TEST_SUITE_P(Discs, DiscOrderTest,
                         ::testing::Values(DiscRow{"inOrder", {0, 1, 2, 3, 4}, true},
                                           DiscRow{"reversed", {4, 3, 2, 1, 0}, true},
                                           DiscRow{"maintenance", kMaintenanceDiscs, true},
                                           DiscRow{"duplicateFirstTwo", {0, 0, 2, 3, 4}, false},
                                           DiscRow{"duplicateLastTwo", {0, 1, 2, 3, 3}, false},
                                           DiscRow{"duplicateFirstLast", {4, 1, 2, 3, 4}, false},
                                           DiscRow{"allSame", {2, 2, 2, 2, 2}, false},
                                           DiscRow{
                                               "noSelectionWithFourDiscs", {-1, 0, 1, 2, 3}, false},
                                           DiscRow{"noSelectionLast", {0, 1, 2, 3, -1}, false},
                                           DiscRow{"disc5", {0, 1, 2, 3, 5}, false},
                                           DiscRow{"disc255", {255, 1, 2, 3, 4}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The key check on a machine that holds the maintenance key, its discs
// turned away from A: what it decides and what it leaves in the machine.
struct CheckRow {
    const char* name;
    std::array<int, kSymbolCount> card;
    std::array<int, kPlaceCount> discs;
    // Expected verdict: errors is the card error count, and the two flags are what checkKey
    // reports for card and discs.
    int errors;
    bool cardAccepted;
    bool discsAccepted;
};

void PrintTo(const CheckRow& row, std::ostream* os) {
    *os << row.name;
}

// Like identityWith but keeps the ints, since CheckRow and the panel take int lists rather than a
// byte card.
std::array<int, kSymbolCount> indicesWith(std::initializer_list<std::pair<int, int>> changes) {
    auto indices = identityIndices();
    for (const auto& [k, v] : changes) {
        indices[static_cast<std::size_t>(k - 1)] = v;
    }
    return indices;
}

// Loads the maintenance key through checkKey first, so Init has run on it. Only then are the
// positions set away from A, so a later return to kPositionA shows that Init ran again.
class KeyCheckTest : public ::testing::TestWithParam<CheckRow> {
protected:
    KeyCheckTest() {
        std::copy(kMaintenanceCard.begin(), kMaintenanceCard.end(), panel.card.begin());
        panel.discs = kMaintenanceDiscs;
        checkKey(machine, panel);
        panel.pos = {3, 17, 30, 0, 9};
    }

    Machine machine{kChainedStepping};
    ArrayPanel panel;
};

TEST_P(KeyCheckTest, VerdictAndWhatItLeaves) {
    const CheckRow& row = GetParam();
    // A copy of the machine before the check, so the test can show what the check left untouched.
    const Machine before = machine;
    const auto positionsBefore = panel.pos;
    panel.card = row.card;
    panel.discs = row.discs;

    int shownTimes = 0;
    // The callback must run exactly once. When it runs, the new card is already in KeyCardPerm but
    // the inverse and positions are unchanged, so the verdict is shown before Init.
    const KeyVerdict verdict = checkKey(machine, panel, [&](const KeyVerdict& shown) {
        ++shownTimes;
        EXPECT_EQ(shown.errorCount, row.errors);
        // Shown before Init: the card is taken, nothing else has changed.
        EXPECT_EQ(machine.KeyCardPerm, cardOf(row.card));
        EXPECT_EQ(machine.KeyCardInverse, before.KeyCardInverse);
        EXPECT_EQ(panel.pos, positionsBefore);
    });
    EXPECT_EQ(shownTimes, 1);
    EXPECT_EQ(verdict.errorCount, row.errors);
    EXPECT_EQ(verdict.cardAccepted, row.cardAccepted);
    EXPECT_EQ(verdict.discsAccepted, row.discsAccepted);
    // In both branches KeyCardPerm keeps the new card, even when the card is refused.
    EXPECT_EQ(machine.KeyCardPerm, cardOf(row.card));

    // An accepted card runs Init even with refused discs (the duplicateDiscs row): the record
    // takes both card and discs, the inverse matches the card, and every position returns to A. A
    // refused card changes none of these.
    if (row.cardAccepted) {
        // Init ran on the new card, a refused disc order included.
        EXPECT_TRUE(sameRecord(machine.KeyRecord, recordOf(row.card, row.discs)));
        for (int k = 1; k <= kSymbolCount; ++k) {
            EXPECT_EQ(machine.KeyCardInverse[machine.KeyCardPerm[k]], k);
        }
        EXPECT_EQ(panel.pos, (std::array<int, kPlaceCount>{kPositionA, kPositionA, kPositionA,
                                                           kPositionA, kPositionA}));
    } else {
        EXPECT_TRUE(sameRecord(machine.KeyRecord, before.KeyRecord));
        EXPECT_EQ(machine.KeyCardInverse, before.KeyCardInverse);
        EXPECT_EQ(panel.pos, positionsBefore);
    }
}

// reversedCard and identityCard pass both tests; duplicateDiscs passes the card but refuses the
// discs; the last three refuse the card with 31 or 2 errors.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCheckTest,
    ::testing::Values(
        CheckRow{"reversedCard", reversedIndices(), {4, 2, 0, 3, 1}, 0, true, true},
        CheckRow{"identityCard", identityIndices(), {0, 1, 2, 3, 4}, 0, true, true},
        CheckRow{"duplicateDiscs", reversedIndices(), {0, 0, 2, 3, 4}, 0, true, false},
        CheckRow{"emptyEntry", indicesWith({{5, 0}}), {0, 1, 2, 3, 4}, 31, false, false},
        CheckRow{"symbolInTwoLists", indicesWith({{5, 6}}), {0, 1, 2, 3, 4}, 2, false, false},
        // A refused card leaves the disc order untested.
        CheckRow{
            "refusedCardDuplicateDiscs", indicesWith({{5, 6}}), {1, 1, 1, 1, 1}, 2, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A list without selection, as only a key load can leave one: a key-card
// list stops the check before anything is shown; a disc list lets the
// verdict be shown, then Init raises.
TEST_F(KeyCheckTest, ListWithoutSelection) {
    const Machine before = machine;
    const auto positionsBefore = panel.pos;
    // Element 16 is symbol 17's entry; -1 there makes checkKey raise RangeError before the verdict
    // callback runs.
    panel.card = reversedIndices();
    panel.card[16] = -1;
    int shownTimes = 0;
    EXPECT_THROW(checkKey(machine, panel, [&](const KeyVerdict&) { ++shownTimes; }), RangeError);
    EXPECT_EQ(shownTimes, 0);
    // Entries 1 to 16 have already been copied when the check stops: entry 1 holds 31 and entry 16
    // holds 16. From entry 17 on, the old card remains.
    for (int k = 1; k <= kSymbolCount; ++k) {
        EXPECT_EQ(machine.KeyCardPerm[k], k < 17 ? kSymbolCount + 1 - k : before.KeyCardPerm[k])
            << "entry " << k;
    }
    EXPECT_EQ(machine.KeyCardInverse, before.KeyCardInverse);
    EXPECT_EQ(panel.pos, positionsBefore);

    // The card is now valid and disc place 3 has no selection. The verdict is shown with the card
    // accepted and the discs refused, then RangeError comes before the inverse or the positions
    // change.
    panel.card = reversedIndices();
    panel.discs = {0, 1, -1, 3, 4};
    KeyVerdict shown;
    EXPECT_THROW(checkKey(machine, panel,
                          [&](const KeyVerdict& v) {
                              ++shownTimes;
                              shown = v;
                          }),
                 RangeError);
    // shownTimes is still 0 from the first half, so 1 here counts only this second call.
    EXPECT_EQ(shownTimes, 1);
    EXPECT_TRUE(shown.cardAccepted);
    EXPECT_FALSE(shown.discsAccepted);
    EXPECT_EQ(machine.KeyRecord.KeyCard, cardOf(reversedIndices()));
    EXPECT_EQ(machine.KeyCardInverse, before.KeyCardInverse);
    EXPECT_EQ(panel.pos, positionsBefore);
}

TEST(MaintenanceKey, PassesBothTests) {
    EXPECT_EQ(countCardErrors(cardOf(kMaintenanceCard)), 0);
    EXPECT_TRUE(discOrderValid(kMaintenanceDiscs));
}

// Every card entry must name a symbol from 1 to kSymbolCount, and every disc a value from 0 to
// kDiscCount-1.
TEST(MaintenanceKey, SelectsExistingItems) {
    for (const int v : kMaintenanceCard) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, kSymbolCount);
    }
    for (const int d : kMaintenanceDiscs) {
        EXPECT_GE(d, 0);
        EXPECT_LT(d, kDiscCount);
    }
}

TEST(MaintenanceKey, IsNoTrivialKey) {
    EXPECT_NE(kMaintenanceCard, identityIndices());
    EXPECT_NE(kMaintenanceCard, reversedIndices());
    EXPECT_NE(kMaintenanceDiscs, (std::array<int, kPlaceCount>{0, 1, 2, 3, 4}));
}

// Sorting must give exactly 1..31 and 0..4, so card and discs are permutations with no repeats or
// gaps, and both checkers must accept them.
void expectValidKey(const DrawnKey& key) {
    auto card = key.card;
    std::sort(card.begin(), card.end());
    EXPECT_EQ(card, identityIndices());
    auto discs = key.discs;
    std::sort(discs.begin(), discs.end());
    EXPECT_EQ(discs, (std::array<int, kPlaceCount>{0, 1, 2, 3, 4}));
    EXPECT_EQ(countCardErrors(cardOf(key.card)), 0);
    EXPECT_TRUE(discOrderValid(key.discs));
}

// HasFailure stays true for the rest of the test, so the loop stops at the first bad draw and
// reports its number.
TEST(RandomKey, EveryDrawPassesTheCheck) {
    auto generator = seededKeyGenerator();
    for (int n = 0; n < 2000; ++n) {
        expectValidKey(drawRandomKey(generator));
        if (HasFailure()) {
            FAIL() << "draw " << n;
        }
    }
}

// Each pass makes a new generator, so a fault that only shows right after seeding would be caught
// here.
TEST(RandomKey, EveryFreshGeneratorDrawsAValidKey) {
    for (int n = 0; n < 50; ++n) {
        auto generator = seededKeyGenerator();
        expectValidKey(drawRandomKey(generator));
    }
}

TEST(RandomKey, SuccessiveDrawsDiffer) {
    auto generator = seededKeyGenerator();
    const DrawnKey a = drawRandomKey(generator);
    const DrawnKey b = drawRandomKey(generator);
    EXPECT_NE(a.card, b.card);
}

// Two generators made one right after the other must still get different seeds.
TEST(RandomKey, GeneratorsSeededAMomentApartDiffer) {
    auto first = seededKeyGenerator();
    auto second = seededKeyGenerator();
    const DrawnKey a = drawRandomKey(first);
    const DrawnKey b = drawRandomKey(second);
    // 31! cards: equal cards mean equal seeds.
    EXPECT_NE(a.card, b.card);
}

// Pearson's statistic over equally likely cells.
double chiSquare(const std::vector<int>& counts, double expected) {
    double sum = 0;
    for (const int c : counts) {
        const double d = c - expected;
        sum += d * d / expected;
    }
    return sum;
}

// Upper 1e-9 points of the chi-square distribution: a uniform draw exceeds
// them once in a billion tests, a biased one (a symbol that never or always
// lands in some list) by far.
constexpr double kChi2Df30 = 101.70;
// Degrees of freedom are cells minus one: 31 symbols give 30, 5 discs give 4.
constexpr double kChi2Df4 = 47.88;
// 5! = 120 possible disc orders give 119 degrees of freedom.
constexpr double kChi2Df119 = 235.94;

// kDraws is 31·200 = 6200, so each card cell expects 200, each disc cell 1240 and each of the 120
// orders about 51.7. cardCounts[k][v-1] counts how often list k+1 selected symbol v.
TEST(RandomKey, EveryListUniform) {
    constexpr int kDraws = kSymbolCount * 200;
    std::vector<std::vector<int>> cardCounts(kSymbolCount, std::vector<int>(kSymbolCount));
    std::vector<std::vector<int>> discCounts(kPlaceCount, std::vector<int>(kDiscCount));
    std::map<std::array<int, kPlaceCount>, int> orders;
    auto generator = seededKeyGenerator();
    for (int n = 0; n < kDraws; ++n) {
        const DrawnKey key = drawRandomKey(generator);
        for (std::size_t k = 0; k < key.card.size(); ++k) {
            ++cardCounts[k][static_cast<std::size_t>(key.card[k] - 1)];
        }
        for (std::size_t p = 0; p < key.discs.size(); ++p) {
            ++discCounts[p][static_cast<std::size_t>(key.discs[p])];
        }
        ++orders[key.discs];
    }
    for (std::size_t k = 0; k < cardCounts.size(); ++k) {
        EXPECT_LT(chiSquare(cardCounts[k], kDraws / double(kSymbolCount)), kChi2Df30)
            << "key-card list " << k + 1;
    }
    for (std::size_t p = 0; p < discCounts.size(); ++p) {
        EXPECT_LT(chiSquare(discCounts[p], kDraws / double(kDiscCount)), kChi2Df4)
            << "disc list " << p + 1;
    }
    // A missing order would leave fewer cells than the 119-degree bound assumes, so the test stops
    // here first.
    ASSERT_EQ(orders.size(), 120u) << "every disc order drawn";
    std::vector<int> orderCounts;
    for (const auto& [order, count] : orders) {
        orderCounts.push_back(count);
    }
    EXPECT_LT(chiSquare(orderCounts, kDraws / 120.0), kChi2Df119);
}

// Card entry k goes to byte k-1 and disc place p to byte 30+p. With a reversed card and discs
// 0..4, byte 0 is 31, byte 30 is 1, byte 31 is 0 and byte 35 is 4.
TEST(KeyRecordBytes, LayoutCardThenDiscs) {
    TKeyRecord r{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        r.KeyCard[k] = static_cast<std::uint8_t>(kSymbolCount + 1 - k);
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        r.DiscOrder[p] = static_cast<std::uint8_t>(p - 1);
    }
    const auto bytes = encodeKeyRecord(r);
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes[0], 31);
    EXPECT_EQ(bytes[30], 1);
    EXPECT_EQ(bytes[31], 0);
    EXPECT_EQ(bytes[35], 4);
}

// Includes the maintenance record, an all-zero record and 20 random draws.
TEST(KeyRecordBytes, RoundTrip) {
    auto generator = seededKeyGenerator();
    std::vector<TKeyRecord> records{maintenanceRecord(), TKeyRecord{}};
    for (int n = 0; n < 20; ++n) {
        const DrawnKey key = drawRandomKey(generator);
        records.push_back(recordOf(key.card, key.discs));
    }
    // Decoding does not check the key: empty entries and repeats pass.
    records.push_back(recordOf(identityIndices(), {4, 4, 4, 4, 4}));
    for (const auto& r : records) {
        const auto bytes = encodeKeyRecord(r);
        EXPECT_TRUE(sameRecord(decodeKeyRecord(bytes), r));
    }
}

// Only the first 36 bytes are read; the trailing 0xFF bytes would be invalid card or disc bytes if
// they were looked at.
TEST(KeyRecordBytes, LaterBytesIgnored) {
    const auto bytes = encodeKeyRecord(maintenanceRecord());
    Bytes longer(bytes.begin(), bytes.end());
    longer.resize(100, 0xFF);
    EXPECT_TRUE(sameRecord(decodeKeyRecord(longer), maintenanceRecord()));
}

// 0 and 31 are accepted as card bytes, and 4 as a disc byte: the inclusive ends of each range.
TEST(KeyRecordBytes, BoundaryValuesAccepted) {
    Bytes bytes(36, 0);
    bytes[0] = 31;
    bytes[35] = 4;
    const TKeyRecord r = decodeKeyRecord(bytes);
    EXPECT_EQ(r.KeyCard[1], 31);
    EXPECT_EQ(r.KeyCard[2], 0);
    EXPECT_EQ(r.DiscOrder[5], 4);
}

class ShortRecordTest : public ::testing::TestWithParam<std::size_t> {};

// Any length below 36, down to 0, gives this exact message with no path, since decoding has no
// file name.
TEST_P(ShortRecordTest, ReadBeyondEndOfFile) {
    const Bytes bytes(GetParam(), 1);
    EXPECT_EQ(inOutMessage([&] { decodeKeyRecord(bytes); }), "Read beyond end of file");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortRecordTest, ::testing::Values(0u, 1u, 10u, 31u, 35u),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

struct BadByteRow {
    const char* name;
    std::size_t at;
    std::uint8_t value;
};

void PrintTo(const BadByteRow& row, std::ostream* os) {
    *os << row.name;
}

class BadByteTest : public ::testing::TestWithParam<BadByteRow> {};

// One byte of a valid encoding is changed. The message must name its offset and value, and call it
// key-card for offsets 0 to 30 and disc for 31 to 35.
TEST_P(BadByteTest, RefusedNamingTheByte) {
    const auto record = encodeKeyRecord(maintenanceRecord());
    Bytes bytes(record.begin(), record.end());
    bytes[GetParam().at] = GetParam().value;
    const std::string m = inOutMessage([&] { decodeKeyRecord(bytes); });
    EXPECT_TRUE(contains(m, "Invalid key file")) << m;
    EXPECT_TRUE(contains(m, "byte " + std::to_string(GetParam().at) + " is " +
                                std::to_string(GetParam().value)))
        << m;
    EXPECT_TRUE(contains(m, GetParam().at < 31 ? "key-card" : "disc")) << m;
    EXPECT_NE(m.back(), '.') << "the error box adds the full stop";
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, BadByteTest,
    ::testing::Values(BadByteRow{"card0is32", 0, 32}, BadByteRow{"card30is32", 30, 32},
                      BadByteRow{"card10is255", 10, 255}, BadByteRow{"disc31is5", 31, 5},
                      BadByteRow{"disc33is7", 33, 7}, BadByteRow{"disc35is255", 35, 255}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameRow {
    const char* name;
    int day, month, year;
    const char* expected;
};

void PrintTo(const NameRow& row, std::ostream* os) {
    *os << row.name;
}

class ProposedNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(ProposedNameTest, DayMonthYearTwoDigitsEach) {
    const auto& r = GetParam();
    EXPECT_EQ(proposedKeyFileName(r.day, r.month, r.year), r.expected);
}

// Day and month are padded to two digits and the year is cut to its last two: 2024 becomes 24, and
// 2000 becomes 00.
INSTANTIATE_TEST_SUITE_P(Dates, ProposedNameTest,
                         ::testing::Values(NameRow{"5March2024", 5, 3, 2024, "050324.key"},
                                           NameRow{"25December2007", 25, 12, 2007, "251207.key"},
                                           NameRow{"1January2000", 1, 1, 2000, "010100.key"},
                                           NameRow{"31October1999", 31, 10, 1999, "311099.key"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Day 0 and month 13 both raise RangeError instead of yielding a name.
TEST(ProposedName, DateOutOfRange) {
    EXPECT_THROW(proposedKeyFileName(0, 1, 2024), RangeError);
    EXPECT_THROW(proposedKeyFileName(1, 13, 2024), RangeError);
}

struct ErrnoRow {
    const char* name;
    int errnoValue;
    const char* message;
};

void PrintTo(const ErrnoRow& row, std::ostream* os) {
    *os << row.name;
}

class IoErrorMessageTest : public ::testing::TestWithParam<ErrnoRow> {};

TEST_P(IoErrorMessageTest, NamesTheFailure) {
    EXPECT_EQ(ioErrorMessage(GetParam().errnoValue), GetParam().message);
}

// EACCES, EPERM and EROFS all give the same text.
INSTANTIATE_TEST_SUITE_P(Errnos, IoErrorMessageTest,
                         ::testing::Values(ErrnoRow{"ENOENT", ENOENT, "File not found"},
                                           ErrnoRow{"ENOTDIR", ENOTDIR, "Path not found"},
                                           ErrnoRow{"EACCES", EACCES, "Access denied"},
                                           ErrnoRow{"EPERM", EPERM, "Access denied"},
                                           ErrnoRow{"EROFS", EROFS, "Access denied"},
                                           ErrnoRow{"ENOSPC", ENOSPC, "Disk full"},
                                           ErrnoRow{"EISDIR", EISDIR, "Is a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// errno values outside the table fall back to the C library's own wording.
TEST(IoErrorMessage, OthersFromStrerror) {
    EXPECT_EQ(ioErrorMessage(EIO), std::strerror(EIO));
    EXPECT_EQ(ioErrorMessage(ENAMETOOLONG), std::strerror(ENAMETOOLONG));
}

// Counts the entries of /proc/self/fd, so this works only where that Linux folder exists.
int openDescriptors() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

class KeyFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the Xs in place, hence the writable buffer; the resulting name becomes the
    // test's folder.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvek-keys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // Owner rights are added back first because tests change permissions; errors are ignored so
    // cleanup never fails a test.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static void put(const std::string& p, const Bytes& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    // A file that cannot be opened gives an empty result.
    static Bytes get(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Repeats the values 200 to 249 (i = 0 gives 200, i = 50 gives 200 again), all above 31, so no
    // byte can pass as a card byte.
    static Bytes pattern(std::size_t n) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) {
            b[i] = static_cast<std::uint8_t>(200 + i % 50);
        }
        return b;
    }

    static Bytes maintenanceBytes() {
        const auto a = encodeKeyRecord(maintenanceRecord());
        return Bytes(a.begin(), a.end());
    }

    fs::path dir_;
};

TEST_F(KeyFileTest, NewFileIs36Bytes) {
    const auto p = path("new.key");
    writeKeyFile(p, maintenanceRecord());
    EXPECT_EQ(get(p), maintenanceBytes());
}

TEST_F(KeyFileTest, SaveThenLoad) {
    const auto p = path("again.key");
    auto generator = seededKeyGenerator();
    const DrawnKey key = drawRandomKey(generator);
    const TKeyRecord r = recordOf(key.card, key.discs);
    writeKeyFile(p, r);
    EXPECT_TRUE(sameRecord(readKeyFile(p), r));
}

// Saving over 100 bytes overwrites the first 36 and keeps the other 64 and the length.
TEST_F(KeyFileTest, OverLongerFileKeepsItsLength) {
    const auto p = path("long.key");
    const Bytes before = pattern(100);
    put(p, before);
    writeKeyFile(p, maintenanceRecord());
    const Bytes after = get(p);
    ASSERT_EQ(after.size(), 100u);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 36), maintenanceBytes());
    EXPECT_EQ(Bytes(after.begin() + 36, after.end()), Bytes(before.begin() + 36, before.end()));
}

// A 10-byte file ends up exactly 36 bytes long, with none of its old bytes left.
TEST_F(KeyFileTest, OverShorterFileLeaves36) {
    const auto p = path("short.key");
    put(p, pattern(10));
    writeKeyFile(p, maintenanceRecord());
    EXPECT_EQ(get(p), maintenanceBytes());
}

// The name is used as given, and .key is never appended.
TEST_F(KeyFileTest, SavedAsNamedWithoutExtension) {
    const auto p = path("noextension");
    writeKeyFile(p, maintenanceRecord());
    EXPECT_TRUE(fs::exists(p));
    EXPECT_FALSE(fs::exists(p + ".key"));
}

TEST_F(KeyFileTest, LongerFileLoadsFromFirst36) {
    const auto p = path("long.key");
    Bytes bytes = maintenanceBytes();
    bytes.insert(bytes.end(), 100 - bytes.size(), 0xFF);
    put(p, bytes);
    EXPECT_TRUE(sameRecord(readKeyFile(p), maintenanceRecord()));
}

TEST_F(KeyFileTest, ReadOnlyFileLoads) {
    const auto p = path("readonly.key");
    put(p, maintenanceBytes());
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    EXPECT_TRUE(sameRecord(readKeyFile(p), maintenanceRecord()));
    EXPECT_EQ(get(p), maintenanceBytes());
}

// Loading a 50-byte file leaves all of it, including the 14 trailing bytes, unchanged.
TEST_F(KeyFileTest, LoadChangesNothingOfTheFile) {
    const auto p = path("long.key");
    Bytes bytes = maintenanceBytes();
    bytes.insert(bytes.end(), 50 - bytes.size(), 7);
    put(p, bytes);
    readKeyFile(p);
    EXPECT_EQ(get(p), bytes);
}

// File errors read as ioErrorMessage text, a colon and the full path.
TEST_F(KeyFileTest, MissingFile) {
    const auto p = path("missing.key");
    const auto m = inOutMessage([&] { readKeyFile(p); });
    EXPECT_EQ(m, "File not found: " + p);
}

TEST_F(KeyFileTest, Directory) {
    const auto p = path("folder.key");
    fs::create_directory(p);
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }), "Is a directory: " + p);
}

TEST_F(KeyFileTest, BelowARegularFile) {
    const auto file = path("file");
    put(file, maintenanceBytes());
    const auto p = file + "/x.key";
    // Going through a regular file as if it were a folder is reported as a path error.
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }), "Path not found: " + p);
}

// Root acts as nobody here, so that the permission bits hold; the folder
// lets nobody in, so that the file's own bits are what refuses.
TEST_F(KeyFileTest, UnreadableFile) {
    const auto p = path("secret.key");
    put(p, maintenanceBytes());
    // The folder stays traversable and only the file has no rights, so the refusal comes from the
    // file's own bits.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0), 0);
    const Unprivileged user;
    if (!user.ok()) {
        GTEST_SKIP() << "root here cannot act as another user (seteuid refused)";
    }
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }), "Access denied: " + p);
}

class ShortFileTest : public KeyFileTest, public ::testing::WithParamInterface<std::size_t> {};

// Cut to 0, 10 or 35 bytes, the file gives the short-record message followed by the path.
TEST_P(ShortFileTest, ReadBeyondEndOfFile) {
    const auto p = path("short.key");
    Bytes bytes = maintenanceBytes();
    bytes.resize(GetParam());
    put(p, bytes);
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }), "Read beyond end of file: " + p);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortFileTest, ::testing::Values(0u, 10u, 35u),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

// Refused as the text load refuses it, before it is opened.
TEST_F(KeyFileTest, FifoRefusedWithoutHanging) {
    // No writer ever opens this FIFO, so opening it for reading would block; the refusal must come
    // first.
    const auto p = path("fifo.key");
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }), "Not a regular file: " + p);
}

TEST_F(KeyFileTest, KeyCardByte32) {
    const auto p = path("card.key");
    Bytes bytes = maintenanceBytes();
    bytes[5] = 32;
    put(p, bytes);
    // The whole message is fixed: the path, the byte offset and value, and the allowed range of
    // card bytes.
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }),
              "Invalid key file " + p + ": byte 5 is 32, a key-card byte must be 0 to 31");
}

TEST_F(KeyFileTest, DiscByte5) {
    const auto p = path("disc.key");
    Bytes bytes = maintenanceBytes();
    bytes[33] = 5;
    put(p, bytes);
    EXPECT_EQ(inOutMessage([&] { readKeyFile(p); }),
              "Invalid key file " + p +
                  ": byte 33 is 5, a disc byte must be 0 to 4 (discs 1 to 5)");
}

TEST_F(KeyFileTest, FailedLoadKeepsTheCallersRecord) {
    const auto p = path("short.key");
    put(p, pattern(10));
    TKeyRecord r = maintenanceRecord();
    // readKeyFile throws before the assignment, so r keeps the maintenance record.
    EXPECT_THROW(r = readKeyFile(p), InOutError);
    EXPECT_TRUE(sameRecord(r, maintenanceRecord()));
}

TEST_F(KeyFileTest, SaveToMissingFolder) {
    const auto p = path("nowhere/new.key");
    // Saving into a folder that does not exist reports a path error, and no file appears.
    EXPECT_EQ(inOutMessage([&] { writeKeyFile(p, maintenanceRecord()); }), "Path not found: " + p);
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(KeyFileTest, SaveOverDirectory) {
    const auto p = path("folder.key");
    fs::create_directory(p);
    EXPECT_EQ(inOutMessage([&] { writeKeyFile(p, maintenanceRecord()); }), "Is a directory: " + p);
}

TEST_F(KeyFileTest, SaveOverReadOnlyFile) {
    const auto p = path("readonly.key");
    put(p, pattern(10));
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    {
        const Unprivileged user;
        if (!user.ok()) {
            GTEST_SKIP() << "root here cannot act as another user (seteuid refused)";
        }
        EXPECT_EQ(inOutMessage([&] { writeKeyFile(p, maintenanceRecord()); }),
                  "Access denied: " + p);
    }
    EXPECT_EQ(get(p), pattern(10));
}

// A real full disk: the new file that could not be written is removed again.
TEST_F(KeyFileTest, SaveToFullDisk) {
    // Skipped when no small file system is available; fill leaves no room for the 36 bytes.
    const SmallFileSystem disk(64);
    if (!disk.ok()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    disk.fill();
    const std::string p = disk.path() + "/new.key";
    EXPECT_EQ(inOutMessage([&] { writeKeyFile(p, maintenanceRecord()); }), "Disk full: " + p);
    EXPECT_FALSE(fs::exists(p));
}

// A device takes no key: it is refused before it is opened.
TEST_F(KeyFileTest, SaveToADeviceRefused) {
    EXPECT_EQ(inOutMessage([] { writeKeyFile("/dev/full", maintenanceRecord()); }),
              "Not a regular file: /dev/full");
}

// Ten rounds of every good and failing load and save path must leave the count of open descriptors
// where it started.
TEST_F(KeyFileTest, EveryPathClosesItsFile) {
    const int before = openDescriptors();
    const auto good = path("good.key");
    const auto shortFile = path("short.key");
    const auto bad = path("bad.key");
    const auto folder = path("folder");
    put(shortFile, pattern(10));
    Bytes badBytes = maintenanceBytes();
    // Byte 31 is the first disc byte, and 9 is outside 0 to 4.
    badBytes[31] = 9;
    put(bad, badBytes);
    fs::create_directory(folder);
    for (int n = 0; n < 10; ++n) {
        writeKeyFile(good, maintenanceRecord());
        readKeyFile(good);
        EXPECT_THROW(readKeyFile(shortFile), InOutError);
        EXPECT_THROW(readKeyFile(bad), InOutError);
        EXPECT_THROW(readKeyFile(folder), InOutError);
        EXPECT_THROW(writeKeyFile(folder, maintenanceRecord()), InOutError);
        // /dev/full is tried only where it exists.
        if (fs::exists("/dev/full")) {
            EXPECT_THROW(writeKeyFile("/dev/full", maintenanceRecord()), InOutError);
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
} // namespace morvek
