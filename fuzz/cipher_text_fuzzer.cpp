// Arbitrary bytes through what automatic processing runs: the load window's
// normalisation and CP1252 round trip, then prepareAutomatic and runAutomatic
// on a machine with any key, positions, mode and scheme. The first
// kHeaderSize bytes are the key; the rest is the text.
//
// Properties: input and output equally long and made of symbol characters;
// deciphering the output from the same start gives back what was keyed and
// ends at the same positions; a refused symbol raises RangeError and leaves
// exactly the texts keyed up to it.

#include "errors/errors.h"
#include "fuzz/require.h"
#include "interleaved/interleaved_stepping.h"
#include "keys/key_check.h"
#include "machine/array_panel.h"
#include "machine/machine.h"
#include "texts/automatic.h"
#include "texts/cipher_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace morvek;

using fuzz::require;

// Flags, 30 shuffle bytes for the card, 5 discs, 5 positions, the symbol
// whose card entry a refusing run empties.
constexpr std::size_t kHeaderSize = 42;
constexpr unsigned kInterleaved = 1;
constexpr unsigned kTextAsUtf16 = 2; // else the text is loaded file bytes
constexpr unsigned kDecipher = 4;    // the first run deciphers
constexpr unsigned kRefuse = 8;      // one card entry emptied after the key check

// The load window's characters, as Qt holds them, from UTF-8 of the Basic
// Multilingual Plane (what cp1252ToUtf8 gives).
std::u16string utf16Of(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : (b < 0xE0 ? 2 : 3);
        unsigned code = n == 1 ? b : (n == 2 ? b & 0x1Fu : b & 0x0Fu);
        for (std::size_t k = 1; k < n; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        out += static_cast<char16_t>(code);
        i += n;
    }
    return out;
}

std::u16string loadedText(std::string_view bytes) {
    const std::string loaded = normaliseLoadedText(bytes);
    require(loaded.find('\0') == std::string::npos, "zero byte in the loaded text");
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i] == '\r') {
            require(i + 1 < loaded.size() && loaded[i + 1] == '\n', "CR without LF");
        } else if (loaded[i] == '\n') {
            require(i > 0 && loaded[i - 1] == '\r', "LF without CR");
        }
    }
    require(normaliseLoadedText(loaded) == loaded, "normalisation not idempotent");
    const std::string utf8 = cp1252ToUtf8(loaded);
    require(utf8ToCp1252(utf8) == loaded, "CP1252 round trip changed the text");
    const std::u16string text = utf16Of(utf8);
    require(text.size() == loaded.size(), "one character per CP1252 byte");
    return text;
}

struct Keyed {
    std::string input;
    std::string output;
    std::string keyChar;
    std::optional<std::string> error;
};

Keyed process(Machine& machine, ArrayPanel& panel, std::u16string_view text) {
    Keyed run;
    AutomaticInput prepared =
        prepareAutomatic(text, machine.SymbolChars, {run.input, run.output, run.keyChar});
    require(prepared.keyed.size() == prepared.symbols.size(), "a key character per symbol");
    try {
        runAutomatic(machine, panel, prepared, {run.input, run.output, run.keyChar});
    } catch (const RangeError& e) {
        run.error = e.what();
    }
    return run;
}

std::u16string utf16OfAscii(std::string_view text) {
    return {text.begin(), text.end()};
}

// A machine with the key accepted. Init builds every table, which takes
// longer than most runs, so the machine of the last key is kept and copied.
Machine acceptedMachine(bool interleaved, ArrayPanel& panel) {
    struct Accepted {
        Machine machine;
        std::array<int, kSymbolCount> card{};
        std::array<int, kPlaceCount> discs{};
        bool valid = false;
    };
    static Accepted chained{Machine(kChainedStepping)};
    static Accepted stepped{Machine(kInterleavedStepping)};
    Accepted& last = interleaved ? stepped : chained;
    if (!last.valid || last.card != panel.card || last.discs != panel.discs) {
        checkKey(last.machine, panel);
        last.card = panel.card;
        last.discs = panel.discs;
        last.valid = true;
    }
    return last.machine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, kHeaderSize> key{};
    std::copy_n(data, std::min(size, kHeaderSize), key.begin());
    const std::size_t skip = std::min(size, kHeaderSize);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + skip, size - skip);
    const unsigned flags = key[0];

    std::u16string text;
    if ((flags & kTextAsUtf16) != 0) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
    } else {
        text = loadedText(bytes);
    }

    // Any card permutation, any disc order (duplicates too), any positions.
    ArrayPanel panel;
    std::iota(panel.card.begin(), panel.card.end(), 1);
    for (std::size_t i = panel.card.size() - 1; i > 0; --i) {
        std::swap(panel.card[i], panel.card[key[1 + panel.card.size() - 1 - i] % (i + 1)]);
    }
    for (std::size_t p = 0; p < kPlaceCount; ++p) {
        panel.discs[p] = key[31 + p] % kDiscCount;
    }
    std::array<int, kPlaceCount> start{};
    for (std::size_t p = 0; p < kPlaceCount; ++p) {
        start[p] = key[36 + p] % kPositionCount;
    }
    Machine machine = acceptedMachine((flags & kInterleaved) != 0, panel);

    panel.pos = start;
    panel.encipher = (flags & kDecipher) == 0;
    const Keyed first = process(machine, panel, text);
    require(!first.error, "a run under an accepted key refused a symbol");
    require(first.input.size() == first.output.size(), "input and output differ in length");
    // The Y symbol shows as "_" in decipher mode, either way as a key.
    const std::string symbolChars = std::string(kSymbolOrder) + kSpaceChar;
    require(first.input.find_first_not_of(symbolChars) == std::string::npos,
            "keyed a character that is no symbol character");
    require(first.output.find_first_not_of(symbolChars) == std::string::npos,
            "output outside the symbol characters");
    require(first.keyChar ==
                (first.input.empty() ? "" : first.input.substr(first.input.size() - 1)),
            "the last key character");
    // Only ASCII characters can be symbol characters.
    require(first.input.size() <=
                static_cast<std::size_t>(
                    std::count_if(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })),
            "keyed a character beyond ASCII");
    const std::array<int, kPlaceCount> end = panel.pos;

    // Back from the same start in the other mode.
    panel.pos = start;
    panel.encipher = !panel.encipher;
    const Keyed back = process(machine, panel, utf16OfAscii(first.output));
    require(!back.error, "the way back refused a symbol");
    require(back.input == first.output, "the way back keyed other characters");
    require(back.output.size() == first.input.size(), "the way back differs in length");
    for (std::size_t i = 0; i < first.input.size(); ++i) {
        const char keyed = first.input[i];
        // The Y symbol comes out as the mode shows it.
        const bool ySymbol = keyed == 'Y' || keyed == kSpaceChar;
        const char expected = ySymbol ? (panel.encipher ? 'Y' : kSpaceChar) : keyed;
        require(back.output[i] == expected, "the way back differs from what was keyed");
    }
    require(panel.pos == end, "the way back ended at other positions");

    if ((flags & kRefuse) != 0) {
        // A card entry emptied as a loaded key leaves none: the run stops at
        // the first symbol of that entry with the keyboard's error.
        machine = acceptedMachine((flags & kInterleaved) != 0, panel);
        const int emptied = key[41] % kSymbolCount + 1;
        machine.KeyCardPerm[emptied] = 0;
        panel.pos = start;
        panel.encipher = (flags & kDecipher) == 0;
        const Keyed refused = process(machine, panel, text);
        Keyed scratch;
        const AutomaticInput prepared = prepareAutomatic(
            text, machine.SymbolChars, {scratch.input, scratch.output, scratch.keyChar});
        std::size_t at = 0;
        while (at < prepared.symbols.size() && prepared.symbols[at] != emptied) {
            ++at;
        }
        if (at == prepared.symbols.size()) {
            require(!refused.error && refused.output == first.output, "no refusal expected");
        } else {
            require(refused.error.has_value(), "the emptied entry was run");
            require(refused.input == first.input.substr(0, at + 1), "keyed up to the refusal");
            require(refused.output == first.output.substr(0, at), "output up to the refusal");
            require(refused.keyChar == first.input.substr(at, 1), "the refused key character");
        }
    }
    return 0;
}
