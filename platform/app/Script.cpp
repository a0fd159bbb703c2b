/*
 * Turns script text into a flat list of commands and plays them into the engine between frames.
 * One table of rows drives the parser, its error messages and the help, so the three agree.
 * Script::Parse splits each line into words, finds its row, checks the arguments and lets the row
 * append one or more commands. ScriptPlayer copies those into a queue, and BeforeFrame, called
 * ahead of each frame, executes them until one asks for frames to run. A command that lasts
 * several frames puts its next part back at the front of the queue. Camera, UI and renderer are
 * reached through the RunnerServices hooks, and a command whose hook is needed but not set fails
 * with its script line.
 */
#include "platform/app/Script.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/base/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/data/AtomicFile.h"
#include "platform/data/StateDump.h"

namespace fb {
namespace {

// Seconds in wait and in both drags become frame counts through this while the script is parsed,
// so a script asks for the same number of frames whatever the display's rate.
constexpr double kFrameSeconds = 1.0 / 60.0;

using K = ScriptCommand::Kind;

// A number's bounds: how the help and a wrong line show them ("finger 0 to 9"), and how
// a line beyond them is refused ("wait must be between 0 and 3600 seconds"; without
// `refusedAs` it reads as a wrong line).
struct Limit {
    // Both ends are allowed: the checks refuse only what lies below least or above most.
    double least, most;
    const char* noun;
    const char* refusedAs;
    // Starts with its own space, because the message puts it straight after the number.
    const char* unit = "";
};

//                          least                  most                  noun       refused as
const Limit kFinger{        0,                     9,                    "finger",  nullptr};
const Limit kPixels{        -Script::kMaxPixels,   Script::kMaxPixels,   "pixels",  "positions must be"};
const Limit kFrames{        0,                     Script::kMaxFrames,   "frames",  "frames must be"};
const Limit kWaitSeconds{   0,                     Script::kMaxSeconds,  "seconds", "wait must be", " seconds"};
// The same range as kWaitSeconds, but an object of its own because the refusal reads differently.
const Limit kDragSeconds{   0,                     Script::kMaxSeconds,  "seconds", "drag must last", " seconds"};
const Limit kWheelSteps{    -Script::kMaxWheelSteps, Script::kMaxWheelSteps, "steps", "wheel steps must be"};
const Limit kTimeScale{     0,                     Script::kMaxTimeScale, "scale",  "timescale must be"};
const Limit kStick{         -1,                    1,                    "stick",   "pad stick: X and Y must be"};
const Limit kTrigger{       0,                     1,                    "trigger", "pad trigger: V must be"};
const Limit kWorld{         -Script::kMaxWorldUnits, Script::kMaxWorldUnits, "units", "world positions must be"};

// Names an argument takes: listed in the help, and `unknown ONE "x"` for any other.
struct Names {
    std::vector<std::string> list;
    const char* one;   // "key"
    const char* many;  // "keys"
};

// Words are matched exactly, case included, and the accepted word itself becomes the text of the
// key event.
const Names kKeys{{"escape", "return", "backspace", "tab", "space", "delete", "left", "right", "up", "down", "home", "end",
                   "f11", "m", "r", "ctrl+z", "ctrl+shift+z", "ctrl+y", "ctrl+d", "ctrl+s", "ctrl+a"},
                  "key", "keys"};

// Built once, on first use, from PadButtonName, so the script's names are the ones PadButtonNamed
// is later asked to turn back. The button values must run from 0 to kPadButtonCount - 1. The
// object has to stay in place, since the table's arguments keep its address.
const Names& PadButtons() {
    static const Names names = [] {
        Names n{{}, "pad button", "buttons"};
        for (int i = 0; i < kPadButtonCount; ++i) n.list.push_back(PadButtonName(static_cast<PadButton>(i)));
        return n;
    }();
    return names;
}

enum class ArgType {
    Whole,   // a whole number within its limit
    Number,  // a finite number within its limit
    Word,    // any word
    Choice,  // one of `choices`, shown as a|b; anything else is a wrong line
    Name,    // one of `names`
    File,    // a file name ending in `shown` after "FILE"
    // Must be the only argument of a one-word command: ReadArgs takes everything behind the first
    // word and looks at no other argument.
    Rest,    // the rest of the line, as it stands (may hold '#')
};

struct Arg {
    const char* shown;  // in the usage: "X", "NAME", "FILE.png"; for a Choice, made from its choices
    ArgType type;
    // Must be set for Whole and Number, since ReadArgs follows it there without a check; the
    // builder functions below see to that.
    const Limit* limit = nullptr;
    std::vector<std::string> choices = {};
    const Names* names = nullptr;
};

// Only the address of the limit is kept, so it must outlive the command table; a temporary would
// leave a dangling pointer. The same holds for the names given to Name.
Arg Whole(const char* shown, const Limit& limit) { return {shown, ArgType::Whole, &limit}; }
Arg Number(const char* shown, const Limit& limit) { return {shown, ArgType::Number, &limit}; }
Arg Word(const char* shown) { return {shown, ArgType::Word}; }
Arg Choice(std::vector<std::string> choices) { return {"", ArgType::Choice, nullptr, std::move(choices)}; }
Arg Name(const Names& names) { return {"NAME", ArgType::Name, nullptr, {}, &names}; }
// Holds only the extension: Usage puts FILE in front, and ReadArgs compares the end of the word
// with it.
Arg File(const char* extension) { return {extension, ArgType::File}; }
Arg Rest(const char* shown) { return {shown, ArgType::Rest}; }

// A line's arguments once they fit: numbers as numbers, the others as words.
struct Values {
    // Both lists get one entry per argument, so an index is the argument's place on the line. A
    // word leaves 0 in numbers, and a number leaves its text in words: for `pad trigger left 0.5`
    // the side is words[0] and the pull is numbers[1].
    std::vector<double> numbers;
    std::vector<std::string> words;
    float Float(size_t i) const { return static_cast<float>(numbers[i]); }
    // Takes two neighbouring arguments as x and y: a drag's start is At(0), its end At(2), and its
    // seconds stand at numbers[4].
    Vec2 At(size_t i) const { return {Float(i), Float(i + 1)}; }
};

using Out = std::vector<ScriptCommand>;

// Starts from a blank command, so what is not passed keeps its default. The line number goes along
// because a command can still fail while playing, and the message then names its line.
ScriptCommand Command(K kind, int line, Vec2 at = {}, long count = 0) {
    ScriptCommand c;
    c.kind = kind;
    c.line = line;
    c.at = at;
    c.count = count;
    return c;
}

// Finger 0 down at `at` for one frame, then up for one frame.
std::vector<ScriptCommand> TapAt(Vec2 at, int line) {
    // The frame in between keeps press and release from landing in the same frame, and the last
    // one lets the release be handled before the next command. The Down must stay first: `world
    // tap` marks element 0 as a world position.
    return {Command(K::Down, line, at), Command(K::Frames, line, {}, 1), Command(K::Up, line), Command(K::Frames, line, {}, 1)};
}

// Works on a copy of the command Parse prepared, which already carries the line number; With,
// Finger and PadButtonCommand do the same.
ScriptCommand Made(ScriptCommand c, K kind, Vec2 at, float value = 0) {
    c.kind = kind;
    c.at = at;
    c.value = value;
    return c;
}

ScriptCommand With(ScriptCommand c, K kind, std::string text) {
    c.kind = kind;
    c.text = std::move(text);
    return c;
}

ScriptCommand Finger(ScriptCommand c, K kind, const Values& v) {
    c.kind = kind;
    c.finger = static_cast<int>(v.numbers[0]);
    // `up` has only the ID, so its position stays at the default; `down` and `move` have X and Y
    // at 1 and 2.
    if (v.numbers.size() > 1) c.at = v.At(1);
    return c;
}

// The pad's button `name` down or up, as one command.
ScriptCommand PadButtonCommand(ScriptCommand c, const std::string& name, bool down) {
    c.kind = K::PadButton;
    c.control = static_cast<int>(PadButtonNamed(name));
    c.down = down;
    return c;
}

// One command of the script language: its arguments, its help line, and the commands it makes.
struct CommandRow {
    // Holds at most one space: Find splits at the first one, and ReadArgs counts either one or two
    // words as the command's own.
    const char* name;  // "frames"; "pad stick" for one of a family
    std::vector<Arg> args;
    const char* help;
    // Runs only after ReadArgs has accepted the line, so it indexes the values without checks. It
    // is a plain function pointer, so the lambdas in the table cannot capture anything.
    void (*make)(const Values& v, const ScriptCommand& c, Out& out);
};

// Built once on first call; Find hands out pointers into it, so it must not change afterwards. The
// order of the rows is the order of the help. A command of a new kind needs a row here and a case
// in ScriptPlayer::Execute.
const std::vector<CommandRow>& Commands() {
    static const std::vector<CommandRow> rows = {
        {"frames", {Whole("N", kFrames)}, "run N frames",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             out.push_back(Command(K::Frames, c.line, {}, std::lround(v.numbers[0])));
         }},
        {"wait", {Number("SECONDS", kWaitSeconds)}, "run SECONDS of the runner's clock, rounded up to frames",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             // The small subtraction keeps a rounding error from costing a frame. Seconds are read
             // as a float, so 0.1 is held as about 0.1000000015 and divides to about 6.00000009;
             // without it ceil would give 7 frames instead of 6. A real fraction still rounds up:
             // 0.11 s is 6.6, so 7 frames.
             out.push_back(Command(K::Frames, c.line, {}, static_cast<long>(std::ceil(v.numbers[0] / kFrameSeconds - 1e-6))));
         }},
        {"down", {Whole("ID", kFinger), Number("X", kPixels), Number("Y", kPixels)},
         "finger ID touches the screen, from the next frame on",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Finger(c, K::Down, v)); }},
        {"move", {Whole("ID", kFinger), Number("X", kPixels), Number("Y", kPixels)}, "finger ID moves",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Finger(c, K::Move, v)); }},
        {"up", {Whole("ID", kFinger)}, "finger ID lifts",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Finger(c, K::Up, v)); }},
        {"drag",
         {Number("X1", kPixels), Number("Y1", kPixels), Number("X2", kPixels), Number("Y2", kPixels),
          Number("SECONDS", kDragSeconds)},
         "finger 0 drags smoothly over SECONDS, then lifts",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             // One command: its moves are made as it plays, a frame at a time.
             ScriptCommand d = Made(c, K::Drag, v.At(0));
             d.to = v.At(2);
             // Counts the moves, and there is at least one, so a drag of 0 seconds still reaches
             // its end point. 0.5 s makes 30 moves; the touch and the lift take a frame each, so
             // the whole drag lasts 32 frames.
             d.count = std::max(1L, std::lround(v.numbers[4] / kFrameSeconds));
             out.push_back(d);
         }},
        {"tap", {Number("X", kPixels), Number("Y", kPixels)}, "finger 0 taps: down for one frame, up for the next",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             for (const ScriptCommand& t : TapAt(v.At(0), c.line)) out.push_back(t);
         }},
        {"world tap", {Number("X", kWorld), Number("Y", kWorld)},
         "finger 0 taps where the main camera shows the world point X, Y (world units, y up)",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             std::vector<ScriptCommand> tap = TapAt(v.At(0), c.line);
             // Only the Down carries a position, so it is the only part that has to be placed on
             // the screen.
             tap[0].world = true;
             for (const ScriptCommand& t : tap) out.push_back(t);
         }},
        {"world drag",
         {Number("X1", kWorld), Number("Y1", kWorld), Number("X2", kWorld), Number("Y2", kWorld),
          Number("SECONDS", kDragSeconds)},
         "finger 0 drags smoothly between two world points over SECONDS, then lifts (the points are placed on the "
         "screen as the drag begins)",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             ScriptCommand d = Made(c, K::Drag, v.At(0));
             d.to = v.At(2);
             d.count = std::max(1L, std::lround(v.numbers[4] / kFrameSeconds));
             d.world = true;
             out.push_back(d);
         }},
        {"click", {Word("NAME")}, "tap the centre of the named UI element; an error when there is none or it is hidden",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Click, v.words[0])); }},
        {"key", {Name(kKeys)}, "a key goes down",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Key, v.words[0])); }},
        {"text", {Rest("STRING")}, "type the rest of the line (UTF-8)",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Text, v.words[0])); }},
        {"await", {Number("SECONDS", kWaitSeconds)},
         "run frames until the game's work in the background (a proof, an import) has ended, at most SECONDS of "
         "real time",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Made(c, K::Await, {}, v.Float(0))); }},
        {"drop", {Word("FILE")}, "drop FILE on the window, as a file manager does",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Drop, v.words[0])); }},
        {"wheel", {Number("STEPS", kWheelSteps), Number("X", kPixels), Number("Y", kPixels)},
         "turn the mouse wheel at a point; positive steps zoom in",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Made(c, K::Wheel, v.At(1), v.Float(0))); }},
        {"pad stick", {Number("X", kStick), Number("Y", kStick)}, "hold the gamepad's left stick at X, Y, y up; 0 0 lets go",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Made(c, K::PadStick, v.At(0))); }},
        {"pad trigger", {Choice({"left", "right"}), Number("V", kTrigger)}, "hold a trigger at V",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             ScriptCommand p = Made(c, K::PadTrigger, {}, v.Float(1));
             // ReadArgs has let through only `left` and `right`, so whatever is not left is right.
             p.control = static_cast<int>(v.words[0] == "left" ? PadAxis::LeftTrigger : PadAxis::RightTrigger);
             out.push_back(p);
         }},
        {"pad button", {Name(PadButtons()), Choice({"down", "up"})}, "a gamepad button goes down or up",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             out.push_back(PadButtonCommand(c, v.words[0], v.words[1] == "down"));
         }},
        {"pad press", {Name(PadButtons())}, "a gamepad button down for one frame, then up for one frame",
         [](const Values& v, const ScriptCommand& c, Out& out) {
             out.push_back(PadButtonCommand(c, v.words[0], true));
             // Without this frame the press and the release would reach the same frame.
             out.push_back(Command(K::Frames, c.line, {}, 1));
             out.push_back(PadButtonCommand(c, v.words[0], false));
             out.push_back(Command(K::Frames, c.line, {}, 1));
         }},
        {"goto", {Word("SCENE")}, "hand over to SCENE through the loading scene",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Goto, v.words[0])); }},
        {"timescale", {Number("X", kTimeScale)}, "set the global time scale; 0 pauses",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(Made(c, K::TimeScale, {}, v.Float(0))); }},
        // Minimising takes the focus too, as desktops do; restoring gives back only the
        // picture (the focus comes back with `window focus`).
        {"window", {Choice({"blur", "focus", "minimise", "restore"})},
         "as the desktop would: the window loses or gets the focus, is minimised (losing the focus too) or restored",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Window, v.words[0])); }},
        {"screenshot", {File(".png")}, "write a picture of the last frame",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Screenshot, v.words[0])); }},
        {"dump", {File(".json")}, "write the state of the game as JSON",
         [](const Values& v, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Dump, v.words[0])); }},
        {"quit", {}, "stop here", [](const Values&, const ScriptCommand& c, Out& out) { out.push_back(With(c, K::Quit, "")); }},
    };
    return rows;
}

// Ten digits keep large bounds readable: 1000000 prints as it stands, where plain %g would print
// 1e+06.
std::string Shown(double number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", number);
    return buffer;
}

// An empty list gives an empty string, which is how a row without limits or names ends up without
// a hint.
std::string Joined(const std::vector<std::string>& words, const char* between) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) out += (i ? between : "") + words[i];
    return out;
}

// Gives, for example, `pad trigger left|right V` or `screenshot FILE.png`.
std::string Usage(const CommandRow& row) {
    std::string usage = row.name;
    for (const Arg& a : row.args) {
        usage += " ";
        if (a.type == ArgType::Choice) {
            usage += Joined(a.choices, "|");
        } else {
            usage += (a.type == ArgType::File ? "FILE" : "") + std::string(a.shown);
        }
    }
    return usage;
}

// What the arguments may be, for the help and a wrong line: "finger 0 to 9; pixels -1000000 to 1000000".
std::string Hint(const CommandRow& row) {
    std::vector<std::string> parts;
    std::vector<const void*> said;
    for (const Arg& a : row.args) {
        // Arguments are told apart by the address of their limit or names, so `down` shows the
        // pixel range once although X and Y both have it. Arguments with neither, such as a word
        // or a choice, add nothing.
        const void* what = a.limit ? static_cast<const void*>(a.limit) : static_cast<const void*>(a.names);
        if (!what || std::find(said.begin(), said.end(), what) != said.end()) continue;
        said.push_back(what);
        if (a.limit) {
            parts.push_back(std::string(a.limit->noun) + " " + Shown(a.limit->least) + " to " + Shown(a.limit->most));
        } else {
            parts.push_back(std::string(a.names->many) + ": " + Joined(a.names->list, ", "));
        }
    }
    return Joined(parts, "; ");
}

// A wrong trigger line reads `expected: pad trigger left|right V (trigger 0 to 1)`.
std::string Expected(const CommandRow& row) {
    const std::string hint = Hint(row);
    return "expected: " + Usage(row) + (hint.empty() ? "" : " (" + hint + ")");
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        // Only a '#' at the start of a word opens a comment: `tap 10 20 # here` gives three words,
        // while a name like a#1 stays whole. A line that is only a comment gives no words, and
        // Parse skips it.
        if (w[0] == '#') break;  // the rest is a comment
        out.push_back(w);
    }
    return out;
}

bool ReadNumber(const std::string& s, ArgType type, double& out) {
    const char* end = s.data() + s.size();
    if (type == ArgType::Whole) {
        long whole = 0;
        // from_chars stops at the first character that does not fit, so the comparison with end
        // refuses `12px` and `3.0`. A number too large for a long sets ec and is refused too.
        auto [last, ec] = std::from_chars(s.data(), end, whole);
        out = static_cast<double>(whole);
        return ec == std::errc() && last == end;
    }
    float number = 0;  // as the commands keep it: what a float cannot hold is no number
    auto [last, ec] = std::from_chars(s.data(), end, number);
    out = number;
    // from_chars also accepts `inf` and `nan`, which isfinite turns away. NaN has to stop here,
    // because it is neither below nor above a limit and would pass the range checks.
    return ec == std::errc() && last == end && std::isfinite(number);
}

// The row `w` names, or null; `family` is set when w[0] names only a family ("pad").
const CommandRow* Find(const std::vector<std::string>& w, std::vector<const CommandRow*>& family) {
    for (const CommandRow& row : Commands()) {
        const std::string name = row.name;
        const size_t space = name.find(' ');
        if (space == std::string::npos) {
            if (name == w[0]) return &row;
            continue;
        }
        // A two-word row is found only when both words match. `pad stik` finds none, but gathers
        // the four pad rows for the error message.
        if (name.compare(0, space, w[0]) != 0 || space != w[0].size()) continue;
        if (w.size() > 1 && name.compare(space + 1, std::string::npos, w[1]) == 0) return &row;
        // Rows are gathered even when a later one matches, so `pad press` returns its row with
        // earlier pad rows in the list. The list means something only when the result is null.
        family.push_back(&row);
    }
    return nullptr;
}

// Reads `row`'s arguments from the line's words `w` into `v`; empty, or why they do not fit:
// first the form of every argument, then the names, then the ranges.
std::string ReadArgs(const CommandRow& row, const std::vector<std::string>& w, const std::string& line, Values& v) {
    const std::vector<Arg>& args = row.args;
    if (!args.empty() && args.back().type == ArgType::Rest) {
        // Taken from the line itself, because Words has split it and cut it at '#'. w[0] is the
        // first thing on the line that is not white space, so find lands on the command.
        const size_t at = line.find(w[0]) + w[0].size();
        // Exactly one space separates the command from its text and any further ones belong to the
        // text: with two spaces before it, `hi` is typed with one in front. An empty text is a
        // wrong line.
        if (at >= line.size() || line[at] != ' ' || at + 1 >= line.size()) return Expected(row);
        v.words.push_back(line.substr(at + 1));
        // Keeps both lists the same length.
        v.numbers.push_back(0);
        return "";
    }
    const size_t first = std::string(row.name).find(' ') == std::string::npos ? 1 : 2;  // the command's own words
    // Refuses missing and surplus words alike, so w[first + i] exists for each argument below.
    // `pad stick 0 1` has 2 words of its own and 2 arguments, 4 in all.
    if (w.size() != first + args.size()) return Expected(row);
    for (size_t i = 0; i < args.size(); ++i) {
        const Arg& a = args[i];
        const std::string& word = w[first + i];
        double value = 0;
        const bool numeric = a.type == ArgType::Whole || a.type == ArgType::Number;
        if (numeric && !ReadNumber(word, a.type, value)) return Expected(row);
        // A limit without refusedAs is settled here: finger 12 is answered with the usage line,
        // not with a range message.
        if (numeric && !a.limit->refusedAs && (value < a.limit->least || value > a.limit->most)) return Expected(row);
        if (a.type == ArgType::Choice && std::find(a.choices.begin(), a.choices.end(), word) == a.choices.end()) {
            return Expected(row);
        }
        if (a.type == ArgType::File && !word.ends_with(a.shown)) return Expected(row);
        v.numbers.push_back(value);
        v.words.push_back(word);
    }
    // A pass of its own, so a name is judged only once the whole line has the right form: an
    // unknown pad button followed by `sideways` is answered with the usage, not with the unknown
    // name.
    for (size_t i = 0; i < args.size(); ++i) {
        const Names* names = args[i].names;
        if (names && std::find(names->list.begin(), names->list.end(), v.words[i]) == names->list.end()) {
            return std::string("unknown ") + names->one + " \"" + v.words[i] + "\"";
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const Limit* l = args[i].limit;
        // refusedAs is not null here, since limits without one were settled in the first loop.
        // `pad trigger left 2` gives `pad trigger: V must be between 0 and 1`.
        if (l && (v.numbers[i] < l->least || v.numbers[i] > l->most)) {
            return std::string(l->refusedAs) + " between " + Shown(l->least) + " and " + Shown(l->most) + l->unit;
        }
    }
    return "";
}

}  // namespace

// Stops at the first line that does not fit. `out` then holds the commands of the lines before it,
// so it is complete only when the result is true.
bool Script::Parse(const std::string& text, const std::string& name, Script& out, std::string& error) {
    out.name = name;
    out.commands.clear();
    // Editors that save UTF-8 with a byte-order mark: taken as content JSON takes it.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first word and make it an unknown command.
    std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the number in a message is the one an editor
        // shows.
        ++number;
        // Lines saved with Windows endings keep a '\r' after getline. Words would drop it as white
        // space, but `text` takes the raw line and would type it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        std::vector<const CommandRow*> family;
        const CommandRow* row = Find(w, family);
        if (!row && !family.empty()) {
            std::vector<std::string> usages;
            for (const CommandRow* f : family) usages.push_back(Usage(*f));
            // The last usage is split off to follow the `or`: `world` alone gives `expected: world
            // tap X Y or world drag X1 Y1 X2 Y2 SECONDS`. This counts on a family having at least
            // two rows.
            const std::string last = usages.back();
            usages.pop_back();
            return fail("expected: " + Joined(usages, ", ") + " or " + last);
        }
        if (!row) return fail("unknown command \"" + w[0] + "\"");

        Values v;
        if (std::string why = ReadArgs(*row, w, line, v); !why.empty()) return fail(why);
        ScriptCommand c;
        c.line = number;
        row->make(v, c, out.commands);
    }
    return true;
}

// The command list comes from the same rows and hints as the parser's messages, so a new row
// appears here by itself.
std::string Script::Help() {
    std::string text =
        "Script language: one command a line; '#' starts a comment; blank lines are\n"
        "ignored. Screen positions are pixels from the bottom-left corner, y up. A\n"
        "script is at most " + std::to_string(kMaxBytes >> 20) + " MiB; numbers beyond a command's range are refused.\n";
    for (const CommandRow& row : Commands()) {
        const std::string hint = Hint(row);
        text += CommandLine::Entry(Usage(row), std::string(row.help) + (hint.empty() ? "" : " (" + hint + ")"));
    }
    return text;
}

ScriptPlayer::ScriptPlayer(Script script, RunnerServices services)
    : script_(std::move(script)), services_(std::move(services)) {
    // A copy, because playing empties the queue and pushes parts of commands back into it; script_
    // still supplies the name for messages.
    queue_.assign(script_.commands.begin(), script_.commands.end());
}

// Returns false so that a caller can return its result directly. The stored message also makes
// BeforeFrame answer Failed from then on.
bool ScriptPlayer::Fail(const ScriptCommand& c, const std::string& what) {
    error_ = script_.name + ":" + std::to_string(c.line) + ": " + what;
    return false;
}

// Call once ahead of each frame and run the frame only on RunFrame. After `frames 2` two calls
// answer RunFrame, and the next one goes on to the following command.
ScriptPlayer::Status ScriptPlayer::BeforeFrame(Engine& engine) {
    if (!error_.empty()) return Status::Failed;
    // Commands that ask for no frames are executed one after another here, so their input goes to
    // the same coming frame.
    while (framesLeft_ == 0) {
        // Tested before the queue is touched, so nothing behind `quit` is executed, and a later
        // call gives the same answer.
        if (quit_) return Status::Quit;
        if (queue_.empty()) return Status::Finished;
        // Copied and removed before it is executed, because Execute may push new parts to the
        // front.
        ScriptCommand c = queue_.front();
        queue_.pop_front();
        if (!Execute(engine, c)) return Status::Failed;
    }
    --framesLeft_;
    return Status::RunFrame;
}

bool ScriptPlayer::ToScreen(Engine& engine, ScriptCommand& c) {
    if (!c.world) return true;
    if (!services_.worldToScreen) return Fail(c, "world positions: there is no camera in this build");
    for (Vec2* point : {&c.at, &c.to}) {
        std::string error;
        const std::optional<Vec2> screen = services_.worldToScreen(engine, *point, error);
        if (!screen) return Fail(c, "world positions: " + error);
        *point = *screen;
    }
    // A drag's later parts are copies of this command, so they must not be converted again. Its
    // path therefore stays fixed on the screen from the first part on, even if the camera moves.
    c.world = false;
    return true;
}

bool ScriptPlayer::Execute(Engine& engine, const ScriptCommand& given) {
    // A copy, since ToScreen overwrites the positions.
    ScriptCommand c = given;
    if (!ToScreen(engine, c)) return false;
    InputState& input = engine.Input();
    switch (c.kind) {
        case K::Frames:
            // With 0 the loop in BeforeFrame goes straight on to the next command.
            framesLeft_ = c.count;
            return true;
        case K::Down:
            // Only queues the touch and asks for no frame; a script needs `frames` or `wait`
            // between down, move and up to spread them over frames.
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
            // The step says which part comes next. With a count of 3, step 0 touches, steps 1 to 3
            // move to 1/3, 2/3 and the whole of the way, and step 4 lifts.
            ++next.step;
            if (c.step == 0) {
                input.QueueDown(0, c.at);
            } else if (c.step <= c.count) {
                float t = static_cast<float>(c.step) / static_cast<float>(c.count);
                input.QueueMove(0, {c.at.x + (c.to.x - c.at.x) * t, c.at.y + (c.to.y - c.at.y) * t});
            } else {
                input.QueueUp(0);
            }
            framesLeft_ = 1;
            // Goes to the front so that the rest of the drag comes before the commands that follow
            // it. The lifting part has step count + 1 and pushes nothing, which ends the drag.
            if (c.step <= c.count) queue_.push_front(next);
            return true;
        }
        case K::Click: {
            if (!services_.findUi) return Fail(c, "click: there is no UI in this build");
            std::string error;
            // Looked up when the click is played, not when the script is parsed, so an element
            // that earlier commands brought up can be found.
            std::optional<Vec2> at = services_.findUi(engine, c.text, error);
            if (!at) return Fail(c, "click " + c.text + ": " + error);
            std::vector<ScriptCommand> tap = TapAt(*at, c.line);
            // Inserted in order ahead of everything else. No frame is asked for here, so the Down
            // is executed at once, before the coming frame.
            queue_.insert(queue_.begin(), tap.begin(), tap.end());
            return true;
        }
        case K::Key:
        case K::Text:
        case K::Drop: {
            InputEvent e;
            e.kind = c.kind == K::Key    ? InputEventKind::Key
                     : c.kind == K::Text ? InputEventKind::Text
                                         : InputEventKind::FileDrop;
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
            // Both axes are queued before a frame runs, so x and y change together.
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
            // Without the hook the engine loads the scene directly.
            if (services_.goTo) {
                services_.goTo(engine, c.text);
            } else {
                engine.LoadScene(c.text);
            }
            return true;
        case K::Await: {
            using Clock = std::chrono::steady_clock;
            ScriptCommand next = c;
            // On the first pass step is 0 and takes the start time in milliseconds; later passes
            // carry it along, so the limit counts from the first pass.
            if (c.step == 0) next.step = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
            const long now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
            const bool busy = services_.busy && services_.busy(engine);
            // Measured in real time, because the frames of a headless run say nothing about how
            // long the background work has had. `await 2` gives up after 2000 ms, and that is no
            // error: the script goes on. Without a busy hook it ends at once.
            if (busy && now - next.step < static_cast<long>(c.value * 1000)) {
                // A frame, and a little real time for the work to get on.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                framesLeft_ = 1;
                // Asked again after one frame, ahead of the commands behind it.
                queue_.push_front(next);
            }
            return true;
        }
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
            // Whole or not at all, and never into whatever a stale name leads to.
            std::string error;
            if (!AtomicFile::Write(c.text, DumpState(engine).dump(1) + '\n', error, false)) {
                return Fail(c, "dump: cannot write " + c.text + " (" + error + ")");
            }
            return true;
        }
        case K::Quit:
            // Only sets the flag; BeforeFrame sees it on the next turn of its loop, before another
            // frame runs.
            quit_ = true;
            return true;
        case K::Window: {
            // Starts from the present status, so `blur`, `focus` and `restore` change one field
            // and leave the other as it is; `minimise` sets both.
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
