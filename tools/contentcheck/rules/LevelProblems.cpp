/*
 * Writes the edited level to a temporary file, has SceneCheck judge it in a short-lived engine,
 * and remembers the answer until the scene text changes.
 */
#include "tools/contentcheck/rules/LevelProblems.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/core/Engine.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/JsonSceneLoader.h"
#include "tools/contentcheck/rules/ContentRules.h"

namespace contentcheck {
namespace {
namespace fs = std::filesystem;
// Does not begin with "Level", so Run does not expect a number to match the name.
constexpr const char* kSceneName = "EditedLevel";
}  // namespace

LevelProblems::LevelProblems(std::string content, std::function<void(fb::Engine&)> installSystems)
    : content_(std::move(content)), installSystems_(std::move(installSystems)) {}

LevelProblems::~LevelProblems() {
    if (folder_.empty()) return;
    // With an error code the removal reports failure instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::vector<game::LevelProblem> LevelProblems::Problems(const game::LevelDocument& level) {
    const std::string text = level.SceneText();
    // checked_ is set only after a completed check, so a failed write is tried again on the next
    // call.
    if (text == checked_ && !checked_.empty()) return found_;
    if (folder_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "fb-check-XXXXXX").string();
        // mkdtemp fills in the X's in place, so pattern then holds the real folder name, kept for
        // later calls.
        if (!::mkdtemp(pattern.data())) return {{"", "the level cannot be checked: no folder to write it to"}};
        folder_ = pattern;
    }
    const std::string file = folder_ + "/" + kSceneName + ".json";
    std::string error;
    if (!fb::AtomicFile::Write(file, text, error, false)) return {{"", "the level cannot be checked: " + error}};
    std::vector<std::string> lines;
    SceneCheck check(kSceneName, lines);
    {
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = content_;
        config.seed = 1;
        fb::Engine engine(config);
        if (installSystems_) installSystems_(engine);
        check.Run(engine, file, kSceneName);
    }
    found_.clear();
    for (const Problem& p : check.Found()) {
        // The root object the problem is about: the first step of its path.
        found_.push_back({p.object.substr(0, p.object.find('/')), p.what});
    }
    checked_ = text;
    return found_;
}

}  // namespace contentcheck
