#pragma once

#include "machine/machine.h"

#include <array>
#include <string>
#include <string_view>

namespace morvek {

// The bytes of a loaded file as the load window holds them: lone CR and lone
// LF become CR LF, and the text ends at the first zero byte.
std::string normaliseLoadedText(std::string_view bytes);

// UTF-8 text to single-byte CP1252; a character CP1252 cannot hold becomes "?".
std::string utf8ToCp1252(std::string_view utf8);
// CP1252 bytes to UTF-8; the five bytes CP1252 leaves unassigned map to the
// C1 controls of the same value, so that any bytes come back unchanged from
// utf8ToCp1252.
std::string cp1252ToUtf8(std::string_view bytes);

// One character of the load window on its way into the machine.
struct AutoCharacter {
    char keyChar; // after the mapping: blank to "_", a..z to A..Z
    int symbol;   // 1..31; 0 = no symbol, the character is skipped
};

// Blank to "_", a..z upper-cased; "_" and "Y" enter the Y symbol, every other
// symbol character the symbol whose SymbolChars entry it is.
AutoCharacter mapAutoCharacter(unsigned char c, const Array1<char, kSymbolCount>& symbolChars);

// mapAutoCharacter of every byte, for a run over a whole text. The Y
// symbol's entry may change afterwards: both of its characters are mapped
// apart from the table.
using AutoCharacterTable = std::array<AutoCharacter, 256>;
AutoCharacterTable autoCharacterTable(const Array1<char, kSymbolCount>& symbolChars);

} // namespace morvek
