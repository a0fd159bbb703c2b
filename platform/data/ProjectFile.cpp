/*
 * Reads the project file into a ProjectSettings that starts from its defaults, so a key that is
 * left out keeps its default. Known keys are checked one by one, and a bad value throws LoadError
 * with the file and the key. The layers have to be settled before the collision masks, which are
 * sized and filled from them and then thinned out by "ignoreCollisions". At the end the parsed
 * JSON moves into the settings whole, including keys that are not known here.
 */
#include "platform/data/ProjectFile.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

constexpr float kMaxReferenceSide = 16384;  // as the largest window

}  // namespace

std::unique_ptr<ProjectSettings> ReadProjectFile(const std::string& file) {
    auto settings = std::make_unique<ProjectSettings>();
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone counts as present and
    // goes on to ReadJsonFile instead of quietly giving the defaults.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return settings;
    nlohmann::json j = ReadJsonFile(file);
    auto fail = [&](const std::string& path, const std::string& what) { throw LoadError(file + ": " + path + ": " + what); };
    if (!j.is_object()) fail("/", "expected an object");
    // Each key is read on its own, so that a wrong type names its own path.
    auto read = [&](const char* key, auto&& apply) {
        if (!j.contains(key)) return;
        // Only JSON errors are caught: {"firstScene": 5} makes get<std::string> throw and is
        // reported as "/firstScene: wrong type". A LoadError thrown inside apply passes through
        // with its own, more exact text.
        try {
            apply(j.at(key));
        } catch (const nlohmann::json::exception&) {
            fail(std::string("/") + key, "wrong type");
        }
    };
    read("firstScene", [&](const nlohmann::json& v) { settings->firstScene = v.get<std::string>(); });
    read("loadingScene", [&](const nlohmann::json& v) { settings->loadingScene = v.get<std::string>(); });
    read("fixedStep", [&](const nlohmann::json& v) {
        if (!v.is_number()) fail("/fixedStep", "wrong type: expected a number of seconds");
        double step = v.get<double>();
        // The negated form refuses NaN as well, and the 1e-12 lets a step pass that misses a bound
        // only by a rounding error of that size.
        if (!(step >= ProjectSettings::kMinFixedStep - 1e-12 && step <= ProjectSettings::kMaxFixedStep + 1e-12)) {
            fail("/fixedStep", "must be between 0.001 and 0.1 seconds");
        }
        settings->fixedStep = static_cast<float>(step);
    });
    // The shape is tested before any get, so that the caller's `what` is reported instead of the
    // general "wrong type".
    auto pair = [&](const nlohmann::json& v, const char* path, const char* what) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) fail(path, what);
        double a = v[0].get<double>(), b = v[1].get<double>();
        if (!(std::fabs(a) <= 1e6 && std::fabs(b) <= 1e6)) fail(path, "values must be between -1000000 and 1000000");
        return Vec2{static_cast<float>(a), static_cast<float>(b)};
    };
    read("gravity", [&](const nlohmann::json& v) { settings->gravity = pair(v, "/gravity", "expected [x, y]"); });
    read("referenceResolution", [&](const nlohmann::json& v) {
        Vec2 r = pair(v, "/referenceResolution", "expected [width, height]");
        // The canvas divides by it: a subnormal or a sliver would scale the UI to nothing or infinity.
        if (!(r.x >= 1 && r.y >= 1 && r.x <= kMaxReferenceSide && r.y <= kMaxReferenceSide)) {
            fail("/referenceResolution", "width and height must be between 1 and 16384 pixels");
        }
        settings->referenceResolution = r;
    });
    read("raycastsHitTriggers", [&](const nlohmann::json& v) { settings->raycastsHitTriggers = v.get<bool>(); });
    read("layers", [&](const nlohmann::json& v) {
        settings->layers = v.get<std::vector<std::string>>();
        // Each layer needs a bit of its own in a 32-bit mask, hence at most 32.
        if (settings->layers.empty() || settings->layers.size() > 32) fail("/layers", "expected 1 to 32 layer names");
    });
    size_t n = settings->layers.size();
    // Each layer starts out colliding with all of them, itself included: three layers give the
    // mask 0b111 = 7 in each row. 32 layers are handled apart, because shifting a 32-bit value by
    // 32 is undefined.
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
            // Both rows are changed to keep the matrix symmetric. With three layers, ignoring 0
            // and 2 leaves row 0 at 7 & ~4 = 3 and row 2 at 7 & ~1 = 6. A pair that names one
            // layer twice stops that layer from colliding with itself.
            settings->collides[a] &= ~(1u << b);
            settings->collides[b] &= ~(1u << a);
        }
    }
    // Has to come last: the move takes the content out of j, which the reads above still need.
    settings->SetRaw(std::move(j));
    return settings;
}

}  // namespace fb
