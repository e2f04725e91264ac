#pragma once

#include <cstddef>

namespace morvek::testing_support {

// Allocations through operator new so far in this program, which links
// allocation_count.cpp; a test compares two readings to see whether a call
// took memory.
std::size_t allocationCount();

} // namespace morvek::testing_support
