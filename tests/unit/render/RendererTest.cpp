/*
 * Checks what renderers report about themselves, without reading pixels: their world bounds, how
 * they load from scene files and appear in state dumps, and how particles age. Most tests place
 * one component, change its fields and compare Bounds() with figures worked out by hand. Bounds
 * are read straight after a change, with no frame in between, so they have to follow the current
 * fields and transform. The particle tests do step the engine, because bursts start, move and end
 * only as game time passes.
 */
#include <gmock/gmock.h>

#include "platform/data/StateDump.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleEmitter.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TerrainPath.h"
#include "platform/render/TextRenderer.h"
#include "platform/data/JsonSceneLoader.h"
#include "tests/unit/render/RenderTestSupport.h"

namespace fbtest {
namespace {

using fb::Vec2;
using fb::Vec3;
using nlohmann::json;

// Extents are half sizes: a box from 1 to 3 has centre 2 and extent 1. The tolerance absorbs float
// error, such as that left by a rotation.
void ExpectBox(const fb::Box2& box, Vec2 center, Vec2 extents, float tol = 1e-4f) {
    EXPECT_NEAR(box.center.x, center.x, tol);
    EXPECT_NEAR(box.center.y, center.y, tol);
    EXPECT_NEAR(box.extents.x, extents.x, tol);
    EXPECT_NEAR(box.extents.y, extents.y, tol);
}

TEST_F(RenderTest, SpriteBoundsFollowPositionScaleRotationAndParents) {
    StartEngine();
    auto* s = Add<fb::SpriteRenderer>("Ball", {2, 3, 0});
    s->shape = fb::SpriteShape::Circle;
    s->size = {1, 0.5f};
    ExpectBox(s->Bounds(), {2, 3}, {0.5f, 0.25f});
    // The ball's half-height grows with the object's scale and with its parent's.
    fb::GameObject* parent = engine->CreateObject("Holder");
    // The holder stands at the origin with scale 2, so local x = 1 becomes world x = 2 and the
    // half sizes 0.5 and 0.25 become 1 and 0.5.
    parent->SetLocalScale({2, 2, 1});
    s->Object().SetParent(parent, false);
    s->Object().SetLocalPosition({1, 0, 0});
    ExpectBox(s->Bounds(), {2, 0}, {1, 0.5f});
    // A quarter turn swaps the two half sizes.
    s->Object().SetLocalRotation(90);
    ExpectBox(s->Bounds(), {2, 0}, {0.5f, 1});
    // The outline counts as part of the sprite: here it adds 0.1 to each half size, giving 0.6 and
    // 1.1.
    s->outlineWidth = 0.1f;
    ExpectBox(s->Bounds(), {2, 0}, {0.6f, 1.1f});
}

TEST_F(RenderTest, PolygonBoundsComeFromItsPointsMirroredByFlip) {
    StartEngine();
    auto* s = Add<fb::SpriteRenderer>("Spike", {10, 0, 0});
    s->shape = fb::SpriteShape::Polygon;
    s->points = {{0, 0}, {2, 0}, {1, 3}};
    // Points are relative to the object at x = 10, so x runs from 10 to 12 and y from 0 to 3.
    ExpectBox(s->Bounds(), {11, 1.5f}, {1, 1.5f});
    // The flip mirrors around the object's origin and not around the middle of the shape: x 0 to 2
    // turns into -2 to 0, which is 8 to 10 in the world.
    s->flipX = true;
    ExpectBox(s->Bounds(), {9, 1.5f}, {1, 1.5f});
}

TEST_F(RenderTest, TextBoundsDependOnAlignmentAndNotOnTheCamera) {
    StartEngine();
    auto* t = Add<fb::TextRenderer>("Label", {0, 0, 0});
    t->text = "+5";
    t->size = 1;
    // No camera exists in this test, so the size has to come from the text and its world size
    // alone.
    Vec2 size = t->WorldSize();
    EXPECT_GT(size.x, 0.5f);
    EXPECT_GT(size.y, 1.0f);
    ExpectBox(t->Bounds(), {0, 0}, size * 0.5f);
    // Left means that the text starts at the object, so its middle moves right by half the width;
    // Right is the mirror image. The box before this shows that centred is the default.
    t->alignment = fb::TextAlignment::Left;
    ExpectBox(t->Bounds(), {size.x * 0.5f, 0}, size * 0.5f);
    t->alignment = fb::TextAlignment::Right;
    ExpectBox(t->Bounds(), {-size.x * 0.5f, 0}, size * 0.5f);
    t->text.clear();
    // Empty text gives a box without size at the object, not the height of a blank line.
    ExpectBox(t->Bounds(), {0, 0}, {0, 0});
}

TEST_F(RenderTest, LineVerticesAreSetOneByOneAndOutOfRangeIsIgnored) {
    StartEngine();
    auto* line = Add<fb::LineRenderer>("Lightning", {100, 100, 0});
    line->SetPositionCount(3);
    line->SetWidth(0.2f, 0.2f);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {1, 0.3f, 0});
    line->SetPosition(2, {2, 0, 0});
    // Only indices 0 to 2 exist. Had either of these calls stored its point, the bounds below
    // would stretch to 50.
    line->SetPosition(3, {50, 50, 0});
    line->SetPosition(-1, {50, 50, 0});
    EXPECT_EQ(line->PositionCount(), 3);
    EXPECT_EQ(line->GetPosition(1), (Vec3{1, 0.3f, 0}));
    // Reading outside the range gives a zero vector.
    EXPECT_EQ(line->GetPosition(7), (Vec3{}));
    // World space: the object's own position does not move the points.
    ExpectBox(line->Bounds(), {1, 0.15f}, {1.1f, 0.25f});
    // Now the points are relative to the object, and the same box moves by its position of (100,
    // 100).
    line->useWorldSpace = false;
    ExpectBox(line->Bounds(), {101, 100.15f}, {1.1f, 0.25f});
    line->SetPositionCount(1);
    EXPECT_EQ(line->PositionCount(), 1);
}

TEST_F(RenderTest, TerrainPathBoundsInItsOwnCoordinatesAndInTheWorld) {
    StartEngine();
    auto* t = Add<fb::TerrainPath>("EndlessSectionTerrain", {50, -2, 0});
    t->closed = false;
    t->bottom = -4;
    // Without an edge the expected boxes follow from the points and bottom alone.
    t->edgeWidth = 0;
    t->points = {{0, 0}, {3, 1}, {8, -1}, {12, 0}};
    ExpectBox(t->PathBounds(), {6, 0}, {6, 1});  // points only, where the object stands does not matter
    // The highest point is -2 + 1 = -1 and the fill ends at -2 - 4 = -6, which gives centre -3.5
    // and extent 2.5.
    ExpectBox(t->Bounds(), {56, -3.5f}, {6, 2.5f});  // the fill reaches down to bottom
    // A closed path encloses its own area, so bottom no longer counts and y runs only from -3 to
    // -1.
    t->closed = true;
    ExpectBox(t->Bounds(), {56, -2}, {6, 1});
    // The lighter edge: a lighter shade unless given.
    fb::Color edge = t->EdgeColor();
    EXPECT_GT(edge.g, t->color.g);
    t->edgeColor = {1, 0, 0, 1};
    EXPECT_EQ(t->EdgeColor(), (fb::Color{1, 0, 0, 1}));
}

TEST_F(RenderTest, RenderersLoadFromSceneFilesAndShowInDumps) {
    // json::array is spelled out for the lists of objects, because nlohmann turns a braced list
    // made up only of pairs that start with a string into an object.
    dir.Write("content/scenes/Start.json", json{{"objects",
                                                 json::array({{{"name", "Dot"},
                                                               {"components",
                                                                json::array({{{"type", "SpriteRenderer"},
                                                                              {"shape", "RoundedBox"},
                                                                              {"size", {2, 1}},
                                                                              {"color", {1, 0, 0, 0.5}},
                                                                              {"sortingOrder", 3}}})}},
                                                              {{"name", "Label"},
                                                               {"components", json::array({{{"type", "TextRenderer"},
                                                                                            {"text", "+10"}}})}}})}}
                                                   .dump());
    StartEngine();
    ASSERT_TRUE(engine->LoadSceneNow("Start"));
    auto* s = engine->FindComponent<fb::SpriteRenderer>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shape, fb::SpriteShape::RoundedBox);
    EXPECT_EQ(s->sortingOrder, 3);
    EXPECT_FLOAT_EQ(s->color.a, 0.5f);
    std::string dump = fb::DumpState(*engine).dump();
    // dump() without an indent writes no spaces, so the text looked for has none after the colon
    // either.
    EXPECT_THAT(dump, testing::HasSubstr("\"text\":\"+10\""));
    EXPECT_THAT(dump, testing::HasSubstr("\"shape\":\"RoundedBox\""));
}

TEST_F(RenderTest, SceneNamingAMissingImageIsRefused) {
    dir.Write("content/scenes/Start.json",
              R"({"objects": [{"name": "Flag", "components": [{"type": "SpriteRenderer", "shape": "Image",
                                                                "image": {"image": "NoSuchPicture"}}]}]})");
    StartEngine();
    // One unknown image makes the whole load return false, and the log has to name the picture.
    // SetUp has already started the capture that is read here.
    EXPECT_FALSE(engine->LoadSceneNow("Start"));
    EXPECT_THAT(fb::Log::TakeCaptured(), testing::Contains(testing::HasSubstr("no image named 'NoSuchPicture'")));
}

class ParticleTest : public RenderTest {
protected:
    // Runs one burst on an engine of its own with the given seed and returns the centre and
    // extents of its bounds as a fingerprint of where the particles went. These are copies, so
    // they outlive the engine, which the next call replaces. No render system is installed, so the
    // engine is stepped directly instead of through the fixture's Frame().
    std::vector<Vec2> Burst(uint64_t seed) {
        fb::EngineConfig config;
        config.loader = fb::JsonSceneLoader::Factory();
        config.contentDir = dir / "content";
        config.seed = seed;
        engine = std::make_unique<fb::Engine>(config);
        auto* p = Add<fb::ParticleEmitter>("Break", {1, 1, 0});
        p->count = 5;
        // A constant size keeps the box dependent on positions alone, and the lifetime of 10
        // outlasts the 0.27 seconds simulated, so no particle drops out.
        p->startSize = p->endSize = 0.01f;
        p->lifetime = {10, 10};
        engine->Frame(1.0 / 60.0);  // start-up bursts
        engine->Frame(0.25);
        std::vector<Vec2> where;
        fb::Box2 b = p->Bounds();
        where.push_back(b.center);
        where.push_back(b.extents);
        return where;
    }
};

TEST_F(ParticleTest, BurstsRepeatForTheSameSeedAndDifferForAnother) {
    auto a = Burst(7), b = Burst(7), c = Burst(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleTest, ParticlesMoveFallAndDieInGameTime) {
    StartEngine();
    auto* p = Add<fb::ParticleEmitter>("Explosion", {0, 0, 0});
    p->count = 20;
    // With no starting speed, gravity is the only thing that moves the particles.
    p->speed = {0, 0};
    p->gravity = {0, -10};
    p->lifetime = {0.5f, 0.5f};
    p->destroyWhenDone = true;
    // The emitter's object is destroyed during the last loop and p with it, so the end can only be
    // checked through this handle.
    fb::Ref<fb::GameObject> handle = p->Object().Self();
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(p->AliveCount(), 20);
    engine->SetTimeScale(0);
    // Sixty frames are a full second, twice the lifetime, so particles that aged in real time
    // would be gone.
    for (int i = 0; i < 60; ++i) engine->Frame(1.0 / 60.0);
    EXPECT_EQ(p->AliveCount(), 20) << "paused: nothing ages";
    EXPECT_GT(p->Bounds().center.y, -0.05f);
    engine->SetTimeScale(1);
    // Fifteen frames are 0.25 seconds; free fall covers 0.5 * 10 * 0.25 * 0.25, about 0.31, just
    // past the 0.3 asked for.
    for (int i = 0; i < 15; ++i) engine->Frame(1.0 / 60.0);
    EXPECT_LT(p->Bounds().center.y, -0.3f) << "falling under gravity";
    // Another half second takes the age beyond the lifetime of 0.5.
    for (int i = 0; i < 30; ++i) engine->Frame(1.0 / 60.0);
    EXPECT_TRUE(handle.empty()) << "destroyed once the burst died out";
}

}  // namespace
}  // namespace fbtest
