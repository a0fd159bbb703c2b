/*
 * Takes dropped level files through a small state machine that OnFrameEnd drives. Add reads and
 * checks a file and queues it in imports_ as "waiting", or already "refused"; Begin starts its
 * proof replay and makes it "proving"; once Poll reports completion, Finish saves the level and
 * makes it "imported". A failure at any of these steps goes through Refuse, and both endings pass
 * through Tell, which sets the final state and its line. Nothing is written among the player's
 * levels before the proof has completed.
 */
#include "game/editor/LevelImports.h"

#include <algorithm>
#include <filesystem>

#include "game/globals/PlayerLevels.h"
#include "game/menus/PlayerLevelsMenu.h"
#include "game/menus/Toast.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/data/GuardedFile.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxKept = 64;  // finished imports kept for the dump

// The name to keep an imported level under: its own, unless another level has it.
std::string FreeName(const std::string& data, const std::string& name, const std::string& scene, bool& same) {
    same = false;
    for (int n = 1; n < 100; ++n) {
        std::string candidate = n == 1 ? name : name + "-" + std::to_string(n);
        if (candidate.size() > PlayerLevels::kMaxNameLength) {
            // The name gives up characters, not the number, so the result still fits the limit:
            // for n = 10 the suffix "-10" takes three, and the name is cut to kMaxNameLength - 3.
            candidate = name.substr(0, PlayerLevels::kMaxNameLength - 1 - std::to_string(n).size()) + "-" + std::to_string(n);
        }
        const std::string file = PlayerLevels::FileOf(data, candidate);
        if (file.empty()) return "";
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // a taken name.
        if (!fs::exists(fs::symlink_status(file, ec))) return candidate;
        const fb::FileBytes there = fb::GuardedFile::Read(file, ShareFile::kMaxBytes);
        // A file that cannot be read within ShareFile::kMaxBytes counts as a different level, and
        // the next number is tried.
        if (there.Ok() && there.bytes == scene) {
            same = true;
            return candidate;
        }
    }
    return "";
}

}  // namespace

void LevelImports::Refuse(fb::Engine& engine, Import& import, const std::string& why) {
    Tell(engine, import, "refused", "Not imported: " + import.file + ": " + why);
}

void LevelImports::Tell(fb::Engine& engine, Import& import, const std::string& state, const std::string& line) {
    import.state = state;
    import.line = line;
    fb::Log::Line(line);
    fb::TemplateRef toast;
    toast.name = "Toast";
    Toast::Show(engine, toast, line);
}

void LevelImports::Add(fb::Engine& engine, const std::string& file) {
    // Replays under way count towards the limit too: with 2 proving and 14 waiting, the next file
    // is refused.
    const size_t waiting = static_cast<size_t>(std::count_if(imports_.begin(), imports_.end(), [](const Import& i) {
        return i.state == "waiting" || i.state == "proving";
    }));
    Import import;
    import.file = file;
    if (waiting >= kMaxWaiting) {
        Refuse(engine, import, "too many levels are being imported at once");
    } else if (!file.ends_with(ShareFile::EXTENSION)) {
        Refuse(engine, import, "only a shared level (NAME" + std::string(ShareFile::EXTENSION) + ") is imported");
    } else {
        std::string error;
        if (ShareFile::Read(file, import.shared, error)) {
            import.state = "waiting";
        } else {
            Tell(engine, import, "refused", "Not imported: " + error);
        }
    }
    // Refused imports are kept as well, so their line stays available through Imports().
    imports_.push_back(std::move(import));
    // Drops the oldest finished imports first, since new ones are appended. Waiting and proving
    // entries are never erased here, as that would lose a level still on its way in.
    while (imports_.size() > kMaxKept) {
        const auto done = std::find_if(imports_.begin(), imports_.end(),
                                       [](const Import& i) { return i.state == "imported" || i.state == "refused"; });
        if (done == imports_.end()) break;
        imports_.erase(done);
    }
}

// Leaves the import either "proving" with a live replay or "refused" with none; OnFrameEnd reads
// the state afterwards to tell which.
void LevelImports::Begin(fb::Engine& engine, Import& import) {
    import.replay = std::make_unique<ProofReplay>();
    std::string error;
    if (!import.replay->Start(import.shared, fb::ChildProcess::SelfPath(), engine.Config().contentDir, error)) {
        import.replay.reset();
        Refuse(engine, import, "its proof cannot be replayed (" + error + ")");
        return;
    }
    import.state = "proving";
}

void LevelImports::Finish(fb::Engine& engine, Import& import) {
    const SharedLevel& s = import.shared;
    const std::string& data = engine.Config().dataDir;
    bool same = false;
    const std::string name = FreeName(data, s.name, s.scene, same);
    std::string error;
    if (name.empty()) {
        // Covers both empty results of FreeName; nothing has been written at this point.
        Refuse(engine, import, "no free name for " + s.name + " among your levels");
    } else if (!same && !PlayerLevels::Save(data, name, s.scene, error)) {
        Refuse(engine, import, error);
    } else {
        import.level = name;
        // The level list may be open in the current scene, and would not show the new level
        // without a refresh.
        if (PlayerLevelsMenu* menu = engine.FindComponent<PlayerLevelsMenu>(false)) menu->Refresh();
        Tell(engine, import, "imported",
             (same ? name + " is already among your levels" : "Imported " + name) + " (by " +
                 (s.maker.empty() ? std::string("someone") : s.maker) + ", par " + std::to_string(s.par) + ")");
    }
}

void LevelImports::OnFrameEnd(fb::Engine& engine) {
    // Drops are added before the loops below, because Add can grow and trim imports_, which would
    // invalidate the references those loops hold.
    for (const std::string& file : engine.Input().DroppedFiles()) Add(engine, file);
    size_t running = 0;
    for (Import& import : imports_) {
        if (import.state != "proving") continue;
        std::string why;
        switch (import.replay->Poll(why)) {
            // Only replays still running are counted, so a slot freed in this pass is filled again
            // in the same frame.
            case ProofReplay::Result::Running: ++running; break;
            case ProofReplay::Result::Completed:
                import.replay.reset();
                Finish(engine, import);
                break;
            case ProofReplay::Result::Failed:
                import.replay.reset();
                // `why` is a local string filled by Poll, so the reason is still there after the
                // replay has been released.
                Refuse(engine, import, why);
                break;
        }
    }
    // Waiting imports start in order of arrival until kMaxRunning replays are running.
    for (Import& import : imports_) {
        if (running >= kMaxRunning) break;
        if (import.state != "waiting") continue;
        Begin(engine, import);
        // An import refused by Begin takes no slot, so the next waiting one gets its chance in
        // this same frame.
        if (import.state == "proving") ++running;
    }
}

}  // namespace game
