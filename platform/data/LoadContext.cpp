/*
 * Turns the current file and JSON path into error text, and keeps references by object path until
 * the objects they name exist. AddPending stores the base and the message prefix of that moment,
 * since both may have changed by the time ResolvePending runs.
 */
#include "platform/data/LoadContext.h"

#include "platform/core/Engine.h"

namespace fb {

std::string LoadContext::PathString() const {
    if (path.empty()) return "/";
    std::string out;
    for (const auto& p : path) {
        out += '/';
        out += p;
    }
    return out;
}

void LoadContext::Fail(const std::string& what) const { throw LoadError(file + ": " + PathString() + ": " + what); }

void LoadContext::AddPending(std::string objectPath, std::function<void(GameObject&, const std::string&)> apply) {
    pending.push_back({std::move(objectPath), base, file + ": " + PathString(), std::move(apply)});
}

void LoadContext::ResolvePending() {
    for (auto& ref : pending) {
        GameObject* target = nullptr;
        const std::string& p = ref.objectPath;
        // With a base set, "/A/B" still asks the engine for "A/B", while "" and "." mean the base
        // itself.
        if (!p.empty() && p[0] == '/') {
            target = engine.FindPath(std::string_view(p).substr(1));
        } else if (ref.base == nullptr) {
            target = engine.FindPath(p);
        } else if (p.empty() || p == ".") {
            target = ref.base;
        } else {
            target = ref.base->FindByPath(p);
        }
        if (!target) throw LoadError(ref.where + ": no object at path '" + p + "'");
        ref.apply(*target, ref.where);
    }
    pending.clear();
}

}  // namespace fb
