#pragma once

#include "interleaved/interleaved_stepping.h"
#include "machine/machine.h"

#include <array>
#include <ostream>

namespace morvek {

// Both stepping schemes by name, for the tests that run under each.
struct Scheme {
    const char* name;
    const Stepping* stepping;
};

inline void PrintTo(const Scheme& s, std::ostream* os) {
    *os << s.name;
}

inline const std::array<Scheme, 2> kSchemes = {
    {{"Chained", &kChainedStepping}, {"Interleaved", &kInterleavedStepping}}};

} // namespace morvek
