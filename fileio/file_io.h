#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvek {

// Every failure raises InOutError "<failure>: <path>", the failure named as
// ioErrorMessage names it. Every descriptor is closed on every path.

// InOutError's message for an errno value ("File not found", "Access
// denied", "Disk full", ...).
std::string ioErrorMessage(int errnoValue);

// "1 MiB", "512 KiB", "100 bytes": a size as the error texts name it.
std::string sizeText(std::size_t bytes);

// Up to `count` bytes from the start of the file, opened for reading only
// and without blocking (a FIFO gives what is there, at most nothing). A
// directory is refused.
std::string readFileStart(const std::string& path, std::size_t count);

// The whole content of a regular file of at most `cap` bytes. Anything else
// (directory, FIFO, device, socket) is refused before a byte is read, a file
// above the cap as well, and a file that grows beyond the cap while it is
// read is refused once the cap is passed.
std::string readRegularFile(const std::string& path, std::size_t cap);

// Writes `bytes` at the start of the file without truncating it; a missing
// file is created. When the write fails, a file that this call created is
// removed again; an existing one keeps what could be written.
void writeFileStart(const std::string& path, std::span<const std::uint8_t> bytes);

// Replaces the file's content by `bytes`: written whole beside it and
// renamed over it, so a failure leaves the earlier file as it was. Where the
// folder takes no new file but the file itself is writable, the file is
// emptied and written in place.
void replaceFile(const std::string& path, std::string_view bytes);

} // namespace morvek
