#pragma once

#include "machine/machine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

// The echo texts that keyed symbols extend.
struct EchoTexts {
    std::string& input;
    std::string& output;
    std::string& keyChar; // the last key character
};

// A text made ready for automatic processing: the characters that enter a
// symbol, each as the machine takes it (autoCharacterTable; a character
// beyond ASCII is no symbol character), and the room for the run's output
// symbols. Had whole before the run, so that the run takes no memory.
struct AutomaticInput {
    std::string keyed;                 // one key character per symbol
    std::vector<std::uint8_t> symbols; // 1..31
    std::vector<std::uint8_t> out;     // as many as symbols
};

// Also gives both texts room for as many more characters as the text has
// symbols; emptying them afterwards keeps that room. Raises std::bad_alloc
// when the memory is not there, the texts' content then unchanged.
AutomaticInput prepareAutomatic(std::u16string_view text,
                                const Array1<char, kSymbolCount>& symbolChars,
                                const EchoTexts& texts);

// Keys the prepared symbols one after the other, as the keyboard would: each
// key character onto texts.input, its output character onto texts.output.
// Machine::Run takes them for as long as it can; a symbol it refuses goes the
// keyboard's way through Rotation, which raises its error (RangeError). That
// symbol's key character is then on texts.input and in keyChar, and
// everything keyed before it stays. A run that raises nothing takes no
// memory when both texts have room for another input.symbols.size()
// characters, as prepareAutomatic leaves them.
void runAutomatic(Machine& machine, PanelSettings& panel, AutomaticInput& input,
                  const EchoTexts& texts);

} // namespace morvek
