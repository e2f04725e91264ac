#include "errors/errors.h"
#include "fileio/file_io.h"
#include "tests/file_system_helpers.h"
#include "tests/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <linux/fs.h>
#include <memory>
#include <random>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace morvek {
namespace {

namespace fs = std::filesystem;
using testing_support::bindSocket;
using testing_support::FileSizeLimit;
using testing_support::KernelSetting;
using testing_support::LoopFileSystem;
using testing_support::SmallFileSystem;
using testing_support::Unprivileged;

std::string inOutMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const InOutError& e) {
        return e.what();
    }
    ADD_FAILURE() << "expected InOutError, nothing raised";
    return {};
}

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "morvek-fileio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static void put(const std::string& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good());
    }

    static std::string get(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }

    std::vector<std::string> entries() const { return entriesOf(dir_); }

    static std::vector<std::string> entriesOf(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(FileIoTest, RegularFileUpToTheCap) {
    put(path("at-cap"), std::string(16, 'A'));
    put(path("empty"), "");
    EXPECT_EQ(readRegularFile(path("at-cap"), 16), std::string(16, 'A'));
    EXPECT_EQ(readRegularFile(path("empty"), 16), "");
}

TEST_F(FileIoTest, RefusedBeforeReading) {
    put(path("above-cap"), std::string(17, 'A'));
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> rows{
        {path("missing"), "File not found"},
        {path("above-cap"), "File larger than 16 bytes"},
        {path("folder"), "Is a directory"},
        {path("fifo"), "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {path("above-cap") + "/below", "Path not found"}};
    for (const auto& row : rows) {
        EXPECT_EQ(inOutMessage([&] { readRegularFile(row.first, 16); }),
                  row.second + ": " + row.first);
    }
}

// /proc files are regular files that give more than the size they report,
// as a file that grows while it is read does.
TEST_F(FileIoTest, StopsAtTheCapWhenTheFileGrows) {
    const std::string p = "/proc/self/maps";
    EXPECT_EQ(inOutMessage([&] { readRegularFile(p, 16); }), "File larger than 16 bytes: " + p);
    EXPECT_GT(readRegularFile(p, std::size_t{1} << 20).size(), 16u);
}

TEST(SizeText, NamesTheCap) {
    EXPECT_EQ(sizeText(std::size_t{1} << 20), "1 MiB");
    EXPECT_EQ(sizeText(std::size_t{4} << 20), "4 MiB");
    EXPECT_EQ(sizeText(1536 * 1024), "1536 KiB");
    EXPECT_EQ(sizeText(512 * 1024), "512 KiB");
    EXPECT_EQ(sizeText(100), "100 bytes");
    EXPECT_EQ(sizeText(1), "1 byte");
}

TEST_F(FileIoTest, ReplaceLeavesOnlyTheNewFile) {
    put(path("c.cif"), "OLD TEXT, LONGER THAN THE NEW");
    ASSERT_EQ(::chmod(path("c.cif").c_str(), 0640), 0);
    replaceFile(path("c.cif"), "NEW");
    replaceFile(path("d.cif"), "MADE");
    EXPECT_EQ(get(path("c.cif")), "NEW");
    EXPECT_EQ(get(path("d.cif")), "MADE");
    EXPECT_EQ(fs::status(path("c.cif")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), (std::vector<std::string>{"c.cif", "d.cif"}));
}

TEST_F(FileIoTest, ReplaceThroughALinkKeepsTheLink) {
    put(path("target.cif"), "OLD");
    fs::create_symlink(path("target.cif"), path("link.cif"));
    replaceFile(path("link.cif"), "NEW");
    EXPECT_TRUE(fs::is_symlink(path("link.cif")));
    EXPECT_EQ(get(path("target.cif")), "NEW");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.cif", "target.cif"}));
}

TEST_F(FileIoTest, ReplaceRefusesAFolder) {
    fs::create_directory(path("c.cif"));
    EXPECT_EQ(inOutMessage([&] { replaceFile(path("c.cif"), "NEW"); }),
              "Is a directory: " + path("c.cif"));
    EXPECT_EQ(inOutMessage([&] { replaceFile(path("none/c.cif"), "NEW"); }),
              "Path not found: " + path("none/c.cif"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"c.cif"}));
}

// The two saves: the cipher text's, which replaces the whole file, and the
// key's, which writes at the start of the file and keeps its length.
struct Save {
    const char* name;
    void (*save)(const std::string&, std::string_view);
    bool keepsLength;
};

void keySave(const std::string& path, std::string_view bytes) {
    writeFileStart(path, std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

const Save kSaves[] = {{"cipher-text save", replaceFile, false}, {"key save", keySave, true}};

std::string savedOver(const Save& save, const std::string& old, const std::string& bytes) {
    if (!save.keepsLength || bytes.size() >= old.size()) {
        return bytes;
    }
    return bytes + old.substr(bytes.size());
}

constexpr uid_t kOtherUser = 1002;
constexpr gid_t kOtherGroup = 1003;

bool isRoot() {
    return ::geteuid() == 0;
}

// A link at `link` to `target`, owned by `owner` as if that user had made it.
void plantLink(const std::string& target, const std::string& link, uid_t owner) {
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

int protectedSymlinks() {
    std::ifstream in("/proc/sys/fs/protected_symlinks");
    int value = 0;
    in >> value;
    return value;
}

// Another user's link in a sticky world-writable folder: the kernel refuses
// to follow it, and so does every save, for root as for a plain user.
TEST_F(FileIoTest, SaveThroughAPlantedLinkIsRefused) {
    if (protectedSymlinks() != 1) {
        GTEST_SKIP() << "fs.protected_symlinks is off here; the kernel follows any link";
    }
    if (!isRoot()) {
        GTEST_SKIP() << "planting another user's link needs root (lchown)";
    }
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string shared = path("shared");
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    for (const uid_t saver : {uid_t{0}, Unprivileged::kNobody}) {
        for (const Save& save : kSaves) {
            SCOPED_TRACE(std::string(save.name) + " by uid " + std::to_string(saver));
            const std::string precious = path("precious");
            const std::string link = shared + "/out.cif";
            put(precious, "PRECIOUS TEXT");
            ASSERT_EQ(::chown(precious.c_str(), saver, saver), 0);
            plantLink(precious, link, kOtherUser);
            {
                const Unprivileged user(saver, saver);
                ASSERT_TRUE(user.ok());
                EXPECT_EQ(inOutMessage([&] { save.save(link, "CIPHER"); }),
                          "Access denied: " + link);
            }
            EXPECT_EQ(get(precious), "PRECIOUS TEXT");
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(entriesOf(shared), std::vector<std::string>{"out.cif"});
            fs::remove(link);
        }
    }
}

// A link the saver may follow: the file it names takes the text and the link
// stays; a link to a missing file makes that file, in both saves alike.
TEST_F(FileIoTest, SaveThroughALinkWritesItsTarget) {
    fs::create_directory(path("elsewhere"));
    for (const Save& save : kSaves) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(save.name) + (dangling ? ", dangling link" : ", link"));
            const std::string target = path("elsewhere/target");
            const std::string link = path("link.cif");
            const std::string old = "OLD TEXT, LONGER";
            if (!dangling) {
                put(target, old);
            }
            fs::create_symlink(target, link);
            save.save(link, "NEW");
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(get(target), dangling ? "NEW" : savedOver(save, old, "NEW"));
            EXPECT_EQ(entries(), (std::vector<std::string>{"elsewhere", "link.cif"}));
            EXPECT_EQ(entriesOf(path("elsewhere")), std::vector<std::string>{"target"});
            fs::remove(link);
            fs::remove(target);
        }
    }
}

// Only a regular file or a new name is saved to; the name is looked at
// before it is opened, so nothing is written to a device or a FIFO. Root
// gets a null device of its own: a save that went wrong could replace the
// system's.
TEST_F(FileIoTest, SavesRefuseWhatIsNoRegularFile) {
    std::string device = "/dev/null";
    if (isRoot()) {
        device = path("null");
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    fs::create_symlink(path("fifo"), path("to-fifo"));
    fs::create_symlink(device, path("to-device"));
    fs::create_symlink(path("folder"), path("to-folder"));
    const int socket = bindSocket(path("socket"));
    ASSERT_GE(socket, 0);
    struct stat deviceBefore {};
    ASSERT_EQ(::stat(device.c_str(), &deviceBefore), 0);
    const std::vector<std::string> before = entries();
    const std::vector<std::pair<std::string, std::string>> rows{
        {path("fifo"), "Not a regular file"},   {path("to-fifo"), "Not a regular file"},
        {device, "Not a regular file"},         {path("to-device"), "Not a regular file"},
        {path("socket"), "Not a regular file"}, {path("folder"), "Is a directory"},
        {path("to-folder"), "Is a directory"},
    };
    for (const Save& save : kSaves) {
        for (const auto& row : rows) {
            EXPECT_EQ(inOutMessage([&] { save.save(row.first, "NEW"); }),
                      row.second + ": " + row.first)
                << save.name;
        }
    }
    ::close(socket);
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    struct stat deviceAfter {};
    ASSERT_EQ(::stat(device.c_str(), &deviceAfter), 0);
    EXPECT_EQ(deviceAfter.st_ino, deviceBefore.st_ino);
    EXPECT_TRUE(S_ISCHR(deviceAfter.st_mode));
}

// One's own write-protected file is not one's to write, for either save.
TEST_F(FileIoTest, SavesRefuseAWriteProtectedFile) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    const std::string p = path("c.cif");
    put(p, "OLD TEXT");
    ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
    if (isRoot()) {
        ASSERT_EQ(::chown(p.c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
    }
    const Unprivileged user;
    if (!user.ok()) {
        GTEST_SKIP() << "root here cannot act as another user (seteuid refused)";
    }
    for (const Save& save : kSaves) {
        EXPECT_EQ(inOutMessage([&] { save.save(p, "NEW"); }), "Access denied: " + p) << save.name;
    }
    EXPECT_EQ(get(p), "OLD TEXT");
    EXPECT_EQ(entries(), std::vector<std::string>{"c.cif"});
}

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

Ownership ownershipOf(const std::string& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0);
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// The replacing file keeps who owns the old one: a group member's save of a
// shared file, root's save of a user's private file.
TEST_F(FileIoTest, CipherSaveKeepsOwnerAndGroup) {
    if (!isRoot()) {
        GTEST_SKIP() << "files of other users need root to make";
    }
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    struct Row {
        const char* what;
        Ownership file;
        uid_t saverUid;
        gid_t saverGid;
    };
    const Row rows[] = {
        {"group member over a shared 0660 file",
         {kOtherUser, kOtherGroup, 0660},
         Unprivileged::kNobody,
         kOtherGroup},
        {"root over a user's 0600 file",
         {Unprivileged::kNobody, Unprivileged::kNobody, 0600},
         0,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string p = path("c.cif");
        put(p, "OLD TEXT, LONGER THAN THE NEW");
        ASSERT_EQ(::chown(p.c_str(), row.file.owner, row.file.group), 0);
        ASSERT_EQ(::chmod(p.c_str(), row.file.mode), 0);
        {
            const Unprivileged user(row.saverUid, row.saverGid);
            ASSERT_TRUE(user.ok());
            replaceFile(p, "NEW");
        }
        EXPECT_EQ(get(p), "NEW");
        const Ownership now = ownershipOf(p);
        EXPECT_EQ(now.owner, row.file.owner);
        EXPECT_EQ(now.group, row.file.group);
        EXPECT_EQ(now.mode, row.file.mode);
        EXPECT_EQ(entries(), std::vector<std::string>{"c.cif"});
        fs::remove(p);
    }
}

// Written in place where the folder takes no new file, longer or shorter.
TEST_F(FileIoTest, CipherSaveInPlace) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string p = path("c.cif");
    for (const std::string& text : {std::string(5000, 'L'), std::string("SHORT")}) {
        put(p, std::string(1000, 'O'));
        ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
        {
            const Unprivileged user;
            if (!user.ok()) {
                GTEST_SKIP() << "root here cannot act as another user (seteuid refused)";
            }
            replaceFile(p, text);
        }
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        EXPECT_EQ(get(p), text);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"c.cif"});
}

// A save that cannot have the room for its text leaves the old text whole,
// written beside the file or in place.
TEST_F(FileIoTest, FullDiskKeepsTheOldText) {
    const std::string old(30000, 'O');
    const std::string text(40000, 'N');
    struct Row {
        const char* what;
        bool inPlace;
        bool sizeLimit; // a size limit in place of a full small disk
        const char* message;
    };
    const Row rows[] = {
        {"in place, size limit", true, true, "File too large"},
        {"beside the file, size limit", false, true, "File too large"},
        {"beside the file", false, false, "Disk full"},
        {"in place", true, false, "Disk full"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SmallFileSystem disk(64);
        if (!row.sizeLimit && !disk.ok()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        }
        const std::string folder = row.sizeLimit ? path("folder") : disk.path() + "/folder";
        const std::string p = folder + "/c.cif";
        fs::create_directory(folder);
        put(p, old);
        ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
        if (!row.sizeLimit) {
            disk.fill();
        }
        ASSERT_EQ(::chmod(folder.c_str(), row.inPlace ? 0555 : 0777), 0);
        {
            const FileSizeLimit limit(row.sizeLimit ? 32768 : RLIM_INFINITY);
            ASSERT_TRUE(limit.ok());
            const Unprivileged user;
            ASSERT_TRUE(user.ok());
            EXPECT_EQ(inOutMessage([&] { replaceFile(p, text); }),
                      std::string(row.message) + ": " + p);
        }
        EXPECT_EQ(get(p), old);
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"c.cif"});
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        fs::remove_all(folder);
    }
}

// The temporary file adds nothing to the name: a name of the longest legal
// length saves, over a file and as a new one, in both saves.
TEST_F(FileIoTest, LongestNameSaves) {
    for (const Save& save : kSaves) {
        SCOPED_TRACE(save.name);
        const std::string name(255, 'c');
        save.save(path(name), "MADE");
        save.save(path(name), "NEW");
        EXPECT_EQ(get(path(name)), savedOver(save, "MADE", "NEW"));
        EXPECT_EQ(entries(), std::vector<std::string>{name});
        fs::remove(path(name));
    }
}

// A save killed at any moment leaves the old text or the new one whole. The
// one name it can leave is its temporary one, killed between linking that
// in and the rename; that file then holds the whole new text, and the file
// the old one.
TEST_F(FileIoTest, KilledSaveLeavesNoTemporaryFile) {
    // On the disk, where the sync takes most of a save, and in memory, where
    // the write does.
    std::vector<fs::path> folders{dir_};
    std::string pattern = "/dev/shm/morvek-fileio-XXXXXX";
    if (fs::is_directory("/dev/shm") && ::mkdtemp(pattern.data()) != nullptr) {
        folders.emplace_back(pattern);
    }
    const std::string old(4096, 'O');
    const std::string text(std::size_t{1} << 20, 'N');
    const std::regex temporaryName(R"(\.~[0-9a-z]{10})");
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        const std::string p = (folder / "c.cif").string();
        // How long a save in a child takes here, fork included, so that the
        // kills spread over all of it.
        const auto saveInAChild = [&] {
            const pid_t child = ::fork();
            if (child == 0) {
                try {
                    replaceFile(p, text);
                } catch (...) {
                }
                ::_exit(0);
            }
            return child;
        };
        auto took = std::chrono::microseconds::max();
        for (int i = 0; i < 3; ++i) {
            put(p, old);
            const auto start = std::chrono::steady_clock::now();
            const pid_t child = saveInAChild();
            ASSERT_GT(child, 0);
            ASSERT_EQ(::waitpid(child, nullptr, 0), child);
            took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - start));
        }
        std::mt19937 random(18);
        std::uniform_int_distribution<long> delay(0, took.count());
        for (int round = 0; round < 60; ++round) {
            put(p, old);
            const pid_t child = saveInAChild();
            ASSERT_GT(child, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            ::kill(child, SIGKILL);
            ASSERT_EQ(::waitpid(child, nullptr, 0), child);
            const std::string now = get(p);
            EXPECT_TRUE(now == old || now == text) << "round " << round << ": " << now.size();
            for (const std::string& name : entriesOf(folder)) {
                if (name == "c.cif") {
                    continue;
                }
                const std::string leftover = get((folder / name).string());
                EXPECT_TRUE(std::regex_match(name, temporaryName))
                    << "round " << round << ": " << name;
                EXPECT_TRUE(leftover == text) << "round " << round << ": " << name << " holds "
                                              << leftover.size() << " bytes";
                EXPECT_TRUE(now == old) << "round " << round << ": the file holds the new text";
                fs::remove(folder / name);
            }
        }
    }
    if (folders.size() > 1) {
        fs::remove_all(folders.back());
    }
}

ino_t inodeOf(const std::string& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
    return info.st_ino;
}

bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// Debian ships fs.protected_regular on: the kernel refuses an O_CREAT open
// of another user's file in a sticky shared folder. Every open of a save
// carries O_CREAT, so a file planted there under a name anyone can guess
// never receives a key or a text, for root as for a plain user. 2 guards
// group-writable sticky folders as well.
TEST_F(FileIoTest, SaveToAFilePlantedInAStickyFolderIsRefused) {
    if (!isRoot()) {
        GTEST_SKIP() << "planting another user's file and setting fs.protected_regular need root";
    }
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string shared = path("shared");
    const std::pair<const char*, mode_t> rows[] = {{"1", 01777}, {"2", 01777}, {"2", 01770}};
    for (const auto& [level, folderMode] : rows) {
        const KernelSetting guard("fs/protected_regular", level);
        if (!guard.ok()) {
            GTEST_SKIP() << "fs.protected_regular cannot be set here";
        }
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), 0, kOtherGroup), 0);
        ASSERT_EQ(::chmod(shared.c_str(), folderMode), 0);
        for (const uid_t saver : {uid_t{0}, Unprivileged::kNobody}) {
            for (const Save& save : kSaves) {
                SCOPED_TRACE(std::string(save.name) + " by uid " + std::to_string(saver) +
                             ", protection " + level + ", folder " + std::to_string(folderMode));
                const std::string planted = shared + "/010126.key";
                put(planted, "PLANTED");
                ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
                ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
                const std::string own = shared + "/own.cif";
                put(own, "OWN OLD");
                ASSERT_EQ(::chown(own.c_str(), saver, saver), 0);
                {
                    const Unprivileged user(saver, kOtherGroup);
                    ASSERT_TRUE(user.ok());
                    EXPECT_EQ(inOutMessage([&] { save.save(planted, "SECRET KEY"); }),
                              "Access denied: " + planted);
                    save.save(own, "NEW");
                }
                EXPECT_EQ(get(planted), "PLANTED");
                EXPECT_EQ(get(own), savedOver(save, "OWN OLD", "NEW"));
                EXPECT_EQ(entriesOf(shared), (std::vector<std::string>{"010126.key", "own.cif"}));
                fs::remove(planted);
                fs::remove(own);
            }
        }
        fs::remove(shared);
    }
}

// Inode flags, of a file or a folder; -1 where the file system keeps none.
int inodeFlags(const std::string& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        flags = -1;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return flags;
}

bool setInodeFlags(const std::string& p, int flags) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

// The replacing file gets the old one's access ACL and its other extended
// attributes, and not the folder's default ACL: getfacl prints what it
// printed before, a named user's deny entry and the mask included.
TEST_F(FileIoTest, CipherSaveKeepsTheAclAndAttributes) {
    if (!runs("command -v setfacl") || !runs("command -v getfacl")) {
        GTEST_SKIP() << "setfacl and getfacl are missing (Debian's acl; scripts/setup.sh)";
    }
    const std::string withAcl = path("acl.cif");
    const std::string without = path("plain.cif");
    put(withAcl, "OLD TEXT, LONGER THAN THE NEW");
    put(without, "OLD TEXT, LONGER THAN THE NEW");
    ASSERT_EQ(::chmod(withAcl.c_str(), 0640), 0);
    if (!runs("setfacl -m u:" + std::to_string(kOtherUser) + ":---,g::r--,m::rw- " + withAcl)) {
        GTEST_SKIP() << "the file system of " << dir_ << " keeps no ACLs";
    }
    ASSERT_EQ(::setxattr(withAcl.c_str(), "user.morvek", "kept", 4, 0), 0);
    // An inode flag too, where the file system keeps them.
    const int flags = inodeFlags(withAcl);
    const bool flagged = flags >= 0 && setInodeFlags(withAcl, flags | FS_NODUMP_FL);
    ASSERT_TRUE(runs("setfacl -d -m u:" + std::to_string(kOtherUser) + ":rwx " + dir_.string()));
    for (const std::string& p : {withAcl, without}) {
        SCOPED_TRACE(p);
        const std::string before = outputOf("getfacl -n -p " + p + " 2>&1");
        ASSERT_NE(before.find("# owner"), std::string::npos) << before;
        const ino_t inode = inodeOf(p);
        replaceFile(p, "NEW");
        EXPECT_EQ(get(p), "NEW");
        EXPECT_NE(inodeOf(p), inode) << "written in place, not beside";
        EXPECT_EQ(outputOf("getfacl -n -p " + p + " 2>&1"), before);
    }
    char value[16] = {};
    EXPECT_EQ(::getxattr(withAcl.c_str(), "user.morvek", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_EQ(::getxattr(without.c_str(), "user.morvek", value, sizeof value), -1);
    if (flagged) {
        EXPECT_EQ(inodeFlags(withAcl), flags | FS_NODUMP_FL);
        EXPECT_EQ(inodeFlags(without), flags);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"acl.cif", "plain.cif"}));
}

// Where renaming a new file over the old one would not do what a save in
// place does, the save writes in place: both names of a file with two stay
// in step, an append-only folder keeps no stray name, a file mounted over
// its name and a disk too full for a second copy still take the text.
TEST_F(FileIoTest, CipherSaveInPlaceWhereARenameWouldNotDo) {
    if (!isRoot()) {
        GTEST_SKIP() << "append-only folders, mounts, small disks and file capabilities need root";
    }
    enum class Case { SecondName, AppendOnlyFolder, MountedFile, FullDisk, Capability };
    const std::pair<Case, const char*> rows[] = {
        {Case::SecondName, "a second name"},
        {Case::AppendOnlyFolder, "an append-only folder"},
        {Case::MountedFile, "a file mounted over its name"},
        {Case::FullDisk, "a full disk whose folder takes new files"},
        {Case::Capability, "a file capability the saver may not set"},
    };
    const std::string old(30000, 'O');
    const std::string text(20000, 'N');
    for (const auto& [which, what] : rows) {
        SCOPED_TRACE(what);
        const SmallFileSystem disk(256);
        ASSERT_TRUE(disk.ok());
        const std::string folder = disk.path() + "/folder";
        const std::string p = folder + "/c.cif";
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        put(p, old);
        std::vector<std::string> names{"c.cif"};
        uid_t saver = 0;
        std::string mountedFrom;
        switch (which) {
        case Case::SecondName:
            fs::create_hard_link(p, folder + "/other.cif");
            names.push_back("other.cif");
            break;
        case Case::AppendOnlyFolder:
            // Lets a name be made but none renamed over or removed.
            if (!setInodeFlags(folder, FS_APPEND_FL)) {
                GTEST_SKIP() << "this kernel's tmpfs takes no append-only flag";
            }
            break;
        case Case::MountedFile:
            mountedFrom = disk.path() + "/source.cif";
            put(mountedFrom, old);
            ASSERT_EQ(::mount(mountedFrom.c_str(), p.c_str(), nullptr, MS_BIND, nullptr), 0);
            break;
        case Case::FullDisk:
            disk.fill();
            break;
        case Case::Capability: {
            // Owner first: a change of owner takes the capability away.
            ASSERT_EQ(::chown(p.c_str(), Unprivileged::kNobody, Unprivileged::kNobody), 0);
            vfs_cap_data capability{};
            capability.magic_etc = VFS_CAP_REVISION_2;
            capability.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
            ASSERT_EQ(
                ::setxattr(p.c_str(), "security.capability", &capability, sizeof capability, 0), 0);
            saver = Unprivileged::kNobody;
            break;
        }
        }
        const ino_t inode = inodeOf(p);
        {
            const Unprivileged user(saver, saver);
            ASSERT_TRUE(user.ok());
            replaceFile(p, text);
        }
        EXPECT_EQ(get(p), text);
        EXPECT_EQ(inodeOf(p), inode) << "not written in place";
        if (which == Case::SecondName) {
            EXPECT_EQ(get(folder + "/other.cif"), text);
        }
        if (which == Case::MountedFile) {
            EXPECT_EQ(::umount2(p.c_str(), 0), 0);
            EXPECT_EQ(get(mountedFrom), text);
            EXPECT_EQ(get(p), old);
        }
        if (which == Case::AppendOnlyFolder) {
            EXPECT_TRUE(setInodeFlags(folder, 0));
        }
        EXPECT_EQ(entriesOf(folder), names);
    }
}

// Where the file system copies on write (btrfs) or the old file has holes,
// overwriting in place takes new room; a save that cannot be sure of it is
// refused before the old text is touched. Saved by nobody over another
// user's file in a folder nobody may not write, which is the in-place path.
TEST_F(FileIoTest, InPlaceSaveWithoutRoomToOverwriteKeepsTheOldText) {
    if (!isRoot()) {
        GTEST_SKIP() << "small disks and files of other users need root";
    }
    enum class Case { SparseOnTmpfs, Btrfs };
    for (const Case which : {Case::SparseOnTmpfs, Case::Btrfs}) {
        const bool btrfs = which == Case::Btrfs;
        SCOPED_TRACE(btrfs ? "btrfs with 200 KiB free" : "a sparse file on a full tmpfs");
        std::unique_ptr<LoopFileSystem> loop;
        std::unique_ptr<SmallFileSystem> small;
        std::string root;
        if (btrfs) {
            loop = std::make_unique<LoopFileSystem>("btrfs", 256);
            if (!loop->ok()) {
                GTEST_SKIP() << "no btrfs here: " << loop->why();
            }
            root = loop->path();
        } else {
            small = std::make_unique<SmallFileSystem>(256);
            ASSERT_TRUE(small->ok());
            root = small->path();
        }
        const std::string folder = root + "/team";
        const std::string p = folder + "/c.cif";
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        std::string old;
        if (btrfs) {
            old.assign(1000000, 'O');
            put(p, old);
        } else {
            old = "HEAD" + std::string(999992, '\0') + "TAIL";
            put(p, "");
            std::fstream out(p, std::ios::in | std::ios::out | std::ios::binary);
            out << "HEAD";
            out.seekp(999996);
            out << "TAIL";
        }
        ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
        ::sync();
        if (btrfs) {
            const std::string filler = root + "/filler";
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            struct statvfs room {};
            ASSERT_EQ(::fstatvfs(fd, &room), 0);
            const off_t free = static_cast<off_t>(room.f_bavail * room.f_frsize);
            ASSERT_EQ(::posix_fallocate(fd, 0, free - 200 * 1024), 0);
            ::fsync(fd);
            ::close(fd);
            ::sync();
        } else {
            small->fill();
        }
        {
            const Unprivileged user;
            ASSERT_TRUE(user.ok());
            EXPECT_EQ(inOutMessage([&] { replaceFile(p, std::string(500000, 'N')); }),
                      "Disk full: " + p);
            EXPECT_TRUE(get(p) == old) << "the old text is lost";
            if (btrfs) {
                // What fits is still saved.
                replaceFile(p, std::string(100000, 'N'));
                EXPECT_EQ(get(p), std::string(100000, 'N'));
            }
        }
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"c.cif"});
    }
}

// A new key file is its owner's alone; an existing one keeps its mode, and
// a new cipher-text file, which holds no secret, gets the usual default.
TEST_F(FileIoTest, NewKeyFileIsItsOwnersAlone) {
    const mode_t mask = ::umask(022);
    put(path("old.key"), "OLD KEY");
    ASSERT_EQ(::chmod(path("old.key").c_str(), 0644), 0);
    keySave(path("new.key"), "KEY");
    keySave(path("old.key"), "KEY");
    replaceFile(path("new.cif"), "TEXT");
    ::umask(mask);
    EXPECT_EQ(ownershipOf(path("new.key")).mode, 0600u);
    EXPECT_EQ(ownershipOf(path("old.key")).mode, 0644u);
    EXPECT_EQ(ownershipOf(path("new.cif")).mode, 0644u);
}

// A save that fails removes the file it made, through a link to a missing
// file too, and the link stays.
TEST_F(FileIoTest, FailedSaveThroughADanglingLinkRemovesTheFileItMade) {
    const SmallFileSystem disk(64);
    if (!disk.ok()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    }
    const std::string target = disk.path() + "/target.cif";
    const std::string link = path("link.cif");
    fs::create_symlink(target, link);
    disk.fill();
    for (const Save& save : kSaves) {
        SCOPED_TRACE(save.name);
        EXPECT_EQ(inOutMessage([&] { save.save(link, std::string(40000, 'N')); }),
                  "Disk full: " + link);
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(entriesOf(disk.path()), std::vector<std::string>{".filler"});
    }
}

// The name is looked at before it is opened, so a FIFO with a reader (which
// an open for writing would reach) and a device are never opened at all.
TEST_F(FileIoTest, SavesNeverOpenAFifoOrADevice) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::vector<std::string> watched{fifo};
    if (isRoot()) {
        const std::string device = path("null");
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        watched.push_back(device);
    }
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    std::vector<std::string> names;
    for (const std::string& p : watched) {
        ASSERT_GE(::inotify_add_watch(events, p.c_str(), IN_OPEN), 0);
        fs::create_symlink(p, p + ".link");
        names.push_back(p);
        names.push_back(p + ".link");
    }
    for (const Save& save : kSaves) {
        for (const std::string& name : names) {
            EXPECT_EQ(inOutMessage([&] { save.save(name, "NEW"); }), "Not a regular file: " + name)
                << save.name;
        }
    }
    char buffer[4096];
    EXPECT_LT(::read(events, buffer, sizeof buffer), 0) << "a save opened a FIFO or a device";
    ::close(events);
    ::close(reader);
}

} // namespace
} // namespace morvek
