#pragma once
// What the solver finds in a numbered level, recorded with the hash of the content that
// shapes play there (tests/levels/findings.json): the fewest jumps at a quick player's
// pace (the level's par) and frame-tight, whether the level still falls as fast with its
// idea made inert, how wide the window of drags around the solution is, and the dead
// ends. The suite checks the record against the content and fails a level whose content
// has changed since, naming tools/solver/solve-levels, which finds them again.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace solver {

// FNV-1a 64 (hex) of the files that shape play in `scene`: the scene without its par, the
// templates its objects use (through other templates too) and the ball's; not the level
// manager's canvas, panels and tuning, nor the camera, the music or the effects player,
// which move no ball. Empty when the scene file cannot be read.
std::string PlayContentHash(const std::filesystem::path& content, const std::string& scene);

// The `Par` of the scene's NumberedLevelMode (0 without one); nullopt when the scene
// cannot be read.
std::optional<int> ScenePar(const std::filesystem::path& content, const std::string& scene);
// Writes `par` into the scene's NumberedLevelMode, adding that component to the level
// manager when it has none; the rest of the file keeps its order and layout.
bool SetScenePar(const std::filesystem::path& content, const std::string& scene, int par, std::string& error);

// The whole drag grid a window counts: angles and powers around a solution's drag.
constexpr int kWindowAngles[] = {-4, -2, 0, 2, 4};
constexpr float kWindowPowers[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
constexpr int kWindowSize = static_cast<int>(std::size(kWindowAngles) * std::size(kWindowPowers));

struct Findings {
    std::string level;
    std::string idea;                       // what the level teaches, in a few words
    std::vector<std::string> carriers;      // the objects that carry it (made inert for the check)
    std::vector<std::string> unaffordable;  // the purchases that carry it (never made for the check)
    std::string hash;                       // PlayContentHash when found
    int par = 0;                            // fewest jumps at human pace (0: none found)
    int tight = 0;                          // fewest frame-tight (never above par)
    int withoutIdea = 0;                    // fewest with the idea inert, searched up to par (0: none)
    int window = 0;                         // of kWindowSize drags around the hardest launch, how many still complete
    double difficulty = 0;                  // par, plus up to 2 for a narrow window
    std::vector<std::string> stuck;         // places the portal and a loss can no longer be reached from

    bool IdeaChecked() const { return !carriers.empty() || !unaffordable.empty(); }
    bool IdeaNeeded() const { return !IdeaChecked() || withoutIdea == 0 || withoutIdea > par; }
    static double Difficulty(int par, int window);

    nlohmann::json ToJson() const;
    static Findings FromJson(const nlohmann::json& j);
};

// The record file: one entry per level, in order.
class Record {
public:
    // An absent file is an empty record; false (with `error`) when it cannot be read as one.
    bool Load(const std::filesystem::path& file, std::string& error);
    bool Save(const std::filesystem::path& file, std::string& error) const;
    const Findings* Find(const std::string& level) const;
    void Put(const Findings& f);
    const std::vector<Findings>& Levels() const { return levels_; }

private:
    std::vector<Findings> levels_;
};

}  // namespace solver
