#pragma once

#include <cstdio>
#include <cstdlib>

namespace morvek::fuzz {

// A property that does not hold ends the run as a crash, which libFuzzer
// reports with the input that caused it.
inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

} // namespace morvek::fuzz
