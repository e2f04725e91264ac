/*
 * Converts between the kKeyRecordSize-byte key record and TKeyRecord, and reads and writes it at a
 * file's start through readFileStart and writeFileStart. The first kSymbolCount bytes are the key
 * card in symbol order, the next kPlaceCount the disc order in place order. Bare bytes and files
 * share decodeFrom, which differs only in whether its messages name the file; it fills a fresh
 * record and throws before returning, so a refused record reaches no caller.
 */
#include "keys/key_file.h"

#include "errors/errors.h"

namespace morvek {

namespace {

constexpr std::size_t kCardBytes = kSymbolCount;
constexpr char kShortRead[] = "Read beyond end of file";

std::string withName(const std::string& message, const std::string& path) {
    return message + ": " + path;
}

// `source` names the file in the messages, or is empty for bare bytes.
TKeyRecord decodeFrom(std::span<const std::uint8_t> bytes, const std::string& source) {
    const std::string what = source.empty() ? "Invalid key file" : "Invalid key file " + source;
    // Length is checked before any byte, so a short input always gets the short-read message, even
    // when its bytes are also out of range.
    if (bytes.size() < kKeyRecordSize) {
        throw InOutError(source.empty() ? std::string(kShortRead) : withName(kShortRead, source));
    }
    TKeyRecord record{};
    // Record arrays count from 1 and bytes from 0: symbol 1 is byte 0, and place 1 is byte
    // kCardBytes.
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

// Assumes v in 0..99, which the checked ranges and year % 100 keep; 7 gives "07".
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
    // permission loads all the same.
    const std::string bytes = readFileStart(path, kKeyRecordSize);
    return decodeFrom(std::span<const std::uint8_t>(
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      path);
}

void writeKeyFile(const std::string& path, const TKeyRecord& record) {
    const auto bytes = encodeKeyRecord(record);
    writeFileStart(path, bytes);
}

std::string proposedKeyFileName(int day, int month, int year) {
    checkedRange(day, 1, 31);
    checkedRange(month, 1, 12);
    checkedRange(year, 0, 9999);
    // Only the year's last two digits remain, so year 9999 gives "99" and year 5 gives "05".
    return twoDigits(day) + twoDigits(month) + twoDigits(year % 100) + kKeyFileExtension;
}

} // namespace morvek
