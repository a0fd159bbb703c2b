#pragma once
// UTF-8 checks for text that comes from or goes to files.

#include <string>
#include <string_view>

namespace fb {

class Utf8 {
public:
    // True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
    // Otherwise false, with the offset of the first bad byte in `error`.
    static bool IsValid(std::string_view text, std::string* error = nullptr);

    // `text` with every ill-formed sequence replaced by U+FFFD, so that it can always be read back.
    static std::string Repaired(std::string_view text);
};

}  // namespace fb
