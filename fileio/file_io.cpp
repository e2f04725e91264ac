#include "fileio/file_io.h"

#include "errors/errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <new>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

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

// Writes all of `bytes` at `offset`, or at the file position for -1; 0 or
// the errno value of the failure.
int writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                     : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                                offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, off_t offset, const std::string& path) {
    if (const int error = writeAllAt(fd, bytes, offset); error != 0) {
        failErrno(error, path);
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

// A file that a save made, removed again when the save fails. Found from the
// descriptor, since a link to a missing file makes its target elsewhere, and
// removed only while it is still that file.
class MadeFile {
public:
    MadeFile() = default;
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    ~MadeFile() {
        if (folder_ >= 0) {
            ::close(folder_);
        }
    }

    void remember(int fd, const struct stat& info, const std::string& path) {
        made_ = true;
        info_ = info;
        path_ = path;
        if (!openedFileFolder(fd, info, folder_, name_) && folder_ >= 0) {
            ::close(folder_);
            folder_ = -1;
        }
    }
    bool wasMade() const { return made_; }

    void remove() const {
        if (!made_) {
            return;
        }
        if (folder_ < 0) {
            removeIfSame(info_, path_);
        } else if (sameFileAt(folder_, name_, info_)) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
    }

private:
    bool made_ = false;
    struct stat info_ {};
    int folder_ = -1;
    std::string name_;
    std::string path_;
};

// Opens the named path for writing as the kernel resolves it, so that its
// link protections hold and only what this open reaches is written. Looked
// at first: opening a device or a FIFO can have effects of its own. Every
// open carries O_CREAT, so that the kernel's guards on files and FIFOs
// planted in sticky folders apply as to any program's save.
FileHandle openForSaving(const std::string& path, int access, mode_t mode, MadeFile& made,
                         struct stat& opened) {
    struct stat named {};
    const int looked = ::stat(path.c_str(), &named);
    const bool missing = looked != 0 && errno == ENOENT;
    if (looked == 0) {
        refuseIfNotRegular(named, path);
    }
    const int flags = access | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags | O_EXCL, mode);
    bool created = fd >= 0;
    // An existing file, or a link, which O_EXCL does not follow.
    if (fd < 0 && errno == EEXIST) {
        fd = ::open(path.c_str(), flags, mode);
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
    // Through a link to a missing file the open made the link's target.
    if (!created && missing && opened.st_size == 0 && opened.st_uid == ::geteuid()) {
        created = true;
    }
    if (created) {
        made.remember(file.get(), opened, path);
    }
    return file;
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

// A name list as the xattr calls give it, "a\0b\0"; empty where the file
// system keeps none.
bool attributeNames(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP;
        }
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
}

bool attributeValue(int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            return false;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

// The old file's extended attributes, its access ACL among them, and only
// those: the folder's default ACL gave the new file one of its own.
bool copyAttributes(int from, int to) {
    std::vector<std::string> had;
    std::vector<std::string> has;
    if (!attributeNames(from, had) || !attributeNames(to, has)) {
        return false;
    }
    for (const std::string& name : has) {
        if (std::find(had.begin(), had.end(), name) == had.end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    std::string value;
    for (const std::string& name : had) {
        if (!attributeValue(from, name, value) ||
            ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// The inode flags (no-dump, no-copy-on-write, ...), set while the file is
// still empty, since some take only an empty file.
bool copyInodeFlags(int from, int to) {
    int had = 0;
    if (::ioctl(from, FS_IOC_GETFLAGS, &had) != 0) {
        return true;
    }
    int has = 0;
    if (::ioctl(to, FS_IOC_GETFLAGS, &has) != 0) {
        return false;
    }
    return has == had || (::ioctl(to, FS_IOC_SETFLAGS, &had) == 0 &&
                          ::ioctl(to, FS_IOC_GETFLAGS, &has) == 0 && has == had);
}

// A folder that takes new names but lets none be renamed over or removed.
bool appendOnly(int folder) {
    struct statx info {};
    return ::statx(folder, "", AT_EMPTY_PATH, 0, &info) == 0 &&
           (info.stx_attributes_mask & info.stx_attributes & STATX_ATTR_APPEND) != 0;
}

bool outOfRoom(int errnoValue) {
    return errnoValue == ENOSPC || errnoValue == EDQUOT;
}

// Writes the new content into a new file beside the opened one and renames
// it over that same file, so a failure leaves the old file as it was. False,
// with nothing changed, where that would not keep what a save in place
// keeps (the owner, group, mode, extended attributes and inode flags, every
// name of a file with several), or where the folder takes no new file, the
// new file finds no room or the rename is refused: the caller writes in
// place then.
bool replaceBeside(int fd, const struct stat& old, std::string_view bytes,
                   const std::string& path) {
    if (old.st_nlink > 1) {
        return false;
    }
    int folderFd = -1;
    std::string name;
    const bool found = openedFileFolder(fd, old, folderFd, name);
    const FileHandle folder(folderFd);
    if (!found || appendOnly(folder.get())) {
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
    if (::fchown(file.get(), old.st_uid, old.st_gid) != 0) {
        if (errno == EPERM) {
            return false;
        }
        failErrno(errno, path);
    }
    if (!copyInodeFlags(fd, file.get())) {
        return false;
    }
    if (const int error = writeAllAt(file.get(), asBytes(bytes), -1); error != 0) {
        if (outOfRoom(error)) {
            return false;
        }
        failErrno(error, path);
    }
    // After the write, which takes the set-id bits and file capabilities
    // away again; the mode last, so that it stays the ACL's as before.
    if (!copyAttributes(fd, file.get())) {
        return false;
    }
    if (::fchmod(file.get(), old.st_mode & 07777) != 0) {
        failErrno(errno, path);
    }
    struct stat made {};
    if (::fstat(file.get(), &made) != 0) {
        failErrno(errno, path);
    }
    if (made.st_mode != old.st_mode || made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        return false;
    }
    if (::fsync(file.get()) != 0) {
        if (outOfRoom(errno)) {
            return false;
        }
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
        // A file mounted over its name, or a folder that refuses renames.
        if (errno == EBUSY || errno == EPERM || errno == EACCES) {
            return false;
        }
        failErrno(errno, path);
    }
    temporary.name.clear();
    return true;
}

// Where overwriting a block takes a new one: reserving room beyond the old
// end is not enough there.
bool copiesOnWrite(int fd) {
    constexpr unsigned long kBtrfs = 0x9123683e;
    constexpr unsigned long kBcachefs = 0xca451a4e;
    constexpr unsigned long kZfs = 0x2fc12fc1;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return false;
    }
    const auto type = static_cast<unsigned long>(info.f_type);
    if (type != kBtrfs && type != kBcachefs && type != kZfs) {
        return false;
    }
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_NOCOW_FL) == 0;
}

// Free room for `bytes` in whole blocks, beyond what is reserved already.
bool roomFor(int fd, std::size_t bytes) {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0 || info.f_frsize == 0) {
        return false;
    }
    const std::uintmax_t blocks = (bytes + info.f_frsize - 1) / info.f_frsize;
    return blocks <= info.f_bavail;
}

// The room for the whole new text is had before the old text is touched, so
// a full disk leaves the old text whole: reserved where the file system
// reserves, holes of a sparse file included; where it cannot (copy on write,
// or no reservation for a sparse file's holes) free room for every block
// that is overwritten must be there.
void writeInPlace(FileHandle& file, const struct stat& old, std::string_view bytes,
                  const std::string& path) {
    const auto all = asBytes(bytes);
    const std::size_t oldSize = static_cast<std::size_t>(old.st_size);
    const std::size_t overwritten = std::min(oldSize, all.size());
    bool reserved = all.empty();
    if (!all.empty()) {
        if (::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(all.size())) == 0) {
            reserved = true;
        } else if (outOfRoom(errno)) {
            failErrno(errno, path);
        }
    }
    const bool sparse =
        static_cast<std::uintmax_t>(old.st_blocks) * 512 < static_cast<std::uintmax_t>(old.st_size);
    if (overwritten > 0 && (copiesOnWrite(file.get()) || (!reserved && sparse)) &&
        !roomFor(file.get(), overwritten)) {
        failErrno(ENOSPC, path);
    }
    if (all.size() > oldSize) {
        // The part beyond the old end first, for a file system that reserves
        // nothing or a size limit: where it does not fit, it is cut off again.
        if (const int error =
                writeAllAt(file.get(), all.subspan(oldSize), static_cast<off_t>(oldSize));
            error != 0) {
            [[maybe_unused]] const int cut = ::ftruncate(file.get(), static_cast<off_t>(oldSize));
            failErrno(error, path);
        }
    }
    writeAll(file.get(), all.first(overwritten), 0, path);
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
void writeAtStart(FileHandle& file, std::span<const std::uint8_t> bytes, const MadeFile& made,
                  const std::string& path) {
    try {
        writeAll(file.get(), bytes, 0, path);
        syncAndClose(file, path);
    } catch (const InOutError&) {
        made.remove();
        throw;
    }
}

} // namespace

void writeFileStart(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Without O_TRUNC an existing file is opened at its start and keeps its
    // length and mode. A new one is its owner's alone: its one user is the
    // key file, which holds the secret.
    MadeFile made;
    struct stat opened {};
    FileHandle file = openForSaving(path, O_RDWR, 0600, made, opened);
    writeAtStart(file, bytes, made, path);
}

void replaceFile(const std::string& path, std::string_view bytes) {
    MadeFile made;
    struct stat opened {};
    FileHandle file = openForSaving(path, O_WRONLY, 0666, made, opened);
    if (made.wasMade()) {
        writeAtStart(file, asBytes(bytes), made, path);
        return;
    }
    if (!replaceBeside(file.get(), opened, bytes, path)) {
        writeInPlace(file, opened, bytes, path);
    }
}

} // namespace morvek
