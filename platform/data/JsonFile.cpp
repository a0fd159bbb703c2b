/*
 * Turns a file or a piece of text into a JSON value, or throws LoadError naming the file.
 * ReadJsonFile fetches the bytes through GuardedFile and passes them to ParseJsonText, which
 * checks size and nesting before the parser runs. Text that did not come from a file gets the same
 * limits through ParseJsonText or CheckJsonText.
 */
#include "platform/data/JsonFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/data/GuardedFile.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

[[noreturn]] void Refuse(const std::string& file, const std::string& what) { throw LoadError(file + ": /: " + what); }

// Deepest nesting of brackets outside strings: checked before parsing, so that nothing later
// (parser, destructor, our builders) recurses without bound.
int NestingDepth(std::string_view text, int limit) {
    // For [{"a[": []}] the depth goes 1, 2, 3; the bracket inside the key is not counted.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // The caller only needs to know that the limit was passed, so the rest is not scanned.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

void CheckJsonText(std::string_view text, const std::string& file) {
    if (text.size() > JsonLimits::kMaxBytes) Refuse(file, GuardedFile::SizeText(JsonLimits::kMaxBytes));
    if (NestingDepth(text, JsonLimits::kMaxDepth) > JsonLimits::kMaxDepth) {
        Refuse(file, "nested deeper than " + std::to_string(JsonLimits::kMaxDepth) + " levels");
    }
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& file) {
    CheckJsonText(text, file);
    // Library exceptions become LoadError, so callers have one type to catch.
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        Refuse(file, std::string("not valid JSON: ") + e.what());
    }
}

nlohmann::json ReadJsonFile(const std::string& file) {
    const FileBytes read = GuardedFile::Read(file, JsonLimits::kMaxBytes);
    if (!read.Ok()) Refuse(file, read.Phrase());
    return ParseJsonText(read.bytes, file);
}

}  // namespace fb
