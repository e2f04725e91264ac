#include "keys/key_file.h"

#include "machine/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace morvek {

namespace {

constexpr std::size_t kCardBytes = kSymbolCount;
constexpr char kShortRead[] = "Read beyond end of file";

// Owns one descriptor and closes it on every path out of the caller.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }

    // Gives the descriptor up, so the caller can check its close.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string withName(const std::string& message, const std::string& path) {
    return message + ": " + path;
}

[[noreturn]] void throwErrno(int errnoValue, const std::string& path) {
    throw InOutError(withName(ioErrorMessage(errnoValue), path));
}

// `source` names the file in the messages, or is empty for bare bytes.
TKeyRecord decodeFrom(std::span<const std::uint8_t> bytes, const std::string& source) {
    const std::string what = source.empty() ? "Invalid key file" : "Invalid key file " + source;
    if (bytes.size() < kKeyRecordSize) {
        throw InOutError(source.empty() ? std::string(kShortRead) : withName(kShortRead, source));
    }
    TKeyRecord record{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const std::uint8_t b = bytes[at];
        if (b > kSymbolCount) {
            throw InOutError(what + ": byte " + std::to_string(at) + " is " + std::to_string(b) +
                             ", a key-card byte must be 0 to 31");
        }
        record.KeyCard[k] = b;
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        const std::size_t at = kCardBytes + static_cast<std::size_t>(p - 1);
        const std::uint8_t b = bytes[at];
        if (b >= kDiscCount) {
            throw InOutError(what + ": byte " + std::to_string(at) + " is " + std::to_string(b) +
                             ", a disc byte must be 0 to 4 (discs 1 to 5)");
        }
        record.DiscOrder[p] = b;
    }
    return record;
}

std::string twoDigits(int v) {
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

} // namespace

std::array<std::uint8_t, kKeyRecordSize> encodeKeyRecord(const TKeyRecord& record) {
    std::array<std::uint8_t, kKeyRecordSize> bytes{};
    for (int k = 1; k <= kSymbolCount; ++k) {
        bytes[static_cast<std::size_t>(k - 1)] = record.KeyCard[k];
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        bytes[kCardBytes + static_cast<std::size_t>(p - 1)] = record.DiscOrder[p];
    }
    return bytes;
}

TKeyRecord decodeKeyRecord(std::span<const std::uint8_t> bytes) {
    return decodeFrom(bytes, {});
}

TKeyRecord readKeyFile(const std::string& path) {
    // Read-only: a key file on a read-only medium or without write
    // permission loads all the same. O_NONBLOCK keeps a FIFO chosen in the
    // dialog from hanging the window in open() or read(); it changes
    // nothing for a regular file.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        throwErrno(errno, path);
    }
    // Linux opens a directory for reading without complaint.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throwErrno(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
        throwErrno(EISDIR, path);
    }

    std::array<std::uint8_t, kKeyRecordSize> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno, path);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Nothing was written through this descriptor, so its close cannot lose
    // data; the handle closes it on leaving.
    return decodeFrom(std::span<const std::uint8_t>(bytes.data(), got), path);
}

void writeKeyFile(const std::string& path, const TKeyRecord& record) {
    const auto bytes = encodeKeyRecord(record);

    // Without O_TRUNC an existing file is opened at its start and keeps its
    // length; O_CREAT makes a missing one. One call, so no other program can
    // slip a file in between a test for existence and the open.
    FileHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        const int e = errno;
        // With O_CREAT only the folder can be missing.
        if (e == ENOENT || e == ENOTDIR) {
            throw InOutError(withName("Path not found", path));
        }
        throwErrno(e, path);
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(file.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno, path);
        }
        if (n == 0) {
            throwErrno(ENOSPC, path);
        }
        done += static_cast<std::size_t>(n);
    }

    // A file system that allocates blocks late reports a full disk only on
    // the flush; without it the save could look done and the key be lost.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throwErrno(errno, path);
    }
    if (S_ISREG(info.st_mode) && ::fsync(file.get()) != 0) {
        throwErrno(errno, path);
    }

    // On Linux the descriptor is gone even when close() reports EINTR, and
    // the bytes are already on disk.
    if (::close(file.release()) != 0 && errno != EINTR) {
        throwErrno(errno, path);
    }
}

std::string proposedKeyFileName(int day, int month, int year) {
    checkedRange(day, 1, 31);
    checkedRange(month, 1, 12);
    checkedRange(year, 0, 9999);
    return twoDigits(day) + twoDigits(month) + twoDigits(year % 100) + ".key";
}

std::string ioErrorMessage(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
        return "Path not found";
    case EACCES:
    case EPERM:
    case EROFS:
        return "Access denied";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    case EISDIR:
        return "Is a directory";
    default:
        return std::error_code(errnoValue, std::generic_category()).message();
    }
}

} // namespace morvek
