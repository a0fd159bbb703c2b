#pragma once
// The engine's scene loader for our JSON content folder: project.json, scenes/NAME.json
// and templates/NAME.json, built by ObjectBuilder. Give it to an engine with
//   config.loader = JsonSceneLoader::Factory();

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/SceneLoader.h"
#include "platform/data/TemplateLibrary.h"

namespace fb {

class LoadContext;
class ObjectBuilder;

class JsonSceneLoader : public SceneLoader {
public:
    explicit JsonSceneLoader(Engine& engine);
    ~JsonSceneLoader() override;

    static SceneLoaderFactory Factory();

    TemplateLibrary& Templates() { return templates_; }

    std::unique_ptr<ProjectSettings> ReadProject() override;
    bool SceneExists(std::string_view nameOrFile) const override;
    std::string SceneName(std::string_view nameOrFile) const override;
    std::unique_ptr<Scene> ReadScene(std::string_view nameOrFile, std::string& error) override;
    // A scene held in memory (a level being edited), accepted as BuildScene takes a file's;
    // `label` names it in refusals, as a file's name would.
    std::unique_ptr<Scene> SceneFromJson(nlohmann::json root, std::string label);
    Built BuildScene(const Scene& scene) override;
    Built BuildTemplate(const TemplateRef& templ, GameObject* parent) override;

    // Reads and builds (then discards) every scene and template of the content folder, so that a
    // broken file is found before the first frame. References between objects are left to the real
    // load: a scene may name objects that an earlier scene keeps alive. Adds one line per bad file.
    void CheckAll(std::vector<std::string>& problems);

private:
    // The scene's objects into `builder`; throws LoadError.
    void BuildObjects(const nlohmann::json& root, LoadContext& ctx, ObjectBuilder& builder);

    // The file for a scene name, or "" for a name that is not safe to join to the folder.
    std::string SceneFile(std::string_view nameOrFile) const;

    Engine& engine_;
    std::string contentDir_;
    TemplateLibrary templates_;
};

}  // namespace fb
