#pragma once

#include "machine/symbols.h"

#include <array>

namespace morvek {

// One key of the on-screen keyboard: its button number, the character it
// enters and where it stands (row 0..3, column within the row).
struct KeyDef {
    int button;
    char character;
    int row;
    int column;
};

inline constexpr int kYKeyButton = 34;
inline constexpr int kSpaceKeyButton = 32;

// The 31 symbol keys; button numbers 1..28, 30, 31 carry the characters
// other than Y in symbol order, Button34 is the Y key.
constexpr std::array<KeyDef, kSymbolCount> makeKeyboard() {
    constexpr std::array<int, 4> rowLength{8, 9, 8, 6};
    std::array<KeyDef, kSymbolCount> keys{};
    int nextButton = 1;
    int row = 0;
    int column = 0;
    for (int k = 1; k <= kSymbolCount; ++k) {
        const char c = charOfSymbol(k);
        int button = kYKeyButton;
        if (c != 'Y') {
            button = nextButton == 29 ? 30 : nextButton; // Button29 is the exit button
            nextButton = button + 1;
        }
        keys[static_cast<std::size_t>(k - 1)] = KeyDef{button, c, row, column};
        if (++column == rowLength[static_cast<std::size_t>(row)]) {
            column = 0;
            ++row;
        }
    }
    return keys;
}

inline constexpr std::array<KeyDef, kSymbolCount> kKeyboard = makeKeyboard();

} // namespace morvek
