#pragma once
// Input scripts for the headless runner (and the windowed game): parsed in full
// before the first frame, then played a command at a time between frames.

#include <deque>
#include <functional>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace fb {

class Engine;

struct ScriptCommand {
    enum class Kind {
        Frames, Down, Move, Up, Drag, Click, Key, Text, Wheel, Goto, TimeScale, Screenshot, Dump, Quit,
        PadStick, PadTrigger, PadButton,
        Window,  // the window's focus and minimising, as the desktop would change them
        Drop,    // a file dropped on the window
        Await,   // frames while the game works in the background; `value` the most seconds, `step` the start (ms)
    };
    Kind kind = Kind::Frames;
    int line = 0;
    long count = 0;      // Frames; Drag: its moves
    long step = 0;       // Drag: how many moves are done
    Vec2 to;             // Drag
    int finger = 0;      // Down, Move, Up
    Vec2 at;             // Down, Move, Wheel; PadStick: the left stick (-1 to 1, y up)
    float value = 0;     // Wheel steps, TimeScale, PadTrigger
    bool down = false;   // PadButton
    int control = 0;     // PadTrigger: the PadAxis; PadButton: the PadButton
    std::string text;    // Click, Key, Text, Goto, Screenshot, Dump, Window, Drop
    bool world = false;  // Down, Drag: `at` and `to` are world units, shown where the main camera shows them
};

class Script {
public:
    // Bounds of a script and its numbers; beyond them a line is refused. The commands'
    // table (Script.cpp) gives each argument its bound, and the help and refusals read it.
    static constexpr size_t kMaxBytes = 1u << 20;
    static constexpr long kMaxFrames = 10'000'000;
    static constexpr float kMaxSeconds = 3600;
    static constexpr float kMaxPixels = 1e6f;
    static constexpr float kMaxTimeScale = 100;
    static constexpr float kMaxWheelSteps = 1000;
    static constexpr float kMaxWorldUnits = 1e6f;

    // `name` is how messages name the script. On a bad line returns false with
    // "NAME:LINE: what is wrong".
    static bool Parse(const std::string& text, const std::string& name, Script& out, std::string& error);
    // The language for `--help`: every command with its arguments, their ranges and what it does.
    static std::string Help();

    std::string name;
    std::vector<ScriptCommand> commands;
};

// What the runner needs from systems that the core does not know.
struct RunnerServices {
    std::function<void(Engine&, const std::string& scene)> goTo;  // the scene hand-over
    std::function<bool(Engine&, const std::string& file, std::string& error)> screenshot;
    std::function<std::optional<Vec2>(Engine&, const std::string& name, std::string& error)> findUi;
    // Where on the screen (pixels) the main camera shows a world point.
    std::function<std::optional<Vec2>(Engine&, Vec2 world, std::string& error)> worldToScreen;
    // Whether the game still works in the background (a proof, an import), for `await`.
    std::function<bool(Engine&)> busy;
};

class ScriptPlayer {
public:
    ScriptPlayer(Script script, RunnerServices services);

    // Finished: the script ran out; Quit: it said `quit`.
    enum class Status { RunFrame, Finished, Quit, Failed };
    // Carries out the commands due before the next frame.
    Status BeforeFrame(Engine& engine);
    const std::string& Error() const { return error_; }

private:
    bool Execute(Engine& engine, const ScriptCommand& c);
    // A world command's points on the screen as they are now; false (failed) without a camera.
    bool ToScreen(Engine& engine, ScriptCommand& c);
    bool Fail(const ScriptCommand& c, const std::string& what);

    Script script_;
    RunnerServices services_;
    std::deque<ScriptCommand> queue_;
    long framesLeft_ = 0;
    bool quit_ = false;
    std::string error_;
};

}  // namespace fb
