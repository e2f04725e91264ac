#include "texts/cipher_text.h"

#include <cstddef>

namespace morvek {

std::string normaliseLoadedText(std::string_view bytes) {
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) {
        bytes = bytes.substr(0, zero);
    }
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();

    // Two passes over raw bytes: the exact length first, so that the second
    // writes without a check or a reallocation.
    std::size_t added = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') {
            added += (p + 1 == end || p[1] != '\n') ? 1 : 0;
        } else if (*p == '\n') {
            added += (p == begin || p[-1] != '\r') ? 1 : 0;
        }
    }

    std::string out(bytes.size() + added, '\0');
    char* o = out.data();
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r' || *p == '\n') {
            *o++ = '\r';
            *o++ = '\n';
            if (*p == '\r' && p + 1 != end && p[1] == '\n') {
                ++p;
            }
        } else {
            *o++ = *p;
        }
    }
    return out;
}

AutoCharacter mapAutoCharacter(unsigned char c, const Array1<char, kSymbolCount>& symbolChars) {
    char keyChar = static_cast<char>(c);
    if (c == ' ') {
        keyChar = kSpaceChar;
    } else if (c >= 'a' && c <= 'z') {
        keyChar = static_cast<char>(c - 'a' + 'A');
    }
    // The Y symbol's entry holds "Y" or "_" by the mode of the last step; both
    // characters enter it whatever it holds.
    if (keyChar == kSpaceChar || keyChar == 'Y') {
        return {keyChar, kSymbolY};
    }
    // A zero entry is a table not yet filled by Init, never a character.
    if (keyChar != '\0') {
        for (int k = 1; k <= kSymbolCount; ++k) {
            if (symbolChars[k] == keyChar) {
                return {keyChar, k};
            }
        }
    }
    return {keyChar, 0};
}

AutoCharacterTable autoCharacterTable(const Array1<char, kSymbolCount>& symbolChars) {
    AutoCharacterTable table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] =
            mapAutoCharacter(static_cast<unsigned char>(c), symbolChars);
    }
    return table;
}

} // namespace morvek
