// ObjectsLab through the real game binary: a ball flung into the crate as Normal and as
// Spike, rolled through a teleport pair and dropped onto the button that opens the door.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/Process.h"
#include "tests/support/DumpQuery.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;
using ::testing::ElementsAre;

class ObjectsLabRunnerTest : public ::testing::Test {
protected:
    fbtest::ProcessResult Run(const std::string& scriptFile) {
        return fbtest::RunProcess("cd " + fbtest::ShellQuote(dir.Path()) + " && " +
                                  fbtest::ShellQuote(std::string(FB_BINARY_DIR) + "/flingball") +
                                  " --headless --scene ObjectsLab --data-dir " + fbtest::ShellQuote(dir / "data") +
                                  " --script " +
                                  fbtest::ShellQuote(std::string(FB_SOURCE_DIR) + "/tests/fixtures/objects/" + scriptFile));
    }
    json Dump(const std::string& name) { return json::parse(fbtest::TempDir::Read(dir / name)); }
    static const json* Find(const json& dump, const std::string& path) { return fbtest::FindDumpObject(dump, path); }
    static const json& Object(const json& dump, const std::string& path) { return fbtest::DumpObject(dump, path); }
    static const json& Fields(const json& dump, const std::string& path, const std::string& type) {
        return fbtest::DumpFields(dump, path, type);
    }
    static double X(const json& dump, const std::string& path) { return Object(dump, path)["position"][0]; }
    static double Y(const json& dump, const std::string& path) { return Object(dump, path)["position"][1]; }
    // The one-shots played on the shared effects source so far, in order.
    static std::vector<std::string> Effects(const json& dump) {
        std::vector<std::string> out;
        for (const auto& r : dump["audio"]["records"]) {
            if (r["event"] == "oneshot" && r["source"] == "GlobalSound") out.push_back(r["clip"]);
        }
        return out;
    }
    static int Count(const std::vector<std::string>& clips, const std::string& clip) {
        return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
    }

    fbtest::TempDir dir;
};

TEST_F(ObjectsLabRunnerTest, CrateAsNormalAndAsSpikeThenTeleportOntoTheButton) {
    auto r = Run("crate-teleport-button.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // A Normal ball bounces off the crate.
    json normal = Dump("normal.json");
    EXPECT_EQ(Fields(normal, "ObjectsLab", "BallLabManager")["_fired"], 1);
    EXPECT_EQ(Fields(normal, "Ball", "Ball")["_ballState"], "Normal");
    ASSERT_NE(Find(normal, "Crate"), nullptr);
    EXPECT_LT(X(normal, "Ball"), X(normal, "Crate") - 1);
    EXPECT_GE(Count(Effects(normal), "Bounce"), 1);
    EXPECT_EQ(Count(Effects(normal), "BreakCrate"), 0);

    // As Spike it breaks the crate, once, unharmed.
    json spike = Dump("spike.json");
    EXPECT_EQ(Fields(spike, "ObjectsLab", "BallLabManager")["_fired"], 2);
    EXPECT_EQ(Fields(spike, "Ball", "Ball")["_ballState"], "Spike");
    EXPECT_EQ(Find(spike, "Crate"), nullptr);
    EXPECT_NE(Find(spike, "CrateDebris"), nullptr);
    EXPECT_EQ(Count(Effects(spike), "BreakCrate"), 1);
    EXPECT_EQ(Fields(spike, "ObjectsLab", "BallLabManager")["_damaged"], 0);

    // Rolled into the first teleport point, it came out of the second one at rest, right
    // below it, and is falling straight down; the arrival did not send it back.
    json teleport = Dump("teleport.json");
    EXPECT_EQ(Count(Effects(teleport), "Teleport"), 1);
    EXPECT_EQ(Fields(teleport, "TeleportB", "TeleportPoint")["IsTeleporting"], true);
    EXPECT_EQ(Fields(teleport, "TeleportA", "TeleportPoint")["IsTeleporting"], false);
    EXPECT_EQ(X(teleport, "Ball"), X(teleport, "TeleportB"));
    EXPECT_LT(Y(teleport, "Ball"), Y(teleport, "TeleportB"));
    const json& velocity = Fields(teleport, "Ball", "RigidBody2D")["_velocity"];
    EXPECT_EQ(velocity[0], 0.0);
    EXPECT_LT(velocity[1].get<double>(), 0.0);
    EXPECT_EQ(Fields(teleport, "DoorButton", "DoorTrigger")["State"], "Inactive");

    // It dropped onto the button: pressed once, the door opening, the guard cleared as
    // it left the second point's area.
    json button = Dump("button.json");
    const json& trigger = Fields(button, "DoorButton", "DoorTrigger");
    EXPECT_EQ(trigger["State"], "Active");
    EXPECT_EQ(Object(button, "DoorButton/InactiveState")["activeSelf"], false);
    EXPECT_EQ(Object(button, "DoorButton/ActiveState")["activeSelf"], true);
    const json& door = Fields(button, "Door", "Animator");
    EXPECT_EQ(door["_trueBools"], json::array());
    EXPECT_EQ(Count(Effects(button), "Door"), 1);
    EXPECT_EQ(Count(Effects(button), "Teleport"), 1);
    EXPECT_EQ(Fields(button, "TeleportB", "TeleportPoint")["IsTeleporting"], false);
    EXPECT_EQ(Fields(button, "ObjectsLab", "BallLabManager")["_damaged"], 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "lab.png"));

    json open = Dump("open.json");
    EXPECT_EQ(Fields(open, "Door", "Animator")["_state"], "Open");
    EXPECT_NEAR(Y(open, "Door"), Y(normal, "Door") + 3, 1e-3);
    EXPECT_EQ(Count(Effects(open), "Door"), 1) << "pressed once";
}

}  // namespace
