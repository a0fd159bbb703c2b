/*
 * Maps layer names to indices and answers collision queries from one bit mask per layer.
 */
#include "platform/core/ProjectSettings.h"

#include <nlohmann/json.hpp>

namespace fb {

ProjectSettings::ProjectSettings() : raw_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
    // All bits set: until a mask is changed, a layer collides with every valid one.
    collides.assign(layers.size(), ~0u);
}
ProjectSettings::~ProjectSettings() = default;

int ProjectSettings::LayerIndex(const std::string& name) const {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] == name) return static_cast<int>(i);
    }
    return -1;
}

bool ProjectSettings::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= static_cast<int>(collides.size()) || b >= static_cast<int>(collides.size())) return false;
    // With collides[0] = 5 (binary 101), layer 0 meets 2 but not 1.
    return (collides[a] >> b) & 1u;
}

void ProjectSettings::SetRaw(nlohmann::json raw) { *raw_ = std::move(raw); }

}  // namespace fb
