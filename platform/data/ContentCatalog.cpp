/*
 * Keeps one process-wide map from asset kind to its check, and tests names for use as file names.
 */
#include "platform/data/ContentCatalog.h"

#include <map>

namespace fb {
namespace {
// Built on first use, so a Register call from another file's static initialiser finds the map
// ready.
std::map<std::string, ContentCatalog::Check>& Checks() {
    static std::map<std::string, ContentCatalog::Check> checks;
    return checks;
}
}  // namespace

// Registering a kind again replaces its earlier check.
void ContentCatalog::Register(const std::string& kind, Check check) { Checks()[kind] = std::move(check); }

bool ContentCatalog::Exists(const std::string& kind, const std::string& name) {
    auto it = Checks().find(kind);
    return it == Checks().end() || it->second(name);
}

bool IsSafeContentName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.size() > 200) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace fb
