#pragma once
// content/project.json: the first scene, the fixed step, gravity, the named physics
// layers with their collision matrix, the UI's reference resolution and build
// settings. Systems read their own sections from Raw().

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

class ProjectSettings {
public:
    // Reads `file`; a missing file gives the defaults. Throws LoadError for a bad one.
    static std::unique_ptr<ProjectSettings> Load(const std::string& file);
    ProjectSettings();
    ~ProjectSettings();

    std::string firstScene = "Level1";
    std::string loadingScene = "LoadingScene";
    float fixedStep = 0.02f;
    Vec2 gravity{0.0f, -9.81f};
    std::vector<std::string> layers{"Default"};
    // collides[a] has bit b set when layers a and b collide.
    std::vector<uint32_t> collides;
    bool raycastsHitTriggers = false;
    Vec2 referenceResolution{1280, 720};

    int LayerIndex(const std::string& name) const;
    bool LayersCollide(int a, int b) const;
    const nlohmann::json& Raw() const { return *raw_; }

private:
    std::unique_ptr<nlohmann::json> raw_;
};

}  // namespace fb
