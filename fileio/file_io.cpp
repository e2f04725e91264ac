#include "fileio/file_io.h"

#include "errors/errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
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

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the file at `path` only while it is still `made`, so a file that
// someone else put there meanwhile stays. Looked at by dev/ino, since the
// descriptor may be gone already.
void removeIfSame(const struct stat& made, const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && sameFile(made, named)) {
        ::unlink(path.c_str());
    }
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

void refuseIfNotRegular(const struct stat& info, const std::string& path) {
    if (S_ISDIR(info.st_mode)) {
        failErrno(EISDIR, path);
    }
    if (!S_ISREG(info.st_mode)) {
        fail(kNotRegular, path);
    }
}

// Opens the named path for writing as the kernel resolves it, so that its
// link protections hold and only what this open reaches is written. Looked
// at first: opening a device can have effects of its own. A missing file is
// made with O_EXCL, so that `created` tells a file this call made.
FileHandle openForSaving(const std::string& path, int access, mode_t mode, bool& created,
                         struct stat& opened) {
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0) {
        refuseIfNotRegular(named, path);
    }
    const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    created = false;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        created = fd >= 0;
        // Made by someone else in between, or a link to a missing file.
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(path.c_str(), flags | O_CREAT, mode);
        }
    }
    FileHandle file(fd);
    if (file.get() < 0) {
        // A FIFO without a reader.
        if (errno == ENXIO) {
            fail(kNotRegular, path);
        }
        failCreating(errno, path);
    }
    // Checked again on what was opened, in case the name changed meanwhile.
    if (::fstat(file.get(), &opened) != 0) {
        failErrno(errno, path);
    }
    refuseIfNotRegular(opened, path);
    return file;
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool sameFileAt(int folder, const std::string& name, const struct stat& opened) {
    struct stat now {};
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened);
}

// The folder that holds the opened file and the file's name in it, found
// from the descriptor: the operator's name may lead there through links.
bool openedFileFolder(int fd, const struct stat& opened, int& folder, std::string& name) {
    char where[PATH_MAX];
    const ssize_t n = ::readlink(descriptorPath(fd).c_str(), where, sizeof where);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof where || where[0] != '/') {
        return false;
    }
    const std::string openedPath(where, static_cast<std::size_t>(n));
    folder = ::open(folderOf(openedPath).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    name = baseOf(openedPath);
    return folder >= 0 && sameFileAt(folder, name, opened);
}

// Short enough that a name at the length limit still has a temporary file.
std::string shortTemporaryName() {
    static std::mt19937_64 generator(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".~";
    std::uint64_t bits = generator();
    for (int i = 0; i < 10; ++i) {
        name += kDigits[bits % 36];
        bits /= 36;
    }
    return name;
}

// The errors by which a folder takes no new file.
bool takesNoNewFile(int errnoValue) {
    return errnoValue == EACCES || errnoValue == EPERM || errnoValue == ENOSPC ||
           errnoValue == EDQUOT;
}

// A new file in `folder`: unnamed where the file system has them, so that a
// save killed mid-way leaves nothing; otherwise under a short new name.
int createTemporary(int folder, std::string& name) {
    name.clear();
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = shortTemporaryName();
        const int made =
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0 || errno != EEXIST) {
            return made;
        }
    }
    errno = EEXIST;
    return -1;
}

// Gives an unnamed file a short name in `folder`.
bool linkIn(int fd, int folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = shortTemporaryName();
        if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), folder, name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Removes a named temporary file on every way out but the rename.
class TemporaryName {
public:
    explicit TemporaryName(int folder) : folder_(folder) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!name.empty()) {
            ::unlinkat(folder_, name.c_str(), 0);
        }
    }
    std::string name;

private:
    int folder_;
};

// Writes the new content into a new file beside the opened one and renames
// it over that same file, so a failure leaves the old file as it was. False,
// with nothing changed, where this cannot be done with the old owner, group
// and mode kept: the caller writes in place then.
bool replaceBeside(int fd, const struct stat& old, std::string_view bytes,
                   const std::string& path) {
    int folderFd = -1;
    std::string name;
    const bool found = openedFileFolder(fd, old, folderFd, name);
    const FileHandle folder(folderFd);
    if (!found) {
        return false;
    }
    TemporaryName temporary(folder.get());
    FileHandle file(createTemporary(folder.get(), temporary.name));
    if (file.get() < 0) {
        if (takesNoNewFile(errno)) {
            return false;
        }
        failErrno(errno, path);
    }
    // Owner first: a change of owner clears the set-id bits of the mode.
    if (::fchown(file.get(), old.st_uid, old.st_gid) != 0) {
        if (errno == EPERM) {
            return false;
        }
        failErrno(errno, path);
    }
    if (::fchmod(file.get(), old.st_mode & 07777) != 0) {
        failErrno(errno, path);
    }
    writeAll(file.get(), asBytes(bytes), -1, path);
    if (::fsync(file.get()) != 0) {
        failErrno(errno, path);
    }
    if (!sameFileAt(folder.get(), name, old)) {
        return false;
    }
    // Linked in only now, so that a save killed before the rename has no
    // time to leave a name behind.
    if (temporary.name.empty() && !linkIn(file.get(), folder.get(), temporary.name)) {
        return false;
    }
    if (::renameat(folder.get(), temporary.name.c_str(), folder.get(), name.c_str()) != 0) {
        failErrno(errno, path);
    }
    temporary.name.clear();
    return true;
}

// The room for the new length is had before the old text is touched, so a
// full disk leaves the old text whole.
void writeInPlace(FileHandle& file, const struct stat& old, std::string_view bytes,
                  const std::string& path) {
    const auto all = asBytes(bytes);
    const std::size_t oldSize = static_cast<std::size_t>(old.st_size);
    if (all.size() > oldSize) {
        if (::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(all.size())) != 0 &&
            (errno == ENOSPC || errno == EDQUOT)) {
            failErrno(errno, path);
        }
        // The part beyond the old end first, for a file system that reserves
        // nothing or a size limit: where it does not fit, it is cut off again.
        try {
            writeAll(file.get(), all.subspan(oldSize), static_cast<off_t>(oldSize), path);
        } catch (const InOutError&) {
            [[maybe_unused]] const int cut = ::ftruncate(file.get(), static_cast<off_t>(oldSize));
            throw;
        }
    }
    writeAll(file.get(), all.first(std::min(oldSize, all.size())), 0, path);
    if (::ftruncate(file.get(), static_cast<off_t>(all.size())) != 0) {
        failErrno(errno, path);
    }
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
// nothing for a regular file. Checked again on what was opened, in case the
// name changed since it was looked at.
FileHandle openForReading(const std::string& path, struct stat& info) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        failErrno(errno, path);
    }
    if (::fstat(file.get(), &info) != 0) {
        failErrno(errno, path);
    }
    refuseIfNotRegular(info, path);
    return file;
}

// Looked at before it is opened: opening a device can have effects of its
// own.
struct stat namedRegularFile(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        failErrno(errno, path);
    }
    refuseIfNotRegular(named, path);
    return named;
}

} // namespace

std::string readFileStart(const std::string& path, std::size_t count) {
    namedRegularFile(path);
    struct stat info {};
    const FileHandle file = openForReading(path, info);
    std::string bytes;
    readUpTo(file.get(), count, bytes, path);
    return bytes;
}

std::string readRegularFile(const std::string& path, std::size_t cap) {
    const struct stat named = namedRegularFile(path);
    const std::string tooLarge = "File larger than " + sizeText(cap);
    if (static_cast<std::uintmax_t>(named.st_size) > cap) {
        fail(tooLarge, path);
    }

    struct stat info {};
    const FileHandle file = openForReading(path, info);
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

namespace {

// Writes `bytes` at the start of the opened file; when that fails, a file
// that the save made itself is removed again.
void writeAtStart(FileHandle& file, std::span<const std::uint8_t> bytes, bool created,
                  const struct stat& opened, const std::string& path) {
    try {
        writeAll(file.get(), bytes, 0, path);
        syncAndClose(file, path);
    } catch (const InOutError&) {
        if (created) {
            removeIfSame(opened, path);
        }
        throw;
    }
}

} // namespace

void writeFileStart(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Without O_TRUNC an existing file is opened at its start and keeps its
    // length.
    bool created = false;
    struct stat opened {};
    FileHandle file = openForSaving(path, O_RDWR, 0644, created, opened);
    writeAtStart(file, bytes, created, opened, path);
}

void replaceFile(const std::string& path, std::string_view bytes) {
    bool created = false;
    struct stat opened {};
    FileHandle file = openForSaving(path, O_WRONLY, 0666, created, opened);
    if (created) {
        writeAtStart(file, asBytes(bytes), true, opened, path);
        return;
    }
    if (!replaceBeside(file.get(), opened, bytes, path)) {
        writeInPlace(file, opened, bytes, path);
    }
}

} // namespace morvek
