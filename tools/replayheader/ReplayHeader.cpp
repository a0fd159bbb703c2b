// fb-replay-header: the header that ties a replay to the content it was made for.
//
//   # scene Level1 content fnv1a64 0123456789abcdef, seed 1, size 1280x720
//   # covers scenes/Level1.json 22cf2d9b16dd1320
//   # covers templates/Ball.json ...
//
// A replay covers its scene file and every template the scene uses, directly or
// through other templates (any `{"template": "NAME"}` in the JSON: template instances
// and fields that name one). Each "covers" line holds that file's FNV-1a 64; the
// content hash is the FNV-1a 64 of the covers lines' text ("PATH HASH\n" each), so a
// changed, added or dropped file changes it, and the covers lines say which.
//
//   fb-replay-header [--content DIR] [--seed N] [--size WxH] SCENE   print a header
//   fb-replay-header [--content DIR] --check REPLAY|FOLDER...        stale replays fail
//   fb-replay-header [--content DIR] --update REPLAY...              rewrite headers

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Fnv1a.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Nullopt means the file could not be opened; an empty file gives an empty string instead. Binary
// mode keeps the bytes as they are on disk, so the hash does not depend on newline translation.
std::optional<std::string> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a scene covers: path (relative to the content folder) -> its hash, scene first.
struct Coverage {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> problems;  // unreadable files, missing templates
    // Paths that could not be read. They never get into files, so CheckReplay looks here before it
    // calls a covered path no longer used.
    std::set<std::string> missing;

    // The order of files counts as well as their content, which is why Cover puts the templates in
    // a fixed order.
    std::string ContentHash() const {
        std::string lines;
        for (const auto& [path, hash] : files) lines += path + " " + hash + "\n";
        return fb::Fnv1a64(lines);
    }
};

// Walks the whole JSON tree. Only a string under "template" is taken as a name; any other value
// there is just walked into like the rest. From {"template": "A", "parts": [{"template": "B"},
// {"template": "A"}]} it gathers A and B, once each.
void CollectTemplates(const json& value, std::set<std::string>& names) {
    if (value.is_object()) {
        const auto it = value.find("template");
        if (it != value.end() && it->is_string()) names.insert(it->get<std::string>());
        for (const auto& [key, child] : value.items()) CollectTemplates(child, names);
    } else if (value.is_array()) {
        for (const auto& child : value) CollectTemplates(child, names);
    }
}

// Reads one content file, hashes it and returns the templates it names.
std::set<std::string> Visit(const fs::path& content, const std::string& path, const std::string& usedBy,
                            Coverage& out, std::vector<std::pair<std::string, std::string>>& into) {
    const auto bytes = ReadFile(content / path);
    if (!bytes) {
        out.missing.insert(path);
        out.problems.push_back(usedBy.empty() ? "there is no " + path
                                              : usedBy + " uses " + path + ", which does not exist");
        return {};
    }
    // The hash is recorded before parsing, so a file with broken JSON is still listed as covered,
    // and its problem is reported besides.
    into.emplace_back(path, fb::Fnv1a64(*bytes));
    // The false turns exceptions off: bad JSON comes back as a discarded value, which the next
    // check turns into a problem line.
    const json parsed = json::parse(*bytes, nullptr, false);
    if (parsed.is_discarded()) {
        out.problems.push_back(path + " is not valid JSON");
        return {};
    }
    std::set<std::string> names;
    CollectTemplates(parsed, names);
    return names;
}

// Follows template names from the scene until no new ones turn up. Problems do not stop it, so one
// run reports all the missing or broken files it can get to.
Coverage Cover(const fs::path& content, const std::string& scene) {
    Coverage out;
    const std::string scenePath = "scenes/" + scene + ".json";
    // The scene goes straight into out.files and the templates into a list of their own, so that
    // sorting them later leaves the scene in front.
    std::set<std::string> pending = Visit(content, scenePath, "", out, out.files);
    std::map<std::string, std::string> usedBy;
    for (const auto& name : pending) usedBy.emplace(name, scenePath);
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> templates;
    while (!pending.empty()) {
        const std::string name = *pending.begin();
        pending.erase(pending.begin());
        // A name is marked as seen before its file is visited, so templates that name themselves
        // or each other in a circle do not keep the loop going.
        if (!seen.insert(name).second) continue;
        const std::string path = "templates/" + name + ".json";
        for (const auto& next : Visit(content, path, usedBy[name], out, templates)) {
            if (!seen.count(next)) {
                pending.insert(next);
                // emplace keeps the first user found, and that is the one a "does not exist"
                // message names.
                usedBy.emplace(next, path);
            }
        }
    }
    // Visiting order depends on who names whom: a scene that uses M, which uses A, visits M first.
    // Sorted, the list is A then M, and the content hash depends only on which files there are and
    // what they hold.
    std::sort(templates.begin(), templates.end());
    out.files.insert(out.files.end(), templates.begin(), templates.end());
    return out;
}

// CheckReplay reads these lines back with kSceneLine and kCoversLine, so a change of wording here
// needs the same change in those patterns, or new headers are not recognised.
std::vector<std::string> HeaderLines(const std::string& scene, const Coverage& c, const std::string& seed,
                                     const std::string& size) {
    std::vector<std::string> lines{"# scene " + scene + " content fnv1a64 " + c.ContentHash() + ", seed " + seed +
                                   ", size " + size};
    for (const auto& [path, hash] : c.files) lines.push_back("# covers " + path + " " + hash);
    return lines;
}

// Groups: 1 scene, 2 content hash, 3 seed, 4 size. The trailing \s* lets through the carriage
// return that SplitLines leaves on files with Windows line ends.
const std::regex kSceneLine("^# scene (\\S+) content fnv1a64 ([0-9a-f]{16}), seed (\\d+), size (\\d+x\\d+)\\s*$");
// Also the older line, hash of the scene file alone, so --update can replace it.
const std::regex kAnySceneLine("^# scene (\\S+) (content )?fnv1a64 ([0-9a-f]{16}), seed (\\d+), size (\\d+x\\d+)\\s*$");
const std::regex kCoversLine("^# covers (\\S+) ([0-9a-f]{16})\\s*$");

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether the replay still matches its content; says why not.
bool CheckReplay(const fs::path& content, const fs::path& replay, std::ostream& out) {
    const std::string name = replay.filename().string();
    const auto text = ReadFile(replay);
    if (!text) {
        out << name << " cannot be read\n";
        return false;
    }
    std::optional<std::smatch> scene;
    std::vector<std::pair<std::string, std::string>> covers;
    // The match kept in scene points into these strings, so they must stay alive and unchanged
    // until its last use below.
    const auto lines = SplitLines(*text);
    for (const auto& line : lines) {
        std::smatch m;
        // The first scene line counts. Covers lines are taken wherever they stand in the file.
        if (!scene && std::regex_match(line, m, kSceneLine)) {
            scene = m;
        } else if (std::regex_match(line, m, kCoversLine)) {
            covers.emplace_back(m[1], m[2]);
        }
    }
    if (!scene) {
        out << name << " has no scene line (# scene NAME content fnv1a64 HASH, seed N, size WxH)\n";
        return false;
    }
    const std::string sceneName = (*scene)[1];
    const Coverage now = Cover(content, sceneName);
    bool fresh = true;
    for (const auto& p : now.problems) {
        out << name << " is stale: " << p << "\n";
        fresh = false;
    }
    // Maps for lookup by path; the loops below run over the lists, so messages come out in file
    // order.
    const std::map<std::string, std::string> then(covers.begin(), covers.end());
    const std::map<std::string, std::string> current(now.files.begin(), now.files.end());
    for (const auto& [path, hash] : now.files) {
        const auto it = then.find(path);
        if (it == then.end()) {
            out << name << " is stale: it now also uses " << path << "\n";
            fresh = false;
        } else if (it->second != hash) {
            out << name << " is stale: " << path << " changed since it was made\n";
            fresh = false;
        }
    }
    for (const auto& [path, hash] : covers) {
        // A missing file is still used by the scene and was reported with the problems above, so
        // it is not also called unused.
        if (!current.count(path) && !now.missing.count(path)) {
            out << name << " is stale: it no longer uses " << path << "\n";
            fresh = false;
        }
    }
    // Reached with every path and file hash in agreement, so a difference here lies in the hash on
    // the scene line itself, for example after an edit by hand.
    if (fresh && now.ContentHash() != (*scene)[2]) {
        out << name << " is stale: its content hash does not match its covers lines\n";
        fresh = false;
    }
    return fresh;
}

// Builds the new text in memory and opens the file for writing only at the end, so every early
// return leaves the replay as it was.
bool UpdateReplay(const fs::path& content, const fs::path& replay, std::ostream& out) {
    const auto text = ReadFile(replay);
    if (!text) {
        out << replay.string() << " cannot be read\n";
        return false;
    }
    std::vector<std::string> kept;
    bool done = false;
    for (const auto& line : SplitLines(*text)) {
        std::smatch m;
        // Old covers lines are dropped wherever they stand; the new ones follow directly after the
        // scene line.
        if (std::regex_match(line, kCoversLine)) continue;
        if (!done && std::regex_match(line, m, kAnySceneLine)) {
            const Coverage c = Cover(content, m[1]);
            for (const auto& p : c.problems) out << replay.filename().string() << ": " << p << "\n";
            if (!c.problems.empty()) return false;
            // Scene, seed and size are carried over from the old line; only the hashes and the
            // list of covered files are new.
            for (const auto& l : HeaderLines(m[1], c, m[4], m[5])) kept.push_back(l);
            done = true;
            continue;
        }
        kept.push_back(line);
    }
    if (!done) {
        out << replay.filename().string() << " has no scene line to update\n";
        return false;
    }
    std::ofstream write(replay, std::ios::binary | std::ios::trunc);
    for (const auto& l : kept) write << l << "\n";
    out << "updated " << replay.filename().string() << "\n";
    return static_cast<bool>(write);
}

int Usage() {
    std::cerr << "usage: fb-replay-header [--content DIR] [--seed N] [--size WxH] SCENE\n"
                 "       fb-replay-header [--content DIR] --check REPLAY|FOLDER...\n"
                 "       fb-replay-header [--content DIR] --update REPLAY...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path content = FB_CONTENT_DIR;
    std::string seed = "1", size = "1280x720", mode = "print";
    std::vector<std::string> targets;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option given last, without its value, falls through to the "--" branch and ends in
        // the usage text.
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--content" && hasValue) {
            content = args[++i];
        } else if (args[i] == "--seed" && hasValue) {
            seed = args[++i];
        } else if (args[i] == "--size" && hasValue) {
            size = args[++i];
        } else if (args[i] == "--check" || args[i] == "--update") {
            // Drops the dashes, leaving "check" or "update". If both are given, the later one
            // wins.
            mode = args[i].substr(2);
        } else if (args[i].starts_with("--")) {
            return Usage();
        } else {
            targets.push_back(args[i]);
        }
    }
    if (targets.empty() || (mode == "print" && targets.size() != 1)) return Usage();

    if (mode == "print") {
        const Coverage c = Cover(content, targets[0]);
        // Problems go to standard error and no header is printed with them, so redirected output
        // holds a full header or nothing.
        for (const auto& p : c.problems) std::cerr << p << "\n";
        if (!c.problems.empty()) return 1;
        for (const auto& l : HeaderLines(targets[0], c, seed, size)) std::cout << l << "\n";
        return 0;
    }
    std::vector<fs::path> replays;
    for (const auto& t : targets) {
        // A folder stands for the .txt files directly in it, not those in its subfolders. A file
        // named on its own is taken whatever its extension.
        if (fs::is_directory(t)) {
            std::vector<fs::path> inFolder;
            for (const auto& e : fs::directory_iterator(t)) {
                if (e.path().extension() == ".txt") inFolder.push_back(e.path());
            }
            // Directory order is unspecified; sorting gives the same report order on each run.
            std::sort(inFolder.begin(), inFolder.end());
            replays.insert(replays.end(), inFolder.begin(), inFolder.end());
        } else {
            replays.emplace_back(t);
        }
    }
    int failed = 0;
    // A failure does not stop the loop: every replay is handled and the failures are counted for
    // the exit code.
    for (const auto& r : replays) {
        const bool ok = mode == "check" ? CheckReplay(content, r, std::cout) : UpdateReplay(content, r, std::cout);
        if (!ok) ++failed;
    }
    if (mode == "check") {
        if (failed) {
            std::cout << failed << " of " << replays.size()
                      << " replay(s) stale: play each again, check it still does what it says, then run "
                         "fb-replay-header --update on it\n";
        } else {
            std::cout << replays.size() << " replay(s) match their content\n";
        }
    }
    return failed ? 1 : 0;
}
