#pragma once

#include "errors/errors.h"

#include <array>
#include <cstdint>

namespace morvek {

// Raises the range error. Out of line and cold, so that every index check
// stays small enough for the compiler to inline.
[[noreturn, gnu::noinline, gnu::cold]] inline void throwRangeError() {
    throw RangeError();
}

// Fixed-size array indexed from Lo to Hi inclusive; an index outside raises
// RangeError. Plain data, so a record of these has no padding of its own.
template <typename T, int Lo, int Hi> struct CheckedArray {
    static_assert(Hi >= Lo);
    static constexpr int kSize = Hi - Lo + 1;

    std::array<T, kSize> data{};

    static constexpr bool inRange(int i) { return i >= Lo && i <= Hi; }

    constexpr T& operator[](int i) {
        if (!inRange(i)) {
            throwRangeError();
        }
        return data[static_cast<std::size_t>(i - Lo)];
    }
    constexpr const T& operator[](int i) const {
        if (!inRange(i)) {
            throwRangeError();
        }
        return data[static_cast<std::size_t>(i - Lo)];
    }

    friend constexpr bool operator==(const CheckedArray&, const CheckedArray&) = default;
};

template <typename T, int N> using Array1 = CheckedArray<T, 1, N>;

// Rows and columns both indexed from 1.
template <typename T, int Rows, int Cols> using Table1 = Array1<Array1<T, Cols>, Rows>;

// Storing a value into an unsigned byte: anything outside 0..255 (a list
// without selection reads -1) is a range error.
inline std::uint8_t checkedByte(int v) {
    if (v < 0 || v > 255) {
        throwRangeError();
    }
    return static_cast<std::uint8_t>(v);
}

// The value must lie in lo..hi, or the range error is raised.
inline int checkedRange(int v, int lo, int hi) {
    if (v < lo || v > hi) {
        throwRangeError();
    }
    return v;
}

} // namespace morvek
