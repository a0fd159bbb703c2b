#pragma once
// Object templates by name: content/templates/NAME.json, or templates added in code
// (tests, tools). Each is parsed and checked once, by building a throwaway
// instance, so a bad template is refused when the first file that names it loads.

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace fb {

class Engine;
class LoadContext;

class TemplateLibrary {
public:
    TemplateLibrary(Engine& engine, std::string directory);
    ~TemplateLibrary();

    bool Exists(const std::string& name) const;
    // Throws LoadError (naming `from`'s place for a missing template, or the
    // template's own file and path for a bad one).
    void Validate(const std::string& name, LoadContext& from);
    // The checked description; throws LoadError like Validate.
    const nlohmann::json& Get(const std::string& name);
    std::string FileOf(const std::string& name) const;

    // A template given in code; replaces one of the same name.
    void Add(const std::string& name, const nlohmann::json& root);

private:
    struct Entry;
    Entry& Load(const std::string& name, LoadContext* from);

    Engine& engine_;
    std::string directory_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace fb
