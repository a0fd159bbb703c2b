// fb-include-check ROOT [--skip FOLDER]...: reads every `#include "..."` of our code under
// ROOT and fails on one that a folder's rule does not allow. The rules are the folder
// READMEs' own "May include:" lines, so the table that people read is the one enforced.
//
// - A folder's rule is the last "May include:" paragraph of its README.md, up to the
//   first ". " or ";" (what follows is prose). Entries are paths of ours, in backticks
//   or bare (`platform/core`, `platform/anim/AnimationTarget.h`, `platform/*`,
//   `platform/`); anything else (SDL2, "the standard library") names no folder of ours
//   and allows nothing of ours. "anything" lifts the rule.
// - A folder without such a line takes its parent's rule; a top folder with none
//   (tests/, bench/, tools/) may include anything.
// - A folder may always include itself (and the folder whose README gave the rule).
// - `<...>` includes and quoted includes outside our folders are not ours to judge.
// Also fails on folders that include each other (a cycle of any length), and checks
// each README's "- `name/`" list of sub-folders: every folder it names exists, and
// every sub-folder that holds code is named.

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kTopFolders = {"platform", "game", "server", "tools", "tests", "bench"};
const std::set<std::string> kSources = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl", ".ipp"};

struct Rule {
    std::string owner;   // the folder whose README holds it
    std::string where;   // README.md:line
    bool anything = false;
    std::vector<std::string> entries;
};

struct Checker {
    fs::path root;
    std::vector<std::string> skipped;
    std::map<std::string, std::optional<Rule>> rules;  // folder -> its own line, if any
    std::vector<std::string> problems;
    int includes = 0;
    int files = 0;
    // folder -> included folder -> the first include that made the arrow ("file:line")
    std::map<std::string, std::map<std::string, std::string>> arrows;

    static bool IsOurPath(const std::string& path) {
        const std::string top = path.substr(0, path.find('/'));
        return std::find(kTopFolders.begin(), kTopFolders.end(), top) != kTopFolders.end();
    }

    static std::string Trim(std::string s) {
        const auto first = s.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return "";
        const auto last = s.find_last_not_of(" \t\r\n");
        return s.substr(first, last - first + 1);
    }

    // Reads the README's last "May include:" paragraph, if any.
    std::optional<Rule> ReadRule(const std::string& folder) {
        const fs::path readme = root / folder / "README.md";
        std::ifstream in(readme);
        if (!in) return std::nullopt;
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        int start = -1;
        std::size_t column = 0;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            const auto at = lines[i].find("May include:");
            if (at != std::string::npos) {
                start = i;
                column = at + std::string("May include:").size();
            }
        }
        if (start < 0) return std::nullopt;
        std::string text = lines[start].substr(column);
        for (std::size_t i = start + 1; i < lines.size() && !Trim(lines[i]).empty(); ++i) text += " " + lines[i];

        Rule rule;
        rule.owner = folder;
        rule.where = (fs::path(folder) / "README.md").string() + ":" + std::to_string(start + 1);
        text = std::regex_replace(text, std::regex("\\([^)]*\\)"), "");
        std::size_t end = text.size();
        for (const char* stop : {". ", ";"}) end = std::min(end, text.find(stop));
        text = text.substr(0, end);
        if (!text.empty() && Trim(text).ends_with('.')) text = Trim(text).substr(0, Trim(text).size() - 1);

        static const std::regex quoted("`([^`]*)`");
        static const std::regex bare("^(and |or )?([A-Za-z0-9_./*-]+)$");
        text = std::regex_replace(text, std::regex(" and "), ", ");
        std::stringstream items(text);
        for (std::string item; std::getline(items, item, ',');) {
            item = Trim(item);
            std::vector<std::string> candidates;
            for (std::sregex_iterator m(item.begin(), item.end(), quoted), e; m != e; ++m) candidates.push_back((*m)[1]);
            std::smatch b;
            if (candidates.empty() && std::regex_match(item, b, bare)) candidates.push_back(b[2]);
            if (item == "anything") rule.anything = true;
            for (std::string c : candidates) {
                if (!IsOurPath(c)) continue;
                while (c.size() > 1 && c.back() == '/') c.pop_back();
                const std::string fixed = c.substr(0, c.find('*'));
                const fs::path named = root / fixed;
                if (c.find('*') == std::string::npos ? !fs::exists(named) : !fs::is_directory(named.parent_path())) {
                    problems.push_back(rule.where + ": May include names " + c + ", which is no folder or file here");
                }
                rule.entries.push_back(c);
            }
        }
        return rule;
    }

    const std::optional<Rule>& OwnRule(const std::string& folder) {
        auto it = rules.find(folder);
        if (it == rules.end()) it = rules.emplace(folder, ReadRule(folder)).first;
        return it->second;
    }

    // The rule that governs a folder: its own, else the nearest parent's.
    const Rule* RuleFor(std::string folder) {
        for (;;) {
            if (const auto& own = OwnRule(folder)) return &*own;
            const auto slash = folder.rfind('/');
            if (slash == std::string::npos) return nullptr;
            folder.resize(slash);
        }
    }

    static bool Under(const std::string& path, const std::string& folder) {
        return path == folder || path.starts_with(folder + "/");
    }

    static bool Allows(const std::string& entry, const std::string& target) {
        if (entry.find('*') != std::string::npos) {
            return fnmatch(entry.c_str(), target.c_str(), 0) == 0 ||
                   fnmatch((entry + "/*").c_str(), target.c_str(), 0) == 0;
        }
        return Under(target, entry);
    }

    static std::string Describe(const Rule& rule) {
        std::string list;
        for (const auto& e : rule.entries) list += (list.empty() ? "" : ", ") + e;
        return list.empty() ? "itself" : list;
    }

    void CheckFile(const fs::path& file) {
        const std::string relative = fs::relative(file, root).generic_string();
        const std::string folder = fs::path(relative).parent_path().generic_string();
        const Rule* rule = RuleFor(folder);
        ++files;
        std::ifstream in(file);
        static const std::regex include("^\\s*#\\s*include\\s*\"([^\"]+)\"");
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            std::string target = m[1];
            if (!IsOurPath(target)) {
                // A path relative to the including file, or a third party's header.
                const fs::path beside = file.parent_path() / target;
                if (!fs::exists(beside)) continue;
                target = fs::relative(fs::weakly_canonical(beside), fs::weakly_canonical(root)).generic_string();
            }
            ++includes;
            const std::string to = fs::path(target).parent_path().generic_string();
            if (to != folder) arrows[folder].emplace(to, relative + ":" + std::to_string(number));
            if (!rule || rule->anything || Under(target, folder) || Under(target, rule->owner)) continue;
            if (std::any_of(rule->entries.begin(), rule->entries.end(),
                            [&](const std::string& e) { return Allows(e, target); })) {
                continue;
            }
            problems.push_back(relative + ":" + std::to_string(number) + ": includes " + target + ", but " + folder +
                               " may include only " + Describe(*rule) + " (" + rule->where + ")");
        }
    }

    // Whether a folder holds code of ours anywhere below it (a source, a build file, a README).
    bool HoldsCode(const fs::path& folder) const {
        static const std::set<std::string> names = {"CMakeLists.txt", "README.md"};
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && Skipped(it->path())) {
                it.disable_recursion_pending();
            } else if (it->is_regular_file() && (kSources.count(it->path().extension().string()) ||
                                                 names.count(it->path().filename().string()))) {
                return true;
            }
        }
        return false;
    }

    // "- `name/` ..." lines in a README list its sub-folders: each listed one must exist
    // ("- `unit/<area>/`" lists unit/), and each sub-folder of code must be listed, so the
    // index people read cannot fall behind the tree.
    void CheckListedFolders(const fs::path& readme) {
        const std::string where = fs::relative(readme, root).generic_string();
        const fs::path folder = readme.parent_path();
        std::ifstream in(readme);
        static const std::regex listed("^- `([A-Za-z0-9_.-]+)/([^`]*)`");
        std::set<std::string> names;
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, listed)) continue;
            names.insert(m[1].str());
            const std::string path = m[1].str() + "/" + m[2].str();
            std::string fixed = path.substr(0, path.find_first_of("<*"));
            while (!fixed.empty() && fixed.back() == '/') fixed.pop_back();
            if (!fs::is_directory(folder / fixed)) {
                problems.push_back(where + ":" + std::to_string(number) + ": lists " + path + ", which does not exist");
            }
        }
        std::vector<std::string> unlisted;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_directory() || name.starts_with('.') || names.count(name) || Skipped(entry.path())) continue;
            if (HoldsCode(entry.path())) unlisted.push_back(name);
        }
        std::sort(unlisted.begin(), unlisted.end());
        for (const auto& name : unlisted) {
            problems.push_back(where + ": does not list " + name + "/, a folder of code here (a line \"- `" + name +
                               "/` ...\")");
        }
    }

    // The shortest way back from `from` to `to`, as folders after `from`.
    std::vector<std::string> PathBack(const std::string& from, const std::string& to) {
        std::map<std::string, std::string> cameFrom;
        std::vector<std::string> queue{from};
        for (std::size_t i = 0; i < queue.size(); ++i) {
            for (const auto& [next, where] : arrows[queue[i]]) {
                if (cameFrom.count(next)) continue;
                cameFrom[next] = queue[i];
                if (next == to) {
                    std::vector<std::string> path{to};
                    while (path.back() != from || path.size() == 1) {
                        path.push_back(cameFrom[path.back()]);
                        if (path.back() == from) break;
                    }
                    std::reverse(path.begin(), path.end());
                    path.erase(path.begin());
                    return path;
                }
                queue.push_back(next);
            }
        }
        return {};
    }

    // One cycle for each tangle of folders, from its first folder in name order.
    void CheckCycles() {
        std::set<std::string> reported;
        for (const auto& [folder, targets] : arrows) {
            if (reported.count(folder)) continue;
            const auto back = PathBack(folder, folder);
            if (back.empty()) continue;
            std::string text = "include cycle: " + folder;
            std::string at = folder;
            for (const auto& next : back) {
                text += " -> " + next + " (" + arrows[at][next] + ")";
                reported.insert(next);
                at = next;
            }
            problems.push_back(text);
        }
    }

    bool Skipped(const fs::path& path) const {
        const std::string relative = fs::relative(path, root).generic_string();
        return std::any_of(skipped.begin(), skipped.end(), [&](const std::string& s) { return Under(relative, s); });
    }

    void Run() {
        std::vector<fs::path> found;
        for (const auto& top : kTopFolders) {
            if (!fs::is_directory(root / top)) continue;
            for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
                if (it->is_directory() && Skipped(it->path())) {
                    it.disable_recursion_pending();
                } else if (it->is_regular_file() && (kSources.count(it->path().extension().string()) ||
                                                     it->path().filename() == "README.md")) {
                    found.push_back(it->path());
                }
            }
        }
        std::sort(found.begin(), found.end());
        for (const auto& f : found) {
            if (f.filename() == "README.md") {
                CheckListedFolders(f);
            } else {
                CheckFile(f);
            }
        }
        CheckCycles();
    }
};

}  // namespace

int main(int argc, char** argv) {
    Checker checker;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--skip" && i + 1 < args.size()) {
            checker.skipped.push_back(args[++i]);
        } else if (checker.root.empty() && !args[i].starts_with("--")) {
            checker.root = args[i];
        } else {
            std::cerr << "usage: fb-include-check ROOT [--skip FOLDER]...\n";
            return 2;
        }
    }
    if (checker.root.empty() || !fs::is_directory(checker.root)) {
        std::cerr << "usage: fb-include-check ROOT [--skip FOLDER]...  (ROOT: the source tree)\n";
        return 2;
    }
    checker.Run();
    // A README's wrong entry is found once per folder that reads it; say it once.
    std::vector<std::string> problems;
    std::set<std::string> said;
    for (const auto& p : checker.problems) {
        if (said.insert(p).second) problems.push_back(p);
    }
    for (const auto& p : problems) std::cout << p << "\n";
    if (!problems.empty()) {
        std::cout << problems.size() << " problem(s) with the folder rules in " << checker.includes << " includes of "
                  << checker.files << " files\n";
        return 1;
    }
    std::cout << checker.includes << " includes in " << checker.files << " files follow the folder rules\n";
    return 0;
}
