#include "server/DisplayName.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace fb::service {

namespace {

// Controls that reorder the text around them: a name could turn the rest of a row around.
bool IsBidiControl(utf8proc_int32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Code points that show nothing at all: format characters (zero-width space and joiners,
// the byte order mark ...), fillers and variation selectors.
bool ShowsNothing(utf8proc_int32_t cp) {
    if (utf8proc_category(cp) == UTF8PROC_CATEGORY_CF) return true;
    return cp == 0x034F || cp == 0x115F || cp == 0x1160 || cp == 0x3164 || cp == 0xFFA0 ||
           (cp >= 0x180B && cp <= 0x180F) || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

}  // namespace

std::variant<std::string, NameRefusal> CleanDisplayName(std::string_view raw) {
    // Drop control characters first, so that what is left composes as it will be shown.
    std::string kept;
    kept.reserve(raw.size());
    bool visible = false;
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(raw.data());
    utf8proc_ssize_t pos = 0;
    const auto size = static_cast<utf8proc_ssize_t>(raw.size());
    while (pos < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + pos, size - pos, &cp);
        if (n <= 0 || cp < 0) return NameRefusal{"\"displayName\" is not valid UTF-8"};
        if (IsBidiControl(cp)) return NameRefusal{"\"displayName\" holds a text direction control"};
        const auto category = utf8proc_category(cp);
        if (category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP) {
            return NameRefusal{"\"displayName\" holds a line or paragraph separator"};
        }
        if (category != UTF8PROC_CATEGORY_CC) {
            kept.append(raw.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(n)));
            if (!ShowsNothing(cp)) visible = true;
        }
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
    if (!visible) return NameRefusal{"\"displayName\" has no visible character"};
    if (codePoints > kMaxDisplayNameCodePoints) {
        return NameRefusal{"\"displayName\" is longer than 20 characters"};
    }
    return name;
}

std::string SearchForm(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Most names are plain ASCII: folded here, without the library's allocation.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(name);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        }
        return folded;
    }
    utf8proc_uint8_t* mapped = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
                                            static_cast<utf8proc_ssize_t>(name.size()), &mapped, options);
    if (n < 0) return {};
    std::string folded(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
    std::free(mapped);
    return folded;
}

}  // namespace fb::service
