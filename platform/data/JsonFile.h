#pragma once
// Reading a JSON content file without trusting it (through GuardedFile): only a regular file, at most kMaxBytes,
// nested at most kMaxDepth deep, and every parser complaint (bad syntax, a number too large for
// a double) turned into one LoadError line that names the file.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace fb {

struct JsonLimits {
    static constexpr size_t kMaxBytes = 8u << 20;  // 8 MiB: ten times our largest scene
    static constexpr int kMaxDepth = 64;           // arrays and objects inside each other
};

// Throws LoadError("FILE: /: what is wrong").
nlohmann::json ReadJsonFile(const std::string& file);
// The size and depth checks alone, for readers that parse the text themselves.
void CheckJsonText(std::string_view text, const std::string& file);
// The same checks on text already read; `file` names it in messages.
nlohmann::json ParseJsonText(std::string_view text, const std::string& file);

}  // namespace fb
