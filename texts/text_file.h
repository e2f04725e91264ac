#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvek {

// The largest text file that the load window takes: loading a file this
// large and processing it automatically stays well under two seconds.
inline constexpr std::size_t kLoadedTextCap = std::size_t{1} << 20;

// A text file as the load window shows it, in UTF-8: its CP1252 bytes with
// the load window's normalisation. InOutError for anything but a regular
// file of at most kLoadedTextCap bytes, or when it cannot be read.
std::string loadTextFile(const std::string& path);

// A text that a paste or drop would leave in the load window is held to the
// cap of a loaded file: InOutError above kLoadedTextCap characters (line
// ends counted as CR LF, as a loaded file holds them).
void refuseTextAboveCap(std::size_t characters);

// Writes a UTF-8 text as CP1252 bytes, replacing the file only once the new
// bytes are all written (in place where its folder takes no new file).
// InOutError on failure.
void saveTextFile(const std::string& path, std::string_view utf8);

} // namespace morvek
