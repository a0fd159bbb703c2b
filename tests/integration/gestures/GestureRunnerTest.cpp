// The headless runner drags on a ball-like body and on the empty screen; the state
// dumps show the pan gestures' positions and the camera that followed the finger.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;

const json* Component(const json& dump, const std::string& path, const std::string& type) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] != path) continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == type) return &c;
        }
    }
    return nullptr;
}

const json* Object(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"]) {
        if (o["path"] == path) return &o;
    }
    return nullptr;
}

TEST(GestureRunnerTest, ADragOnTheBallReachesItsPanAndADragElsewhereMovesTheCamera) {
    fbtest::TempDir dir;
    // The ball rests at (0, -0.5): on a 1280 x 720 screen at size 5, pixel (640, 324).
    dir.Write("script.txt",
              "frames 2\n"
              "down 0 640 324\n"
              "move 0 660 310\n"
              "move 0 700 290\n"
              "frames 1\n"
              "dump mid.json\n"
              "move 0 740 270\n"
              "up 0\n"
              "frames 1\n"
              "dump end.json\n"
              "drag 1000 500 1100 500 0.1\n"
              "frames 60\n"
              "dump camera.json\n");
    fbtest::ProcessResult r = fbtest::RunProcess(
        "cd " + fbtest::ShellQuote(dir.Path()) + " && " +
        fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") + " --headless --content " +
        fbtest::ShellQuote(std::string(FB_SOURCE_DIR) + "/tests/fixtures/gestures/content") + " --data-dir " +
        fbtest::ShellQuote(dir / "data") + " --scene DragLab --script script.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    json mid = json::parse(fbtest::TempDir::Read(dir / "mid.json"));
    const json* pan = Component(mid, "Ball/TouchController", "PanGesture");
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ((*pan)["fields"]["_state"], "Changed");
    EXPECT_EQ((*pan)["fields"]["_startScreenPosition"], json({640.0, 324.0}));
    EXPECT_EQ((*pan)["fields"]["_previousScreenPosition"], json({660.0, 310.0}));
    EXPECT_EQ((*pan)["fields"]["_screenPosition"], json({700.0, 290.0}));
    EXPECT_EQ((*Component(mid, "Main Camera", "PanGesture"))["fields"]["_state"], "Idle");

    json end = json::parse(fbtest::TempDir::Read(dir / "end.json"));
    pan = Component(end, "Ball/TouchController", "PanGesture");
    EXPECT_EQ((*pan)["fields"]["_state"], "Ended");
    EXPECT_EQ((*pan)["fields"]["_screenPosition"], json({740.0, 270.0}));
    EXPECT_EQ((*Object(end, "Main Camera"))["position"], json({0.0, 0.0, -10.0}));  // the ball's drag is not a pan
    EXPECT_NEAR((*Object(end, "Ball"))["position"][1].get<double>(), -0.5, 0.01);  // and moved nothing

    json cam = json::parse(fbtest::TempDir::Read(dir / "camera.json"));
    const json* camPan = Component(cam, "Main Camera", "PanGesture");
    EXPECT_EQ((*camPan)["fields"]["_state"], "Ended");
    EXPECT_EQ((*camPan)["fields"]["_screenPosition"], json({1100.0, 500.0}));
    // 100 pixels at 72 pixels a unit: the world follows the finger, the camera goes back.
    EXPECT_NEAR((*Object(cam, "Main Camera"))["position"][0].get<double>(), -100.0 / 72.0, 1e-3);
}

}  // namespace
