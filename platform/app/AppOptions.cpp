/*
 * Turns the command line into an AppOptions and holds the help text. Parse walks the arguments
 * once from left to right, writing each option straight into the caller's struct and stopping at
 * the first bad one with a message in error. Options already read stay written after a failure, so
 * the struct should be used only when Parse returns true. Number and size texts go through small
 * helpers that check the form, while Parse itself checks the ranges.
 */
#include "platform/app/AppOptions.h"

#include <charconv>
#include <cstring>

namespace fb {
namespace {

// Accepts only text that is a number from first to last character: "12a", "", " 5" and "+5" fail,
// as does a value too large for T or a minus sign with an unsigned T. On "12a" out has already
// received 12 when false is returned, so callers must not use it after a failure.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Splits at the first lower-case x, so "1280x720" gives 1280 and 720, while "1280x720x2" fails
// because "720x2" is not a number. w may be changed even when h turns out bad. Zero and negative
// numbers pass here and are left to the caller's range check.
bool ParseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos) return false;
    return ParseNumber(s.substr(0, x), w) && ParseNumber(s.substr(x + 1), h);
}

// Small enough for a long of 32 bits, whose largest value is 2147483647.
constexpr long kMaxFrames = 1'000'000'000;

}  // namespace

// Starts at 1 because argv[0] is the program's name. An option given twice keeps its last value,
// and --help does not end the loop, so a bad option after it still fails.
bool AppOptions::Parse(int argc, const char* const* argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. The value is taken as it stands, even with a leading dash, which is what lets
        // --script accept "-".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--data-dir") {
            // Folder, file and address options are stored as given; whether they exist or can be
            // used is not checked during parsing.
            if (!value(out.dataDir)) return false;
        } else if (arg == "--scene") {
            if (!value(out.scene)) return false;
        } else if (arg == "--content") {
            if (!value(out.contentDir)) return false;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            // Parsed into a local first, so out.seed stays unset unless the number is good. An
            // explicit 0 is a real seed, distinct from giving none.
            uint64_t seed = 0;
            if (!ParseNumber(v, seed)) {
                error = "--seed needs a whole number, got \"" + v + "\"";
                return false;
            }
            out.seed = seed;
        } else if (arg == "--size") {
            if (!value(v)) return false;
            if (!ParseSize(v, out.width, out.height)) {
                error = "--size needs WIDTHxHEIGHT, got \"" + v + "\"";
                return false;
            }
            // Kept apart from the form check so the message fits the mistake: "0x720" is well
            // formed and gets the range message, while "1280" alone gets the one about
            // WIDTHxHEIGHT. A number too big for an int fails in ParseSize and gets the form
            // message too.
            if (out.width < 1 || out.height < 1 || out.width > 16384 || out.height > 16384) {
                error = "--size: width and height must be between 1 and 16384, got \"" + v + "\"";
                return false;
            }
        } else if (arg == "--script") {
            if (!value(out.script)) return false;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!ParseNumber(v, out.frames)) {
                error = "--frames needs a whole number of frames, got \"" + v + "\"";
                return false;
            }
            // The default of -1, meaning no limit, cannot be asked for by hand: "--frames -1"
            // parses as a number and is refused here, so leaving the option out is the way to get
            // it. 0 is accepted.
            if (out.frames < 0 || out.frames > kMaxFrames) {
                error = "--frames must be between 0 and " + std::to_string(kMaxFrames) + ", got \"" + v + "\"";
                return false;
            }
        } else if (arg == "--log") {
            if (!value(out.logFile)) return false;
        } else if (arg == "--service") {
            if (!value(out.serviceUrl)) return false;
        } else if (arg == "--ads") {
            if (!value(out.ads)) return false;
            // The comparison is exact, so "House" is refused. A new backend name has to be added
            // here, in the message below and in the help text.
            if (out.ads != "house" && out.ads != "test") {
                error = "--ads needs house or test, got \"" + out.ads + "\"";
                return false;
            }
        } else {
            // Bare words land here as well, since there are no positional arguments, and so does
            // the form "--size=800x600", because a value must be a separate argument.
            error = "unknown option \"" + arg + "\" (see --help)";
            return false;
        }
    }
    return true;
}

// The text is written by hand and nothing ties it to Parse, so a new option, default or limit must
// be changed in both places. The pointer refers to a string literal: it stays valid for the whole
// run and must not be freed.
const char* AppOptions::HelpText() {
    // A raw string, so line breaks, quotes and backslashes come out exactly as typed. A closing
    // parenthesis directly followed by a double quote would end it early, so the text must not
    // contain that pair.
    return R"(Flingball: fling the ball, find the portal.

usage: flingball [options]

  --headless          no window and no sound device: a virtual clock of exactly
                      1/60 s per frame, run as fast as the machine allows
  --data-dir DIR      the folder for saved progress (default
                      $XDG_DATA_HOME/flingball, else ~/.local/share/flingball)
  --scene NAME|FILE   boot as usual (load the saved records), then go straight to
                      this scene: a name in content/scenes or a .json file
  --seed N            seed of the random source (default: fixed when headless,
                      from the clock otherwise)
  --size WxH          screen size in pixels (default 1280x720)
  --script FILE       play an input script ("-" reads standard input); works
                      with and without --headless
  --frames N          stop after N frames
  --log FILE          also write the debug log to FILE
  --service URL       post scores to a flingball-server at URL instead of the
                      embedded service
  --ads house|test    the rewarded adverts: our own cards (default), or a test
                      service that is always ready and answers "finished" at once
  --content DIR       use another content folder
  --help              this text

Headless runs stop at the end of the script, at `quit`, after --frames, or when
the game quits; with neither a script nor --frames they run 60 frames.

Script language: one command a line; '#' starts a comment; blank lines are
ignored. Screen positions are pixels from the bottom-left corner, y up.
  frames N            run N frames
  wait S              run S seconds of the runner's clock (rounded up to frames)
  down ID X Y         finger ID touches the screen (takes effect next frame)
  move ID X Y         finger ID moves
  up ID               finger ID lifts
  drag X1 Y1 X2 Y2 S  finger 0 drags smoothly over S seconds, then lifts
  tap X Y             finger 0 taps (down for one frame)
  click NAME          tap the centre of the named UI element (an error when
                      there is none or it is hidden)
  key NAME            a key goes down: escape, return, backspace, tab, space,
                      delete, left, right, up, down, home, end, f11, m, r
  text STR            type the rest of the line (UTF-8)
  wheel STEPS X Y     turn the mouse wheel at a point (positive: zoom in)
  pad stick X Y       hold the gamepad's left stick at X, Y (each -1 to 1, y up;
                      0 0 lets go)
  pad trigger left|right V
                      hold a trigger at V (0 to 1)
  pad button NAME down|up
                      a gamepad button goes down or up: a, b, x, y, back,
                      start, leftshoulder, rightshoulder, dpup, dpdown, dpleft,
                      dpright
  pad press NAME      a gamepad button down for one frame, then up for one
                      frame
  goto NAME           hand over to scene NAME through the loading scene
  timescale X         set the global time scale (0 pauses)
  window WHAT         as the desktop would: blur, focus, minimise (takes the
                      focus too) or restore the window
  screenshot FILE.png write a picture of the last frame
  dump FILE.json      write the state of the game as JSON
  quit                stop here

A script is at most 1 MiB; frames go up to 10000000, wait and drag up to 3600 s,
positions up to 1000000 px either way, timescale from 0 to 100, wheel steps up
to 1000 either way, stick readings from -1 to 1 and triggers from 0 to 1.

Content: every scene, template and animation of the content folder is read
before the first frame (files of at most 8 MiB, nested at most 64 deep, objects
at most 64 deep); a broken one stops the start with its file and JSON path.

Exit status: 0; 2 for a bad option, a bad script line (before the first frame,
naming the line), a failed script command, a missing content folder, or a
scene, template or animation the game refused.
)";
}

}  // namespace fb
