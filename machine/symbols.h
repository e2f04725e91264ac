#pragma once

#include <string_view>

namespace morvek {

inline constexpr int kSymbolCount = 31;
inline constexpr int kPlaceCount = 5;
inline constexpr int kDiscCount = 5;
inline constexpr int kPositionCount = 31;

// Symbol k is the k-th character of this order; every list, table column and
// key follows it.
inline constexpr std::string_view kSymbolOrder = "23456789ABCDEFGHIKLMNOPQRSTUVYZ";
static_assert(kSymbolOrder.size() == kSymbolCount);

// The symbol of an upper-case symbol character, 0 for any other character.
constexpr int symbolOfChar(char c) {
    const auto at = kSymbolOrder.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The character of symbol 1..31 as the position lists show it.
constexpr char charOfSymbol(int symbol) {
    return kSymbolOrder[static_cast<std::size_t>(symbol - 1)];
}

inline constexpr int kSymbolA = symbolOfChar('A');
inline constexpr int kSymbolY = symbolOfChar('Y');
inline constexpr int kPositionA = kSymbolA - 1;
static_assert(kSymbolA > 0 && kSymbolY > 0);

// The Y symbol doubles as the space; this is how a keyed space is shown.
inline constexpr char kSpaceChar = '_';

} // namespace morvek
