#include "fileio/file_io.h"
#include "machine/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace morvek {
namespace {

namespace fs = std::filesystem;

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

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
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

} // namespace
} // namespace morvek
