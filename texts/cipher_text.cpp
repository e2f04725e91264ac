#include "texts/cipher_text.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iconv.h>

namespace morvek {

namespace {

constexpr char kUnknownChar = '?';

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// glibc's CP1252 refuses these five bytes in both directions.
constexpr bool isUnassignedCp1252(char32_t value) {
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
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

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw InOutError(std::string("No conversion from ") + from + " to " + to);
        }
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    iconv_t handle() const { return cd_; }

private:
    iconv_t cd_;
};

// What stands in the output for input that iconv refuses: up to four bytes,
// and how many input bytes they replace (at least one).
struct Replacement {
    std::size_t consumed;
    std::size_t count;
    char bytes[4];
};

constexpr bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a window of the input may end without splitting a UTF-8 character: at
// most three bytes before `end`, before a byte that is no continuation byte;
// after four continuation bytes in a row `end` itself is such a place, since
// no character has four.
std::size_t utf8Boundary(std::string_view input, std::size_t start, std::size_t end) {
    if (end >= input.size()) {
        return input.size();
    }
    for (std::size_t back = 0; back < 4 && end - back > start; ++back) {
        if (!isUtf8Continuation(input[end - back])) {
            return end - back;
        }
    }
    return end;
}

// Converts `input` through iconv; `replace` decides what input that iconv
// refuses becomes. glibc's cost of a refused call grows with the input it is
// handed (it converts ahead in chunks), so the input goes in windows that
// start small after each refusal and double with each window converted whole:
// the work thrown away at a refusal is at most that of the windows converted
// before it, and the run stays linear in the input's length.
// `windowEnd(input, start, end)` moves a window's end back to where the input
// may be cut; returning `start` says that the input there is known to be
// refused and goes to `replace` without asking iconv.
template <typename WindowEnd, typename Replace>
std::string convert(const char* to, const char* from, std::string_view input, std::size_t capacity,
                    WindowEnd windowEnd, Replace replace) {
    constexpr std::size_t kFirstWindow = 16;
    constexpr std::size_t kLargestWindow = std::size_t{1} << 20;

    const Iconv converter(to, from);
    std::string out(capacity, '\0');
    std::size_t written = 0;
    std::size_t read = 0;
    std::size_t window = kFirstWindow;

    const auto grow = [&](std::size_t atLeast) {
        out.resize(out.size() + (out.size() > atLeast ? out.size() : atLeast));
    };

    while (read < input.size()) {
        const std::size_t end =
            windowEnd(input, read, read + std::min(window, input.size() - read));
        if (end > read) {
            // glibc's prototype wants char**, but iconv never writes the input.
            char* in = const_cast<char*>(input.data() + read);
            std::size_t inLeft = end - read;
            char* outAt = out.data() + written;
            std::size_t outLeft = out.size() - written;
            const std::size_t result = iconv(converter.handle(), &in, &inLeft, &outAt, &outLeft);
            const int error = errno;
            read = end - inLeft;
            written = out.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                window = std::min(2 * window, kLargestWindow);
                continue;
            }
            if (error == E2BIG) {
                grow(16);
                continue;
            }
            if (error != EILSEQ && error != EINVAL) {
                throw InOutError(std::string("Conversion from ") + from + " to " + to + " failed");
            }
            window = kFirstWindow;
        }
        // Judged on the whole rest of the input, not only the window.
        const Replacement r = replace(input.substr(read));
        if (out.size() - written < r.count) {
            grow(r.count);
        }
        std::memcpy(out.data() + written, r.bytes, r.count);
        written += r.count;
        read += r.consumed;
    }
    out.resize(written);
    return out;
}

} // namespace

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

std::string utf8ToCp1252(std::string_view utf8) {
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    // One UTF-8 character of at least one byte gives one byte, so the input's
    // length is enough.
    return convert("CP1252", "UTF-8", utf8, utf8.size(), utf8Boundary, [](std::string_view rest) {
        const Utf8Char c = decodeUtf8(rest);
        Replacement r{c.length, 1, {kUnknownChar, 0, 0, 0}};
        if (c.valid && isUnassignedCp1252(c.value)) {
            r.bytes[0] = static_cast<char>(c.value);
        }
        return r;
    });
}

std::string cp1252ToUtf8(std::string_view bytes) {
    if (isAscii(bytes)) {
        return std::string(bytes);
    }
    // The unassigned bytes never reach iconv, which would refuse them.
    const auto beforeUnassigned = [](std::string_view input, std::size_t start, std::size_t end) {
        for (std::size_t i = start; i < end; ++i) {
            if (isUnassignedCp1252(static_cast<unsigned char>(input[i]))) {
                return i;
            }
        }
        return end;
    };
    // At most three UTF-8 bytes per byte (the euro sign, the quotes, ...).
    return convert("UTF-8", "CP1252", bytes, 3 * bytes.size(), beforeUnassigned,
                   [](std::string_view rest) {
                       // An unassigned byte stands for the C1 control of its value, two
                       // bytes in UTF-8.
                       const auto b = static_cast<unsigned char>(rest[0]);
                       if (b < 0x80) {
                           return Replacement{1, 1, {static_cast<char>(b), 0, 0, 0}};
                       }
                       return Replacement{1,
                                          2,
                                          {static_cast<char>(0xC0 | (b >> 6)),
                                           static_cast<char>(0x80 | (b & 0x3F)), 0, 0}};
                   });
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
