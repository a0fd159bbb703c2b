#pragma once
// Small text helpers for the level manager's labels and end-of-run messages.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace game::leveltext {

inline constexpr const char* NL = "\n";

// `value` with `decimals` digits after the point ("0.0", "0.00").
inline std::string Fixed(float value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    return buffer;
}

// Joins texts into one string (by appending: GCC 12 warns wrongly about literal + string&&).
inline std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

// "{0}" in `pattern` replaced by `value`.
inline std::string Format(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("{0}");
    if (at != std::string::npos) pattern.replace(at, 3, value);
    return pattern;
}

// `earned` of `of` stars, the earned ones gold and the rest faint: "★★★" in colour tags.
inline std::string StarsText(int earned, int of) {
    std::string out;
    for (int k = 0; k < of; ++k) {
        if (k == 0 && earned > 0) out += "<color=#ffc933>";
        if (k == earned && k > 0) out += "</color>";
        if (k == earned) out += "<color=#6a6196>";
        out += "\u2605";
    }
    if (of > 0) out += "</color>";
    return out;
}

// The failure message's second line, the same in every mode.
inline std::string FailedText(const char* heading) { return Cat({heading, NL, "Don't give up, try again!"}); }

}  // namespace game::leveltext
