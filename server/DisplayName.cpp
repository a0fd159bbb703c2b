#include "server/DisplayName.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace fb::service {

std::variant<std::string, NameRefusal> CleanDisplayName(std::string_view raw) {
    // Drop control characters first, so that what is left composes as it will be shown.
    std::string kept;
    kept.reserve(raw.size());
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(raw.data());
    utf8proc_ssize_t pos = 0;
    const auto size = static_cast<utf8proc_ssize_t>(raw.size());
    while (pos < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (n <= 0 || cp < 0) return NameRefusal{"\"displayName\" is not valid UTF-8"};
        if (utf8proc_category(cp) != UTF8PROC_CATEGORY_CC) kept.append(raw.substr(pos, n));
        pos += n;
    }

    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(kept.c_str())), &std::free);
    if (!nfc) return NameRefusal{"\"displayName\" cannot be normalised"};
    std::string name(reinterpret_cast<const char*>(nfc.get()));

    int codePoints = 0;
    for (unsigned char c : name) {
        if ((c & 0xC0) != 0x80) ++codePoints;
    }
    if (codePoints == 0) return NameRefusal{"\"displayName\" is empty"};
    if (codePoints > kMaxDisplayNameCodePoints) {
        return NameRefusal{"\"displayName\" is longer than 20 characters"};
    }
    return name;
}

}  // namespace fb::service
