#pragma once
// The project's settings (content/project.json): the first scene, the fixed step,
// gravity, the named physics layers with their collision matrix, the UI's
// reference resolution and build settings. A plain value: the scene loader fills
// it, systems read their own sections from Raw().

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

class ProjectSettings {
public:
    ProjectSettings();
    ~ProjectSettings();

    std::string firstScene = "Level1";
    std::string loadingScene = "LoadingScene";
    // The fixed step is kept within these bounds (seconds).
    static constexpr double kMinFixedStep = 0.001;
    static constexpr double kMaxFixedStep = 0.1;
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
    void SetRaw(nlohmann::json raw);

private:
    std::unique_ptr<nlohmann::json> raw_;
};

}  // namespace fb
