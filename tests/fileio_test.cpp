#include "errors/errors.h"
#include "fileio/file_io.h"
#include "tests/file_system_helpers.h"
#include "tests/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace morvek {
namespace {

namespace fs = std::filesystem;
using testing_support::bindSocket;
using testing_support::FileSizeLimit;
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
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

// A save killed mid-way, while it writes, leaves the old file whole and no
// temporary file.
TEST_F(FileIoTest, KilledSaveLeavesNoTemporaryFile) {
    constexpr std::size_t kSize = std::size_t{32} << 20;
    const std::string p = path("c.cif");
    const std::string old(4096, 'O');
    const std::string text(kSize, 'N');
    put(p, old);
    for (int round = 0; round < 10; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                replaceFile(p, text);
            } catch (...) {
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round * 2));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(entries(), std::vector<std::string>{"c.cif"}) << "round " << round;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(get(p), old) << "round " << round;
        }
        put(p, old);
    }
}

} // namespace
} // namespace morvek
