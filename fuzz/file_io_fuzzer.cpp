// Arbitrary bytes through the file layer on real files: written, replaced,
// overwritten at the start and read back, under caps of any size, and
// through the text and key files built on it.
//
// Input: a flag byte, the old content's length (two bytes), a count or cap
// (two bytes), then the old content followed by the new one. With the
// in-place flag the replacing saves run where the folder takes no new file,
// as nobody where the fuzzer is root, so that they write in place.

#include "errors/errors.h"
#include "fileio/file_io.h"
#include "fuzz/require.h"
#include "keys/key_file.h"
#include "tests/unprivileged.h"
#include "texts/cipher_text.h"
#include "texts/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

using namespace morvek;

using fuzz::require;

std::span<const std::uint8_t> asBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::size_t sizeOnDisk(const std::string& path) {
    struct stat info {};
    require(::stat(path.c_str(), &info) == 0, "the file is gone");
    return static_cast<std::size_t>(info.st_size);
}

bool refusedAsTooLarge(const std::string& path, std::size_t cap) {
    try {
        readRegularFile(path, cap);
    } catch (const InOutError& e) {
        return std::string_view(e.what()).starts_with("File larger than ");
    }
    return false;
}

std::uintmax_t inodeOf(const std::string& path) {
    struct stat info {};
    require(::stat(path.c_str(), &info) == 0, "the file is gone");
    return info.st_ino;
}

// A fresh folder for each run, in memory where the machine has it, so that
// a run is no disk's sync; removed at the end of the run, since libFuzzer
// ends without the exit handlers.
class RunFolder {
public:
    RunFolder() {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "morvek_file_io_fuzzer.XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "no folder for the run");
        path_ = pattern;
        // Reachable by nobody, for the saves in place.
        require(::chmod(path_.c_str(), 0755) == 0, "the run's folder");
    }
    ~RunFolder() {
        ::chmod(path_.c_str(), 0755);
        std::filesystem::remove_all(path_);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Where the folder takes no new file and, for root, as nobody: the replacing
// saves write in place, which keeps the file itself.
class InPlace {
public:
    InPlace(bool on, const std::string& folder, const std::string& file)
        : on_(on), folder_(folder) {
        if (on_) {
            require(::chmod(file.c_str(), 0666) == 0, "the file for the save in place");
            require(::chmod(folder_.c_str(), 0555) == 0, "the folder for the save in place");
            user_.emplace();
            require(user_->ok(), "acting as nobody");
        }
    }
    ~InPlace() {
        user_.reset();
        if (on_) {
            ::chmod(folder_.c_str(), 0755);
        }
    }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

private:
    bool on_;
    std::string folder_;
    std::optional<testing_support::Unprivileged> user_;
};

constexpr unsigned kOldFile = 1; // the file exists before the replacing save
constexpr unsigned kInPlace = 2; // the replacing saves write in place

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const unsigned flags = data[0];
    const std::size_t split = std::min<std::size_t>(data[1] | data[2] << 8, size - 5);
    const std::size_t count = data[3] | data[4] << 8;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    const std::string_view old = rest.substr(0, split);
    const std::string_view fresh = rest.substr(split);

    const RunFolder folder;
    const std::string path = folder.path() + "/file";
    const bool inPlace = (flags & kOldFile) != 0 && (flags & kInPlace) != 0;

    if ((flags & kOldFile) != 0) {
        // A new file takes the bytes whole; the cap holds at its length.
        writeFileStart(path, asBytes(old));
        require(readRegularFile(path, old.size()) == old, "a new file read back other bytes");
        require(old.empty() || refusedAsTooLarge(path, old.size() - 1), "a cap below the length");
    }

    // The replacing save keeps nothing of the old content.
    {
        const std::uintmax_t before = inPlace ? inodeOf(path) : 0;
        const InPlace where(inPlace, folder.path(), path);
        replaceFile(path, fresh);
        require(!inPlace || inodeOf(path) == before, "a save in place made another file");
    }
    require(sizeOnDisk(path) == fresh.size(), "the replaced file has another length");
    require(readRegularFile(path, fresh.size() + count) == fresh, "a replaced file read back");
    require(readFileStart(path, count) == fresh.substr(0, count), "the start of a replaced file");
    require(fresh.size() <= count || refusedAsTooLarge(path, count), "the cap of a replaced file");

    // Writing at the start overwrites that much and keeps the rest.
    const std::string_view head = old.substr(0, std::min(old.size(), count));
    writeFileStart(path, asBytes(head));
    std::string expected(head);
    if (fresh.size() > head.size()) {
        expected += fresh.substr(head.size());
    }
    require(readRegularFile(path, expected.size()) == expected, "a file written at its start");

    // The key file's read takes the same start that decodeKeyRecord does.
    const std::string start = readFileStart(path, kKeyRecordSize);
    bool decoded = true;
    TKeyRecord record{};
    try {
        record = decodeKeyRecord(asBytes(start));
    } catch (const InOutError&) {
        decoded = false;
    }
    try {
        const TKeyRecord read = readKeyFile(path);
        require(decoded, "a key file read that its bytes refuse");
        require(encodeKeyRecord(read) == encodeKeyRecord(record), "a key file read otherwise");
        writeKeyFile(path, read);
        require(readFileStart(path, expected.size()) == expected, "a key saved over its own file");
    } catch (const InOutError&) {
        require(!decoded, "a key file refused that its bytes give");
    }

    // The text files: saved as CP1252, loaded as the load window shows them.
    const std::string utf8 = cp1252ToUtf8(fresh);
    {
        const std::uintmax_t before = inodeOf(path);
        const InPlace where(inPlace, folder.path(), path);
        saveTextFile(path, utf8);
        require(!inPlace || inodeOf(path) == before, "a text saved in place made another file");
    }
    require(readRegularFile(path, fresh.size()) == fresh, "a saved text's bytes");
    require(loadTextFile(path) == cp1252ToUtf8(normaliseLoadedText(fresh)), "a loaded text");
    return 0;
}
