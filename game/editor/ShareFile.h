#pragma once
// A player's level as one file to share, NAME.flingball: the level's scene, the replay that
// proves it (a runner script whose header ties it to the scene: the scene's name and the
// FNV-1a 64 of its file as levels/NAME.json holds it, the seed and the screen size), its par and
// its maker's name, as JSON:
//
//   {"format": "flingball-level", "version": 1, "name": "Hilltop", "maker": "Ann", "par": 2,
//    "scene": {"objects": [...]}, "proof": "# Completes Hilltop in 2 launch(es) ...\n# scene ..."}
//
// A file from elsewhere is read as hostile: through GuardedFile with a size cap, the JSON limits,
// every field's type and range, the objects counted, the maker and par the same as the scene's,
// the proof's header matching the scene (a scene changed after its proof is refused) and the
// proof made only of touches, clicks and waits (a proof that wrote files or switched scenes would
// do more than play). Whether the proof really completes the level is ProofReplay's to find.

#include <cstddef>
#include <string>
#include <string_view>

namespace game {

struct SharedLevel {
    std::string name;   // the level's file name, PlayerLevels' rule
    std::string maker;
    int par = 0;        // the proof's launches
    std::string scene;  // the level's file, as levels/NAME.json holds it
    std::string proof;  // the replay that completes it, header first
};

namespace ShareFile {

inline constexpr const char* EXTENSION = ".flingball";
inline constexpr const char* FORMAT = "flingball-level";
inline constexpr int VERSION = 1;
inline constexpr size_t kMaxBytes = 2u << 20;
inline constexpr size_t kMaxProofBytes = 256u << 10;
inline constexpr size_t kMaxObjects = 4096;       // the loader's own cap on one build
inline constexpr size_t kMaxMakerBytes = 64;
inline constexpr int kMaxPar = 99;
inline constexpr long kMaxProofFrames = 60L * 60 * 10;  // ten minutes of play
inline constexpr int kProofSeed = 1;
inline constexpr const char* PROOF_SIZE = "1280x720";

// The header that ties a proof to the level `name` with this scene file.
std::string ProofHeader(const std::string& name, std::string_view sceneText);
// A proof of level `name`: a first comment, the header, then `script`'s commands (its comments
// left out, as they may name a folder of the machine that found it).
std::string Proof(const std::string& name, std::string_view sceneText, int launches, std::string_view script);

std::string Text(const SharedLevel& level);
bool Write(const std::string& file, const SharedLevel& level, std::string& error);

// `label` names the file in messages. False with one line saying what is wrong.
bool Parse(std::string_view bytes, const std::string& label, SharedLevel& out, std::string& error);
bool Read(const std::string& file, SharedLevel& out, std::string& error);

}  // namespace ShareFile
}  // namespace game
