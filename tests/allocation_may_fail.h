#pragma once

// Included by one source file of a test program that runs code under a
// memory limit.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEK_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MORVEK_ADDRESS_SANITIZER
#endif

#ifdef MORVEK_ADDRESS_SANITIZER
// Under a memory limit an allocation that cannot be had gives null, as the C
// library's does, instead of ending the sanitized test.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif
