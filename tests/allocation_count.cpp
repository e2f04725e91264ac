#include "tests/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

std::size_t count = 0;

} // namespace

// In a file of its own: the compiler would take the free below for the
// mismatched release of the inlined new expressions of a test.
void* operator new(std::size_t size) {
    ++count;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace morvek::testing_support {

std::size_t allocationCount() {
    return count;
}

} // namespace morvek::testing_support
