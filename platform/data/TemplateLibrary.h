#pragma once
// Object templates by name: content/templates/NAME.json, or templates added in code
// (tests, tools). Each is parsed and checked once, by building a throwaway
// instance, so a bad template is refused when the first file that names it loads.

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fb {

class Engine;
class LoadContext;

class TemplateLibrary {
public:
    TemplateLibrary(Engine& engine, std::string directory);
    ~TemplateLibrary();

    bool Exists(const std::string& name) const;
    // "DIR: the folder is missing" or "...cannot be read: WHY"; empty when it can be listed.
    // Every missing name then gives that one line instead of its own.
    const std::string& FolderProblem();
    // Throws LoadError (naming `from`'s place for a missing template, or the
    // template's own file and path for a bad one).
    void Validate(const std::string& name, LoadContext& from);
    // The checked description; throws LoadError like Validate.
    const nlohmann::json& Get(const std::string& name);
    std::string FileOf(const std::string& name) const;

    // A template given in code; replaces one of the same name.
    void Add(const std::string& name, const nlohmann::json& root);

    // While set, Validate checks a template's structure but leaves its references (which may name
    // objects of whatever scene uses it) and its "validated" mark to the real load.
    void SetDeferReferences(bool defer) { deferReferences_ = defer; }

    // Marks `name` as being built for its lifetime; a template that is already being built
    // (it contains itself, directly or through others) is refused with the chain.
    class ChainGuard {
    public:
        ChainGuard(TemplateLibrary& library, const std::string& name, const LoadContext& ctx);
        ~ChainGuard();
        ChainGuard(const ChainGuard&) = delete;
        ChainGuard& operator=(const ChainGuard&) = delete;

    private:
        TemplateLibrary& library_;
    };

private:
    struct Entry;
    Entry& Load(const std::string& name, LoadContext* from);

    Engine& engine_;
    std::string directory_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
    std::vector<std::string> chain_;
    std::optional<std::string> folderProblem_;  // looked at once
    bool deferReferences_ = false;  // templates being built, outermost first
};

}  // namespace fb
