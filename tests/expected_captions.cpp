// Prints "deliverable|window caption" for each edition, one a line, for the
// real-window test script.
#include "tests/expected_editions.h"

#include <cstdio>

int main() {
    for (const morvek::expected::Edition& e : morvek::expected::kEditions) {
        std::printf("%s|%s\n", e.deliverable, e.texts.windowCaption);
    }
    return 0;
}
