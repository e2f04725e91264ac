/*
 * Carries texts between files and the load window: loading normalises the raw bytes, then turns
 * CP1252 into UTF-8; saving turns UTF-8 back into CP1252.
 */
#include "texts/text_file.h"

#include "fileio/file_io.h"
#include "texts/cipher_text.h"

namespace morvek {

std::string loadTextFile(const std::string& path) {
    // Normalising before converting cuts at a zero byte and pairs line ends on the file's own
    // bytes.
    return cp1252ToUtf8(normaliseLoadedText(readRegularFile(path, kLoadedTextCap)));
}

void refuseTextAboveCap(std::size_t characters) {
    if (characters > kLoadedTextCap) {
        throw InOutError("Text larger than " + sizeText(kLoadedTextCap));
    }
}

void saveTextFile(const std::string& path, std::string_view utf8) {
    replaceFile(path, utf8ToCp1252(utf8));
}

} // namespace morvek
