/*
 * Replays recorded texts through the whole machine and checks its output, its end positions and
 * the exact bytes of a saved key file. runMachine decodes a key record, copies its card and disc
 * order onto an ArrayPanel and initialises a Machine through checkKey. It then feeds each
 * character through Rotation, collecting the output characters, the final positions and how often
 * each place moved. KnownAnswers and KnownLongRuns compare these results with recorded tables for
 * Chained and Interleaved stepping with three keys. Each encipher case has a decipher twin with
 * the same key and start whose input is the other's output, so both directions are pinned.
 * KnownKeyFile checks that writeKeyFile reproduces the maintenance key's bytes.
 */
#include "interleaved/interleaved_stepping.h"
#include "keys/key_check.h"
#include "keys/key_file.h"
#include "machine/array_panel.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

// Known answers of the whole machine. Every value below was recorded once
// and is fixed for good: saved cipher texts and key files depend on the
// wirings, reflector, notches, symbol order and maintenance key never
// changing, and the other tests are all relative to them.

namespace morvek {
namespace {

using KeyBytes = std::array<std::uint8_t, kKeyRecordSize>;

// Key files as they lie on disk: 31 key-card bytes, then 5 disc bytes.
constexpr KeyBytes kMaintenanceKey{28, 13, 18, 27, 25, 7,  3,  22, 9,  24, 16, 12,
                                   26, 15, 17, 31, 21, 14, 23, 8,  10, 4,  29, 19,
                                   1,  5,  11, 20, 6,  2,  30, 1,  0,  4,  3,  2};
// Same on-disk layout as kMaintenanceKey; the tables below run all three keys under both stepping
// schemes.
constexpr KeyBytes kKeyB{29, 10, 20, 31, 30, 6, 8,  23, 1, 15, 9,  16, 24, 25, 22, 14, 26, 28,
                         7,  17, 27, 19, 12, 4, 18, 3,  2, 21, 13, 5,  11, 3,  2,  4,  1,  0};
constexpr KeyBytes kKeyC{11, 24, 13, 3, 15, 29, 23, 8,  16, 30, 1, 25, 2,  17, 9, 21, 12, 7,
                         20, 26, 27, 6, 22, 28, 31, 19, 4,  18, 5, 14, 10, 1,  3, 0,  4,  2};

using Places = std::array<int, kPlaceCount>;
// Start positions for the long runs: every place starts at the same value.
constexpr Places kAllA{8, 8, 8, 8, 8};

// Shared plain text: each encipher case takes it as input and each decipher case must give it
// back, so each pair proves the round trip for its key, stepping and start.
const char* const kPlain =
    "DER_FEIND_STEHT_AN_DER_BRUECKE_BEI_KILOMETER_27_ZURUECK_9_UHR_8_MINUTEN";

// Result of one runMachine call: the cipher characters, the positions after the last character,
// and the per-place count of characters that changed each place.
struct MachineRun {
    std::string output;
    Places end{};
    Places moves{}; // symbols after which the place stood elsewhere
};

// The machine as the window drives it after an accepted key check: the key
// file's record on the lists, Init, then the start positions and one
// Rotation per character ("_" is the Y symbol).
MachineRun runMachine(const Stepping& stepping, const KeyBytes& key, const Places& start,
                      bool encipher, const std::string& input) {
    // Record fields are indexed from 1 (KeyCard[1..kSymbolCount], DiscOrder[1..kPlaceCount]) while
    // the panel lists are 0-based, hence the k - 1 and p - 1 below.
    const TKeyRecord record = decodeKeyRecord(key);
    ArrayPanel panel;
    Machine m(stepping);
    for (int k = 1; k <= kSymbolCount; ++k) {
        panel.card[static_cast<std::size_t>(k - 1)] = record.KeyCard[k];
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        panel.discs[static_cast<std::size_t>(p - 1)] = record.DiscOrder[p];
    }
    // Initialise from the panel lists first; the start positions and direction go onto the panel
    // only afterwards, in the window's order.
    checkKey(m, panel);
    panel.pos = start;
    panel.encipher = encipher;

    MachineRun run;
    for (const char c : input) {
        // Snapshot before the step: a place counts as moved once per character whose Rotation left
        // it at a different value, however far it went.
        const Places before = panel.pos;
        m.InputSymbol = c == kSpaceChar ? kSymbolY : symbolOfChar(c);
        m.Rotation(panel);
        // CipherValue indexes SymbolChars to give this step's output character, in either
        // direction.
        run.output += m.SymbolChars[m.CipherValue];
        for (std::size_t i = 0; i < before.size(); ++i) {
            run.moves[i] += before[i] != panel.pos[i] ? 1 : 0;
        }
    }
    run.end = panel.pos;
    return run;
}

// One recorded case: stepping scheme and key by pointer into the constants above, start positions,
// direction, input, expected output and expected end positions.
struct KnownAnswer {
    const char* name;
    const Stepping* stepping;
    const KeyBytes* key;
    Places start;
    bool encipher;
    const char* input;
    const char* output;
    Places end;
};

// Start positions chosen so that every place moves within the text.
const KnownAnswer kKnownAnswers[] = {
    {"ChainedMaintenanceEncipher",
     &kChainedStepping,
     &kMaintenanceKey,
     {7, 13, 20, 30, 29},
     true,
     kPlain,
     "8A2SUTZE5HE577VOENQSFUFIP5Z7LTI65KENDKFOL796ECOOMM3IDM3TTDHVG7T7L3T8P4R",
     {16, 2, 21, 29, 30}},
    {"ChainedMaintenanceDecipher",
     &kChainedStepping,
     &kMaintenanceKey,
     {7, 13, 20, 30, 29},
     false,
     "8A2SUTZE5HE577VOENQSFUFIP5Z7LTI65KENDKFOL796ECOOMM3IDM3TTDHVG7T7L3T8P4R",
     kPlain,
     {16, 2, 21, 29, 30}},
    {"ChainedKeyBEncipher",
     &kChainedStepping,
     &kKeyB,
     {12, 25, 19, 23, 26},
     true,
     kPlain,
     "VTU9DBVG2IUOCATSUZENLAEEOYQORUP6NH24MYQTEKRULO7SEIENE5O4IKE47TYTA3F95OS",
     {21, 10, 21, 22, 27}},
    {"ChainedKeyBDecipher",
     &kChainedStepping,
     &kKeyB,
     {12, 25, 19, 23, 26},
     false,
     "VTU9DBVG2IUOCATSUZENLAEEOYQORUP6NH24MYQTEKRULO7SEIENE5O4IKE47TYTA3F95OS",
     kPlain,
     {21, 10, 21, 22, 27}},
    {"ChainedKeyCEncipher",
     &kChainedStepping,
     &kKeyC,
     {8, 12, 9, 22, 17},
     true,
     kPlain,
     "KBG923KVNC98HR6LFP5NHB5P9HR3ASZIFZ98L3LEZZN7SYRLI6ILN9H9MD8QMO76IZU3TCQ",
     {17, 1, 12, 21, 18}},
    {"ChainedKeyCDecipher",
     &kChainedStepping,
     &kKeyC,
     {8, 12, 9, 22, 17},
     false,
     "KBG923KVNC98HR6LFP5NHB5P9HR3ASZIFZ98L3LEZZN7SYRLI6ILN9H9MD8QMO76IZU3TCQ",
     kPlain,
     {17, 1, 12, 21, 18}},
    {"InterleavedMaintenanceEncipher",
     &kInterleavedStepping,
     &kMaintenanceKey,
     {18, 19, 22, 13, 19},
     true,
     kPlain,
     "4LZTK253AQYLDPU3G5DDM27EH7O7IVPOP7DGLABCNF5MCSDYQP6HMYHKQR6Z2RU3B9FH4UT",
     {27, 10, 3, 6, 21}},
    {"InterleavedMaintenanceDecipher",
     &kInterleavedStepping,
     &kMaintenanceKey,
     {18, 19, 22, 13, 19},
     false,
     "4LZTK253AQYLDPU3G5DDM27EH7O7IVPOP7DGLABCNF5MCSDYQP6HMYHKQR6Z2RU3B9FH4UT",
     kPlain,
     {27, 10, 3, 6, 21}},
    {"InterleavedKeyBEncipher",
     &kInterleavedStepping,
     &kKeyB,
     {13, 11, 12, 17, 10},
     true,
     kPlain,
     "HSQ5DRS5YHCAN7TBL23IPBPEVLU2C4HN5GLUOQHPIVPGABTEDBSQE2U3SH9YRMOPBYKTRGI",
     {22, 2, 27, 8, 12}},
    {"InterleavedKeyBDecipher",
     &kInterleavedStepping,
     &kKeyB,
     {13, 11, 12, 17, 10},
     false,
     "HSQ5DRS5YHCAN7TBL23IPBPEVLU2C4HN5GLUOQHPIVPGABTEDBSQE2U3SH9YRMOPBYKTRGI",
     kPlain,
     {22, 2, 27, 8, 12}},
    {"InterleavedKeyCEncipher",
     &kInterleavedStepping,
     &kKeyC,
     {8, 29, 21, 18, 10},
     true,
     kPlain,
     "9PV5TT8GK5HAAHIERV5HMSSZGF6FGSYLR5G836QQUQTMU3L4ZM6US54ZNPVC9CENGD4UVG6",
     {17, 20, 1, 3, 26}},
    {"InterleavedKeyCDecipher",
     &kInterleavedStepping,
     &kKeyC,
     {8, 29, 21, 18, 10},
     false,
     "9PV5TT8GK5HAAHIERV5HMSSZGF6FGSYLR5G836QQUQTMU3L4ZM6US54ZNPVC9CENGD4UVG6",
     kPlain,
     {17, 20, 1, 3, 26}},
};

// Found by googletest through argument-dependent lookup, so a failing parameter prints as its name
// rather than as raw bytes.
void PrintTo(const KnownAnswer& a, std::ostream* os) {
    *os << a.name;
}

class KnownAnswers : public testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswers, OutputAndEndPositions) {
    const KnownAnswer& a = GetParam();
    const MachineRun run = runMachine(*a.stepping, *a.key, a.start, a.encipher, a.input);
    EXPECT_EQ(run.output, a.output);
    EXPECT_EQ(run.end, a.end);
    // Places 3 to 5 moved, so their discs' wirings and notches are in play.
    for (std::size_t i = 2; i < run.moves.size(); ++i) {
        EXPECT_GT(run.moves[i], 0) << "place " << i + 1;
    }
}

// The lambda names each instance after its case, so a failure reads, for example,
// Recorded/KnownAnswers.OutputAndEndPositions/ChainedKeyBDecipher.
INSTANTIATE_TEST_SUITE_P(Recorded, KnownAnswers, testing::ValuesIn(kKnownAnswers),
                         [](const testing::TestParamInfo<KnownAnswer>& info) {
                             return std::string(info.param.name);
                         });

// Long runs from all A: place 1 goes round a hundred times and the later
// places move often enough that every disc's notches come into play.
struct LongRun {
    const char* name;
    const Stepping* stepping;
    const KeyBytes* key;
    // Positions after all 3100 input characters.
    Places end;
    const char* lastOutput; // the last 40 characters
};

const LongRun kLongRuns[] = {
    {"ChainedMaintenance",
     &kChainedStepping,
     &kMaintenanceKey,
     {8, 4, 25, 5, 9},
     "5DV9TUYMFZ8PTMNTGLMUE7YQH874RUTSKOUT4DR2"},
    {"ChainedKeyB",
     &kChainedStepping,
     &kKeyB,
     {8, 21, 5, 2, 9},
     "N6BP92P8TG2PYSKHI5LIC3S6OQ5N4S2FPZ4UPZK9"},
    {"ChainedKeyC",
     &kChainedStepping,
     &kKeyC,
     {8, 4, 28, 27, 9},
     "2LUZSZ63VBN4T3ZSZ8UBTAY46KYQAR6AZ3Z2998V"},
    {"InterleavedMaintenance",
     &kInterleavedStepping,
     &kMaintenanceKey,
     {8, 8, 12, 18, 20},
     "RESQ34T6DC94RFGZ8P6Y6H6I36N5PQNOH5B9LH3B"},
    {"InterleavedKeyB",
     &kInterleavedStepping,
     &kKeyB,
     {8, 8, 26, 11, 29},
     "EROQOMFYFK5EAIIMKDNAYGVL5RAACU5AUKK82PGE"},
    {"InterleavedKeyC",
     &kInterleavedStepping,
     &kKeyC,
     {8, 8, 12, 21, 30},
     "F3T4HL2KO9BQ76SBNAGGNAROZY6NN9SOTPOCSMZ8"},
};

void PrintTo(const LongRun& r, std::ostream* os) {
    *os << r.name;
}

class KnownLongRuns : public testing::TestWithParam<LongRun> {};

TEST_P(KnownLongRuns, EndPositionsAndLastOutput) {
    const LongRun& r = GetParam();
    std::string input;
    // Symbol index is (7i + i/31) mod kSymbolCount: consecutive characters step by 7 and the
    // pattern shifts by one more every 31 characters, e.g. i = 0 gives 0, i = 1 gives 7, and i =
    // 31 gives (217 + 1) mod kSymbolCount.
    for (int i = 0; i < 3100; ++i) {
        input += kSymbolOrder[static_cast<std::size_t>((i * 7 + i / 31) % kSymbolCount)];
    }
    // Always enciphers from kAllA; only the end positions and the tail of the output are recorded.
    const MachineRun run = runMachine(*r.stepping, *r.key, kAllA, true, input);
    EXPECT_EQ(run.end, r.end);
    // substr needs at least 40 output characters; 3100 inputs always yield that many.
    EXPECT_EQ(run.output.substr(run.output.size() - 40), r.lastOutput);
}

INSTANTIATE_TEST_SUITE_P(Recorded, KnownLongRuns, testing::ValuesIn(kLongRuns),
                         [](const testing::TestParamInfo<LongRun>& info) {
                             return std::string(info.param.name);
                         });

// Reads the whole file as raw bytes; if the file cannot be opened the iterators meet at once and
// the vector is empty, so the comparison fails instead of throwing.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The maintenance key as the lists show it, captured by Init and saved by
// the key-file code: the exact bytes of its key file.
TEST(KnownKeyFile, MaintenanceKeyBytes) {
    // The lists come from kMaintenanceCard and kMaintenanceDiscs rather than from a decoded file,
    // so this checks lists, checkKey, KeyRecord and writeKeyFile independently of decodeKeyRecord.
    ArrayPanel panel;
    for (int k = 1; k <= kSymbolCount; ++k) {
        panel.card[static_cast<std::size_t>(k - 1)] =
            kMaintenanceCard[static_cast<std::size_t>(k - 1)];
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        panel.discs[static_cast<std::size_t>(p - 1)] =
            kMaintenanceDiscs[static_cast<std::size_t>(p - 1)];
    }
    Machine m(kChainedStepping);
    checkKey(m, panel);

    // A directory named by process id keeps concurrent test processes from sharing the file; it is
    // removed right after reading, before any expectation runs.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("known_answers_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "service.key";
    writeKeyFile(file.string(), m.KeyRecord);
    const std::vector<std::uint8_t> bytes = fileBytes(file);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(bytes, std::vector<std::uint8_t>(kMaintenanceKey.begin(), kMaintenanceKey.end()));
}

} // namespace
} // namespace morvek
