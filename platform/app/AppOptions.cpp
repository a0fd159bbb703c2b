#include "platform/app/AppOptions.h"

#include <cstdint>

namespace fb {
namespace {

using Fit = CommandLine::Fit;

// "1280x720", each side within 1 to kMaxSide.
Fit ReadSize(const std::string& s, int& w, int& h) {
    const size_t x = s.find('x');
    if (x == std::string::npos) return Fit::NotTheForm;
    int width = 0, height = 0;
    const Fit first = CommandLine::ReadWhole(std::string_view(s).substr(0, x), 1, AppOptions::kMaxSide, width);
    const Fit second = CommandLine::ReadWhole(std::string_view(s).substr(x + 1), 1, AppOptions::kMaxSide, height);
    if (first == Fit::NotTheForm || second == Fit::NotTheForm) return Fit::NotTheForm;
    if (first == Fit::OutOfRange || second == Fit::OutOfRange) return Fit::OutOfRange;
    w = width;
    h = height;
    return Fit::Fits;
}

const char* const kEpilogue = R"(Headless runs stop at the end of the script, at `quit`, after --frames, or when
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

}  // namespace

CommandLine AppOptions::Table(AppOptions& o) {
    CommandLine line("flingball", "Flingball: fling the ball, find the portal.");
    line.Flag("--headless", o.headless,
              "no window and no sound device: a virtual clock of exactly 1/60 s per frame, run as fast as the "
              "machine allows")
        .Text("--data-dir", "DIR", o.dataDir,
              "the folder for saved progress (default $XDG_DATA_HOME/flingball, else ~/.local/share/flingball)")
        .Text("--scene", "NAME|FILE", o.scene,
              "boot as usual (load the saved records), then go straight to this scene: a name in content/scenes "
              "or a .json file")
        .Value("--seed", "N", {"a whole number", "between 0 and " + std::to_string(UINT64_MAX), ""},
               [&o](const std::string& text) {
                   uint64_t seed = 0;
                   const Fit fit = CommandLine::ReadWhole(text, uint64_t{0}, UINT64_MAX, seed);
                   if (fit == Fit::Fits) o.seed = seed;
                   return fit;
               },
               "seed of the random source (default: fixed when headless, from the clock otherwise)")
        .Value("--size", "WxH", {"WIDTHxHEIGHT", "between 1 and " + std::to_string(kMaxSide), "width and height"},
               [&o](const std::string& text) { return ReadSize(text, o.width, o.height); },
               "screen size in pixels (default 1280x720)")
        .Text("--script", "FILE", o.script,
              "play an input script (\"-\" reads standard input); works with and without --headless")
        .Whole("--frames", "N", o.frames, 0, kMaxFrames, "stop after N frames")
        .Text("--log", "FILE", o.logFile, "also write the debug log to FILE")
        .Text("--service", "URL", o.serviceUrl,
              "post scores to a flingball-server at URL instead of the embedded service")
        .Choice("--ads", o.ads, {"house", "test"},
                "the rewarded adverts: our own cards (default), or a test service that is always ready and "
                "answers \"finished\" at once")
        .Text("--content", "DIR", o.contentDir, "use another content folder")
        .Epilogue(kEpilogue);
    return line;
}

}  // namespace fb
