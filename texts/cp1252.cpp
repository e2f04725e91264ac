#include "texts/cipher_text.h"

#include <array>
#include <cstddef>

namespace morvek {

namespace {

constexpr char kUnknownChar = '?';

// What CP1252 puts at 0x80 to 0x9F, where it differs from Latin-1; the five
// bytes it leaves unassigned stand for the C1 controls of their own value.
constexpr std::array<char16_t, 32> kHighHalf{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte for a character, or -1 where CP1252 has none.
int byteOf(char32_t value) {
    if (value < 0x80 || (value >= 0xA0 && value <= 0xFF)) {
        return static_cast<int>(value);
    }
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == value) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// One character at the start of `text`: a complete, shortest-form UTF-8
// sequence of a scalar value (valid), or else the longest prefix of one that
// the bytes begin with, at least one byte, so that a broken sequence counts as
// one character.
struct Utf8Char {
    std::size_t length;
    char32_t value;
    bool valid;
};

Utf8Char decodeUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead, true};
    }
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, 0, false};
    }
    std::size_t length = 1;
    for (; length <= need; ++length) {
        if (length >= text.size()) {
            return {length, 0, false};
        }
        const unsigned char next = byte(length);
        if (next < low || next > high) {
            return {length, 0, false};
        }
        value = (value << 6) | (next & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {length, value, true};
}

void appendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

} // namespace

std::string utf8ToCp1252(std::string_view utf8) {
    std::string out;
    // One UTF-8 character of at least one byte gives one byte.
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Char c = decodeUtf8(utf8);
        const int byte = c.valid ? byteOf(c.value) : -1;
        out += byte < 0 ? kUnknownChar : static_cast<char>(byte);
        utf8.remove_prefix(c.length);
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // At most three UTF-8 bytes per byte (the euro sign, the quotes, ...).
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighHalf[b - 0x80] : char32_t{b});
    }
    return out;
}

} // namespace morvek
