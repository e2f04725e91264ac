/*
 * Checks decodeKeyRecord against refusable, a separate statement of which byte strings are valid
 * records, and aborts whenever the two disagree. An accepted record must also hold only in-range
 * entries and encode back to exactly the first kKeyRecordSize input bytes, so decoding loses
 * nothing; a refused short input must carry the bare short-read message.
 */
#include "keys/key_file.h"

#include "errors/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

using morvek::kKeyRecordSize;

namespace {

// What decodeKeyRecord must refuse: too few bytes, or a byte that no list
// could show.
bool refusable(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kKeyRecordSize) {
        return true;
    }
    for (std::size_t i = 0; i < kKeyRecordSize; ++i) {
        // The first kSymbolCount bytes are card entries and the rest disc indices, so a card byte
        // may be 0 or 31 but a disc byte only 0 to 4.
        const unsigned limit = i < static_cast<std::size_t>(morvek::kSymbolCount) ? 31 : 4;
        if (bytes[i] > limit) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    morvek::TKeyRecord record{};
    try {
        record = morvek::decodeKeyRecord(bytes);
    } catch (const morvek::InOutError& e) {
        if (!refusable(bytes)) {
            std::abort(); // a good record refused
        }
        if (size < kKeyRecordSize && std::string(e.what()) != "Read beyond end of file") {
            std::abort();
        }
        return 0;
    }
    if (refusable(bytes)) {
        std::abort(); // a bad record let through
    }
    for (int k = 1; k <= morvek::kSymbolCount; ++k) {
        if (record.KeyCard[k] > 31) {
            std::abort();
        }
    }
    for (int p = 1; p <= morvek::kPlaceCount; ++p) {
        if (record.DiscOrder[p] > 4) {
            std::abort();
        }
    }
    const auto again = morvek::encodeKeyRecord(record);
    for (std::size_t i = 0; i < kKeyRecordSize; ++i) {
        if (again[i] != data[i]) {
            std::abort();
        }
    }
    return 0;
}
