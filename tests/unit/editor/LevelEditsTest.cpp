// The level document's editing steps and their undo, without an engine: sequences with undos
// and redos on the way end as the plain sequence does, undoing everything gives the new level's
// file byte for byte, links go and come back with what they name, names are the lowest free
// ones, and terrain, parts and palettes change what they should and nothing else.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/editor/EditHistory.h"
#include "game/editor/LevelDocument.h"
#include "game/editor/LevelEdits.h"

namespace {

using game::EditHistory;
using game::LevelDocument;
using game::LevelPartKind;
using nlohmann::json;
namespace edits = game::LevelEdits;

// The palette that new levels, terrain steps and closing use. It sets no music, which is what lets
// a later check see the music override vanish when the level goes back to it.
game::TerrainPalette Meadow() {
    game::TerrainPalette p;
    p.caption = "Meadow";
    p.sky = {0.5f, 0.8f, 0.9f, 1};
    p.ground = {0.4f, 0.7f, 0.3f, 1};
    p.groundEdge = {0.6f, 0.9f, 0.4f, 1};
    p.rock = {0.5f, 0.5f, 0.6f, 1};
    p.rockEdge = {0.7f, 0.7f, 0.7f, 1};
    // nlohmann reads a brace list as an object when its elements are pairs that start with a
    // string, so json::array is spelled out to keep a list of one object a list. The hills' name
    // matters: tests look them up by it.
    p.backdrop = json::array({{{"name", "FarHills"},
                               {"components", json::array({{{"type", "TerrainPath"}, {"fillsView", true},
                                                            {"points", {{-10, 0}, {10, 1}}}}})}}});
    return p;
}

// Starts as a copy of Meadow, so the two edge colours stay the same and sky, ground, rock, music
// and backdrop differ. Those are the five things the palette test checks.
game::TerrainPalette Dusk() {
    game::TerrainPalette p = Meadow();
    p.caption = "Dusk";
    p.sky = {1, 0.8f, 0.6f, 1};
    p.ground = {0.8f, 0.5f, 0.2f, 1};
    p.rock = {0.7f, 0.4f, 0.2f, 1};
    p.music = "TuneDusk";
    p.backdrop = json::array({{{"name", "DuskHills"},
                               {"components", json::array({{{"type", "TerrainPath"}, {"fillsView", true},
                                                            {"points", {{-10, 2}, {10, 0}}}}})}}});
    return p;
}

// A level being edited, and steps written one a line as a test reads them:
//   place T X Y | pair T X Y COMPONENT FIELD | move NAME DX DY | rotate NAME DEGREES | delete NAME
//   link FROM COMPONENT FIELD TO | unlink FROM COMPONENT FIELD | field NAME PART COMPONENT FIELD JSON
//   terrain X Y X Y ... | point NAME INDEX X Y | undo | redo
struct Level {
    LevelDocument doc = edits::NewLevel(Meadow(), "Ann");
    EditHistory history;

    // Runs the steps in order and does not stop at a failed one.
    void Run(const std::vector<std::string>& steps) {
        for (const std::string& step : steps) Step(step);
    }
    // Reads the first word as the step's kind and lets that branch read its own operands from the
    // same stream. The branches for edits build the edit from the document as it stands now and
    // pass it to the history, so a later undo or redo step can reach it.
    void Step(const std::string& line) {
        std::istringstream in(line);
        std::string op, a, b, c, d;
        in >> op;
        float x = 0, y = 0;
        if (op == "place") {
            in >> a >> x >> y;
            history.Do(doc, edits::Place(doc, a, {x, y}));
        } else if (op == "pair") {
            in >> a >> x >> y >> b >> c;
            // The second of the pair stands 4 units to the right of the first: "pair T 0 2" places
            // them at (0, 2) and (4, 2).
            history.Do(doc, edits::PlacePair(doc, a, {x, y}, {4, 0}, b, c));
        } else if (op == "move") {
            in >> a >> x >> y;
            history.Do(doc, edits::Move(doc, {a}, {x, y}));
        } else if (op == "rotate") {
            in >> a >> x;
            history.Do(doc, edits::Rotate(doc, {a}, x));
        } else if (op == "delete") {
            in >> a;
            history.Do(doc, edits::Remove(doc, {a}));
        } else if (op == "link") {
            in >> a >> b >> c >> d;
            history.Do(doc, edits::Link(doc, a, b, c, d));
        } else if (op == "unlink") {
            in >> a >> b >> c;
            history.Do(doc, edits::Link(doc, a, b, c, ""));
        } else if (op == "field") {
            // A part is read as one word and so cannot be left blank in a step; a dash stands for
            // the object itself.
            std::string part, value;
            in >> a >> part >> b >> c;
            // Takes the whole rest of the line, so the JSON value may contain spaces. The space
            // left in front of it does no harm, as the parser skips it.
            std::getline(in, value);
            history.Do(doc, edits::SetField(doc, a, part == "-" ? "" : part, b, c, json::parse(value)));
        } else if (op == "terrain") {
            // Reads pairs until the line runs out: "terrain 0 0 4 0" gives the points (0, 0) and
            // (4, 0). A last x without its y is dropped.
            std::vector<fb::Vec2> points;
            while (in >> x >> y) points.push_back({x, y});
            history.Do(doc, edits::AddTerrain(doc, points, false, Meadow()));
        } else if (op == "point") {
            // Points count from 0, so "point Ground2 1 4 1" moves the second point to (4, 1).
            size_t index = 0;
            in >> a >> index >> x >> y;
            history.Do(doc, edits::MovePoint(doc, a, index, {x, y}));
        } else if (op == "undo") {
            // The result is ignored, so an undo with nothing to undo passes silently here. Tests
            // that care call the history themselves.
            history.Undo(doc);
        } else if (op == "redo") {
            history.Redo(doc);
        } else {
            // Marks the test as failed but lets it run on, so a mistyped step shows with its text.
            ADD_FAILURE() << "no such step: " << line;
        }
    }
    // The name must be in the document, since the lookup is dereferenced unchecked. Ask again
    // after a step instead of holding on to the reference.
    const json& Object(const std::string& name) const { return doc.At(*doc.Find(name)); }
};

// Both levels start new and are compared as scene text, so what a detour leaves in the history
// does not count, but a leftover in the document does. Two cases get back without an undo:
// unlinking must drop the override that the link made, and turning by 90 and then -90 must leave
// no trace of a rotation.
TEST(LevelEditsTest, DetoursThroughUndoAndRedoEndAsThePlainSequenceDoes) {
    const std::string door = "place Door 5 0", button = "place DoorButton 2 -1";
    const std::string link = "link DoorButton1 DoorTrigger Door Door1";
    const struct {
        const char* what;
        std::vector<std::string> detour;
        std::vector<std::string> plain;
    } cases[] = {
        {"a place undone and redone", {"place Crate 2 -1", "place Crate 4 -1", "undo", "redo"},
         {"place Crate 2 -1", "place Crate 4 -1"}},
        {"a move undone and made again", {"place Crate 2 -1", "move Crate1 1 0", "undo", "move Crate1 1 0"},
         {"place Crate 2 -1", "move Crate1 1 0"}},
        {"a removal with its link undone", {door, button, link, "delete Door1", "undo"}, {door, button, link}},
        {"a link made and taken away", {door, button, link, "unlink DoorButton1 DoorTrigger Door"}, {door, button}},
        {"undone twice, redone twice, undone once", {"place Crate 2 -1", "delete Crate1", "undo", "undo", "redo", "redo", "undo"},
         {"place Crate 2 -1"}},
        {"a new step after an undo names as if the undone never was", {"place Crate 2 -1", "undo", "place Crate 3 -1"},
         {"place Crate 3 -1"}},
        {"a field set twice", {"place Crate 2 -1", "field Crate1 - Breakable Type \"StoneBlock\"", "undo",
                               "field Crate1 - Breakable Type \"StoneBlock\""},
         {"place Crate 2 -1", "field Crate1 - Breakable Type \"StoneBlock\""}},
        {"a terrain point moved and put back", {"terrain 0 0 4 0", "point Ground2 1 4 1", "undo"}, {"terrain 0 0 4 0"}},
        {"a turn and its way back", {"place Rotator 3 1", "rotate Rotator1 90", "rotate Rotator1 -90"}, {"place Rotator 3 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level detour, plain;
        detour.Run(c.detour);
        plain.Run(c.plain);
        EXPECT_EQ(detour.doc.SceneText(), plain.doc.SceneText());
    }
}

// Uses the edits in one mixed sequence, so an undo has to restore what later steps built on, such
// as the link that goes with Door1.
TEST(LevelEditsTest, UndoingEverythingGivesTheNewLevelsFileByteForByte) {
    Level level;
    const std::string start = level.doc.SceneText();
    // The added terrain is Ground2 because names take the lowest free number and the new level
    // already has a Ground1.
    level.Run({"place Crate 2 -1", "pair TeleportPoint 0 1 TeleportPoint DestinationPoint", "place Door 6 0",
               "place DoorButton 3 -1", "link DoorButton1 DoorTrigger Door Door1", "move Crate1 0.25 0.5",
               "field Crate1 - Breakable Type \"StoneBlock\"", "terrain 10 0 12 1 14 0", "point Ground2 0 9 -1",
               "delete Door1", "rotate DoorButton1 15"});
    // Eleven steps for eleven lines: the pair counts as one although it places two objects, and so
    // does the deletion that also takes a link.
    ASSERT_EQ(level.history.UndoCount(), 11u);
    // Without this, steps that did nothing would let the final comparison pass.
    EXPECT_NE(level.doc.SceneText(), start);
    // Undo does the work in the condition and returns false once nothing is left.
    while (level.history.Undo(level.doc)) {
    }
    EXPECT_EQ(level.doc.SceneText(), start);
}

// Many steps of every kind on a growing level, then every one undone: the start again; and
// every one redone: the end again.
TEST(LevelEditsTest, AThousandStepsAndAThousandUndos) {
    Level level;
    const std::string start = level.doc.SceneText();
    // A fixed seed makes a failure repeatable. The numbers are cut down with % because the
    // standard fixes mt19937's output but not that of its distributions, which may differ between
    // libraries.
    std::mt19937 random(7);
    const std::vector<std::string> kinds = {"Crate", "PickUp", "StoneBlock", "Door", "DoorButton", "Monster"};
    int placed = 0;
    // Counts recorded steps, not tries, so that exactly 1000 undos must lead back to the start.
    while (level.history.UndoCount() < 1000) {
        // The first four steps are places, to give the other kinds something to work on. The count
        // never goes down on a deletion, so the level can still run empty later; the check on
        // names below then places again.
        const int what = placed < 4 ? 0 : static_cast<int>(random() % 5);
        std::vector<std::string> names;
        // The names are gathered anew for every step, as the last one may have added or removed an
        // object. Set-up and markers are left out because they cannot be deleted.
        for (const json& o : level.doc.Objects()) {
            if (LevelDocument::KindOf(o) == LevelPartKind::Object) names.push_back(LevelDocument::NameOf(o));
        }
        // The empty check also keeps % from dividing by zero. Both draws may give the same name,
        // so an object can be linked to itself.
        const std::string some = names.empty() ? "" : names[random() % names.size()];
        const std::string other = names.empty() ? "" : names[random() % names.size()];
        // x runs from -10 to 29.5 and y from -2 to 7.5 in halves, which binary floats hold exactly
        // and the step's text carries without rounding.
        const float x = static_cast<float>(random() % 80) * 0.5f - 10, y = static_cast<float>(random() % 20) * 0.5f - 2;
        std::ostringstream step;
        if (what == 0 || names.empty()) {
            step << "place " << kinds[random() % kinds.size()] << " " << x << " " << y;
            ++placed;
        } else if (what == 1) {
            step << "move " << some << " 0.5 -0.5";
        } else if (what == 2) {
            step << "delete " << some;
        } else if (what == 3) {
            // The object is not matched to the component: a Crate may well get a DoorTrigger link,
            // and its undo has to work too.
            step << "link " << some << " DoorTrigger Door " << other;
        } else {
            step << "field " << some << " - Breakable Type \"WoodenBox\"";
        }
        level.Step(step.str());
    }
    const std::string end = level.doc.SceneText();
    // Asserts, to stop at the first undo that fails instead of reporting the rest. The one after
    // the thousandth must find nothing.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(level.history.Undo(level.doc));
    EXPECT_FALSE(level.history.Undo(level.doc));
    EXPECT_EQ(level.doc.SceneText(), start);
    while (level.history.Redo(level.doc)) {
    }
    EXPECT_EQ(level.doc.SceneText(), end);
}

TEST(LevelEditsTest, ARemovalTakesTheLinksToItAndItsUndoBringsThemBack) {
    Level level;
    level.Run({"pair TeleportPoint 0 1 TeleportPoint DestinationPoint", "place Door 6 0", "place DoorButton 3 -1",
               "link DoorButton1 DoorTrigger Door Door1"});
    // The pair links both ways, which makes two, and the button's link to the door is the third.
    EXPECT_EQ(level.doc.Links().size(), 3u);
    // Deleting TeleportPoint2 ends both of the pair's links, its own and the one that names it.
    // Deleting Door1 ends the last.
    level.Run({"delete TeleportPoint2", "delete Door1"});
    EXPECT_TRUE(level.doc.Links().empty());
    // The button's and the ring's overrides said nothing but the link: they go with it.
    EXPECT_FALSE(level.Object("DoorButton1").contains("components")) << level.Object("DoorButton1");
    EXPECT_FALSE(level.Object("TeleportPoint1").contains("components"));
    // Undoes the deletion of Door1, the later of the two, so the button's link comes back alone.
    level.Run({"undo"});
    // Asserts because the next line reads the first link.
    ASSERT_EQ(level.doc.Links().size(), 1u);
    EXPECT_EQ(level.doc.Links()[0].to, "Door1");
    level.Run({"undo"});
    EXPECT_EQ(level.doc.Links().size(), 3u);
}

TEST(LevelEditsTest, TheSetUpAndTheMarkersStayAndMarkersMove) {
    Level level;
    const std::string start = level.doc.SceneText();
    std::vector<std::string> copies;
    for (const char* name : {"SpawnSpot", "LevelEdgeTopLeft", "LevelManager", "LevelCamera", "FarHills"}) {
        // The edits are built but not handed to the history; a refusal shows as an empty edit.
        EXPECT_TRUE(edits::Remove(level.doc, {name}).Empty()) << name;
        EXPECT_TRUE(edits::Duplicate(level.doc, {name}, {1, 0}, copies).Empty()) << name;
    }
    // The manager refuses to move as well, while a marker such as SpawnSpot may be moved.
    EXPECT_TRUE(edits::Move(level.doc, {"LevelManager"}, {1, 0}).Empty());
    level.Run({"move SpawnSpot -1 0.5"});
    // SpawnSpot starts at (-6, -1.4). The comparison is exact and in doubles, so the edit has to
    // store -0.9 itself and not the nearest float widened, which would be -0.899999976.
    EXPECT_EQ(level.Object("SpawnSpot")["position"], json::array({-7.0, -0.9, 0.0}));
    EXPECT_NE(level.doc.SceneText(), start);
}

TEST(LevelEditsTest, NamesAreTheLowestFreeAndCopiesLinkToEachOther) {
    Level level;
    // Deleting Crate2 leaves 1 and 3 taken, so the next crate is Crate2 again and not Crate4.
    level.Run({"place Crate 0 0", "place Crate 1 0", "place Crate 2 0", "delete Crate2", "place Crate 3 0"});
    EXPECT_TRUE(level.doc.Find("Crate2"));
    EXPECT_EQ(LevelDocument::KindOf(level.Object("Crate2")), LevelPartKind::Object);
    // The old Crate2 stood at x = 1; x = 3 shows that this is the new one.
    EXPECT_EQ(edits::PositionOf(level.Object("Crate2")), (fb::Vec2{3, 0}));

    level.Run({"pair TeleportPoint 0 2 TeleportPoint DestinationPoint", "place DoorButton 0 -1", "place Door 3 0",
               "link DoorButton1 DoorTrigger Door Door1"});
    std::vector<std::string> copies;
    // Duplicate fills copies with the new names in the order of the names given, so TeleportPoint3
    // is the copy of TeleportPoint1. Door1 is not among them, which is why its link must not be
    // renamed.
    level.history.Do(level.doc, edits::Duplicate(level.doc, {"TeleportPoint1", "TeleportPoint2", "DoorButton1"}, {0, 5}, copies));
    EXPECT_THAT(copies, ::testing::ElementsAre("TeleportPoint3", "TeleportPoint4", "DoorButton2"));
    // Copied together, the rings name each other's copies; the button still opens the one door.
    EXPECT_EQ(level.Object("TeleportPoint3")["components"][0]["DestinationPoint"], json({{"object", "TeleportPoint4"}}));
    EXPECT_EQ(level.Object("DoorButton2")["components"][0]["Door"], json({{"object", "Door1"}}));
    // The original stands at (0 + 4, 2) and the copies are shifted by (0, 5), which gives (4, 7).
    EXPECT_EQ(edits::PositionOf(level.Object("TeleportPoint4")), (fb::Vec2{4, 7}));
}

TEST(LevelEditsTest, FieldsOfTemplatesAreOverridesAndOfPlainObjectsAreSetInPlace) {
    Level level;
    // A field of a child is stored under "overrides" by the child's path, a field of the object
    // itself under "components". The crate's field is set twice to show that its entry is reused.
    level.Run({"place HintSign 1 -2", "field HintSign1 Board/Text TextRenderer text \"Hop!\"", "place Crate 3 -1",
               "field Crate1 - Breakable Type \"StoneBlock\"", "field Crate1 - Breakable Type \"WoodenBox\""});
    EXPECT_EQ(level.Object("HintSign1")["overrides"],
              json({{"Board/Text", {{"components", json::array({{{"type", "TextRenderer"}, {"text", "Hop!"}}})}}}}));
    EXPECT_FALSE(level.Object("HintSign1").contains("components"));
    EXPECT_EQ(level.Object("Crate1")["components"], json::array({{{"type", "Breakable"}, {"Type", "WoodenBox"}}}))
        << "one override for the component, its field set again";

    // Terrain is no template instance but lists its components itself, so the value is written
    // straight into the TerrainPath.
    level.Run({"terrain 0 0 4 0", "field Ground2 - TerrainPath edgeWidth 0.5"});
    EXPECT_EQ(level.Object("Ground2")["components"][0]["edgeWidth"], 0.5);
    // A plain object has the components it lists, and no others to set.
    EXPECT_TRUE(edits::SetField(level.doc, "Ground2", "", "Breakable", "Type", "StoneBlock").Empty());
    // A child that does not exist gives an empty edit too, even though the component named is one
    // the object has.
    EXPECT_TRUE(edits::SetField(level.doc, "Ground2", "NoSuchChild", "TerrainPath", "closed", true).Empty());
}

TEST(LevelEditsTest, TerrainPointsMoveWithTheirColliderAndLinesKeepTheirLeastPoints) {
    Level level;
    level.Run({"terrain 0 0 2 1 4 0"});
    const std::string name = "Ground2";
    // Inserting at 1 puts the point before the old second one. The line then has four points, so
    // its last is index 3 in the move below.
    level.history.Do(level.doc, edits::InsertPoint(level.doc, name, 1, {1, 0.5f}));
    level.history.Do(level.doc, edits::MovePoint(level.doc, name, 3, {4.25f, -0.5f}));
    const json& ground = level.Object(name);
    const json expected = json::array({{0.0, 0.0}, {1.0, 0.5}, {2.0, 1.0}, {4.25, -0.5}});
    // Terrain lists its path first and its collider second; the checks here rely on that order.
    EXPECT_EQ(ground["components"][0]["points"], expected);
    EXPECT_EQ(ground["components"][1]["points"], expected) << "the collider follows the path";

    // Takes the first point twice, which leaves (2, 1) and (4.25, -0.5), the least a line may
    // have.
    for (int i = 0; i < 2; ++i) level.history.Do(level.doc, edits::RemovePoint(level.doc, name, 0));
    EXPECT_EQ(edits::TerrainPoints(level.Object(name)).size(), 2u);
    EXPECT_TRUE(edits::RemovePoint(level.doc, name, 0).Empty()) << "a line keeps two points";

    // Closing makes rock: a chain around, the rock's colours, no fill line below.
    level.Run({"terrain 10 0 12 2 14 0"});
    // The name stays Ground3 although the shape is now closed. The palette is passed in because
    // closing changes the colour from ground to rock.
    level.history.Do(level.doc, edits::SetClosed(level.doc, "Ground3", true, Meadow()));
    const json& rock = level.Object("Ground3");
    EXPECT_EQ(rock["components"][0]["closed"], true);
    EXPECT_FALSE(rock["components"][0].contains("bottom"));
    EXPECT_EQ(rock["components"][1]["type"], "ChainCollider2D");
    EXPECT_EQ(rock["components"][0]["color"], json::array({0.5, 0.5, 0.6, 1.0}));
    EXPECT_TRUE(edits::RemovePoint(level.doc, "Ground3", 0).Empty()) << "a rock keeps three points";
    // The limit of three holds when adding as well: a closed shape of two points gives an empty
    // edit.
    EXPECT_TRUE(edits::AddTerrain(level.doc, {{0, 0}, {1, 1}}, true, Meadow()).Empty());
}

TEST(LevelEditsTest, APaletteRecoloursTheLevelAndSwapsItsHills) {
    Level level;
    level.Run({"terrain 0 0 4 0"});
    // Built directly because the terrain step draws open lines. A shape that is closed from the
    // start is named Rock1, not Ground3.
    level.history.Do(level.doc, edits::AddTerrain(level.doc, {{10, 0}, {12, 2}, {14, 0}}, true, Meadow()));
    // One edit recolours everything: open terrain takes the ground colour, closed terrain the rock
    // colour.
    level.history.Do(level.doc, edits::SetPalette(level.doc, Dusk()));
    EXPECT_FALSE(level.doc.Find("FarHills"));
    EXPECT_TRUE(level.doc.Find("DuskHills"));
    // Exact comparison in doubles again: 0.8f widened would be 0.800000012, so colours must be
    // stored as the short decimal.
    EXPECT_EQ(level.Object("Ground2")["components"][0]["color"], json::array({0.8, 0.5, 0.2, 1.0}));
    EXPECT_EQ(level.Object("Rock1")["components"][0]["color"], json::array({0.7, 0.4, 0.2, 1.0}));
    // The camera and the music are found by their template, so the check does not depend on their
    // names.
    const json& camera = level.doc.At(*level.doc.FindTemplate(LevelDocument::CAMERA_TEMPLATE));
    EXPECT_EQ(camera["components"][0]["background"], json::array({1.0, 0.8, 0.6, 1.0}));
    const json& music = level.doc.At(*level.doc.FindTemplate(LevelDocument::MUSIC_TEMPLATE));
    EXPECT_EQ(music["components"][0]["clip"], json({{"clip", "TuneDusk"}}));
    // Back to the meadow: the meadow's own tune again, and nothing left of the dusk.
    level.history.Do(level.doc, edits::SetPalette(level.doc, Meadow()));
    // Meadow names no tune, so the override goes altogether and the template's own music counts
    // again.
    EXPECT_FALSE(level.doc.At(*level.doc.FindTemplate(LevelDocument::MUSIC_TEMPLATE)).contains("components"));
    EXPECT_TRUE(edits::SetPalette(level.doc, Meadow()).Empty()) << "the same palette again changes nothing";
}

TEST(LevelEditsTest, AnImportedSceneNamesEveryObjectOnce) {
    // Covers the ways to be named: two objects known by their template alone, two with the same
    // name, and one with neither.
    const json scene = {{"objects", json::array({{{"template", "Cloud"}}, {{"template", "Cloud"}}, {{"name", "Rock"}},
                                                 {{"name", "Rock"}}, {{"position", {0, 0, 0}}}})}};
    LevelDocument doc;
    std::string error;
    ASSERT_TRUE(LevelDocument::ImportScene(scene, doc, error)) << error;
    std::vector<std::string> names;
    for (const json& o : doc.Objects()) names.push_back(LevelDocument::NameOf(o));
    // The first of a name keeps it bare and the next gets 1. An object with neither name nor
    // template becomes Object1.
    EXPECT_THAT(names, ::testing::ElementsAre("Cloud", "Cloud1", "Rock", "Rock1", "Object1"));
    EXPECT_FALSE(doc.At(0).contains("name")) << "the first keeps what it had";
    // The top level must be an object, "objects" a list, and its entries objects.
    for (const json& bad : {json::array(), json{{"objects", 3}}, json{{"objects", json::array({1})}}}) {
        EXPECT_FALSE(LevelDocument::ImportScene(bad, doc, error)) << bad;
    }
}

}  // namespace
