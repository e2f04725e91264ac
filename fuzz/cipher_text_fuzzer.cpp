// Arbitrary file bytes through the load window's normalisation, the CP1252
// round trip and automatic processing on a real machine: the normalised text
// survives the round trip, only symbols 1..31 reach the cipher step, input and
// output stay equally long, and deciphering from the same start gives back
// what was keyed.

#include "interleaved/interleaved_stepping.h"
#include "machine/array_panel.h"
#include "machine/machine.h"
#include "texts/cipher_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace morvek;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "cipher_text_fuzzer: %s\n", what);
        std::abort();
    }
}

// Key material drawn from the input's bytes, cycling; zeros once it is empty.
class KeyBytes {
public:
    explicit KeyBytes(std::string_view bytes) : bytes_(bytes) {}
    unsigned next() {
        if (bytes_.empty()) {
            return 0;
        }
        const auto b = static_cast<unsigned char>(bytes_[at_ % bytes_.size()]);
        ++at_;
        return b;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

struct Processed {
    std::string input;
    std::string output;
};

// Automatic processing without the windows: symbol-0 characters are skipped.
Processed process(Machine& machine, ArrayPanel& panel, std::string_view text) {
    Processed run;
    for (const char c : text) {
        const AutoCharacter mapped =
            mapAutoCharacter(static_cast<unsigned char>(c), machine.SymbolChars);
        if (mapped.symbol == 0) {
            continue;
        }
        require(mapped.symbol >= 1 && mapped.symbol <= kSymbolCount, "symbol outside 1..31");
        require(mapped.keyChar != ' ' && !(mapped.keyChar >= 'a' && mapped.keyChar <= 'z'),
                "blank or lower case left after mapping");
        machine.InputSymbol = mapped.symbol;
        run.input += mapped.keyChar;
        machine.Rotation(panel);
        require(machine.CipherValue >= 1 && machine.CipherValue <= kSymbolCount,
                "result outside 1..31");
        run.output += machine.SymbolChars[machine.CipherValue];
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string loaded = normaliseLoadedText(bytes);
    require(loaded.find('\0') == std::string::npos, "zero byte in the loaded text");
    require(loaded.size() >= bytes.substr(0, bytes.find('\0')).size(), "loaded text shorter");
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i] == '\r') {
            require(i + 1 < loaded.size() && loaded[i + 1] == '\n', "CR without LF");
        } else if (loaded[i] == '\n') {
            require(i > 0 && loaded[i - 1] == '\r', "LF without CR");
        }
    }
    require(normaliseLoadedText(loaded) == loaded, "normalisation not idempotent");

    require(utf8ToCp1252(cp1252ToUtf8(loaded)) == loaded, "CP1252 round trip changed the text");
    // The raw bytes as (mostly broken) UTF-8: one byte at most per input byte.
    require(utf8ToCp1252(bytes).size() <= bytes.size(), "UTF-8 gave more bytes than it had");

    // The key: a card shuffled by the input, any disc order (duplicates are
    // allowed), any positions, either scheme.
    KeyBytes key(bytes);
    ArrayPanel panel;
    std::iota(panel.card.begin(), panel.card.end(), 1);
    for (std::size_t i = panel.card.size() - 1; i > 0; --i) {
        std::swap(panel.card[i], panel.card[key.next() % (i + 1)]);
    }
    for (int& disc : panel.discs) {
        disc = static_cast<int>(key.next() % kDiscCount);
    }
    const bool interleaved = (key.next() & 1) != 0;
    std::array<int, kPlaceCount> start{};
    for (int& s : start) {
        s = static_cast<int>(key.next() % kPositionCount);
    }

    Machine machine(interleaved ? kInterleavedStepping : kChainedStepping);
    acceptKey(machine, panel);

    panel.pos = start;
    panel.encipher = true;
    const Processed enciphered = process(machine, panel, loaded);
    require(enciphered.input.size() == enciphered.output.size(), "input and output differ");

    panel.pos = start;
    panel.encipher = false;
    const Processed deciphered = process(machine, panel, enciphered.output);
    require(deciphered.input.size() == enciphered.output.size(), "cipher text lost a symbol");
    require(deciphered.output.size() == enciphered.input.size(), "deciphered length differs");
    for (std::size_t i = 0; i < enciphered.input.size(); ++i) {
        const char keyed = enciphered.input[i] == 'Y' ? kSpaceChar : enciphered.input[i];
        require(deciphered.output[i] == keyed, "deciphered text differs from the keyed one");
    }
    return 0;
}
