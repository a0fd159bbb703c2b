// The runner's script language: what each line turns into, and the lines it refuses.

#include <gtest/gtest.h>

#include <memory>

#include "platform/app/Script.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/input/InputState.h"
#include "tests/support/TempDir.h"

namespace {

using K = fb::ScriptCommand::Kind;

// An engine on an empty content folder in `dir`: enough to play scripts into.
std::unique_ptr<fb::Engine> EngineOnEmptyContent(fbtest::TempDir& dir) {
    // The caller keeps the folder. Each test declares its `TempDir` before the engine pointer, so
    // the engine is destroyed first and the folder outlives it.
    dir.Write("content/project.json", "{}");
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = dir / "content";
    return std::make_unique<fb::Engine>(config);
}

// Five lines become eight commands: one for each wait, one for the drag, four for the tap and one
// for the text. A tap needs a frame after the touch and another after the lift, so that the game
// sees both.
TEST(ScriptTest, TapAndWaitExpandIntoFramesOfInputAndADragStaysOneCommand) {
    fb::Script s;
    std::string error;
    // The `#` after the drag starts a comment, but the one in the text line belongs to the text.
    ASSERT_TRUE(fb::Script::Parse("wait 0.05\nwait 0\ndrag 10 20 110 20 0.05  # three frames of movement\ntap 5 6\n"
                                  "text Zoë 東京 #1\n",
                                  "t", s, error))
        << error;
    std::vector<K> kinds;
    for (const auto& c : s.commands) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Frames, K::Frames,                  // wait
                                     K::Drag,                               // made as it plays
                                     K::Down, K::Frames, K::Up, K::Frames,  // tap
                                     K::Text}));
    EXPECT_EQ(s.commands[0].count, 3);  // 0.05 s is three frames of 1/60 s
    // A wait of zero still leaves a command behind, with no frames to run.
    EXPECT_EQ(s.commands[1].count, 0);
    EXPECT_EQ(s.commands[2].count, 3);
    EXPECT_EQ(s.commands.back().text, "Zoë 東京 #1");  // text keeps the whole rest of its line
}

// An hour-long drag costs one command, not 216,000; played, it is down, a move a frame, up.
TEST(ScriptTest, ADragPlaysAMoveAFrameThenLifts) {
    fbtest::TempDir dir;
    auto enginePtr = EngineOnEmptyContent(dir);
    fb::Engine& engine = *enginePtr;
    fb::Script s;
    std::string error;
    ASSERT_TRUE(fb::Script::Parse("drag 10 20 110 20 3600\n", "t", s, error)) << error;
    EXPECT_EQ(s.commands.size(), 1u);
    // Parses into the same `s` again: the hour-long drag must be replaced and not added to, or the
    // frame count below would be far off.
    ASSERT_TRUE(fb::Script::Parse("drag 10 20 110 20 0.05\n", "t", s, error)) << error;
    fb::ScriptPlayer player(std::move(s), {});
    std::vector<float> xs;
    // This is the loop a runner uses: `BeforeFrame` applies commands until one needs a frame, and
    // the caller then runs that frame. Calling `engine.Frame` without it would leave the script
    // standing still.
    while (player.BeforeFrame(engine) == fb::ScriptPlayer::Status::RunFrame) {
        engine.Frame(1.0 / 60);
        // Holds on the frame of the lift as well, where the pointer is still listed so that the
        // game can see it end.
        ASSERT_EQ(engine.Input().Pointers().size(), 1u);
        xs.push_back(engine.Input().Pointers()[0].position.x);
    }
    // The frame of the touch, three moves, the frame of the lift.
    ASSERT_EQ(xs.size(), 5u);
    // The 100 units are split over three moves, so x runs 10, 43.33, 76.67, 110, and the lift
    // repeats 110. The last move must land on the end point itself, not one step short.
    EXPECT_FLOAT_EQ(xs[0], 10);
    EXPECT_FLOAT_EQ(xs[1], 10 + 100.0f / 3);
    EXPECT_FLOAT_EQ(xs[3], 110);
    EXPECT_FLOAT_EQ(xs[4], 110);
    // One frame after the lift the pointer is gone.
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(engine.Input().Pointers().empty());
}

// Editors that save UTF-8 with a byte-order mark: taken as content JSON takes it.
TEST(ScriptTest, AByteOrderMarkAtTheStartIsTaken) {
    fb::Script script;
    std::string error;
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "f" of "frames" is one.
    ASSERT_TRUE(fb::Script::Parse("\xEF\xBB\xBF" "frames 3\nquit\n", "bom.txt", script, error)) << error;
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].count, 3);
    // Only at the start: anywhere else it is no command.
    EXPECT_FALSE(fb::Script::Parse("frames 3\n\xEF\xBB\xBF" "quit\n", "bom.txt", script, error));
    // The error carries the name handed to `Parse` and a line number that counts from one.
    EXPECT_THAT(error, ::testing::HasSubstr("bom.txt:2: unknown command"));
}

// Every bad line is placed second, after a valid `frames 1`, so "t:2" proves that lines are really
// counted.
TEST(ScriptTest, BadLinesNameTheirNumberAndProblem) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Two kinds of refusal are kept apart. A missing, extra or unreadable argument gets the usage
    // text, as `frames 1.5` and `tap 1 nan` do, while a readable number out of range gets the
    // limits, as `frames -1` does. The numbers in the messages are copies of the parser's limits
    // and must change with them.
    const Case cases[] = {
        {"frames -1", "t:2: frames must be between 0 and 10000000"},
        {"frames 10000001", "t:2: frames must be between 0 and 10000000"},
        {"wait 1e20", "t:2: wait must be between 0 and 3600 seconds"},
        {"wait -1", "t:2: wait must be between 0 and 3600 seconds"},
        {"drag 1 2 3 4 1000000", "t:2: drag must last between 0 and 3600 seconds"},
        {"drag 1 2 3e9 4 1", "t:2: positions must be between -1000000 and 1000000"},
        {"tap 1 nan", "t:2: expected: tap X Y"},
        {"wheel 1e9 1 1", "t:2: wheel steps must be between -1000 and 1000"},
        {"timescale 1e6", "t:2: timescale must be between 0 and 100"},
        {"timescale 3.4e38", "t:2: timescale must be between 0 and 100"},
        {"frames 1.5", "t:2: expected: frames N"},
        {"wait soon", "t:2: expected: wait SECONDS"},
        {"down 0 10", "t:2: expected: down ID X Y"},
        {"down 12 1 1", "t:2: expected: down ID X Y (finger 0 to 9"},
        {"up", "t:2: expected: up ID"},
        {"click", "t:2: expected: click NAME"},
        {"key warp", "t:2: unknown key \"warp\""},
        {"text", "t:2: expected: text STRING"},
        {"screenshot shot.jpg", "t:2: expected: screenshot FILE.png"},
        {"dump state", "t:2: expected: dump FILE.json"},
        {"timescale -1", "t:2: timescale must be between 0 and 100"},
        {"quit now", "t:2: expected: quit"},
        {"fling 1 2", "t:2: unknown command \"fling\""},
        {"pad", "t:2: expected: pad stick X Y, pad trigger left|right V"},
        {"pad stick 0.5", "t:2: expected: pad stick X Y"},
        {"pad stick nan 0", "t:2: expected: pad stick X Y"},
        {"pad stick 1.01 0", "t:2: pad stick: X and Y must be between -1 and 1"},
        {"pad stick 0 -3e38", "t:2: pad stick: X and Y must be between -1 and 1"},
        {"pad trigger middle 1", "t:2: expected: pad trigger left|right V"},
        {"pad trigger left -0.1", "t:2: pad trigger: V must be between 0 and 1"},
        {"pad button z down", "t:2: unknown pad button \"z\""},
        {"pad button a sideways", "t:2: expected: pad button NAME down|up"},
        {"pad button a", "t:2: expected: pad button NAME down|up"},
        {"pad press", "t:2: expected: pad press NAME"},
        {"pad press count", "t:2: unknown pad button \"count\""},
        {"window", "t:2: expected: window blur|focus|minimise|restore"},
        {"window close", "t:2: expected: window blur|focus|minimise|restore"},
    };
    for (const Case& c : cases) {
        // Fresh for every case, so no error or command is left over from the one before.
        fb::Script s;
        std::string error;
        EXPECT_FALSE(fb::Script::Parse(std::string("frames 1\n") + c.line + "\n", "t", s, error)) << c.line;
        // `rfind` from position 0 can only match at the start, so this is a prefix test. A table
        // entry may stop early, as the one for `down 12 1 1` does inside its bracket.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.line << " gave " << error;
    }
}

// The scripted pad reaches the input state as a pad plugged in would.
TEST(ScriptTest, PadCommandsSetTheStickTriggersAndButtons) {
    fbtest::TempDir dir;
    auto enginePtr = EngineOnEmptyContent(dir);
    fb::Engine& engine = *enginePtr;
    fb::Script s;
    std::string error;
    // Setting the stick or trigger takes no frame, so both are already in place for the first one.
    // `pad press` brings two frames of its own, and B therefore goes down only before the third.
    ASSERT_TRUE(fb::Script::Parse("pad stick 0.5 -1\npad trigger left 0.25\npad press dpup\n"
                                  "pad button b down\nframes 1\n",
                                  "t", s, error))
        << error;
    fb::ScriptPlayer player(std::move(s), {});
    struct Seen {
        // `upPressed` is true just on the frame the button goes down, `upHeld` for as long as it
        // stays down.
        bool upPressed, upHeld, bHeld;
    };
    std::vector<Seen> seen;
    while (player.BeforeFrame(engine) == fb::ScriptPlayer::Status::RunFrame) {
        engine.Frame(1.0 / 60);
        const fb::InputState& in = engine.Input();
        // Checked on all three frames: an axis keeps its value until the script sets another.
        EXPECT_FLOAT_EQ(in.PadAxisValue(fb::PadAxis::LeftX), 0.5f);
        EXPECT_FLOAT_EQ(in.PadAxisValue(fb::PadAxis::LeftY), -1);
        EXPECT_FLOAT_EQ(in.PadAxisValue(fb::PadAxis::LeftTrigger), 0.25f);
        seen.push_back({in.PadPressed(fb::PadButton::DpadUp), in.PadHeld(fb::PadButton::DpadUp),
                        in.PadHeld(fb::PadButton::B)});
    }
    // press: down for a frame, up for a frame; then the frame of `frames 1`.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].upPressed && seen[0].upHeld);
    EXPECT_FALSE(seen[1].upPressed || seen[1].upHeld);
    EXPECT_TRUE(seen[2].bHeld);
}

TEST(ScriptTest, PlayerFeedsInputBetweenFramesAndStopsAtQuit) {
    fbtest::TempDir dir;
    auto enginePtr = EngineOnEmptyContent(dir);
    fb::Engine& engine = *enginePtr;
    fb::Script s;
    std::string error;
    // The `frames 9` after `quit` is bait: if the player ran past `quit`, the loop would go on and
    // the frame count at the end would be wrong.
    ASSERT_TRUE(fb::Script::Parse("down 0 100 50\nframes 1\nmove 0 140 60\nframes 1\nquit\nframes 9\n", "t", s, error));
    fb::ScriptPlayer player(std::move(s), {});
    std::vector<fb::Vec2> seen;
    fb::ScriptPlayer::Status status;
    // The status is kept outside the loop because what ended it matters: a script that runs out
    // also stops asking for frames.
    while ((status = player.BeforeFrame(engine)) == fb::ScriptPlayer::Status::RunFrame) {
        engine.Frame(1.0 / 60);
        ASSERT_EQ(engine.Input().Pointers().size(), 1u);
        seen.push_back(engine.Input().Pointers()[0].position);
    }
    EXPECT_EQ(status, fb::ScriptPlayer::Status::Quit);  // not merely the end of the script
    EXPECT_EQ(seen, (std::vector<fb::Vec2>{{100, 50}, {140, 60}}));
    // Two frames ran, one for each `frames 1` before the `quit`.
    EXPECT_EQ(engine.Time().frameCount, 2);
}

// A drop is the frame's dropped file; `await` runs frames while the game says it is busy, and
// goes on at once when it is not (or has no way to say).
TEST(ScriptTest, DropGivesTheFrameItsFileAndAwaitWaitsForTheBackground) {
    fbtest::TempDir dir;
    auto enginePtr = EngineOnEmptyContent(dir);
    fb::Engine& engine = *enginePtr;
    fb::Script s;
    std::string error;
    ASSERT_TRUE(fb::Script::Parse("drop /tmp/Hop.flingball\nframes 1\nawait 30\nquit\n", "t", s, error)) << error;
    // The callback answers busy while the count goes 4, 3, 2, 1, and then says no. That gives four
    // waiting frames, and with the one of `frames 1` the five expected below.
    int busyFor = 4;
    fb::RunnerServices services;
    services.busy = [&](fb::Engine&) { return busyFor-- > 0; };
    fb::ScriptPlayer player(std::move(s), services);
    std::vector<std::vector<std::string>> dropped;
    fb::ScriptPlayer::Status status;
    while ((status = player.BeforeFrame(engine)) == fb::ScriptPlayer::Status::RunFrame) {
        engine.Frame(1.0 / 60);
        dropped.push_back(engine.Input().DroppedFiles());
    }
    EXPECT_EQ(status, fb::ScriptPlayer::Status::Quit);
    ASSERT_EQ(dropped.size(), 5u) << "the frame of the drop, then one a busy answer";
    EXPECT_EQ(dropped[0], std::vector<std::string>{"/tmp/Hop.flingball"});
    // A dropped file is there for one frame only, so a game that does not read it then has missed
    // it.
    EXPECT_TRUE(dropped[1].empty());

    // `s` was moved into the first player, so it has to be parsed again before it is used.
    ASSERT_TRUE(fb::Script::Parse("await 30\nquit\n", "t", s, error));
    fb::ScriptPlayer idle(std::move(s), {});
    // The very first call reaches `quit`, so with no `busy` service the wait costs not even one
    // frame.
    EXPECT_EQ(idle.BeforeFrame(engine), fb::ScriptPlayer::Status::Quit) << "nothing to wait for";
}

// The desktop as a script plays it: one WindowChanged per real change, minimising takes the
// focus along, restoring gives back only the picture.
TEST(ScriptTest, WindowCommandsChangeTheEnginesWindowOnceEach) {
    // No loader or content folder is set: window changes need neither.
    fb::EngineConfig config;
    fb::Engine engine(config);
    std::vector<fb::WindowStatus> seen;
    // `a.now` is the status after the change, with focus first and minimised second.
    engine.WindowChanged.Add([&](fb::Engine&, const fb::WindowStatusArgs& a) { seen.push_back(a.now); });
    fb::Script s;
    std::string error;
    // The engine starts focused, so the first `focus` changes nothing, and neither does the second
    // `blur`. The other five commands each add one entry to `seen`. The later `focus` is needed
    // because `restore` leaves the window visible but unfocused.
    ASSERT_TRUE(fb::Script::Parse("window focus\nwindow blur\nwindow blur\nwindow focus\nwindow minimise\n"
                                  "window restore\nwindow focus\nframes 1\n",
                                  "t", s, error))
        << error;
    fb::ScriptPlayer player(std::move(s), {});
    // One call plays all seven window commands, as none of them takes a frame. `engine.Frame` is
    // not run at all, so the events must be raised as the commands are applied.
    ASSERT_EQ(player.BeforeFrame(engine), fb::ScriptPlayer::Status::RunFrame);
    const std::vector<fb::WindowStatus> expected = {
        {false, false}, {true, false}, {false, true}, {false, false}, {true, false}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
