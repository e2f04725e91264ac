#pragma once

#include <stdexcept>
#include <string>

namespace morvek {

// The three errors an event handler can end with; the window's guard shows
// their message in the error box.
class RangeError : public std::runtime_error {
public:
    explicit RangeError(const std::string& what = "Range check error") : std::runtime_error(what) {}
};

class OverflowError : public std::runtime_error {
public:
    explicit OverflowError(const std::string& what = "Arithmetic overflow")
        : std::runtime_error(what) {}
};

class InOutError : public std::runtime_error {
public:
    explicit InOutError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace morvek
