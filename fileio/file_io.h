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

// Up to `count` bytes from the start of a regular file, opened for reading
// only. Anything else (directory, FIFO, device, socket) is refused before it
// is opened.
std::string readFileStart(const std::string& path, std::size_t count);

// The whole content of a regular file of at most `cap` bytes. Anything else
// (directory, FIFO, device, socket) is refused before a byte is read, a file
// above the cap as well, and a file that grows beyond the cap while it is
// read is refused once the cap is passed.
std::string readRegularFile(const std::string& path, std::size_t cap);

// Both saves open the named path for writing as the kernel resolves it (its
// link protections hold, a link to a missing file creates that file), always
// with O_CREAT, so that the kernel's guards on files planted in sticky
// folders hold too. They take only a regular file or a new name: anything
// else is refused with "Not a regular file" ("Is a directory" for a folder)
// before it is opened, a file the caller may not write with "Access
// denied". When a save fails, a file that it made is removed again, also one
// made through a link.

// Writes `bytes` at the start of the file without truncating it; an existing
// file keeps what could be written, its length and its mode. A missing file
// is created for its owner alone (0600 under the umask): its user is the key
// file, which holds the secret.
void writeFileStart(const std::string& path, std::span<const std::uint8_t> bytes);

// Replaces the file's content by `bytes`. A new file is written directly. An
// existing one is replaced by an unnamed file written whole beside the file
// actually opened, given its owner, group, mode, extended attributes (the
// ACL among them) and inode flags, and renamed over that same file, so a
// failure leaves it as it was. Where that would not keep what writing in
// place keeps, or cannot be done (the folder takes no new file or no
// rename, the file has several names or is mounted over its name, no room
// for a second copy), it is written in place, and only once the room for the
// whole new text is known to be there, on a copy-on-write file system and
// for a sparse file too; otherwise "Disk full" with the old text whole.
void replaceFile(const std::string& path, std::string_view bytes);

} // namespace morvek
