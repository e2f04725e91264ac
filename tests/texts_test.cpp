/*
 * Tests the text side of the program: normaliseLoadedText for line ends and zero bytes, conversion
 * between CP1252 and UTF-8 both ways, how mapAutoCharacter and autoCharacterTable turn a byte into
 * a key character and symbol, and the automatic run. Most cases are gtest tables whose rows carry
 * a name; PrintTo and the name lambdas use it to label each case. The run tests keep the order the
 * code needs: checkKey, then set the panel positions, then prepareAutomatic, then runAutomatic.
 * prepareAutomatic and runAutomatic are handed the same three strings for keyed text, output and
 * key character.
 */
#include "interleaved/interleaved_stepping.h"
#include "keys/key_check.h"
#include "machine/array_panel.h"
#include "machine/machine.h"
#include "tests/allocation_count.h"
#include "texts/automatic.h"
#include "texts/cipher_text.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace morvek {
namespace {

using namespace std::string_literals;

// Bytes as "41 0D 0A" so that a failing row shows its control characters.
std::string hex(std::string_view bytes) {
    // Each byte becomes two hex digits, high half then low half. For example '\r' (13) gives "0D"
    // and 0xE4 gives "E4".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // The cast to unsigned char keeps bytes above 127 from becoming negative, which would give
        // negative shifts and table indices.
        const auto b = static_cast<unsigned char>(c);
        // A space is added only between bytes, so empty input gives an empty string.
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Rows are built with the s literal so that embedded zero bytes stay in the std::string and are
// not cut off at the first zero.
struct NormaliseRow {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const NormaliseRow& row, std::ostream* os) {
    *os << row.name;
}

class NormaliseTest : public ::testing::TestWithParam<NormaliseRow> {};

TEST_P(NormaliseTest, GivesTheLoadWindowsText) {
    const NormaliseRow& row = GetParam();
    // Compares hex forms, so a failure shows CR, LF and zero bytes as digits and not as invisible
    // characters.
    EXPECT_EQ(hex(normaliseLoadedText(row.input)), hex(row.expected));
}

// Per the rows, a lone CR or LF becomes CRLF, an existing CRLF stays, and LF followed by CR
// becomes two line ends. The first zero byte ends the text, so "\0AB" gives "". A CR just before
// the zero is still completed: "A\r\0\nB" gives "A\r\n". Bytes above 127 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseTest,
    ::testing::Values(
        NormaliseRow{"Empty", ""s, ""s}, NormaliseRow{"Abc", "ABC"s, "ABC"s},
        NormaliseRow{"LoneCr", "A\rB"s, "A\r\nB"s}, NormaliseRow{"LoneLf", "A\nB"s, "A\r\nB"s},
        NormaliseRow{"CrLfKept", "A\r\nB"s, "A\r\nB"s},
        NormaliseRow{"LfCr", "A\n\rB"s, "A\r\n\r\nB"s}, NormaliseRow{"CrCr", "\r\r"s, "\r\n\r\n"s},
        NormaliseRow{"LfLf", "\n\n"s, "\r\n\r\n"s},
        NormaliseRow{"CrLfCrLfKept", "\r\n\r\n"s, "\r\n\r\n"s},
        NormaliseRow{"CrCrLf", "A\r\r\nB"s, "A\r\n\r\nB"s},
        NormaliseRow{"TrailingCr", "AB\r"s, "AB\r\n"s},
        NormaliseRow{"TrailingLf", "AB\n"s, "AB\r\n"s},
        NormaliseRow{"ZeroByteEnds", "AB\0CD"s, "AB"s}, NormaliseRow{"ZeroByteFirst", "\0AB"s, ""s},
        NormaliseRow{"CrBeforeZero", "A\r\0\nB"s, "A\r\n"s},
        NormaliseRow{"BytesAbove127Kept", "\xE4\x80\x81\xFF\r\xFC"s, "\xE4\x80\x81\xFF\r\n\xFC"s}),
    [](const auto& info) { return std::string(info.param.name); });

// About 2 MB of text from four pieces in rotation. EXPECT_TRUE on == keeps a failure from printing
// two megabyte strings.
TEST(Normalise, LargeMixedText) {
    std::string input;
    std::string expected;
    const std::array<std::pair<std::string_view, std::string_view>, 4> pieces{
        {{"AB\r", "AB\r\n"}, {"C\n", "C\r\n"}, {"D\r\n", "D\r\n"}, {"\xE4xyz", "\xE4xyz"}}};
    // The pieces rotate by i mod 4. For example i = 5 appends "C\n" to the input and "C\r\n" to
    // the expected text. The loop stops once the input reaches 2,000,000 bytes.
    for (std::size_t i = 0; input.size() < 2'000'000; ++i) {
        input += pieces[i % pieces.size()].first;
        expected += pieces[i % pieces.size()].second;
    }
    const std::string out = normaliseLoadedText(input);
    EXPECT_TRUE(out == expected);
}

// One text in both encodings: utf8 is what one side holds, cp1252 the single-byte form.
struct CharsetRow {
    const char* name;
    std::string utf8;
    std::string cp1252;
};

void PrintTo(const CharsetRow& row, std::ostream* os) {
    *os << row.name;
}

// Each row must convert exactly in both directions.
class BothWaysTest : public ::testing::TestWithParam<CharsetRow> {};

TEST_P(BothWaysTest, Utf8ToCp1252) {
    EXPECT_EQ(hex(utf8ToCp1252(GetParam().utf8)), hex(GetParam().cp1252));
}

TEST_P(BothWaysTest, Cp1252ToUtf8) {
    EXPECT_EQ(hex(cp1252ToUtf8(GetParam().cp1252)), hex(GetParam().utf8));
}

// The unassigned CP1252 bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D pair with the two-byte UTF-8 "C2
// xx", so they survive the round trip. The MixedText row maps the euro sign E2 82 AC to 0x80 and
// the quotes E2 80 9E and E2 80 9C to 0x84 and 0x93.
INSTANTIATE_TEST_SUITE_P(
    Table, BothWaysTest,
    ::testing::Values(CharsetRow{"Empty", "", ""}, CharsetRow{"Ascii", "AB_Y\r\n", "AB_Y\r\n"},
                      CharsetRow{"LowerAUmlaut", "\xC3\xA4", "\xE4"},
                      CharsetRow{"LowerOUmlaut", "\xC3\xB6", "\xF6"},
                      CharsetRow{"LowerUUmlaut", "\xC3\xBC", "\xFC"},
                      CharsetRow{"SharpS", "\xC3\x9F", "\xDF"},
                      CharsetRow{"UpperUmlauts", "\xC3\x84\xC3\x96\xC3\x9C", "\xC4\xD6\xDC"},
                      CharsetRow{"Euro", "\xE2\x82\xAC", "\x80"},
                      CharsetRow{"CheckLine", "Schl\xC3\xBCsselkarte i.o !!\r\n",
                                 "Schl\xFCsselkarte i.o !!\r\n"},
                      CharsetRow{"MixedText",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e 5\xE2\x82\xAC \xE2\x80\x9Eok\xE2\x80\x9C",
                                 "Gr\xFC\xDF"
                                 "e 5\x80 \x84ok\x93"},
                      CharsetRow{"Unassigned81", "\xC2\x81", "\x81"},
                      CharsetRow{"Unassigned8D", "\xC2\x8D", "\x8D"},
                      CharsetRow{"Unassigned8F", "\xC2\x8F", "\x8F"},
                      CharsetRow{"Unassigned90", "\xC2\x90", "\x90"},
                      CharsetRow{"Unassigned9D", "\xC2\x9D", "\x9D"},
                      CharsetRow{"UnassignedAmidText",
                                 "a\xC2\x81\xC3\xA4\xC2\x9D"
                                 "b",
                                 "a\x81\xE4\x9D"
                                 "b"}),
    [](const auto& info) { return std::string(info.param.name); });

// What CP1252 cannot hold, and UTF-8 that is broken, become "?".
class Utf8OnlyTest : public ::testing::TestWithParam<CharsetRow> {};

// Only the UTF-8 to CP1252 direction is tested, because "?" cannot give back the character it
// replaced.
TEST_P(Utf8OnlyTest, Utf8ToCp1252) {
    EXPECT_EQ(hex(utf8ToCp1252(GetParam().utf8)), hex(GetParam().cp1252));
}

// The rows fix how many "?" appear. A well-formed character with no CP1252 byte gives one, for
// example the Cyrillic letter or the four-byte emoji. A sequence cut short gives one ("A\xE2\x82B"
// gives "A?B"). Overlong, surrogate and above-Unicode forms give one per byte: two, three and
// four.
INSTANTIATE_TEST_SUITE_P(Table, Utf8OnlyTest,
                         ::testing::Values(CharsetRow{"CyrillicZhe", "\xD0\x96", "?"},
                                           CharsetRow{"CyrillicAmidText",
                                                      "a\xD0\x96\xD0\x96"
                                                      "b\xC3\xA4",
                                                      "a??b\xE4"},
                                           CharsetRow{"Emoji", "x\xF0\x9F\x98\x80y", "x?y"},
                                           CharsetRow{"C1Control80", "\xC2\x80", "?"},
                                           CharsetRow{"LoneContinuation",
                                                      "A\x80"
                                                      "B",
                                                      "A?B"},
                                           CharsetRow{"Latin1Byte",
                                                      "Gr\xFC\xDF"
                                                      "e",
                                                      "Gr??e"},
                                           CharsetRow{"TruncatedAtEnd", "A\xC3", "A?"},
                                           CharsetRow{"TruncatedThreeByte",
                                                      "A\xE2\x82"
                                                      "B",
                                                      "A?B"},
                                           CharsetRow{"TruncatedEuroAtEnd", "\xC3\xA4\xE2\x82",
                                                      "\xE4?"},
                                           CharsetRow{"Overlong",
                                                      "\xC0\x80"
                                                      "A",
                                                      "??A"},
                                           CharsetRow{"Surrogate", "\xED\xA0\x80", "???"},
                                           CharsetRow{"AboveUnicode", "\xF4\x90\x80\x80", "????"},
                                           CharsetRow{"ByteFF", "\xFF\xC3\xBC", "?\xFC"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte, including zero and the unassigned ones, must give non-empty UTF-8 that converts back
// to that same byte.
TEST(Cp1252, EveryByteRoundTripsAlone) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = cp1252ToUtf8(byte);
        EXPECT_FALSE(utf8.empty()) << "byte " << hex(byte);
        EXPECT_EQ(hex(utf8ToCp1252(utf8)), hex(byte)) << "via " << hex(utf8);
    }
}

// All 256 values twice over in one string, so each byte converts correctly next to every other
// byte and not only alone.
TEST(Cp1252, AllBytesRoundTripTogether) {
    std::string bytes;
    for (int round = 0; round < 2; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>(b);
        }
    }
    EXPECT_EQ(hex(utf8ToCp1252(cp1252ToUtf8(bytes))), hex(bytes));
}

// An unassigned byte becomes C2 followed by the byte itself. For example 0x8D becomes "C2 8D".
TEST(Cp1252, UnassignedBytesBecomeTheirC1Controls) {
    for (const int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const std::string byte(1, static_cast<char>(b));
        const std::string expected{'\xC2', static_cast<char>(b)};
        EXPECT_EQ(hex(cp1252ToUtf8(byte)), hex(expected));
    }
}

TEST(Cp1252, SavedTextComesBackByteForByte) {
    // What the output window can hold: the check's lines, symbol characters
    // of either mode, line ends.
    const std::string saved = "Schl\xFCsselkarte i.o !!\r\nSchl\xFCsselscheiben richtig\r\n"
                              "23456789ABCDEFGHIKLMNOPQRSTUVYZ_Y__\r\nQ"s;
    // The saved text already uses only CRLF and has no zero byte, so loading must return it
    // unchanged.
    const std::string loaded = normaliseLoadedText(saved);
    EXPECT_EQ(hex(loaded), hex(saved));
    EXPECT_EQ(hex(utf8ToCp1252(cp1252ToUtf8(loaded))), hex(saved));
}

TEST(Cp1252, LargeTextBothWays) {
    std::string bytes;
    // Bytes cycle 0 to 255 until there are 2,000,000 of them, covering every value many times.
    for (std::size_t i = 0; bytes.size() < 2'000'000; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    const std::string utf8 = cp1252ToUtf8(bytes);
    const std::string back = utf8ToCp1252(utf8);
    EXPECT_TRUE(back == bytes);
}

TEST(Cp1252, LargeTextOfRefusedCharacters) {
    std::string utf8;
    while (utf8.size() < 2'000'000) {
        utf8 += "\xD0\x96";
    }
    const std::string bytes = utf8ToCp1252(utf8);
    // Each two-byte Cyrillic character becomes a single '?', so 2,000,000 UTF-8 bytes give
    // 1,000,000 question marks.
    EXPECT_TRUE(bytes == std::string(utf8.size() / 2, '?'));
}

TEST(Cp1252, LargeTextOfUnassignedBytes) {
    const std::string bytes(2'000'000, '\x81');
    const std::string utf8 = cp1252ToUtf8(bytes);
    const std::string back = utf8ToCp1252(utf8);
    // Each 0x81 becomes C2 81, so the UTF-8 is exactly twice as long.
    EXPECT_EQ(utf8.size(), 2 * bytes.size());
    EXPECT_TRUE(back == bytes);
}

TEST(Cp1252, AsciiPassesUnchanged) {
    std::string bytes;
    for (int b = 0; b < 128; ++b) {
        bytes += static_cast<char>(b);
    }
    // All of 0 to 127, including the zero byte, pass unchanged. Unlike normaliseLoadedText,
    // neither conversion stops at a zero.
    EXPECT_EQ(cp1252ToUtf8(bytes), bytes);
    EXPECT_EQ(utf8ToCp1252(bytes), bytes);
}

// SymbolChars as Init leaves it, with the Y symbol's entry as the last step's
// mode left it.
Array1<char, kSymbolCount> symbolCharsWithY(char yEntry) {
    // The table is filled at indices 1 to kSymbolCount, each holding its own symbol's character.
    Array1<char, kSymbolCount> chars{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        chars[k] = charOfSymbol(k);
    }
    // Only the Y symbol's entry differs between the two variants, '_' or 'Y'.
    chars[kSymbolY] = yEntry;
    return chars;
}

// symbol 0 stands for a byte that maps to no symbol. keyChar is the character expected to be keyed
// for the input byte.
struct MapRow {
    std::string name;
    unsigned char input;
    char keyChar;
    int symbol;
    char yEntry;
};

void PrintTo(const MapRow& row, std::ostream* os) {
    *os << row.name;
}

std::vector<MapRow> mapRows() {
    std::vector<MapRow> base;
    // Each symbol character maps to itself and to its own symbol number.
    for (int k = 1; k <= kSymbolCount; ++k) {
        const char c = charOfSymbol(k);
        base.push_back({"Symbol_"s + c, static_cast<unsigned char>(c), c, k, 0});
    }
    // Lower-case letters are keyed as their upper-case form with that letter's symbol.
    for (char c = 'a'; c <= 'z'; ++c) {
        const char upper = static_cast<char>(c - 'a' + 'A');
        base.push_back(
            {"Lower_"s + c, static_cast<unsigned char>(c), upper, symbolOfChar(upper), 0});
    }
    // Both blank and underscore are keyed as '_' with the Y symbol.
    base.push_back({"Blank", ' ', '_', kSymbolY, 0});
    base.push_back({"Underscore", '_', '_', kSymbolY, 0});
    // Characters with no symbol: each keeps itself as key character and gets symbol 0. This
    // includes the letters J, W and X, digits 0 and 1, line ends and bytes above 127.
    const std::array<std::pair<const char*, char>, 13> none{{{"J", 'J'},
                                                             {"W", 'W'},
                                                             {"X", 'X'},
                                                             {"Digit0", '0'},
                                                             {"Digit1", '1'},
                                                             {"Cr", '\r'},
                                                             {"Lf", '\n'},
                                                             {"Tab", '\t'},
                                                             {"Dot", '.'},
                                                             {"QuestionMark", '?'},
                                                             {"Byte_E4", '\xE4'},
                                                             {"Byte_80", '\x80'},
                                                             {"Zero", '\0'}}};
    for (const auto& [name, c] : none) {
        base.push_back({name, static_cast<unsigned char>(c), c, 0, 0});
    }

    std::vector<MapRow> rows;
    // Every base row runs against both Y-entry variants with the same expected result, so the
    // mapping of these bytes must not depend on that entry.
    for (const char yEntry : {'_', 'Y'}) {
        for (MapRow row : base) {
            row.name += yEntry == '_' ? "_YEntryUnderscore" : "_YEntryY";
            row.yEntry = yEntry;
            rows.push_back(row);
        }
    }
    return rows;
}

class MapTest : public ::testing::TestWithParam<MapRow> {};

TEST_P(MapTest, GivesKeyCharAndSymbol) {
    const MapRow& row = GetParam();
    const AutoCharacter mapped = mapAutoCharacter(row.input, symbolCharsWithY(row.yEntry));
    // The key character is compared as hex so that control bytes show in a failure.
    EXPECT_EQ(hex(std::string(1, mapped.keyChar)), hex(std::string(1, row.keyChar)));
    EXPECT_EQ(mapped.symbol, row.symbol);
}

INSTANTIATE_TEST_SUITE_P(Table, MapTest, ::testing::ValuesIn(mapRows()),
                         [](const auto& info) { return info.param.name; });

// With reversed[k] holding charOfSymbol(kSymbolCount + 1 - k), a character's symbol is the index
// where the table holds it, not its usual number. Y is skipped in the loop because it is checked
// on its own and gives kSymbolY.
TEST(Map, SearchesTheEntriesOfSymbolChars) {
    // A table in another order: each character finds the entry that holds it.
    Array1<char, kSymbolCount> reversed{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        reversed[k] = charOfSymbol(kSymbolCount + 1 - k);
    }
    for (int k = 1; k <= kSymbolCount; ++k) {
        const char c = charOfSymbol(kSymbolCount + 1 - k);
        if (c == 'Y') {
            continue;
        }
        EXPECT_EQ(mapAutoCharacter(static_cast<unsigned char>(c), reversed).symbol, k) << c;
    }
    EXPECT_EQ(mapAutoCharacter('Y', reversed).symbol, kSymbolY);
    EXPECT_EQ(mapAutoCharacter(' ', reversed).symbol, kSymbolY);
}

// Every entry is zero, yet the zero byte still maps to symbol 0. '_' and 'y' reach kSymbolY
// without any table entry.
TEST(Map, EmptyTableMapsNothingButTheYSymbol) {
    const Array1<char, kSymbolCount> empty{};
    EXPECT_EQ(mapAutoCharacter('\0', empty).symbol, 0);
    EXPECT_EQ(mapAutoCharacter('A', empty).symbol, 0);
    EXPECT_EQ(mapAutoCharacter('_', empty).symbol, kSymbolY);
    EXPECT_EQ(mapAutoCharacter('y', empty).symbol, kSymbolY);
}

// The table a run maps by gives what the mapping gives, for every byte and
// whatever SymbolChars holds.
TEST(Map, TableOfEveryByteIsTheMapping) {
    Array1<char, kSymbolCount> reversed{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        reversed[k] = charOfSymbol(kSymbolCount + 1 - k);
    }
    const std::pair<const char*, Array1<char, kSymbolCount>> tables[] = {
        {"Y entry _", symbolCharsWithY('_')},
        {"Y entry Y", symbolCharsWithY('Y')},
        {"reversed", reversed},
        {"empty", {}},
    };
    for (const auto& [name, symbolChars] : tables) {
        // autoCharacterTable precomputes a result for each of the 256 byte values. Each entry must
        // equal a direct mapAutoCharacter call for all four tables, the empty one included.
        const AutoCharacterTable table = autoCharacterTable(symbolChars);
        for (int c = 0; c < 256; ++c) {
            const AutoCharacter expected =
                mapAutoCharacter(static_cast<unsigned char>(c), symbolChars);
            const AutoCharacter& got = table[static_cast<std::size_t>(c)];
            EXPECT_EQ(got.keyChar, expected.keyChar) << name << " byte " << c;
            EXPECT_EQ(got.symbol, expected.symbol) << name << " byte " << c;
        }
    }
}

// Automatic processing at the Qt-free level, on single-byte text.
struct ProcessedTexts {
    std::string input;
    std::string output;
};

// Widens each byte to the char16_t of the same value, so 0xE4 becomes U+00E4 and not a
// sign-extended value. Then it prepares and runs with the same three strings. The key character is
// not returned.
ProcessedTexts process(Machine& machine, ArrayPanel& panel, std::string_view text) {
    std::u16string wide;
    for (const char c : text) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    ProcessedTexts run;
    std::string keyChar;
    AutomaticInput prepared =
        prepareAutomatic(wide, machine.SymbolChars, {run.input, run.output, keyChar});
    runAutomatic(machine, panel, prepared, {run.input, run.output, keyChar});
    return run;
}

struct RoundTripRow {
    const char* name;
    const Stepping* stepping;
    std::array<int, kPlaceCount> discs;
    std::array<int, kPlaceCount> start;
    // The existing comment gives the rule. For example, with cardStep 3, symbol 2 goes to 1*3 mod
    // 31 + 1 = 4.
    int cardStep; // the card maps symbol k to (k - 1) * cardStep mod 31 + 1
};

void PrintTo(const RoundTripRow& row, std::ostream* os) {
    *os << row.name;
}

class AutomaticRoundTripTest : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(AutomaticRoundTripTest, DeciphersToTheUpperCasedText) {
    const RoundTripRow& row = GetParam();
    ArrayPanel panel;
    for (int k = 1; k <= kSymbolCount; ++k) {
        // Index k - 1 holds the image of symbol k. The step values 1, 3, 5 and 7 share no factor
        // with 31, so each card is a permutation.
        panel.card.at(static_cast<std::size_t>(k - 1)) = (k - 1) * row.cardStep % kSymbolCount + 1;
    }
    panel.discs = row.discs;

    Machine machine(*row.stepping);
    // checkKey comes before the start positions are set, and panel.pos is then overwritten. That
    // way enciphering and deciphering begin from the same row start.
    checkKey(machine, panel);
    panel.pos = row.start;

    const std::string plain = "Hallo Welt yes 2024\r\nMorvek Y_z.\r\n" + std::string(200, 'e');
    const ProcessedTexts enciphered = process(machine, panel, plain);
    // Lower case is upper-cased, blanks become '_', and characters without a symbol are dropped:
    // W, 0, '.', CR and LF. So "Hallo Welt yes 2024" keys "HALLO_ELT_YES_224", and the first 27
    // characters run through "MORVEK_Y_Z".
    EXPECT_EQ(enciphered.input.substr(0, 27), "HALLO_ELT_YES_224MORVEK_Y_Z");
    EXPECT_EQ(enciphered.output.size(), enciphered.input.size());
    EXPECT_NE(enciphered.output, enciphered.input);
    // The enciphered output may hold only symbol characters, which is what lets it pass the save
    // and load below unchanged.
    EXPECT_EQ(enciphered.output.find_first_not_of(kSymbolOrder), std::string::npos)
        << enciphered.output;

    // Saved, loaded and run again in decipher mode from the same start.
    const std::string loaded =
        utf8ToCp1252(cp1252ToUtf8(normaliseLoadedText(utf8ToCp1252(enciphered.output))));
    EXPECT_EQ(loaded, enciphered.output);
    panel.pos = row.start;
    // Same start positions, now in decipher mode, over the loaded ciphertext.
    panel.encipher = false;
    const ProcessedTexts deciphered = process(machine, panel, loaded);

    EXPECT_EQ(deciphered.input, enciphered.output);
    // Both Y letters come back as '_': "YES" gives "_ES" and "Y_Z" gives "__Z". The 200 'e' return
    // as 'E'.
    EXPECT_EQ(deciphered.output, "HALLO_ELT__ES_224MORVEK___Z" + std::string(200, 'E'));
}

// Both stepping schemes, with identity and permuted cards, different disc orders, and zero and
// non-zero starts.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomaticRoundTripTest,
    ::testing::Values(
        RoundTripRow{"ChainedIdentityCard", &kChainedStepping, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 1},
        RoundTripRow{"ChainedPermutedCard", &kChainedStepping, {4, 2, 0, 3, 1}, {0, 0, 0, 0, 0}, 3},
        RoundTripRow{"ChainedOtherStart", &kChainedStepping, {0, 1, 2, 3, 4}, {5, 30, 12, 0, 7}, 7},
        RoundTripRow{
            "InterleavedIdentityCard", &kInterleavedStepping, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 1},
        RoundTripRow{"InterleavedPermutedCard",
                     &kInterleavedStepping,
                     {3, 1, 4, 0, 2},
                     {29, 3, 0, 17, 30},
                     5}),
    [](const auto& info) { return std::string(info.param.name); });

// A character beyond ASCII is no symbol character, whatever its low byte.
TEST(AutomaticInputTest, CharactersBeyondAsciiAreSkipped) {
    Machine machine(kChainedStepping);
    ArrayPanel panel;
    checkKey(machine, panel);
    std::string keyed;
    std::string output;
    std::string keyChar;
    // Each character here above U+007F has a low byte that alone would map: U+0141 ends in 0x41
    // 'A', U+0161 in 0x61 'a', U+2032 in 0x32 '2'. All of them, along with é, CR and LF, must be
    // skipped, leaving "A_YZ" from 'a', blank, 'Y' and 'z'.
    const AutomaticInput input = prepareAutomatic(u"\u0141a\u0161 \u2032Yz\u00e9\r\n",
                                                  machine.SymbolChars, {keyed, output, keyChar});
    EXPECT_EQ(input.keyed, "A_YZ");
    const auto symbol = [](char c) { return static_cast<std::uint8_t>(symbolOfChar(c)); };
    EXPECT_EQ(input.symbols,
              (std::vector<std::uint8_t>{symbol('A'), kSymbolY, kSymbolY, symbol('Z')}));
    // out already has one slot for each symbol to be processed.
    EXPECT_EQ(input.out.size(), input.symbols.size());
}

// A symbol that the run refuses goes the keyboard's way: its error, its key
// character keyed, nothing after it, the texts before it appended to.
TEST(AutomaticRunTest, RefusedSymbolRaisesOnceKeyed) {
    for (const Stepping* stepping : {&kChainedStepping, &kInterleavedStepping}) {
        Machine machine(*stepping);
        ArrayPanel panel;
        checkKey(machine, panel);
        panel.pos = {3, 17, 30, 0, 9};
        // The copies are taken before the card is altered. They run only "ab " and give the state
        // the failing run must stop in.
        Machine reference = machine;
        ArrayPanel referencePanel = panel;

        // A zero card entry for C makes the run refuse the 'c' and throw RangeError.
        machine.KeyCardPerm[symbolOfChar('C')] = 0;
        std::string keyed = "X";
        std::string output = "Y";
        std::string keyChar;
        AutomaticInput input =
            prepareAutomatic(u"ab cde", machine.SymbolChars, {keyed, output, keyChar});
        EXPECT_THROW(runAutomatic(machine, panel, input, {keyed, output, keyChar}), RangeError);

        std::string referenceKeyed;
        std::string referenceOutput;
        std::string referenceKeyChar;
        AutomaticInput before = prepareAutomatic(
            u"ab ", reference.SymbolChars, {referenceKeyed, referenceOutput, referenceKeyChar});
        runAutomatic(reference, referencePanel, before,
                     {referenceKeyed, referenceOutput, referenceKeyChar});
        // The refused 'C' is still keyed after "AB_", and "DE" is not. The output gains only the
        // three symbols before it, and the positions match the reference.
        EXPECT_EQ(keyed, "XAB_C");
        EXPECT_EQ(keyChar, "C");
        EXPECT_EQ(output, "Y" + referenceOutput);
        EXPECT_EQ(referenceOutput.size(), 3u);
        EXPECT_EQ(panel.pos, referencePanel.pos);
    }
}

// Once prepared, a run appends to both texts without taking memory; the same
// run into texts without that room does take some, which shows the count.
TEST(AutomaticRunTest, PreparedRunTakesNoMemory) {
    using testing_support::allocationCount;
    std::u16string text;
    for (int i = 0; i < 100; ++i) {
        text += u"Hallo Welt, yes 2024!\r\n";
    }
    for (const Stepping* stepping : {&kChainedStepping, &kInterleavedStepping}) {
        Machine machine(*stepping);
        ArrayPanel panel;
        checkKey(machine, panel);
        // The strings start with 40 characters, so the checks show the run appends rather than
        // replaces.
        std::string keyed(40, 'X');
        std::string output(40, 'Y');
        std::string keyChar;
        AutomaticInput input =
            prepareAutomatic(text, machine.SymbolChars, {keyed, output, keyChar});
        ASSERT_GT(input.symbols.size(), 1000u);

        // prepareAutomatic was given these same strings, so the room the run appends into is
        // already there and the count must not change.
        const std::size_t before = allocationCount();
        runAutomatic(machine, panel, input, {keyed, output, keyChar});
        EXPECT_EQ(allocationCount() - before, 0u);
        EXPECT_EQ(keyed.size(), 40 + input.symbols.size());
        EXPECT_EQ(output.size(), 40 + input.symbols.size());

        // Fresh strings that prepareAutomatic never saw. Running the same prepared input into them
        // must allocate, which shows the counter counts.
        std::string roomless(40, 'X');
        std::string roomlessOutput(40, 'Y');
        const std::size_t unprepared = allocationCount();
        runAutomatic(machine, panel, input, {roomless, roomlessOutput, keyChar});
        EXPECT_GT(allocationCount() - unprepared, 0u);
    }
}

} // namespace
} // namespace morvek
