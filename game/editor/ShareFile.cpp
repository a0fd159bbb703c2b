/*
 * Turns a shared level into its JSON file and back, and refuses a file whose parts do not agree.
 * Read caps the size and passes the bytes to Parse, which checks the fields, then the scene, then
 * the proof's header and commands; the first failure ends it with a message. ProofHeader and
 * CheckHeader are two halves of one format and have to change together. The hashes cover the
 * scene's exact text, so the text hashed for the header must match the one Parse rebuilds, down to
 * blanks and the last newline.
 */
#include "game/editor/ShareFile.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "game/globals/PlayerLevels.h"
#include "platform/app/Script.h"
#include "platform/base/Fnv1a.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/LoadContext.h"

namespace game::ShareFile {
namespace {

using nlohmann::json;

// This path is part of the hashed text as well as of the covers line, so changing its form
// invalidates existing proofs.
std::string CoversPath(const std::string& name) { return std::string(PlayerLevels::FOLDER) + "/" + name + ".json"; }

// The JSON objects of a value, counted up to `most` and a little over.
size_t CountObjects(const json& value, size_t most) {
    // The value itself counts too, so a scene's outermost object is one of those under the cap.
    size_t n = value.is_object() ? 1 : 0;
    if (!value.is_structured()) return n;
    for (const json& child : value) {
        if (n > most) break;
        // The child gets what is left of the cap: with `most` 10 and 7 counted, it may count 3
        // before it breaks off. Past the cap the result just says "too many" and is not the exact
        // number.
        n += CountObjects(child, most - std::min(n, most));
    }
    return n;
}

// What a proof may do: touch, click and wait. Anything else (a file written, a scene switched to,
// the clock changed) is no play of the level.
bool OnlyPlays(const fb::Script& script, std::string& why) {
    using K = fb::ScriptCommand::Kind;
    // Adds up the frames the commands ask for. Exactly 36000 pass and 36001 are refused; 36000 /
    // 3600 gives the 10 minutes in the message.
    long frames = 0;
    for (const fb::ScriptCommand& c : script.commands) {
        switch (c.kind) {
            case K::Frames: frames += c.count; break;
            // A drag is charged one frame more than its count: 20 is booked as 21.
            case K::Drag: frames += c.count + 1; break;
            case K::Down: case K::Move: case K::Up: case K::Click: break;
            // The cases above are the whole list of what is allowed, so a new kind of command is
            // refused until it is named there.
            default:
                why = "line " + std::to_string(c.line) + " of the proof does more than touch, click and wait";
                return false;
        }
        if (c.world) {
            why = "line " + std::to_string(c.line) + " of the proof aims at world points, not the screen";
            return false;
        }
        if (frames > kMaxProofFrames) {
            why = "the proof plays longer than " + std::to_string(kMaxProofFrames / 3600) + " minutes";
            return false;
        }
    }
    return true;
}

// 64 bits as 16 hex digits, in lower case: capitals are refused.
bool IsHash(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// "# scene NAME content fnv1a64 HASH, seed N, size WxH" and "# covers PATH HASH", among the first comments.
bool CheckHeader(const std::string& proof, const std::string& name, const std::string& sceneText, std::string& why) {
    std::istringstream in(proof);
    std::vector<std::string> scene, covers;
    for (std::string line; std::getline(in, line);) {
        // The header is looked for in the opening run of comments; a command or an empty line ends
        // the search.
        if (line.empty() || line[0] != '#') break;
        const std::vector<std::string> w = Words(line);
        // The "#" is word 0, so "# scene Hilltop content fnv1a64 HASH, seed 1, size 1280x720"
        // makes ten words, and the commas stay on words 5 and 7. The first line that fits wins,
        // and later ones are ignored.
        if (scene.empty() && w.size() == 10 && w[1] == "scene" && w[3] == "content" && w[4] == "fnv1a64" &&
            w[5].ends_with(",") && IsHash(w[5].substr(0, 16)) && w[6] == "seed" && w[7].ends_with(",") && w[8] == "size") {
            scene = w;
        }
        if (covers.empty() && w.size() == 4 && w[1] == "covers" && IsHash(w[3])) covers = w;
    }
    if (scene.empty() || covers.empty()) {
        why = "the proof has no header naming its scene";
        return false;
    }
    // Takes the commas off again: "1," becomes "1", to be compared as text.
    const std::string contentHash = scene[5].substr(0, 16), seed = scene[7].substr(0, scene[7].size() - 1);
    if (scene[2] != name || covers[2] != CoversPath(name)) {
        why = "the proof is of another level (" + scene[2] + ")";
        return false;
    }
    if (seed != std::to_string(kProofSeed) || scene[9] != PROOF_SIZE) {
        why = "the proof was made for seed " + seed + " and size " + scene[9] + ", not seed " +
              std::to_string(kProofSeed) + " and " + PROOF_SIZE;
        return false;
    }
    // The hashes are chained. The one in the covers line is of the scene's text; the one in the
    // scene line is of the path, a blank, the first hash and a newline. A changed scene breaks the
    // first, a changed covers line the second.
    if (covers[3] != fb::Fnv1a64(sceneText) || contentHash != fb::Fnv1a64(CoversPath(name) + " " + covers[3] + "\n")) {
        why = "the level has changed since its proof was made";
        return false;
    }
    return true;
}

// Fetches one member and checks its type before converting it, so a wrong type gives a message and
// not an exception from the JSON library.
template <typename T>
bool Field(const json& root, const char* key, json::value_t type, T& out, std::string& why) {
    const auto it = root.find(key);
    // The parser keeps 2 as unsigned and -2 as signed, so a whole number may come as either.
    const bool integer = type == json::value_t::number_integer;
    if (it == root.end() ||
        (integer ? !(it->is_number_integer() || it->is_number_unsigned()) : it->type() != type)) {
        why = std::string("\"") + key + "\" is missing or not " +
              (integer ? "a whole number" : type == json::value_t::string ? "text" : "an object");
        return false;
    }
    if constexpr (std::is_same_v<T, json>) {
        out = *it;
    } else if constexpr (std::is_same_v<T, int>) {
        // The limit is tested at full width before the value is narrowed to int: 4294967297 would
        // otherwise arrive as 1.
        if (it->is_number_unsigned() ? it->template get<unsigned long long>() > 1000000ull
                                     : std::llabs(it->template get<long long>()) > 1000000) {
            why = std::string("\"") + key + "\" is out of range";
            return false;
        }
        out = it->template get<int>();
    } else {
        out = it->template get<T>();
    }
    return true;
}

}  // namespace

std::string ProofHeader(const std::string& name, std::string_view sceneText) {
    const std::string covers = CoversPath(name) + " " + fb::Fnv1a64(sceneText);
    return "# scene " + name + " content fnv1a64 " + fb::Fnv1a64(covers + "\n") + ", seed " + std::to_string(kProofSeed) +
           ", size " + PROOF_SIZE + "\n# covers " + covers + "\n";
}

std::string Proof(const std::string& name, std::string_view sceneText, int launches, std::string_view script) {
    // This first line fits neither pattern in CheckHeader, which passes over it and finds the two
    // header lines after it.
    std::string out = "# Completes " + name + " in " + std::to_string(launches) +
                      " launch(es) from a fresh data folder (found by fb-solve).\n" + ProofHeader(name, sceneText);
    std::istringstream in{std::string(script)};
    for (std::string line; std::getline(in, line);) {
        // Empty lines are dropped along with comments, and each command kept ends in a newline,
        // even if the script's last line had none.
        if (!line.empty() && line[0] != '#') out += line + "\n";
    }
    return out;
}

std::string Text(const SharedLevel& level) {
    // The scene goes in as nested JSON, not as an escaped string; Parse turns it back into text.
    json scene = json::parse(level.scene, nullptr, false);
    json root = {{"format", FORMAT},  {"version", VERSION}, {"name", level.name}, {"maker", level.maker},
                 {"par", level.par}, {"scene", scene},     {"proof", level.proof}};
    return root.dump(1) + "\n";
}

bool Write(const std::string& file, const SharedLevel& level, std::string& error) {
    return fb::AtomicFile::Write(file, Text(level), error);
}

bool Parse(std::string_view bytes, const std::string& label, SharedLevel& out, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = label + ": " + why;
        return false;
    };
    // Read has already capped the file, but Parse can also be called directly with bytes.
    if (bytes.size() > kMaxBytes) return refuse(fb::GuardedFile::SizeText(kMaxBytes));
    json root;
    try {
        // The parser is given the label itself, so its message is passed on as it is, without
        // refuse putting the label in front.
        root = fb::ParseJsonText(bytes, label);
    } catch (const fb::LoadError& e) {
        error = e.what();
        return false;
    }
    if (!root.is_object()) return refuse("not a shared level (no JSON object)");
    // A missing format falls back to null, which differs from FORMAT. The object test has to come
    // first, as value() throws on anything else.
    if (root.value("format", json()) != FORMAT) return refuse("not a shared level (no \"format\": \"" + std::string(FORMAT) + "\")");
    int version = 0;
    std::string why;
    // Checked before the other fields, so a file of another version is refused for its version and
    // not for a field that version may lack.
    if (!Field(root, "version", json::value_t::number_integer, version, why)) return refuse(why);
    if (version != VERSION) return refuse("a shared level of version " + std::to_string(version) + ", this game reads " + std::to_string(VERSION));
    SharedLevel level;
    json scene;
    // Stops at the first field that fails, so `why` speaks of that one.
    if (!Field(root, "name", json::value_t::string, level.name, why) ||
        !Field(root, "maker", json::value_t::string, level.maker, why) ||
        !Field(root, "par", json::value_t::number_integer, level.par, why) ||
        !Field(root, "scene", json::value_t::object, scene, why) ||
        !Field(root, "proof", json::value_t::string, level.proof, why)) {
        return refuse(why);
    }
    if (!PlayerLevels::IsGoodName(level.name, why)) return refuse("\"name\": " + why);
    // Text in it is UTF-8: the parser takes nothing else.
    if (level.maker.size() > kMaxMakerBytes) return refuse("\"maker\" is longer than " + std::to_string(kMaxMakerBytes) + " bytes");
    if (level.par < 1 || level.par > kMaxPar) return refuse("\"par\" is not from 1 to " + std::to_string(kMaxPar));
    if (level.proof.size() > kMaxProofBytes) return refuse("the proof is " + fb::GuardedFile::SizeText(kMaxProofBytes));
    const auto objects = scene.find("objects");
    if (objects == scene.end() || !objects->is_array()) return refuse("\"scene\" has no \"objects\" list");
    if (CountObjects(scene, kMaxObjects) > kMaxObjects) return refuse("the scene holds more than " + std::to_string(kMaxObjects) + " objects");
    PlayerLevels::Entry meta;
    PlayerLevels::ReadMeta(scene, meta);
    // Maker and par stand both in the file and in its scene. If they could differ, the file could
    // announce a par that the level itself does not have.
    if (meta.maker != level.maker || meta.par != level.par) {
        return refuse("the maker and par (" + level.maker + ", " + std::to_string(level.par) +
                      ") are not the level's own (" + meta.maker + ", " + std::to_string(meta.par) + ")");
    }
    // The text is rebuilt with an indent of one, sorted keys and a closing newline, whatever the
    // layout in the file. CheckHeader hashes this form, so it has to come first.
    level.scene = scene.dump(1) + "\n";
    if (!CheckHeader(level.proof, level.name, level.scene, why)) return refuse(why);
    fb::Script script;
    if (!fb::Script::Parse(level.proof, "the proof", script, why)) return refuse(why);
    if (!OnlyPlays(script, why)) return refuse(why);
    // Reached after the last check, so a refused file leaves `out` as it was.
    out = std::move(level);
    return true;
}

bool Read(const std::string& file, SharedLevel& out, std::string& error) {
    const fb::FileBytes read = fb::GuardedFile::Read(file, kMaxBytes);
    if (read.status == fb::FileBytes::Status::TooLarge) {
        error = file + ": " + fb::GuardedFile::SizeText(kMaxBytes);
        return false;
    }
    if (!read.Ok()) {
        error = file + ": " + read.Phrase();
        return false;
    }
    return Parse(read.bytes, file, out, error);
}

}  // namespace game::ShareFile
