#pragma once

// Qt-free, for the GoogleTest and the Qt Test programs alike: disks that
// fill up and special files, for the loads' and saves' refusals.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace morvek::testing_support {

// Lowers the file size limit so that writes beyond it fail as on a full disk;
// the signal that would end the process is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// A socket file at `path`, bound; -1 if none could be made.
inline int bindSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A small tmpfs of its own, for a real full disk; ok() is false where this
// process may not mount one (no root).
class SmallFileSystem {
public:
    explicit SmallFileSystem(unsigned kibibytes) {
        std::string pattern = "/tmp/morvek-small-fs-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0777";
        mounted_ = ::mount("morvek-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
        if (!path_.empty()) {
            ::rmdir(path_.c_str());
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool ok() const { return mounted_; }
    const std::string& path() const { return path_; }

    // Takes every free block, so that the next one wanted gives ENOSPC.
    void fill() const {
        const std::string filler = path_ + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        static const char block[4096] = {};
        std::size_t want = sizeof block;
        while (fd >= 0 && want > 0) {
            const ssize_t n = ::write(fd, block, want);
            if (n <= 0) {
                want /= 2;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

private:
    std::string path_;
    bool mounted_ = false;
};

// A kernel setting under /proc/sys, set for a while and put back; ok() is
// false where this process may not write it. Held locked meanwhile, so that
// tests run side by side do not put back each other's values.
class KernelSetting {
public:
    KernelSetting(const std::string& name, const std::string& value)
        : path_("/proc/sys/" + name), lock_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
            return;
        }
        std::ifstream in(path_);
        std::getline(in, old_);
        ok_ = in.good() && write(value);
    }
    ~KernelSetting() {
        if (ok_) {
            write(old_);
        }
        if (lock_ >= 0) {
            ::close(lock_);
        }
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    bool ok() const { return ok_; }

private:
    bool write(const std::string& value) const {
        std::ofstream out(path_);
        out << value << '\n';
        out.flush();
        return out.good();
    }
    std::string path_;
    int lock_;
    std::string old_;
    bool ok_ = false;
};

// A file system of `type` in an image of `mebibytes` on a loop device,
// mounted in a folder of its own; why() names what was missing where none
// could be had (no mkfs for it, no root, no loop device).
class LoopFileSystem {
public:
    LoopFileSystem(const std::string& type, unsigned mebibytes) {
        std::string pattern = "/tmp/morvek-loop-fs-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            why_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        ::chmod(folder_.c_str(), 0755);
        const std::string image = folder_ + "/image";
        const std::string mounted = folder_ + "/mounted";
        if (::geteuid() != 0) {
            why_ = "mounting needs root";
            return;
        }
        const std::string mkfs = "mkfs." + type;
        if (std::system(("command -v " + mkfs + " >/dev/null").c_str()) != 0) {
            why_ = mkfs + " is missing (scripts/setup.sh installs it)";
            return;
        }
        ::mkdir(mounted.c_str(), 0755);
        const std::string make = "truncate -s " + std::to_string(mebibytes) + "M " + image +
                                 " && " + mkfs + " -q " + image + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            why_ = mkfs + " failed";
            return;
        }
        if (std::system(("mount -o loop " + image + " " + mounted + " 2>/dev/null").c_str()) != 0) {
            why_ = "no loop device could be mounted here";
            return;
        }
        path_ = mounted;
        ::chmod(path_.c_str(), 0755);
    }
    ~LoopFileSystem() {
        if (!path_.empty()) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
        if (!folder_.empty()) {
            [[maybe_unused]] const int removed = std::system(("rm -rf " + folder_).c_str());
        }
    }
    LoopFileSystem(const LoopFileSystem&) = delete;
    LoopFileSystem& operator=(const LoopFileSystem&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    std::string why_;
};

} // namespace morvek::testing_support
