#pragma once
// Which named assets exist, by kind ("clip", "image"). The system that owns a kind
// registers a check; a kind without one accepts every name.

#include <functional>
#include <string>

namespace fb {

class ContentCatalog {
public:
    using Check = std::function<bool(const std::string& name)>;
    static void Register(const std::string& kind, Check check);
    static bool Exists(const std::string& kind, const std::string& name);
};

// True for names safe to join to a content folder: letters, digits, '_', '-', '.'
// (no leading dot), and no path separators.
bool IsSafeContentName(const std::string& name);

}  // namespace fb
