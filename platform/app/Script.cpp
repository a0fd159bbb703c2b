/*
 * Turns script text into commands and plays them into the engine between frames. Parse checks
 * every line up front and expands tap and pad press into several commands with frames between
 * them. ScriptPlayer copies the list into a queue, and BeforeFrame carries out commands from its
 * front until one sets framesLeft_; commands with no frame between them therefore reach the engine
 * before the same frame. Drag and click put more commands at the front of the queue while they
 * play.
 */
#include "platform/app/Script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/data/StateDump.h"

namespace fb {
namespace {

// Parse turns seconds into frames of this length, so a script counts frames, not real time: wait 1
// is 60 frames even in a window that runs at another rate.
constexpr double kFrameSeconds = 1.0 / 60.0;

const char* const kKeys[] = {"escape", "return", "backspace", "tab", "space", "delete", "left",
                             "right",  "up",     "down",      "home", "end",  "f11", "m", "r"};

// A # starts a comment only at the beginning of a word: "tap 10 20 # go" gives three words, while
// "click a#b" keeps a#b whole.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        if (w[0] == '#') break;  // the rest is a comment
        out.push_back(w);
    }
    return out;
}

// The whole word must be used up, so "1.5x" is refused. from_chars also accepts inf and nan, which
// isfinite turns away; later range checks rely on that, since comparisons with nan are false.
bool Float(const std::string& s, float& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// The finger is left at its default 0, which is what TapAt relies on.
ScriptCommand Command(ScriptCommand::Kind kind, int line, Vec2 at = {}, long count = 0) {
    ScriptCommand c;
    c.kind = kind;
    c.line = line;
    c.at = at;
    c.count = count;
    return c;
}

// Finger 0 down at `at` for one frame, then up for one frame.
std::vector<ScriptCommand> TapAt(Vec2 at, int line) {
    using K = ScriptCommand::Kind;
    // The frame after the press lets the engine see the finger down before it lifts; the frame
    // after the release does the same for whatever command comes next.
    return {Command(K::Down, line, at), Command(K::Frames, line, {}, 1), Command(K::Up, line),
            Command(K::Frames, line, {}, 1)};
}

// Refuses "12.0" and numbers too large for long. Negative numbers pass, so callers check the range
// themselves.
bool Whole(const std::string& s, long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// Stops at the first bad line. The commands before it are then still in out, so a caller must not
// play the script when this returns false.
bool Script::Parse(const std::string& text, const std::string& name, Script& out, std::string& error) {
    out.name = name;
    out.commands.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so that messages give the line an editor shows.
        ++number;
        // Strips the carriage return of CRLF files, which the text command would otherwise type,
        // as it takes the raw line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& op = w[0];
        // Counts the words after the command; words in a trailing comment are already gone.
        auto args = [&](size_t n) { return w.size() == n + 1; };
        ScriptCommand c;
        c.line = number;
        auto add = [&](ScriptCommand cmd) { out.commands.push_back(std::move(cmd)); };
        auto frames = [&](long n) { add(Command(ScriptCommand::Kind::Frames, number, {}, n)); };
        // Reads w without checking its size, so args has to be tested first in the same condition,
        // where || stops before this call.
        auto floats = [&](size_t from, size_t count, float* into) {
            for (size_t i = 0; i < count; ++i) {
                if (!Float(w[from + i], into[i])) return false;
            }
            return true;
        };
        // Pixels are finite and within a sane screen.
        auto pixelsInRange = [&](const float* p, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                if (std::fabs(p[i]) > Script::kMaxPixels) return false;
            }
            return true;
        };
        const std::string pixelRange = "positions must be between -1000000 and 1000000";

        if (op == "frames") {
            long n = 0;
            if (!args(1) || !Whole(w[1], n)) return fail("expected: frames N (a whole number)");
            // 0 is allowed: the player then goes straight on to the next command.
            if (n < 0 || n > Script::kMaxFrames) return fail("frames must be between 0 and 10000000");
            frames(n);
        } else if (op == "wait") {
            float s = 0;
            if (!args(1) || !Float(w[1], s)) return fail("expected: wait SECONDS");
            if (s < 0 || s > Script::kMaxSeconds) return fail("wait must be between 0 and 3600 seconds");
            // Rounds up, so a short wait still lasts a frame: 0.01 s is 0.6 frames and becomes 1.
            // The small subtraction absorbs float error: 0.1 s comes out just above 6 and would
            // otherwise become 7.
            frames(static_cast<long>(std::ceil(s / kFrameSeconds - 1e-6)));
        } else if (op == "down" || op == "move") {
            long id = 0;
            float p[2];
            // The order matters: the word count guards w[1], and the id is checked while it is
            // still a long, before the cast to int.
            if (!args(3) || !Whole(w[1], id) || id < 0 || id > 9 || !floats(2, 2, p)) {
                return fail("expected: " + op + " ID X Y (finger 0 to 9, pixels)");
            }
            if (!pixelsInRange(p, 2)) return fail(pixelRange);
            c.kind = op == "down" ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Move;
            c.finger = static_cast<int>(id);
            c.at = {p[0], p[1]};
            add(c);
        } else if (op == "up") {
            long id = 0;
            if (!args(1) || !Whole(w[1], id) || id < 0 || id > 9) return fail("expected: up ID (finger 0 to 9)");
            c.kind = ScriptCommand::Kind::Up;
            c.finger = static_cast<int>(id);
            add(c);
        } else if (op == "drag") {
            float p[5];
            if (!args(5) || !floats(1, 5, p)) return fail("expected: drag X1 Y1 X2 Y2 SECONDS");
            if (!pixelsInRange(p, 4)) return fail(pixelRange);
            if (p[4] < 0 || p[4] > Script::kMaxSeconds) return fail("drag must last between 0 and 3600 seconds");
            // One command: its moves are made as it plays, a frame at a time.
            c.kind = ScriptCommand::Kind::Drag;
            c.at = {p[0], p[1]};
            c.to = {p[2], p[3]};
            // Rounds to the nearest frame, 0.5 s giving 30 moves. The minimum of 1 lets a drag of
            // 0 seconds still reach its end and keeps Execute from dividing by zero.
            c.count = std::max(1L, std::lround(p[4] / kFrameSeconds));
            add(c);
        } else if (op == "tap") {
            float p[2];
            if (!args(2) || !floats(1, 2, p)) return fail("expected: tap X Y");
            if (!pixelsInRange(p, 2)) return fail(pixelRange);
            for (ScriptCommand& t : TapAt({p[0], p[1]}, number)) add(t);
        } else if (op == "click") {
            if (!args(1)) return fail("expected: click NAME");
            c.kind = ScriptCommand::Kind::Click;
            c.text = w[1];
            add(c);
        } else if (op == "key") {
            if (!args(1)) return fail("expected: key NAME");
            bool known = false;
            for (const char* k : kKeys) known |= w[1] == k;
            // Refusing the name here stops the run before the game starts, not in the middle of
            // playing.
            if (!known) return fail("unknown key \"" + w[1] + "\"");
            c.kind = ScriptCommand::Kind::Key;
            c.text = w[1];
            add(c);
        } else if (op == "text") {
            // Takes the rest of the raw line instead of the words, so inner spaces and # are typed
            // as they stand. Exactly one space is skipped: a second one belongs to the text. The
            // first "text" in the line is the command itself, as only blanks can come before it.
            size_t at = line.find("text") + 4;
            if (at >= line.size() || line[at] != ' ' || at + 1 >= line.size()) return fail("expected: text STRING");
            c.kind = ScriptCommand::Kind::Text;
            c.text = line.substr(at + 1);
            add(c);
        } else if (op == "wheel") {
            float p[3];
            if (!args(3) || !floats(1, 3, p)) return fail("expected: wheel STEPS X Y");
            if (std::fabs(p[0]) > Script::kMaxWheelSteps) return fail("wheel steps must be between -1000 and 1000");
            if (!pixelsInRange(p + 1, 2)) return fail(pixelRange);
            c.kind = ScriptCommand::Kind::Wheel;
            c.value = p[0];
            c.at = {p[1], p[2]};
            add(c);
        } else if (op == "pad") {
            // The scripted gamepad: the left stick, a trigger, a button.
            const std::string what = w.size() > 1 ? w[1] : "";
            if (what == "stick") {
                float p[2];
                if (!args(3) || !floats(2, 2, p)) return fail("expected: pad stick X Y (each from -1 to 1)");
                if (std::fabs(p[0]) > 1 || std::fabs(p[1]) > 1) return fail("pad stick: X and Y must be between -1 and 1");
                c.kind = ScriptCommand::Kind::PadStick;
                c.at = {p[0], p[1]};
                add(c);
            } else if (what == "trigger") {
                float v = 0;
                if (!args(3) || (w[2] != "left" && w[2] != "right") || !Float(w[3], v)) {
                    return fail("expected: pad trigger left|right V (from 0 to 1)");
                }
                if (v < 0 || v > 1) return fail("pad trigger: V must be between 0 and 1");
                c.kind = ScriptCommand::Kind::PadTrigger;
                // The axis travels as an int in control; Execute casts it back to PadAxis.
                c.control = static_cast<int>(w[2] == "left" ? PadAxis::LeftTrigger : PadAxis::RightTrigger);
                c.value = v;
                add(c);
            } else if (what == "button" || what == "press") {
                const bool press = what == "press";
                const size_t n = press ? 2 : 3;
                // For press there is no w[3]; the !press test keeps it from being read.
                if (!args(n) || (!press && w[3] != "down" && w[3] != "up")) {
                    return fail(press ? "expected: pad press NAME" : "expected: pad button NAME down|up");
                }
                const PadButton button = PadButtonNamed(w[2]);
                // Count is the answer for a name that is no button, so it must not get into a
                // command.
                if (button == PadButton::Count) return fail("unknown pad button \"" + w[2] + "\"");
                c.kind = ScriptCommand::Kind::PadButton;
                c.control = static_cast<int>(button);
                c.down = press || w[3] == "down";
                add(c);
                if (press) {
                    // Down for one frame, then up for one frame, as a tap.
                    frames(1);
                    // add took its own copy, so changing c here leaves the queued press as it was.
                    c.down = false;
                    add(c);
                    frames(1);
                }
            } else {
                return fail("expected: pad stick X Y, pad trigger left|right V, pad button NAME down|up or pad press NAME");
            }
        } else if (op == "goto") {
            if (!args(1)) return fail("expected: goto SCENE");
            c.kind = ScriptCommand::Kind::Goto;
            c.text = w[1];
            add(c);
        } else if (op == "timescale") {
            float s = 0;
            if (!args(1) || !Float(w[1], s)) return fail("expected: timescale X");
            if (s < 0 || s > Script::kMaxTimeScale) return fail("timescale must be between 0 and 100");
            c.kind = ScriptCommand::Kind::TimeScale;
            c.value = s;
            add(c);
        } else if (op == "screenshot" || op == "dump") {
            std::string ext = op == "screenshot" ? ".png" : ".json";
            // Only the ending is compared, and case counts: shot.PNG is refused.
            if (!args(1) || !w[1].ends_with(ext)) return fail("expected: " + op + " FILE" + ext);
            c.kind = op == "screenshot" ? ScriptCommand::Kind::Screenshot : ScriptCommand::Kind::Dump;
            c.text = w[1];
            add(c);
        } else if (op == "window") {
            // window blur|focus|minimise|restore. Minimising takes the focus too, as desktops do;
            // restoring gives back only the picture (the focus comes back with `window focus`).
            if (!args(1) || (w[1] != "blur" && w[1] != "focus" && w[1] != "minimise" && w[1] != "restore")) {
                return fail("expected: window blur|focus|minimise|restore");
            }
            c.kind = ScriptCommand::Kind::Window;
            c.text = w[1];
            add(c);
        } else if (op == "quit") {
            if (!args(0)) return fail("expected: quit");
            c.kind = ScriptCommand::Kind::Quit;
            add(c);
        } else {
            return fail("unknown command \"" + op + "\"");
        }
    }
    return true;
}

ScriptPlayer::ScriptPlayer(Script script, RunnerServices services)
    : script_(std::move(script)), services_(std::move(services)) {
    // Playing uses up the queue; script_ stays behind because Fail needs its name.
    queue_.assign(script_.commands.begin(), script_.commands.end());
}

// Returns false so that Execute can return it directly. Once error_ is set, each later BeforeFrame
// answers Failed without doing anything.
bool ScriptPlayer::Fail(const ScriptCommand& c, const std::string& what) {
    error_ = script_.name + ":" + std::to_string(c.line) + ": " + what;
    return false;
}

// Each RunFrame stands for one frame the caller then runs. For "down", "frames 2", "up", the first
// call queues the press and leaves 1 frame, the second leaves 0, and the third queues the release
// and returns Finished. A headless run stops there, so commands after the last frame get no frame
// of their own.
ScriptPlayer::Status ScriptPlayer::BeforeFrame(Engine& engine) {
    if (!error_.empty()) return Status::Failed;
    while (framesLeft_ == 0) {
        // Tested before the queue, so nothing after quit is carried out.
        if (quit_) return Status::Quit;
        if (queue_.empty()) return Status::Finished;
        // Copied out before the pop, since Execute may put new commands at the front of the queue.
        ScriptCommand c = queue_.front();
        queue_.pop_front();
        if (!Execute(engine, c)) return Status::Failed;
    }
    --framesLeft_;
    return Status::RunFrame;
}

bool ScriptPlayer::Execute(Engine& engine, const ScriptCommand& c) {
    InputState& input = engine.Input();
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::Frames:
            // The only other command that sets this is Drag; the rest let BeforeFrame carry on at
            // once.
            framesLeft_ = c.count;
            return true;
        case K::Down:
            input.QueueDown(c.finger, c.at);
            return true;
        case K::Move:
            input.QueueMove(c.finger, c.at);
            return true;
        case K::Up:
            input.QueueUp(c.finger);
            return true;
        case K::Drag: {
            // Down, then `count` moves a frame apart, then up: the next part goes back on the queue.
            ScriptCommand next = c;
            // Step 0 presses, steps 1 to count move, and step count + 1 lifts. A drag of 30 moves
            // thus takes 32 frames.
            ++next.step;
            if (c.step == 0) {
                input.QueueDown(0, c.at);
            } else if (c.step <= c.count) {
                // Runs from 1/count to 1, so the last move is at the end point: from x 100 to 200
                // in 4 moves gives 125, 150, 175 and 200.
                float t = static_cast<float>(c.step) / static_cast<float>(c.count);
                input.QueueMove(0, {c.at.x + (c.to.x - c.at.x) * t, c.at.y + (c.to.y - c.at.y) * t});
            } else {
                input.QueueUp(0);
            }
            framesLeft_ = 1;
            // Goes to the front, so the drag finishes before the script's next command. The part
            // that lifts the finger queues nothing more.
            if (c.step <= c.count) queue_.push_front(next);
            return true;
        }
        case K::Click: {
            if (!services_.findUi) return Fail(c, "click: there is no UI in this build");
            std::string error;
            // The position is looked up when the command is reached, so the element must be there
            // by then; a script that opens a panel first may need frames in between.
            std::optional<Vec2> at = services_.findUi(engine, c.text, error);
            if (!at) return Fail(c, "click " + c.text + ": " + error);
            std::vector<ScriptCommand> tap = TapAt(*at, c.line);
            // The tap goes ahead of the rest of the script. No frame is set here, so BeforeFrame
            // takes the press next, before the same frame.
            queue_.insert(queue_.begin(), tap.begin(), tap.end());
            return true;
        }
        case K::Key:
        case K::Text: {
            InputEvent e;
            e.kind = c.kind == K::Key ? InputEventKind::Key : InputEventKind::Text;
            e.text = c.text;
            input.Queue(e);
            return true;
        }
        case K::Wheel: {
            InputEvent e;
            e.kind = InputEventKind::Wheel;
            e.wheelSteps = c.value;
            e.position = c.at;
            input.Queue(e);
            return true;
        }
        case K::PadStick:
            // The stick is sent as two axis events, both before the same frame.
            input.QueuePadAxis(PadAxis::LeftX, c.at.x);
            input.QueuePadAxis(PadAxis::LeftY, c.at.y);
            return true;
        case K::PadTrigger:
            input.QueuePadAxis(static_cast<PadAxis>(c.control), c.value);
            return true;
        case K::PadButton:
            input.QueuePadButton(static_cast<PadButton>(c.control), c.down);
            return true;
        case K::Goto:
            // Without a goTo service the scene is loaded directly by the engine.
            if (services_.goTo) {
                services_.goTo(engine, c.text);
            } else {
                engine.LoadScene(c.text);
            }
            return true;
        case K::TimeScale:
            engine.SetTimeScale(c.value);
            return true;
        case K::Screenshot: {
            if (!services_.screenshot) return Fail(c, "screenshot: there is no renderer in this build");
            std::string error;
            if (!services_.screenshot(engine, c.text, error)) return Fail(c, "screenshot " + c.text + ": " + error);
            return true;
        }
        case K::Dump: {
            // An existing file is emptied first, so dumping twice to one name keeps only the later
            // state.
            std::ofstream out(c.text, std::ios::binary | std::ios::trunc);
            if (!out) return Fail(c, "dump: cannot write " + c.text);
            out << DumpState(engine).dump(1) << '\n';
            if (!out) return Fail(c, "dump: cannot write " + c.text);
            return true;
        }
        case K::Quit:
            quit_ = true;
            return true;
        case K::Window: {
            // Starts from the current status, so blur, focus and restore change one flag and leave
            // the other alone; minimise sets both.
            WindowStatus status = engine.CurrentWindowStatus();
            if (c.text == "blur") status.focused = false;
            if (c.text == "focus") status.focused = true;
            if (c.text == "minimise") status = {false, true};
            if (c.text == "restore") status.minimised = false;
            engine.SetWindowStatus(status);
            return true;
        }
    }
    return true;
}

}  // namespace fb
