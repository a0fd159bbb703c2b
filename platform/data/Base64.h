#pragma once
// Standard Base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks).

#include <string>
#include <string_view>

namespace fb {

class Base64 {
public:
    static std::string Encode(std::string_view bytes);

    // Strict: only the alphabet, a length that is a multiple of 4 and padding only at the end.
    // On damage returns false and says what and where in `error`; `bytes` is then unspecified.
    static bool Decode(std::string_view text, std::string& bytes, std::string& error);
};

}  // namespace fb
