/*
 * Runs the game from its arguments to its exit status: options, script, content check, window,
 * boot and then the frame loop. A step that fails ends the run before the next begins, apart from
 * a data folder that cannot be resolved, which only costs the saved progress. The hooks bring in
 * what belongs to the game, such as its types, its window and its boot step. RunApplication owns
 * the engine and lends it to the window, the hooks and the loop.
 */
#include "platform/app/Application.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/app/ContentLocation.h"
#include "platform/app/HowToPlay.h"
#include "platform/core/Engine.h"
#include "platform/base/Log.h"
#include "platform/data/ContentFingerprint.h"
#include "platform/data/DataFolder.h"
#include "platform/data/GuardedFile.h"
#include "platform/data/JsonFile.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/data/LoadContext.h"

namespace fb {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;
constexpr long kDefaultHeadlessFrames = 60;

// Reads at most Script::kMaxBytes + 1 bytes, so that an endless stream ends too.
bool ReadLimited(std::istream& in, std::string& text) {
    text.clear();
    char buffer[16384];
    // Goes on at exactly the limit, because only one more read can tell a text that just fits from
    // a longer one.
    while (in && text.size() <= Script::kMaxBytes) {
        in.read(buffer, sizeof buffer);
        // The last read usually falls short and sets the stream's fail state; gcount still tells
        // how many bytes it delivered.
        text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return text.size() <= Script::kMaxBytes;
}

bool ReadScript(const std::string& path, Script& script, std::string& error) {
    std::string text;
    std::string name = path;
    const std::string tooLong = " is longer than " + std::to_string(Script::kMaxBytes >> 20) + " MiB";
    if (path == "-") {
        name = "stdin";
        if (!ReadLimited(std::cin, text)) {
            error = "script " + name + tooLong;
            return false;
        }
    } else {
        FileBytes read = GuardedFile::Read(path, Script::kMaxBytes);
        if (read.status == FileBytes::Status::TooLarge) {
            error = "script " + path + tooLong;
            return false;
        }
        if (!read.Ok()) {
            error = "cannot read script " + path + ": " + read.why;
            return false;
        }
        text = std::move(read.bytes);
    }
    return Script::Parse(text, name, script, error);
}

// A content folder is a folder that holds project.json and scenes/.
bool IsContentFolder(const std::string& dir, std::string& error) {
    std::error_code ec;
    // With ec given, a path that cannot be examined yields false and does not throw.
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "content folder " + dir + " does not exist or is not a folder";
        return false;
    }
    const FileBytes project = GuardedFile::Read(dir + "/project.json", JsonLimits::kMaxBytes);
    if (project.status == FileBytes::Status::Missing || project.status == FileBytes::Status::Unreadable) {
        error = "content folder " + dir + " has no readable project.json (" + project.why + ")";
        return false;
    }
    const FolderEntries scenes = GuardedFile::List(dir + "/scenes", ".json");
    if (scenes.status == FolderEntries::Status::Unreadable) {
        error = dir + "/scenes: the folder cannot be read: " + scenes.why;
        return false;
    }
    if (scenes.files.empty()) {
        error = "content folder " + dir + " has no scenes (expected " + dir + "/scenes/NAME.json)";
        return false;
    }
    return true;
}

EngineConfig ConfigFrom(const AppOptions& options) {
    EngineConfig config;
    config.loader = JsonSceneLoader::Factory();
    config.contentDir = options.contentDir.empty() ? DefaultContentDir() : options.contentDir;
    config.headless = options.headless;
    config.screenWidth = options.width;
    config.screenHeight = options.height;
    const auto clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // A given seed wins, 0 included. Headless and scripted runs otherwise take 1 so that they
    // repeat; ordinary play takes the clock's tick count.
    config.seed = options.seed ? *options.seed : (options.OnVirtualClock() ? 1u : clock);
    return config;
}

// The engine with the game's types and systems, once every content file has been read;
// null (each problem logged) when the content folder or a file in it is refused.
std::unique_ptr<Engine> StartEngine(EngineConfig config, const AppOptions& options, const AppHooks& hooks) {
    std::string error;
    if (!IsContentFolder(config.contentDir, error)) {
        Log::Line(error);
        return nullptr;
    }
    if (!DataFolder::Resolve(options.dataDir, config.dataDir, error)) {
        Log::Line("no data folder: " + error + "; progress will not be saved");
        // Having no place to save does not stop the start; the empty path goes on into the
        // engine's config.
        config.dataDir.clear();
    }
    if (hooks.registerTypes) hooks.registerTypes();
    std::unique_ptr<Engine> engine;
    try {
        engine = std::make_unique<Engine>(config);
    } catch (const LoadError& e) {
        Log::Line(e.what());
        return nullptr;
    }
    if (hooks.install) hooks.install(*engine, options);
    // The capture refers to the engine itself, not to the local pointer, so it stays good when
    // that pointer is moved out on return.
    engine->AddDumpSection("window", [&e = *engine](nlohmann::json& out) {
        out = {{"focused", e.CurrentWindowStatus().focused}, {"minimised", e.CurrentWindowStatus().minimised}};
    });
    // Every file of the content folder is read before the first frame, unless these very files
    // passed under this very program at an earlier start.
    const std::optional<uint64_t> fingerprint = ContentFingerprint::Of(config.contentDir);
    // Without a fingerprint the full check runs and nothing is remembered. A folder with problems
    // is not remembered either, so the next start checks it again.
    if (fingerprint && ContentFingerprint::Passed(config.dataDir, *fingerprint)) return engine;
    std::vector<std::string> problems;
    engine->CheckContent(problems);
    if (auto* json = dynamic_cast<JsonSceneLoader*>(engine->Loader())) json->CheckAll(problems);
    if (problems.empty() && fingerprint) ContentFingerprint::RememberPassed(config.dataDir, *fingerprint);
    // One line per fault, however many checks met it.
    for (size_t i = 0; i < problems.size(); ++i) {
        // Logged only when a search of the earlier entries finds no equal text: A, B, A gives A
        // and B.
        if (std::find(problems.begin(), problems.begin() + static_cast<long>(i), problems[i]) == problems.begin() + static_cast<long>(i)) {
            Log::Line(problems[i]);
        }
    }
    return problems.empty() ? std::move(engine) : nullptr;
}

// Frames until the game quits, the script ends or --frames is reached: the exit status.
int RunFrames(Engine& engine, AppWindow* window, std::unique_ptr<ScriptPlayer> player, const AppOptions& options) {
    // Each turn asks the window, then the script, then the frame limit, and only then runs a
    // frame. So with --frames 0 no frame runs, though a script still gets one BeforeFrame call.
    long frames = 0;
    auto last = std::chrono::steady_clock::now();
    while (!engine.QuitRequested()) {
        if (window && !window->PumpEvents(engine)) break;
        if (player) {
            ScriptPlayer::Status status = player->BeforeFrame(engine);
            if (status == ScriptPlayer::Status::Failed) {
                Log::Line(player->Error());
                return 2;
            }
            if (status == ScriptPlayer::Status::Quit) break;
            if (status == ScriptPlayer::Status::Finished) {
                if (options.headless) break;
                // From here on, this turn included, the frames follow the real clock and no script
                // is asked again.
                player.reset();  // the window goes on under the player's hands
            }
        } else if (options.headless && options.frames < 0 && frames >= kDefaultHeadlessFrames) {
            // This default holds only with neither a script nor --frames; 60 frames of 1/60 s make
            // one second of game time.
            break;
        }
        if (options.frames >= 0 && frames >= options.frames) break;

        // A script plays on the virtual clock in a window too, so that it plays frame for
        // frame as it does headless; the window is only slower to watch.
        const auto now = std::chrono::steady_clock::now();
        if (options.headless || player) {
            engine.Frame(kHeadlessFrame);
        } else {
            engine.Frame(std::chrono::duration<double>(now - last).count());
        }
        // Kept up on virtual frames too, so that the first real frame after a script spans one
        // turn and not the whole time the script took.
        last = now;
        ++frames;
    }
    return engine.ExitCode();
}

}  // namespace

int RunApplication(int argc, const char* const* argv, AppHooks hooks) {
    AppOptions options;
    CommandLine line = AppOptions::Table(options);
    // Reads the options when it is called, not here, so a --content parsed by then decides which
    // folder it describes.
    const auto howToPlay = [&options] {
        return HowToPlayText(options.contentDir.empty() ? DefaultContentDir() : options.contentDir);
    };
    if (const auto stop = line.ParseOrStop(argc, argv, howToPlay)) return *stop;
    if (!options.logFile.empty()) Log::SetFile(options.logFile);

    // A bad script never starts the game.
    std::string error;
    std::unique_ptr<ScriptPlayer> player;
    if (!options.script.empty()) {
        Script script;
        if (!ReadScript(options.script, script, error)) {
            Log::Line(error);
            return 2;
        }
        player = std::make_unique<ScriptPlayer>(std::move(script), hooks.services);
    }

    std::unique_ptr<Engine> engine = StartEngine(ConfigFrom(options), options, hooks);
    if (!engine) return 2;
    std::unique_ptr<AppWindow> window;
    if (!options.headless) {
        if (!hooks.openWindow) {
            Log::Line("this build has no window; run with --headless");
            return 1;
        }
        window = hooks.openWindow(*engine, options, error);
        if (!window) {
            Log::Line("cannot open the window: " + error);
            return 2;
        }
    }
    // A boot that returns false after a quit was requested keeps the engine's own exit code;
    // without such a request the status is 2.
    if (hooks.boot && !hooks.boot(*engine, options)) return engine->QuitRequested() ? engine->ExitCode() : 2;
    const int code = RunFrames(*engine, window.get(), std::move(player), options);
    // The window was declared later and would go first at the end of the scope; this makes the
    // engine go while the window still exists.
    engine.reset();
    return code;
}

}  // namespace fb
