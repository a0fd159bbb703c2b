#pragma once
// The player's own levels: scene files in the data folder's "levels" folder (levels/NAME.json),
// in the shipped scenes' format and read by the same loader, written atomically; the maker and
// the par are fields of the level's mode component (PlayerLevelMode, game/editor) on its level
// manager. The player's best in each is kept in "level-bests.json" beside the records (a file
// of its own, as the records keep a fixed format), read as the ghost's setting is: a damaged
// file is kept aside and the bests start afresh, one that cannot be read is never written over.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb {
class Engine;
}

namespace game::PlayerLevels {

inline constexpr const char* EDITOR_SCENE = "EditorScene";
inline constexpr const char* FOLDER = "levels";
inline constexpr const char* BESTS_FILE = "level-bests.json";
inline constexpr const char* MODE_COMPONENT = "PlayerLevelMode";
inline constexpr const char* MAKER_FIELD = "Maker";
inline constexpr const char* PAR_FIELD = "Par";
inline constexpr size_t kMaxNameLength = 32;
inline constexpr size_t kMaxBestsBytes = 1u << 20;

// A level's name is its file's: 1 to kMaxNameLength letters, digits, '-' and '_' (ASCII, so that
// it is a good file name everywhere and a script names it as one word). False with the reason.
bool IsGoodName(std::string_view name, std::string& why);
// Empty without a data folder.
std::string FolderIn(const std::string& dataFolder);
// The file of level `name`; empty for a name that is not good or without a data folder.
std::string FileOf(const std::string& dataFolder, const std::string& name);

struct Entry {
    std::string name;
    std::string file;
    std::string maker;
    int par = 0;
    int best = 0;
    std::string problem;  // why the file cannot be played; empty when it reads
};
// Every levels/NAME.json with a good name, in name order, its maker, par and best read from
// its file (a file that is not JSON, too large or too deep says so in `problem`).
std::vector<Entry> List(const std::string& dataFolder);
// The maker and the par of a level's scene JSON, from its mode component, into `entry` (a scene
// that is no {"objects": [...]} says so in `problem`).
void ReadMeta(const nlohmann::json& scene, Entry& entry);
// Whether the engine's loader takes the file as a scene (built and thrown away, as the start-up
// check does); false with the loader's line.
bool Loads(fb::Engine& engine, const std::string& file, std::string& error);

// Writes the level's scene text as levels/NAME.json, atomically (the folder is made when missing).
bool Save(const std::string& dataFolder, const std::string& name, std::string_view sceneText, std::string& error);

// The fewest jumps the player finished level `name` in; 0 for none.
int Best(const std::string& dataFolder, const std::string& name);
// Keeps `jumps` when it is the first or fewer than the best; false with why when nothing was
// written (no folder, an unreadable file kept, a failed write).
bool BookBest(const std::string& dataFolder, const std::string& name, int jumps, std::string& error);

// What the editor opens when it starts next, as the level list asks: a level's name, or "" for a
// new level; none: the editor goes on with the level it holds.
inline std::optional<std::string> OpenInEditor;

}  // namespace game::PlayerLevels
