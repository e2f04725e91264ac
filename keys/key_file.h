#pragma once

#include "fileio/file_io.h"
#include "machine/machine.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace morvek {

inline constexpr std::size_t kKeyRecordSize = 36;
inline constexpr const char* kKeyFileExtension = ".key";

std::array<std::uint8_t, kKeyRecordSize> encodeKeyRecord(const TKeyRecord& record);

// The record of a key file's first 36 bytes (later bytes ignored). Raises
// InOutError "Read beyond end of file" for fewer than 36 bytes, and
// InOutError naming the byte for a key-card byte above 31 or a disc byte
// above 4, which no list could show.
TKeyRecord decodeKeyRecord(std::span<const std::uint8_t> bytes);

// Reads the record at the start of the file, opened for reading only.
// InOutError on a missing, unreadable or short file, anything but a regular
// file, or a record out of range; the caller's record is never partly
// written.
TKeyRecord readKeyFile(const std::string& path);

// Writes the 36 bytes at the start of the file: an existing file is opened
// without truncation (a longer one keeps its length), a missing one created;
// anything but a regular file is refused. InOutError on failure; a file that
// the failed save created is removed.
void writeKeyFile(const std::string& path, const TKeyRecord& record);

// Day, month and the year's last two digits, two digits each, then
// kKeyFileExtension.
std::string proposedKeyFileName(int day, int month, int year);

} // namespace morvek
