#include "fileio/file_io.h"

#include "machine/errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace morvek {

namespace {

// Owns one descriptor and closes it on every path out of the caller.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&&) = delete;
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

[[noreturn]] void fail(const std::string& message, const std::string& path) {
    throw InOutError(message + ": " + path);
}

[[noreturn]] void failErrno(int errnoValue, const std::string& path) {
    fail(ioErrorMessage(errnoValue), path);
}

// With O_CREAT only the folder can be missing.
[[noreturn]] void failCreating(int errnoValue, const std::string& path) {
    if (errnoValue == ENOENT || errnoValue == ENOTDIR) {
        fail("Path not found", path);
    }
    failErrno(errnoValue, path);
}

constexpr char kNotRegular[] = "Not a regular file";

// Reads until `limit` bytes or the end of the file into `out`, which may
// already hold room for what is expected.
void readUpTo(int fd, std::size_t limit, std::string& out, const std::string& path) {
    std::size_t got = 0;
    if (out.size() < std::min<std::size_t>(limit, 4096)) {
        out.resize(std::min<std::size_t>(limit, 4096));
    }
    while (got < limit) {
        if (got == out.size()) {
            out.resize(std::min(limit, 2 * out.size()));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failErrno(errno, path);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
}

// Writes all of `bytes` at `offset`, or at the file position for -1.
void writeAll(int fd, std::span<const std::uint8_t> bytes, off_t offset, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                     : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                                offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failErrno(errno, path);
        }
        if (n == 0) {
            failErrno(ENOSPC, path);
        }
        done += static_cast<std::size_t>(n);
    }
}

// A file system that allocates blocks late reports a full disk only on the
// flush; without it a save could look done and its content be lost. On
// Linux the descriptor is gone even when close() reports EINTR.
void syncAndClose(FileHandle& file, const std::string& path) {
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        failErrno(errno, path);
    }
    if (S_ISREG(info.st_mode) && ::fsync(file.get()) != 0) {
        failErrno(errno, path);
    }
    if (::close(file.release()) != 0 && errno != EINTR) {
        failErrno(errno, path);
    }
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Removes the file at `path` only while it is still the one `fd` refers to,
// so a file that someone else put there meanwhile stays.
void removeIfSame(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        ::unlink(path.c_str());
    }
}

// The file that a symbolic link names, so that a save replaces the file and
// keeps the link; the path itself for anything else.
std::string resolvedTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new hidden file beside `target` under a name no file has;
// -1 with errno set when the folder takes none.
int createBeside(const std::string& target, std::string& name) {
    static std::mt19937_64 generator(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::string stem = folderOf(target) + "/." + baseOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(generator() % 1'000'000'000) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void writeInPlace(const std::string& target, std::string_view bytes, const std::string& path) {
    FileHandle file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        failCreating(errno, path);
    }
    writeAll(file.get(), asBytes(bytes), -1, path);
    syncAndClose(file, path);
}

} // namespace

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
    case ENOMEM:
        return "Out of memory";
    default:
        return std::error_code(errnoValue, std::generic_category()).message();
    }
}

std::string sizeText(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) {
        return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    }
    if (bytes >= kKiB && bytes % kKiB == 0) {
        return std::to_string(bytes / kKiB) + " KiB";
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

// Opens the file for reading only and tells what was opened. O_NONBLOCK
// keeps a FIFO from hanging the window in open() or read(); it changes
// nothing for a regular file.
FileHandle openForReading(const std::string& path, struct stat& info) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        failErrno(errno, path);
    }
    if (::fstat(file.get(), &info) != 0) {
        failErrno(errno, path);
    }
    return file;
}

} // namespace

std::string readFileStart(const std::string& path, std::size_t count) {
    struct stat info {};
    const FileHandle file = openForReading(path, info);
    // Linux opens a directory for reading without complaint.
    if (S_ISDIR(info.st_mode)) {
        failErrno(EISDIR, path);
    }
    std::string bytes;
    readUpTo(file.get(), count, bytes, path);
    return bytes;
}

std::string readRegularFile(const std::string& path, std::size_t cap) {
    // Looked at before it is opened: opening a device can have effects of
    // its own.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        failErrno(errno, path);
    }
    if (S_ISDIR(named.st_mode)) {
        failErrno(EISDIR, path);
    }
    if (!S_ISREG(named.st_mode)) {
        fail(kNotRegular, path);
    }
    const std::string tooLarge = "File larger than " + sizeText(cap);
    if (static_cast<std::uintmax_t>(named.st_size) > cap) {
        fail(tooLarge, path);
    }

    // Checked again on what was opened, in case the name changed meanwhile.
    struct stat info {};
    const FileHandle file = openForReading(path, info);
    if (!S_ISREG(info.st_mode)) {
        fail(S_ISDIR(info.st_mode) ? ioErrorMessage(EISDIR) : kNotRegular, path);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > cap) {
        fail(tooLarge, path);
    }

    // One byte beyond the cap tells a file that grew while it was read.
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        readUpTo(file.get(), cap + 1, bytes, path);
    } catch (const std::bad_alloc&) {
        failErrno(ENOMEM, path);
    }
    if (bytes.size() > cap) {
        fail(tooLarge, path);
    }
    return bytes;
}

void writeFileStart(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Without O_TRUNC an existing file is opened at its start and keeps its
    // length. A missing one is made with O_EXCL, so that a failed write
    // removes only a file that this call made.
    bool created = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
        // Made by someone else in between, or a link to a missing file.
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
    }
    FileHandle file(fd);
    if (file.get() < 0) {
        failCreating(errno, path);
    }
    try {
        writeAll(file.get(), bytes, 0, path);
        syncAndClose(file, path);
    } catch (const InOutError&) {
        if (created && file.get() >= 0) {
            removeIfSame(file.get(), path);
        }
        throw;
    }
}

void replaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = resolvedTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        failErrno(EISDIR, path);
    }

    std::string temporary;
    FileHandle file(createBeside(target, temporary));
    if (file.get() < 0) {
        const int e = errno;
        if ((e == EACCES || e == EPERM) && exists && S_ISREG(existing.st_mode)) {
            writeInPlace(target, bytes, path);
            return;
        }
        failCreating(e, path);
    }
    try {
        if (exists) {
            // The new file keeps the permissions of the one it replaces.
            ::fchmod(file.get(), existing.st_mode & 07777);
        }
        writeAll(file.get(), asBytes(bytes), -1, path);
        syncAndClose(file, path);
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            failErrno(errno, path);
        }
    } catch (const InOutError&) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace morvek
