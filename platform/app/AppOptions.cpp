/*
 * Declares the command line once, as a table bound to the fields of an AppOptions, so that
 * parsing, refusals and help text agree. The size, seed and content limits are put into the help
 * from constants and not typed in by hand. A field whose option is not given keeps the default it
 * has in AppOptions. The size and the seed have readers of their own, which report whether the
 * text fits.
 */
#include "platform/app/AppOptions.h"

#include <cstdint>

#include "platform/app/Script.h"
#include "platform/data/JsonFile.h"
#include "platform/data/ObjectBuilder.h"

namespace fb {
namespace {

using Fit = CommandLine::Fit;

// "1280x720", each side within 1 to kMaxSide.
Fit ReadSize(const std::string& s, int& w, int& h) {
    // Splits at the first x, so "1280x720" gives 1280 and 720. Neither w nor h is written until
    // both sides have passed, so a refused size leaves the earlier values whole.
    const size_t x = s.find('x');
    if (x == std::string::npos) return Fit::NotTheForm;
    int width = 0, height = 0;
    const Fit first = CommandLine::ReadWhole(std::string_view(s).substr(0, x), 1, AppOptions::kMaxSide, width);
    const Fit second = CommandLine::ReadWhole(std::string_view(s).substr(x + 1), 1, AppOptions::kMaxSide, height);
    // Wrong form outranks wrong range: "0xabc" is reported as not being a size at all, while
    // "0x720" has the right form and a side below 1.
    if (first == Fit::NotTheForm || second == Fit::NotTheForm) return Fit::NotTheForm;
    if (first == Fit::OutOfRange || second == Fit::OutOfRange) return Fit::OutOfRange;
    w = width;
    h = height;
    return Fit::Fits;
}

std::string Epilogue() {
    // Shifting by 20 turns bytes into MiB, rounding down. The content limits come from named
    // constants, so this text follows when they change.
    return "Headless runs stop at the end of the script, at `quit`, after --frames, or when\n"
           "the game quits; with neither a script nor --frames they run 60 frames.\n\n" +
           Script::Help() +
           "\nContent: every scene, template and animation of the content folder is read\n"
           "before the first frame (files of at most " + std::to_string(JsonLimits::kMaxBytes >> 20) +
           " MiB, nested at most " + std::to_string(JsonLimits::kMaxDepth) + " deep, objects\n"
           "at most " + std::to_string(ObjectBuilder::kMaxNesting) +
           " deep); a broken one stops the start with its file and JSON path.\n\n"
           "Exit status: 0; 2 for a bad option, a bad script line (before the first frame,\n"
           "naming the line), a failed script command, a missing content folder, or a\n"
           "scene, template or animation the game refused.\n";
}

}  // namespace

// The table refers to `o` and does not copy it: the caller must keep that object alive and in
// place for as long as the table is used to parse.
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
                   // Stored only on success, and in an optional, so that --seed 0 counts as a
                   // given seed and differs from no seed at all.
                   if (fit == Fit::Fits) o.seed = seed;
                   return fit;
               },
               "seed of the random source (default: fixed when headless or playing a script, from the clock "
               "otherwise)")
        .Value("--size", "WxH", {"WIDTHxHEIGHT", "between 1 and " + std::to_string(kMaxSide), "width and height"},
               [&o](const std::string& text) { return ReadSize(text, o.width, o.height); },
               "screen size in pixels (default 1280x720)")
        .Text("--script", "FILE", o.script,
              "play an input script (\"-\" reads standard input); works with and without --headless")
        .Whole("--frames", "N", o.frames, 0, kMaxFrames, "stop after N frames")
        .Text("--log", "FILE", o.logFile, "also write the debug log to FILE")
        .Url("--service", "URL", o.serviceUrl, {"http", "https"},
             "post scores to a flingball-server at URL (http://HOST:PORT) instead of the embedded service")
        .Choice("--ads", o.ads, {"house", "test"},
                "the rewarded adverts: our own cards (default), or a test service that is always ready and "
                "answers \"finished\" at once")
        .Flag("--intro", o.intro,
              "open each level with the camera's tour from the portal back to the ball also when headless or "
              "scripted (play always has it)")
        .Choice("--renderer", o.renderer, {"auto", "software", "gl"},
                "how the window shows its frames: our own software frame copied to the window (software), the "
                "graphics card through OpenGL (gl), or the software frame wherever OpenGL would be drawn by the "
                "processor anyway, as under Xvfb, a remote desktop or a machine without a GPU (auto, the default)")
        .Text("--content", "DIR", o.contentDir, "use another content folder")
        .Epilogue(Epilogue());
    return line;
}

}  // namespace fb
