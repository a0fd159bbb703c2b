// The endless course: how long it grows with the checkpoints, where each section
// goes, the portal and the right edge; courses of too few or broken sections; and the
// game's own sections, which must join in any order.

#include <climits>
#include <cmath>
#include <fstream>

#include "game/globals/GameGlobals.h"
#include "game/objects/EndlessManager.h"
#include "platform/physics/EdgeCollider2D.h"
#include "platform/render/TerrainPath.h"
#include "tests/unit/objects/ObjectsTestSupport.h"

namespace objtest {
namespace {

using game::GameGlobals;

const fb::Vec2 kStart{-4, -3};

std::vector<std::string> GameSections() {
    return {"EndlessSectionMeadow", "EndlessSectionHill",   "EndlessSectionSteps",
            "EndlessSectionPit",    "EndlessSectionCrate",  "EndlessSectionFire",
            "EndlessSectionMonster", "EndlessSectionValley", "EndlessSectionSpikes"};
}

json Course(const std::vector<std::string>& sections, bool withPortal = true) {
    json templates = json::array();
    for (const auto& s : sections) templates.push_back({{"template", s}});
    json course = {{"type", "EndlessManager"},
                   {"EndlessStartPoint", {kStart.x, kStart.y}},
                   {"LevelEdgeBottomRight", {{"object", "/Edge"}}},
                   {"Sections", templates}};
    if (withPortal) course["Portal"] = {{"object", "/Portal"}};
    return json::array({Plain("Portal", {0, 50}), Plain("Edge", {30, -9}), Plain("Course", {0, 0}, json::array({course}))});
}

class EndlessCourseTest : public ObjectsTest {
protected:
    void TearDown() override {
        GameGlobals::PlayerData = {};
        ObjectsTest::TearDown();
    }
    fb::Engine& Build(int checkpoint, const std::vector<std::string>& sections, bool withPortal = true,
                      uint64_t seed = 1) {
        GameGlobals::PlayerData.Checkpoint = checkpoint;
        return Start(Course(sections, withPortal), {.withBall = false, .seed = seed});
    }
    std::vector<std::string> LaidNames() {
        std::vector<std::string> out;
        for (fb::GameObject* s : Laid()) out.push_back(s->Name());
        return out;
    }
    // The laid sections, left to right as they were made.
    std::vector<fb::GameObject*> Laid() {
        std::vector<fb::GameObject*> out;
        for (fb::GameObject* root : engine->Roots()) {
            if (root->Name().rfind("EndlessSection", 0) == 0 && !root->IsDestroyed()) out.push_back(root);
        }
        return out;
    }
    static float Width(fb::GameObject& section) {
        return 2 * section.FindChild("EndlessSectionTerrain")->GetComponent<fb::TerrainPath>()->PathBounds().extents.x;
    }
};

TEST_F(EndlessCourseTest, TheCheckpointSetsTheLengthAndTheSectionsFollowEachOtherWithTheirGaps) {
    const std::pair<int, size_t> cases[] = {{-7, 2}, {0, 2}, {4, 2}, {5, 3}, {9, 3}, {114, 24}, {115, 25}, {INT_MAX, 25}};
    const std::vector<std::string> sections = GameSections();
    for (const auto& [checkpoint, count] : cases) {
        Build(checkpoint, sections);
        const auto laid = Laid();
        ASSERT_EQ(laid.size(), count) << checkpoint;
        EXPECT_NE(laid.front()->Name(), sections.front()) << "the first template never starts the course";
        float end = kStart.x;
        float gap = 10;
        for (size_t i = 0; i < laid.size(); ++i) {
            const float w = Width(*laid[i]);
            EXPECT_NEAR(laid[i]->Position().x, end + gap + w / 2, 1e-3) << checkpoint << " section " << i;
            EXPECT_EQ(laid[i]->Position().y, kStart.y);
            EXPECT_EQ(laid[i]->LocalScale(), (fb::Vec3{1, 1, 1}));
            if (i > 0) {
                EXPECT_NE(laid[i]->Name(), laid[i - 1]->Name()) << "a section twice in a row";
            }
            end += gap + w;
            gap = 5;
        }
        // The course ends exactly at the last section's right end, the portal at its placeholder.
        EXPECT_NEAR(Get("Edge").Position().x, end, 1e-3) << checkpoint;
        EXPECT_EQ(Get("Edge").Position().y, -9);
        const fb::Vec3 placeholder = laid.back()->FindChild("PortalPlaceholder")->Position();
        EXPECT_EQ(Get("Portal").Position(), placeholder);
        engine.reset();
    }
}

TEST_F(EndlessCourseTest, TwoTemplatesAlternateAndTheSecondAlwaysStarts) {
    // Whatever the draws: the first template never comes first.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Build(10, {"EndlessSectionMeadow", "EndlessSectionHill"}, true, seed);
        EXPECT_EQ(LaidNames(), (std::vector<std::string>{"EndlessSectionHill", "EndlessSectionMeadow",
                                                         "EndlessSectionHill", "EndlessSectionMeadow"}))
            << "seed " << seed;
        engine.reset();
    }
}

TEST_F(EndlessCourseTest, TheSameSeedLaysTheSameCourse) {
    Build(60, GameSections());
    const auto first = LaidNames();
    EXPECT_EQ(first.size(), 14u);
    Build(60, GameSections());
    EXPECT_EQ(LaidNames(), first);
    Build(60, GameSections(), true, 2);
    EXPECT_NE(LaidNames(), first);
}

TEST_F(EndlessCourseTest, TooFewOrBrokenSectionsStillOpenTheScene) {
    // One template: the "differs from the last" rule cannot hold and is skipped.
    Build(20, {"EndlessSectionHill"});
    ASSERT_EQ(Laid().size(), 6u);
    for (fb::GameObject* s : Laid()) EXPECT_EQ(s->Name(), "EndlessSectionHill");
    EXPECT_EQ(Get("Portal").Position(), Laid().back()->FindChild("PortalPlaceholder")->Position());

    // None: nothing is laid, and the course ends where it starts.
    Build(20, {});
    Frames(3, 0.02);
    EXPECT_TRUE(Laid().empty());
    EXPECT_EQ(Get("Edge").Position().x, kStart.x);
    EXPECT_EQ(Get("Portal").Position(), (fb::Vec3{0, 50, 0}));

    // A template without terrain is left out; with no portal the course is laid all the same.
    Build(0, {"Cloud", "EndlessSectionMeadow"}, false);
    Frames(1, 0.02);
    EXPECT_EQ(CountRoots("Cloud"), 0);
    ASSERT_EQ(Laid().size(), 1u);
    EXPECT_NEAR(Get("Edge").Position().x, kStart.x + 10 + Width(*Laid().front()), 1e-3);
    EXPECT_EQ(Get("Portal").Position(), (fb::Vec3{0, 50, 0}));
}

// The top of the terrain at its left or right end: the highest point there.
float SeamHeight(const std::vector<fb::Vec2>& points, bool right) {
    float x = points.front().x;
    for (const fb::Vec2& p : points) x = right ? std::max(x, p.x) : std::min(x, p.x);
    float top = -1e9f;
    for (const fb::Vec2& p : points) {
        if (std::fabs(p.x - x) < 1e-4f) top = std::max(top, p.y);
    }
    return top;
}

// The sections the endless scene lays, from its file.
std::vector<std::string> SceneSections() {
    std::ifstream in(std::string(FB_CONTENT_DIR) + "/scenes/EndlessScene.json");
    const json scene = json::parse(in, nullptr, false);
    std::vector<std::string> out;
    if (scene.is_discarded()) return out;
    for (const auto& o : scene["objects"]) {
        for (const auto& c : o.value("components", json::array())) {
            if (c.value("type", "") != "EndlessManager") continue;
            for (const auto& t : c["Sections"]) out.push_back(t["template"]);
        }
    }
    return out;
}

TEST_F(EndlessCourseTest, TheGamesSectionsJoinInAnyOrderWithoutAWall) {
    constexpr float kStep = 0.3f;  // what the ball rolls over at a seam
    const std::vector<std::string> names = GameSections();
    EXPECT_EQ(SceneSections(), names);
    ASSERT_GE(names.size(), 8u);
    struct Seams {
        std::string name;
        float left, right;
    };
    std::vector<Seams> seams;
    json objects = json::array();
    for (const auto& name : names) objects.push_back(At(name, name, {0, 0}));
    Start(objects, {.withBall = false});
    for (const auto& name : names) {
        fb::GameObject& section = Get(name);
        EXPECT_EQ(section.LocalScale(), (fb::Vec3{1, 1, 1})) << name;
        fb::GameObject* terrainObject = section.FindChild("EndlessSectionTerrain");
        ASSERT_NE(terrainObject, nullptr) << name;
        ASSERT_NE(section.FindChild("PortalPlaceholder"), nullptr) << name;
        const auto* path = terrainObject->GetComponent<fb::TerrainPath>();
        const auto* collider = terrainObject->GetComponent<fb::EdgeCollider2D>();
        ASSERT_NE(path, nullptr) << name;
        ASSERT_NE(collider, nullptr) << name << ": ground the ball can stand on";
        EXPECT_EQ(collider->points.Get(), path->points) << name << ": the ground is where it is drawn";
        EXPECT_EQ(terrainObject->LocalPosition(), (fb::Vec3{0, 0, 0})) << name;
        EXPECT_NEAR(path->PathBounds().center.x, 0, 1e-4) << name << " is not centred on its origin";
        seams.push_back({name, SeamHeight(path->points, false), SeamHeight(path->points, true)});
    }
    // Any section may follow any other, and the first follows the start plateau at the start point's height.
    for (const Seams& a : seams) {
        EXPECT_NEAR(a.left, 0, kStep) << a.name << " after the start";
        for (const Seams& b : seams) {
            if (a.name == b.name) continue;
            EXPECT_NEAR(a.right, b.left, kStep) << a.name << " then " << b.name;
        }
    }
}

}  // namespace
}  // namespace objtest
