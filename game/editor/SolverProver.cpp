/*
 * Runs fb-solve on a level in a child process and gathers what it finds in progress_. Start writes
 * the level into a temporary folder and launches the solver; the caller then calls Progress
 * repeatedly, which reads the printed lines and calls Finish once the child has ended. Finish
 * takes the proof and the route from the folder before deleting it. The result stays readable
 * until the next Start resets it.
 */
#include "game/editor/SolverProver.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/data/AtomicFile.h"
#include "platform/data/GuardedFile.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLevelFile = "Proving.json";
constexpr const char* kRouteFile = "route.txt";
constexpr float kDotsApart = 0.35f;  // units between two ghost dots

// The ghost dots of a route as fb-solve traces it ("x,y" after every frame, apart by blanks): a dot
// each time the ball has gone a little way, none piled up where it rests.
std::vector<fb::Vec2> DotsOf(const std::string& trace) {
    std::vector<fb::Vec2> dots;
    std::istringstream in(trace);
    for (std::string word; in >> word;) {
        fb::Vec2 at;
        // Words that are not two numbers are skipped. "nan" and "inf" do scan as floats, so they
        // need the test of their own.
        if (std::sscanf(word.c_str(), "%f,%f", &at.x, &at.y) != 2 || !std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        // Measured from the last dot kept, not from the last point read, so slow movement still
        // adds up: points at x 0, 0.2 and 0.4 give dots at 0 and 0.4.
        if (dots.empty() || (at - dots.back()).Length() >= kDotsApart) dots.push_back(at);
    }
    return dots;
}

}  // namespace

SolverProver::SolverProver(std::string solver, std::string content, Budget budget)
    : solver_(std::move(solver)), content_(std::move(content)), budget_(budget) {}

SolverProver::~SolverProver() { Cancel(); }

std::string SolverProver::FindSolver() {
    const fs::path self = fb::ChildProcess::SelfPath();
    if (self.empty()) return "";
    // Installed: PREFIX/libexec/flingball beside PREFIX/bin; in a build tree: tools/ below the game.
    for (const fs::path& candidate : {self.parent_path().parent_path() / "libexec" / "flingball" / "fb-solve",
                                      self.parent_path() / "tools" / "fb-solve", self.parent_path() / "fb-solve"}) {
        // With an error code a path that cannot be examined counts as not found and does not
        // throw; the next candidate is tried.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    // A prover built with this empty path refuses in Start with a message.
    return "";
}

void SolverProver::RemoveFolder() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
}

bool SolverProver::Start(const LevelDocument& level, std::string& error) {
    // Cancel reads progress_.running and may write "cancelled", so the reset has to follow it; the
    // other way round, a running solver would not be killed here.
    Cancel();
    progress_ = ProofProgress();
    if (solver_.empty()) {
        error = "the solver (fb-solve) is not installed beside the game";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "fb-prove-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "no folder to prove the level in";
        return false;
    }
    folder_ = pattern;
    const std::string file = folder_ + "/" + kLevelFile;
    if (!fb::AtomicFile::Write(file, level.SceneText(), error, false)) {
        RemoveFolder();
        return false;
    }
    // The solver is given whole seconds while the limit on the child uses the full value: a budget
    // of 90.5 is passed as 90 and the child may run 120.5 s.
    const std::vector<std::string> argv = {solver_,
                                           file,
                                           "--content",
                                           content_,
                                           "--out",
                                           folder_ + "/proof.txt",
                                           "--route",
                                           folder_ + "/" + kRouteFile,
                                           "--budget",
                                           std::to_string(static_cast<int>(budget_.seconds)),
                                           "--max-jumps",
                                           std::to_string(budget_.maxJumps),
                                           "--jobs",
                                           std::to_string(budget_.jobs)};
    // The solver's own budget stops the search; the clock here is the fence behind it.
    if (!child_.Start(argv, {budget_.seconds + 30, budget_.memoryBytes, 10}, error)) {
        RemoveFolder();
        return false;
    }
    // Set once the child is up, so a failed Start leaves progress_ neither running nor finished.
    progress_.running = true;
    progress_.budget = budget_.seconds;
    return true;
}

ProofProgress SolverProver::Progress() {
    // Before a start and after the end the stored state is the answer, and the child is not
    // polled.
    if (!progress_.running) return progress_;
    // Polled before the lines are taken and acted on after they are parsed: Finish needs the par
    // that the solver's last lines may bring.
    const bool running = child_.Poll();
    for (const std::string& line : child_.TakeLines()) {
        int depth = 0, jumps = 0;
        long tries = 0;
        // ": depth 3, 1200 tries" sets depth 3 and tries 1200; if either number is missing, both
        // keep their earlier values.
        if (const size_t at = line.find(": depth "); at != std::string::npos) {
            if (std::sscanf(line.c_str() + at, ": depth %d, %ld tries", &depth, &tries) == 2) {
                progress_.depth = depth;
                progress_.tries = tries;
            }
        } else if (const size_t none = line.find(": no solution within "); none != std::string::npos) {
            // ": no solution within 5 jumps (8000 tries" gives 8000 tries and "no route within 5
            // jumps". Finish keeps this message, as it reports an exit code just when there is
            // none.
            const size_t open = line.find('(', none);
            if (std::sscanf(line.c_str() + none, ": no solution within %d jumps", &jumps) == 1 && open != std::string::npos &&
                std::sscanf(line.c_str() + open, "(%ld tries", &tries) == 1) {
                progress_.tries = tries;
                progress_.message = "no route within " + std::to_string(jumps) + " jumps";
            }
        } else if (const size_t found = line.find(" jump(s)"); found != std::string::npos) {
            // "LEVEL: N jump(s)..., T tries (...)"
            const size_t colon = line.rfind(": ", found);
            const size_t comma = line.find(", ", found);
            if (colon != std::string::npos && comma != std::string::npos &&
                std::sscanf(line.c_str() + colon, ": %d jump(s)", &jumps) == 1 &&
                std::sscanf(line.c_str() + comma, ", %ld tries", &tries) == 1) {
                // The sign of success for Finish, which looks for a proof when par is above 0 and
                // the exit code is 0.
                progress_.par = jumps;
                progress_.depth = jumps;
                progress_.tries = tries;
            }
        }
    }
    progress_.seconds = child_.Seconds();
    if (!running) Finish();
    return progress_;
}

void SolverProver::Finish() {
    progress_.running = false;
    progress_.finished = true;
    // Comes first, whatever lines were read before. The message names the budget, not the 30 s
    // longer limit that ended the child.
    if (child_.TimedOut()) {
        progress_.message = "no route within " + std::to_string(static_cast<int>(budget_.seconds)) + " s";
    } else if (child_.ExitCode() == 0 && progress_.par > 0) {
        const fb::FileBytes proof = fb::GuardedFile::Read(folder_ + "/proof.txt", 1u << 20);
        const fb::FileBytes route = fb::GuardedFile::Read(folder_ + "/" + kRouteFile, kMaxRouteBytes);
        if (proof.Ok()) {
            progress_.proved = true;
            progress_.script = proof.bytes;
            // The route is just for the ghost dots: without it the level still counts as proved
            // and the dots stay empty.
            if (route.Ok()) progress_.route = DotsOf(route.bytes);
        } else {
            progress_.message = "the solver left no proof (" + proof.Phrase() + ")";
        }
    } else if (progress_.message.empty()) {
        progress_.message = "the solver stopped (exit " + std::to_string(child_.ExitCode()) + ")";
    }
    // Comes last because both files above are read from this folder.
    RemoveFolder();
}

void SolverProver::Cancel() {
    // A finished result is left alone, so cancelling after a proof does not turn it into
    // "cancelled".
    if (progress_.running) {
        child_.Kill();
        progress_.running = false;
        progress_.finished = true;
        progress_.message = "cancelled";
    }
    RemoveFolder();
}

}  // namespace game
