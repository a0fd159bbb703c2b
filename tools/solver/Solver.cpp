// fb-solve: finds launches that take a level from its start into its portal, playing
// the level in-process as the headless runner does at a quick player's pace (or
// frame-tight), and writes them as a runner script in the replays' format; checks a
// level's dead ends, and keeps the findings record. See README.md.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/globals/GameGlobals.h"
#include "game/main/GameModules.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Log.h"
#include "tools/solver/DeadEnds.h"
#include "tools/solver/DistanceMap.h"
#include "tools/solver/Findings.h"
#include "tools/solver/ForkedTries.h"
#include "tools/solver/LaunchScript.h"
#include "tools/solver/LevelAtPace.h"
#include "tools/solver/LevelPlay.h"
#include "tools/solver/Search.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace solver;

// The option table fills this in, and the modes read it. The help texts repeat several of these
// defaults in words, so change both together.
struct Options {
    Setup setup{"", FB_CONTENT_DIR, {}};
    bool ownContent = false;  // --content given: the header hashes that folder
    std::string outFile, playFile, traceFile, routeFile;
    std::string recordFile = FB_SOURCE_DIR "/tests/levels/findings.json";
    std::string idea;
    std::vector<std::string> without;
    bool tight = false, deadEnds = false, refresh = false, check = false, hash = false, row = false;
    int maxJumps = 12, beam = 12, jobs = 2;
    long maxTries = 400000;
    double budget = 0;  // seconds; 0: no limit
};

// The returned command line writes into `o` while it parses, so `o` must stay in place until
// parsing is over.
fb::CommandLine OptionsTable(Options& o) {
    constexpr int kMost = std::numeric_limits<int>::max();
    fb::CommandLine line("fb-solve", "fb-solve: finds launches that take a level from its start into its portal at a\n"
                                     "quick player's pace and writes them as a runner script in the replays' format.");
    line.Usage("LEVEL [options]")
        .Usage("LEVEL --play SCRIPT [--tight] [--content DIR]")
        .Usage("LEVEL --dead-ends | --hash | --row [--record FILE]")
        .Usage("LEVEL --check | --refresh [--record FILE]")
        .Positional("LEVEL", o.setup.level, "the scene to solve, e.g. Level1")
        .Text("--out", "FILE", o.outFile,
              "write the script to FILE (default: standard output); with --refresh, the solution at par")
        .Text("--route", "FILE", o.routeFile,
              "also write where the ball goes on the solution, as --trace writes it")
        .Flag("--tight", o.tight,
              "play frame-tight (touch, pull, lift on three frames, the next touch on the next) "
              "instead of at a quick player's pace (every drag 0.3 s, the next 0.1 s after a release)")
        .Texts("--inert", "NAME", o.setup.inert,
               "switch off the objects of that name (or path) as the level loads; may be given again")
        .Texts("--without", "PURCHASE", o.without,
               "never buy PURCHASE (Fireball, SpikeBall, ElectricBall, CheckPoint); may be given again")
        .Whole("--max-jumps", "N", o.maxJumps, 1, kMost, "search at most N launches deep (default 12)")
        .Whole("--beam", "N", o.beam, 1, kMost, "places each depth keeps, at rest and moving each (default 12)")
        .Whole("--jobs", "N", o.jobs, 1, kMost, "processes at once (default 2)")
        .Whole("--max-tries", "N", o.maxTries, 1L, std::numeric_limits<long>::max(),
               "the beam narrows so that the search makes at most about N tries (default 400000)")
        .Number("--budget", "SECONDS", o.budget, 0, "stop the search after SECONDS (default: no limit)")
        .Text("--play", "SCRIPT", o.playFile,
              "play SCRIPT in-process instead (twice) and say whether it completes the level")
        .Text("--trace", "FILE", o.traceFile,
              "with --play: write the ball's place after every frame to FILE (\"x,y\" apart by blanks, a line a life)")
        .Flag("--dead-ends", o.deadEnds,
              "list the places from which neither the portal nor a loss can be reached; exit 1 with any")
        .Text("--record", "FILE", o.recordFile, "the findings record (default: the source tree's tests/levels/findings.json)")
        .Flag("--refresh", o.refresh,
              "find everything the record holds for LEVEL (par, frame-tight, the idea check with the "
              "record's or --inert and --without carriers, the window, the dead ends), write it there and "
              "the par into the scene")
        .Text("--idea", "TEXT", o.idea, "with --refresh: what the level teaches (default: the record's)")
        .Flag("--check", o.check,
              "print LEVEL's findings from the record as JSON; exit 1 naming what to run when the level's play "
              "content has changed since, or its Par is not the record's")
        .Flag("--hash", o.hash, "print the hash of LEVEL's play content, as the record holds it")
        .Flag("--row", o.row, "print LEVEL's row of the levels table (content/README.md) from the record")
        .Value("--content", "DIR", {"a value", "", ""},
               [&o](const std::string& text) {
                   // A function instead of a plain text option because two fields must change
                   // together: the folder, and the mark that makes Header pass it on. The mark is
                   // set even when the folder named is the default one.
                   o.setup.content = text;
                   o.ownContent = true;
                   return fb::CommandLine::Fit::Fits;
               },
               "the content folder (default: the source tree's)");
    return line;
}

// A folder of this process's own for the tries' data, gone when the solver ends.
struct WorkFolder {
    // The process id keeps solvers that run side by side out of each other's folders.
    fs::path path = fs::temp_directory_path() / ("fb-solve-" + std::to_string(::getpid()));
    WorkFolder() { fs::create_directories(path); }
    ~WorkFolder() {
        // The error code form does not throw on a file system error; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Purchases are not excluded here, since each caller has its own list for that: --without for a
// plain solve, a record's carriers for the idea check.
SearchLimits LimitsOf(const Options& o) {
    SearchLimits limits;
    limits.maxJumps = o.maxJumps;
    limits.beam = o.beam;
    limits.maxTries = o.maxTries;
    limits.seconds = o.budget;
    return limits;
}

// The purchases named by --without (or a record's carriers); false with a bad name.
bool Exclude(const std::vector<std::string>& names, SearchLimits& limits) {
    // Adds to what is already excluded. Names before a bad one stay marked, so a caller that gets
    // false has to give up the limits as well.
    for (const std::string& name : names) {
        const int p = PurchaseNamed(name);
        if (p == 0) {
            std::cerr << "fb-solve: no purchase named \"" << name << "\" (Fireball, SpikeBall, ElectricBall, CheckPoint)\n";
            return false;
        }
        limits.excluded[p] = true;
    }
    return true;
}

// Runs the header tool that lies beside this program and returns what it prints, or an empty text
// when it fails. Started as build/fb-solve, it calls build/fb-replay-header; started by its bare
// name, it leaves the shell to find the tool on its search path.
std::string Header(const std::string& self, const Options& o) {
    const fs::path tool = fs::path(self).parent_path() / "fb-replay-header";
    std::string command = "'" + tool.string() + "' ";
    if (o.ownContent) command += "--content '" + o.setup.content + "' ";
    command += o.setup.level;
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
        // Output of a tool that ended with an error may be cut short, so it is dropped whole.
        if (::pclose(pipe) != 0) text.clear();
    }
    return text;
}

// The replay: its header, then the launches; to --out or standard output.
bool WriteReplay(const std::string& self, const Options& o, const Pace& pace, const std::vector<Step>& solution,
                 bool& hasHeader) {
    // The script is put together in memory first, so the file is not opened and emptied until the
    // text is ready.
    std::ostringstream script;
    script << "# Completes " << o.setup.level << " in " << solution.size() << " launch(es) from a fresh data folder, "
           << (o.tight ? "frame-tight" : "at a quick player's pace") << " (found by fb-solve).\n";
    const std::string header = Header(self, o);
    // A missing header does not fail the write: the launches still go out, and the caller decides
    // whether to mention it.
    hasHeader = !header.empty();
    script << header << ScriptOf(solution, pace);
    if (o.outFile.empty()) {
        std::cout << script.str();
        return true;
    }
    std::ofstream out(o.outFile, std::ios::binary | std::ios::trunc);
    out << script.str();
    // A stream that could not be opened also counts as failed here, so one check covers that case
    // too.
    if (!out) std::cerr << o.outFile << ": cannot write\n";
    return static_cast<bool>(out);
}

// Exit codes: 2 for a purchase name that does not exist, 1 when the scene does not load, no
// solution is found or a file is not written, 0 otherwise. Bad names are caught before the level
// is loaded.
int SolveAndWrite(const Options& o, const std::string& self, const fs::path& work) {
    const Pace& pace = o.tight ? kTightPace : kHumanPace;
    SearchLimits limits = LimitsOf(o);
    if (!Exclude(o.without, limits)) return 2;
    const LevelAtPace level(o.setup, pace, o.jobs, work);
    if (!level.Loaded()) {
        std::cerr << o.setup.level << ": the scene does not load\n";
        return 1;
    }
    const LevelAtPace::Solved s = level.Solve(limits);
    // An empty list means that nothing was found within the limits, not that the level cannot be
    // solved; the message therefore says whether time or tries ran out.
    if (s.steps.empty()) {
        std::cout << o.setup.level << ": no solution within " << o.maxJumps << " jumps at " << pace.name << " pace ("
                  << s.tries << " tries, " << s.seconds << " s" << (s.outOfTime ? ", out of time" : "")
                  << (s.outOfTries ? ", out of tries" : "") << ")\n";
        return 1;
    }
    bool hasHeader = false;
    if (!WriteReplay(self, o, pace, s.steps, hasHeader)) return 1;
    // The solution played once more for where the ball goes (the editor's ghost dots).
    if (!o.routeFile.empty() && !level.Forked().PlayInChild(ScriptOf(s.steps, pace), o.routeFile).completed) {
        std::cerr << o.routeFile << ": the solution's route was not written\n";
        return 1;
    }
    // The figures go to standard error because standard output may be carrying the script itself.
    // The max avoids a division by zero when no try was counted.
    std::cerr << o.setup.level << ": " << s.steps.size() << " jump(s) at " << pace.name << " pace, " << s.tries
              << " tries (" << s.frames / std::max(1L, s.tries) << " frames each), " << s.seconds << " s\n";
    if (!hasHeader) std::cerr << "fb-replay-header gave no header: add it with fb-replay-header --update\n";
    return 0;
}

// Plays a script in-process, as the search would, and says where the ball ended.
int PlayScript(const Options& o, const fs::path& work) {
    // Exit code 2 means the script could not be read. After that the code is 0 whether or not the
    // level was completed; the answer is in the printed lines.
    std::ifstream in(o.playFile);
    if (!in) {
        std::cerr << o.playFile << ": cannot read\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    const LevelAtPace level(o.setup, o.tight ? kTightPace : kHumanPace, o.jobs, work);
    // Two plays from the same script show whether it ends the same way both times; each is given
    // the same trace file.
    for (int i = 0; i < 2; ++i) {
        const Check c = level.Forked().PlayInChild(text.str(), o.traceFile);
        std::cout << o.setup.level << ": " << (c.completed ? "completed" : "not completed") << ", ball at " << c.x << ", "
                  << c.y << "\n";
    }
    return 0;
}

// The exit code is 1 for a scene that does not load as well as for dead ends found, so a caller
// tells them apart by the output.
int ListDeadEnds(const Options& o, const fs::path& work) {
    const LevelAtPace level(o.setup, o.tight ? kTightPace : kHumanPace, o.jobs, work);
    if (!level.Loaded()) {
        std::cerr << o.setup.level << ": the scene does not load\n";
        return 1;
    }
    const std::vector<std::string> ends = level.DeadEnds();
    for (const std::string& e : ends) std::cout << o.setup.level << ": a dead end at " << e << "\n";
    if (ends.empty()) std::cout << o.setup.level << ": no dead ends\n";
    return ends.empty() ? 0 : 1;
}

// The par and the idea check found afresh; the solution at par into `solution`.
bool FindParAndIdea(const Options& o, Findings& f, const fs::path& work, std::vector<Step>* solution = nullptr) {
    const LevelAtPace human(o.setup, kHumanPace, o.jobs, work);
    if (!human.Loaded()) {
        std::cerr << o.setup.level << ": the scene does not load\n";
        return false;
    }
    const LevelAtPace::Solved solved = human.Solve(LimitsOf(o));
    // The par is the number of launches in the solution, and 0 when the search found none. That is
    // not a failure: the function still returns true and the 0 goes into the record.
    f.par = static_cast<int>(solved.steps.size());
    if (solution) *solution = solved.steps;
    f.withoutIdea = 0;
    // Without a par there is nothing to compare with, so withoutIdea stays 0. IdeaChecked looks at
    // the findings, so the carriers must be filled in before this function is called.
    if (f.IdeaChecked() && f.par > 0) {
        Setup inert = o.setup;
        // The idea is taken away in two ways: carriers are switched off as the level loads, and
        // unaffordable purchases are barred from the search. The level has to be loaded again for
        // the first.
        inert.inert.insert(inert.inert.end(), f.carriers.begin(), f.carriers.end());
        SearchLimits limits = LimitsOf(o);
        // Searches no deeper than the par, as the question is whether the level goes just as
        // quickly without its idea. With a par of 3, a result of 0 means no way was found in 3
        // launches, and a result of 2 or 3 means one was.
        limits.maxJumps = f.par;
        if (!Exclude(f.unaffordable, limits)) return false;
        const LevelAtPace without(inert, kHumanPace, o.jobs, work);
        f.withoutIdea = static_cast<int>(without.Solve(limits).steps.size());
    }
    f.hash = PlayContentHash(o.setup.content, o.setup.level);
    return true;
}

// Returns a copy, not the record's own entry, because Refresh loads the record again later while
// it still holds the findings.
Findings RecordedOrBlank(const Record& record, const std::string& level) {
    const Findings* f = record.Find(level);
    if (f) return *f;
    Findings blank;
    blank.level = level;
    return blank;
}

// Finds everything first and writes last: the record, then the par in the scene, then the script
// if --out was given. A search that cannot run therefore leaves the files as they were.
int Refresh(const Options& o, const std::string& self, const fs::path& work) {
    Record record;
    std::string error;
    if (!record.Load(o.recordFile, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    Findings f = RecordedOrBlank(record, o.setup.level);
    // An idea given on the command line replaces the recorded one; with none given the recorded
    // text stays.
    if (!o.idea.empty()) f.idea = o.idea;
    // Both lists are replaced together. Giving only --inert also empties the list of unaffordable
    // purchases, and giving neither keeps both as recorded.
    if (!o.setup.inert.empty() || !o.without.empty()) {
        f.carriers = o.setup.inert;
        f.unaffordable = o.without;
    }
    Options plain = o;
    // In this mode --inert names the carriers of the idea, which must be present while the par is
    // found. They are kept in the findings above, and FindParAndIdea switches them off for its
    // second search only.
    plain.setup.inert.clear();
    std::vector<Step> solution;
    if (!FindParAndIdea(plain, f, work, &solution)) return 1;
    const LevelAtPace human(plain.setup, kHumanPace, o.jobs, work);
    // The window is measured around a solution, so without one it is 0. The difficulty is worked
    // out from par and window and has to follow both.
    f.window = solution.empty() ? 0 : human.Window(solution);
    f.difficulty = Findings::Difficulty(f.par, f.window);
    f.stuck = human.DeadEnds();
    SearchLimits tighter = LimitsOf(plain);
    // The human par is the most a frame-tight player needs, so searching deeper would be wasted.
    // The max gives the search one launch to try when the par is 0.
    tighter.maxJumps = std::max(1, f.par);
    const LevelAtPace tight(plain.setup, kTightPace, o.jobs, work);
    // A count of 0 means that the frame-tight search found nothing, and the human par is recorded
    // in its place.
    const size_t fewestTight = tight.Solve(tighter).steps.size();
    // A frame-tight player can always play as slowly as a quick one.
    f.tight = fewestTight > 0 ? static_cast<int>(fewestTight) : f.par;
    // Other levels may have been refreshed meanwhile: their findings stay (the record's
    // folder is the lock, so that no lock file is left behind).
    const fs::path folder = fs::absolute(o.recordFile).parent_path();
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Waits here while another refresh holds the lock. Closing the descriptor gives it up, so the
    // load, the change and the save must come before the close.
    if (lock >= 0) ::flock(lock, LOCK_EX);
    // The record read at the start may be out of date after the long searches, so it is loaded
    // again under the lock. The && stops at a failed load, before anything is saved; the comma
    // drops what Put returns and lets Save decide.
    const bool saved = record.Load(o.recordFile, error) && (record.Put(f), record.Save(o.recordFile, error));
    if (lock >= 0) ::close(lock);
    // The scene gets its par only once the record is saved, so a failed save does not leave a
    // scene that is ahead of the record.
    if (!saved || !SetScenePar(plain.setup.content, plain.setup.level, f.par, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    bool hasHeader = false;
    // With no solution there is no script to write, and --out is passed over without an error. The
    // script is always the one at human pace, as the par is.
    if (!o.outFile.empty() && !solution.empty() && !WriteReplay(self, plain, kHumanPace, solution, hasHeader)) return 1;
    std::cout << f.ToJson().dump() << "\n";
    return 0;
}

// The record's findings for LEVEL while they still hold: its play content unchanged since
// they were found and its par in the scene the same as the fewest found at human pace.
int CheckRecord(const Options& o) {
    Record record;
    std::string error;
    if (!record.Load(o.recordFile, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    // The command named in the messages below, so that each failure says how to mend it.
    const std::string redo = "tools/solver/solve-levels " + o.setup.level;
    const Findings* f = record.Find(o.setup.level);
    if (!f) {
        std::cout << o.setup.level << ": not in " << o.recordFile << " (" << redo << " adds it)\n";
        return 1;
    }
    const std::string hash = PlayContentHash(o.setup.content, o.setup.level);
    // An empty hash means that the scene was not found; it is checked first so that this is not
    // reported as changed content.
    if (hash.empty()) {
        std::cout << o.setup.level << ": no such scene\n";
        return 1;
    }
    if (hash != f->hash) {
        std::cout << o.setup.level << ": its play content has changed since " << o.recordFile << " was made ("
                  << redo << " finds its par and idea check again)\n";
        return 1;
    }
    // A scene without a par counts as 0, which agrees with a record whose search found no
    // solution.
    const int par = ScenePar(o.setup.content, o.setup.level).value_or(0);
    if (par != f->par) {
        std::cout << o.setup.level << ": its Par is " << par << " but the fewest jumps found at human pace are " << f->par
                  << " (" << redo << " sets it)\n";
        return 1;
    }
    json j = f->ToJson();
    // Worked out from the findings and added to this output only; the record is not written here.
    j["ideaNeeded"] = f->IdeaNeeded();
    std::cout << j.dump() << "\n";
    return 0;
}

// Gives each name in backquotes with commas between them, and a dash for an empty list so that the
// table cell is not blank.
std::string Cell(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + ("`" + n + "`");
    return s.empty() ? "—" : s;
}

int Row(const Options& o) {
    Record record;
    std::string error;
    if (!record.Load(o.recordFile, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    const Findings* f = record.Find(o.setup.level);
    if (!f) {
        std::cerr << o.setup.level << ": not in " << o.recordFile << "\n";
        return 1;
    }
    std::vector<std::string> carriers = f->carriers;
    // Purchases share the cell with the switched-off objects, so the words in brackets tell the
    // two kinds apart. They are added to a copy; the findings stay as recorded.
    for (const std::string& p : f->unaffordable) carriers.push_back(p + " (unaffordable)");
    // Three cases: a dash when no idea check was made, "none in 3" when nothing was found within a
    // par of 3, and otherwise the number of launches that do without the idea.
    const std::string without = !f->IdeaChecked()  ? "—"
                                : f->withoutIdea == 0 ? "none in " + std::to_string(f->par)
                                                      : std::to_string(f->withoutIdea);
    char difficulty[16];
    // One decimal: a difficulty of 2.25 takes three characters here, well within the buffer.
    std::snprintf(difficulty, sizeof difficulty, "%.1f", f->difficulty);
    // Cuts as many characters off the front as "Level" has, so Level12 becomes 12. The name must
    // have at least five characters, because substr throws when the start lies past the end.
    std::cout << "| " << f->level.substr(std::string("Level").size()) << " | " << f->idea << " | " << Cell(carriers) << " | "
              << f->par << " | " << f->par << " | " << f->tight << " | " << without << " | " << f->window << "/"
              << kWindowSize << " | " << difficulty << " |\n";
    return 0;
}

}  // namespace

// When several modes are given, the first one tested here wins: hash, row, check, play, dead ends,
// refresh, and solving when none is asked for.
int main(int argc, char** argv) {
    Options options;
    fb::CommandLine line = OptionsTable(options);
    if (const auto stop = line.ParseOrStop(argc, argv)) return *stop;
    // The hash, the row and the check work from the content and record files alone, so they are
    // answered before the game types are registered and a work folder is made.
    if (options.hash) {
        const std::string h = PlayContentHash(options.setup.content, options.setup.level);
        if (h.empty()) {
            std::cerr << options.setup.level << ": no such scene\n";
            return 1;
        }
        std::cout << h << "\n";
        return 0;
    }
    if (options.row) return Row(options);
    if (options.check) return CheckRecord(options);
    // Comes before the modes that load a level, since a scene's objects are built from the
    // registered types.
    game::RegisterGameTypes();
    fb::Log::SetQuiet(true);
    // Lives until main returns, so the chosen mode is finished with the folder before it is
    // removed.
    const WorkFolder work;
    if (!options.playFile.empty()) return PlayScript(options, work.path);
    if (options.deadEnds) return ListDeadEnds(options, work.path);
    if (options.refresh) return Refresh(options, argv[0], work.path);
        return SolveAndWrite(options, argv[0], work.path);
}
