#include "platform/data/ProjectFile.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/data/LoadContext.h"

namespace fb {

std::unique_ptr<ProjectSettings> ReadProjectFile(const std::string& file) {
    auto settings = std::make_unique<ProjectSettings>();
    if (!std::filesystem::exists(file)) return settings;
    std::ifstream in(file, std::ios::binary);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw LoadError(file + ": /: not valid JSON: " + e.what());
    }
    auto fail = [&](const std::string& path, const std::string& what) { throw LoadError(file + ": " + path + ": " + what); };
    if (!j.is_object()) fail("/", "expected an object");
    try {
        if (j.contains("firstScene")) settings->firstScene = j.at("firstScene").get<std::string>();
        if (j.contains("loadingScene")) settings->loadingScene = j.at("loadingScene").get<std::string>();
        if (j.contains("fixedStep")) settings->fixedStep = j.at("fixedStep").get<float>();
        if (j.contains("gravity")) {
            auto g = j.at("gravity").get<std::vector<float>>();
            if (g.size() != 2) fail("/gravity", "expected [x, y]");
            settings->gravity = {g[0], g[1]};
        }
        if (j.contains("referenceResolution")) {
            auto r = j.at("referenceResolution").get<std::vector<float>>();
            if (r.size() != 2 || r[0] <= 0 || r[1] <= 0) fail("/referenceResolution", "expected [width, height]");
            settings->referenceResolution = {r[0], r[1]};
        }
        if (j.contains("raycastsHitTriggers")) settings->raycastsHitTriggers = j.at("raycastsHitTriggers").get<bool>();
        if (j.contains("layers")) {
            settings->layers = j.at("layers").get<std::vector<std::string>>();
            if (settings->layers.empty() || settings->layers.size() > 32) fail("/layers", "expected 1 to 32 layer names");
        }
    } catch (const nlohmann::json::exception& e) {
        fail("/", std::string("wrong type: ") + e.what());
    }
    if (!(settings->fixedStep > 0)) fail("/fixedStep", "must be above 0");
    size_t n = settings->layers.size();
    settings->collides.assign(n, (n >= 32) ? ~0u : ((1u << n) - 1u));
    // "ignoreCollisions": [["A", "B"], ...] removes pairs from the all-collide default.
    if (j.contains("ignoreCollisions")) {
        const auto& pairs = j["ignoreCollisions"];
        if (!pairs.is_array()) fail("/ignoreCollisions", "expected [[\"LayerA\", \"LayerB\"], ...]");
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto& p = pairs[i];
            std::string where = "/ignoreCollisions/" + std::to_string(i);
            if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
                fail(where, "expected [\"LayerA\", \"LayerB\"]");
            }
            int a = settings->LayerIndex(p[0].get<std::string>());
            int b = settings->LayerIndex(p[1].get<std::string>());
            if (a < 0 || b < 0) fail(where, "unknown layer name");
            settings->collides[a] &= ~(1u << b);
            settings->collides[b] &= ~(1u << a);
        }
    }
    settings->SetRaw(std::move(j));
    return settings;
}

}  // namespace fb
