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

    // For salvage: never fails. A foreign character stands for zero bits (so only its own three
    // bytes are lost and the rest stays in step), decoding stops at padding, and a cut-short end
    // gives the whole bytes it holds.
    static std::string DecodeTolerant(std::string_view text);
};

}  // namespace fb
