#pragma once
// How the engine gets objects from scene and template files without knowing their
// format. The data layer implements it (JsonSceneLoader); the engine owns the
// order of a scene change, activation and every call-in. What a build makes comes
// back inactive and without call-ins; the engine activates it or discards it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/ProjectSettings.h"

namespace fb {

class Engine;
class GameObject;

class SceneLoader {
public:
    // A scene file read and accepted as a whole, not yet built into objects.
    class Scene {
    public:
        virtual ~Scene() = default;
    };

    // What one build made, in creation order, and whether it was refused.
    struct Built {
        std::vector<GameObject*> objects;
        GameObject* root = nullptr;  // the template instance's root
        bool refused = false;
        std::string error;           // names the file and the place
    };

    virtual ~SceneLoader() = default;

    // Read once, when the engine starts; may throw for a settings file it refuses.
    virtual std::unique_ptr<ProjectSettings> ReadProject() = 0;

    virtual bool SceneExists(std::string_view nameOrFile) const = 0;
    // The name a scene goes by once loaded.
    virtual std::string SceneName(std::string_view nameOrFile) const = 0;
    // nullptr, with `error` set, when the file is refused.
    virtual std::unique_ptr<Scene> ReadScene(std::string_view nameOrFile, std::string& error) = 0;
    virtual Built BuildScene(const Scene& scene) = 0;
    virtual Built BuildTemplate(const TemplateRef& templ, GameObject* parent) = 0;
};

// Makes the loader for an engine that is being constructed (keep the reference;
// the engine is not ready to be used yet).
using SceneLoaderFactory = std::function<std::unique_ptr<SceneLoader>(Engine&)>;

}  // namespace fb
