#pragma once

#include <stdexcept>
#include <string>

namespace morvek {

// The errors an event handler can end with; the window's guard shows their
// message in the error box. No arithmetic of the machine can overflow (its
// values stay within -30..62), so there is no overflow error.
class RangeError : public std::runtime_error {
public:
    explicit RangeError(const std::string& what = "Range check error") : std::runtime_error(what) {}
};

class InOutError : public std::runtime_error {
public:
    explicit InOutError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace morvek
