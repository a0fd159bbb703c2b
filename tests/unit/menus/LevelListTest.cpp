// The level list: which tiles open, where the ball starts, what a tap opens.

#include "game/globals/GameGlobals.h"
#include "game/menus/LevelButton.h"
#include "game/menus/LevelsMenuManager.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/ui/UiText.h"
#include "tests/unit/menus/MenusTestSupport.h"

namespace menustest {
namespace {

using game::GameGlobals;

// Tiles 1..20 and 21 in a row; the manager first, as in the scene.
json LevelScene() {
    // World2 alone has a z other than 0, so a spawn spot copied without its third coordinate shows
    // up in the tests.
    json objects = json::array({{{"name", "Spawn"}, {"position", {0, -3, 0}}},
                                {{"name", "World1"}, {"position", {-5, -2, 0}}},
                                {{"name", "World2"}, {"position", {5, -2, 1}}},
                                {{"name", "Manager"},
                                 {"components", json::array({{{"type", "LevelsMenuManager"},
                                                              {"BallSpawnSpot", {{"object", "Spawn"}}},
                                                              {"World1SpawnSpot", {{"object", "World1"}}},
                                                              {"World2SpawnSpot", {{"object", "World2"}}},
                                                              {"StarTotalText", {{"object", "Total"}}}}})}},
                                {{"name", "Total"}, {"components", json::array({{{"type", "UiText"}}})}}});
    for (int n = 1; n <= 21; ++n) {
        const std::string name = "Tile" + std::to_string(n);
        // Centres lie 0.8 apart and tiles are 0.7 wide, so neighbours keep a gap of 0.1 and a tap
        // on a centre meets one collider. Tile 1 sits at x = -8 and tile 21 at x = 8, inside the
        // roughly 8.9 units the 1280x720 view shows on either side.
        json tile = MenusTest::WorldButton(name, {-8.0f + 0.8f * static_cast<float>(n - 1), 0}, {0.7f, 0.7f},
                                           {{"type", "LevelButton"},
                                            {"LevelNumber", n},
                                            {"BestText", {{"object", name + "/Best"}}},
                                            {"Stars", {{"object", name + "/Stars"}}},
                                            {"Lock", {{"object", name + "/Lock"}}},
                                            {"EarnedStarColor", {1, 1, 0, 1}},
                                            {"EmptyStarColor", {0, 0, 0, 0.5}}});
        // The number is drawn at full alpha on the tile itself. Alpha() reads this renderer, not
        // the one on the Best child, so a locked tile has to be dimmed from 1 to 0.3 by the code
        // under test.
        tile["components"].push_back({{"type", "TextRenderer"}, {"text", std::to_string(n)}, {"color", {1, 1, 1, 1}}});
        json stars = json::array();
        for (int k = 1; k <= 3; ++k) {
            stars.push_back({{"name", "Star" + std::to_string(k)}, {"components", json::array({{{"type", "SpriteRenderer"}}})}});
        }
        // These child names form the paths that the button's references and the tests look up,
        // such as Tile7/Stars/Star2. Lock starts inactive, so finding it active later proves that
        // the tile switched it on.
        tile["children"] = json::array({{{"name", "Best"}, {"components", json::array({{{"type", "TextRenderer"}}})}},
                                        {{"name", "Stars"}, {"children", stars}},
                                        {{"name", "Lock"}, {"active", false}}});
        objects.push_back(tile);
    }
    return objects;
}

// The helpers look a tile up by name on each call, because Start replaces the engine and pointers
// into an earlier scene would dangle. They dereference the result directly, so Start(LevelScene())
// has to come first. Unlock works on the static records and belongs before Start.
class LevelListTest : public MenusTest {
protected:
    game::LevelButton& Tile(int n) { return *Object("Tile" + std::to_string(n))->GetComponent<game::LevelButton>(); }
    float Alpha(int n) { return Object("Tile" + std::to_string(n))->GetComponent<fb::TextRenderer>()->color.a; }
    bool ColliderOn(int n) { return Object("Tile" + std::to_string(n))->GetComponent<fb::Collider2D>()->Enabled(); }
    fb::Vec3 Spawn() { return Object("Spawn")->Position(); }
    // Takes level numbers from 1 and writes to index n - 1. Level 1 is cleared after the rebuild,
    // so that the list alone decides about it: {4} leaves level 1 locked. Records set by a test,
    // such as a best count, go in after this call because it builds the table again.
    void Unlock(std::initializer_list<int> levels) {
        GameGlobals::BuildLevelsInfo();
        GameGlobals::Levels[0].IsEnabled = false;
        for (int n : levels) GameGlobals::Levels[static_cast<size_t>(n - 1)].IsEnabled = true;
    }
};

// The records are varied around the border between the worlds: a highest unlocked level of 10
// gives world 1 and 11 gives world 2. With {1, 4, 15} the 15 decides, although levels between are
// locked, and with nothing unlocked the ball falls back to world 1.
TEST_F(LevelListTest, TilesFollowTheirOwnRecordsAndTheBallStartsInTheHighestWorld) {
    const struct {
        const char* what;
        std::vector<int> unlocked;
        float spawnX;  // -5: world 1, 5: world 2
    } cases[] = {
        {"fresh records", {1}, -5},
        {"highest 10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -5},
        {"highest 11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 5},
        {"none unlocked", {}, -5},
        {"not contiguous", {1, 4, 15}, 5},
    };
    for (const auto& c : cases) {
        GameGlobals::BuildLevelsInfo();
        GameGlobals::Levels[0].IsEnabled = false;
        // Unlock takes an initializer_list, which a vector cannot be passed as, so its steps are
        // repeated here.
        for (int n : c.unlocked) GameGlobals::Levels[static_cast<size_t>(n - 1)].IsEnabled = true;
        Start(LevelScene());
        for (int n = 1; n <= 21; ++n) {
            // What is expected comes from membership in the list, not from a highest level. In {1,
            // 4, 15} tile 14 must stay closed beside the open 15, and tile 21 is in no list, so it
            // is expected closed in every case.
            const bool open = std::find(c.unlocked.begin(), c.unlocked.end(), n) != c.unlocked.end();
            EXPECT_EQ(Tile(n).IsLevelEnabled(), open) << c.what << ", tile " << n;
            EXPECT_FLOAT_EQ(Alpha(n), open ? 1.0f : 0.3f) << c.what << ", tile " << n;
            EXPECT_EQ(ColliderOn(n), open) << c.what << ", tile " << n;
        }
        EXPECT_FLOAT_EQ(Spawn().x, c.spawnX) << c.what;
        EXPECT_FLOAT_EQ(Spawn().z, c.spawnX > 0 ? 1.0f : 0.0f) << c.what;  // all three coordinates
    }
}

TEST_F(LevelListTest, TileTwentyOneIsLockedEvenWithAMadeUpRecord) {
    GameGlobals::BuildLevelsInfo();
    // The table ends at level 20, so growing it to 21 gives tile 21 a record at index 20. Without
    // that, the tile could be locked merely for want of a record.
    GameGlobals::Levels.resize(21);
    GameGlobals::Levels[20].IsEnabled = true;
    Start(LevelScene());
    EXPECT_FALSE(Tile(21).IsLevelEnabled());
    // The made-up record must not count as the highest unlocked level either: 21 is above 10 and
    // would put the ball at x = 5.
    EXPECT_FLOAT_EQ(Spawn().x, -5);
}

TEST_F(LevelListTest, TappingAnUnlockedTileOpensItsLevelAndShowsItsBest) {
    Unlock({1, 7});
    // Index 6 is level 7. This test writes no level files, so there is no par and the text is the
    // best count alone; level 1 has no best count and shows an empty text.
    GameGlobals::Levels[6].BestJumpsCount = 3;
    Start(LevelScene());
    EXPECT_EQ(Object("Tile7/Best")->GetComponent<fb::TextRenderer>()->text, "Best 3");
    EXPECT_EQ(Object("Tile1/Best")->GetComponent<fb::TextRenderer>()->text, "");
    // Cleared after the scene has started, so that a name found below can only come from a tap.
    GameGlobals::SceneToLoad.reset();
    TapWorld(-8.0f + 0.8f * 1, 0);  // tile 2, locked
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    // Tile 7 is centred at -8 + 0.8 * 6 = -3.2. The locked tile 2 was tapped first, while
    // SceneToLoad was empty, so its tap is shown to have no effect before this one sets a name.
    TapWorld(-8.0f + 0.8f * 6, 0);  // tile 7
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Level7");
    Frames(1);
    // The requested level is reached through the project's loading scene, which Start writes;
    // Level7 itself needs no file for this check.
    EXPECT_EQ(engine->SceneName(), "LoadingScene");
}

TEST_F(LevelListTest, EachTileShowsItsStarsAndItsBestAgainstItsParAndTheListTheirTotal) {
    // Pars from the levels' scene files; level 4 has none, levels 6 and up have no file.
    const int pars[] = {2, 3, 3, 0, 5};
    for (int n = 1; n <= 5; ++n) {
        json mode = {{"type", "NumberedLevelMode"}};
        // A par of 0 leaves the key out altogether, so level 4 has a scene file whose mode names
        // no par, a different case from level 6 with no file.
        if (pars[n - 1] > 0) mode["Par"] = pars[n - 1];
        dir.Write("content/scenes/Level" + std::to_string(n) + ".json",
                  json{{"objects", json::array({{{"name", "LevelManager"}, {"components", json::array({mode})}}})}}.dump());
    }
    Unlock({1, 2, 3, 4, 5, 6});
    // The lit stars are the better of what is stored and what the best count earns against the
    // par. Level 1 stores 1 but 2 jumps at par 2 light 3; level 3 is 6 over its par yet keeps its
    // stored 3. Level 5 stores 1 but has no best count, so none are lit.
    const struct {
        int level, best, storedStars;
        std::string text;
        int lit;
    } cases[] = {
        {1, 2, 1, "Best 2 \u00b7 Par 2", 3},  // at par (a file from before stars holds 1)
        {2, 4, 1, "Best 4 \u00b7 Par 3", 2},  // one over
        {3, 9, 3, "Best 9 \u00b7 Par 3", 3},  // earned under an easier par: kept
        {4, 7, 1, "Best 7", 1},                 // no par
        {5, 0, 1, "Par 5", 0},                  // not completed yet
        {6, 3, 1, "Best 3", 1},
    };
    for (const auto& c : cases) {
        GameGlobals::Levels[static_cast<size_t>(c.level - 1)].BestJumpsCount = c.best;
        GameGlobals::Levels[static_cast<size_t>(c.level - 1)].Stars = c.storedStars;
    }
    // Index 7 is level 8, which Unlock left locked. Its tile hides stars and best count, yet its
    // one star still goes into the total below.
    GameGlobals::Levels[7].BestJumpsCount = 2;  // locked, though completed: no stars shown, a lock
    Start(LevelScene());
    for (const auto& c : cases) {
        const std::string tile = "Tile" + std::to_string(c.level);
        EXPECT_EQ(Object(tile + "/Best")->GetComponent<fb::TextRenderer>()->text, c.text) << tile;
        for (int k = 1; k <= 3; ++k) {
            const fb::Color color = Object(tile + "/Stars/Star" + std::to_string(k))->GetComponent<fb::SpriteRenderer>()->color;
            // Green tells the two colours apart: the earned colour has 1 there and the empty one
            // 0. With 2 lit, stars 1 and 2 read 1 and star 3 reads 0.
            EXPECT_EQ(color.g, k <= c.lit ? 1.0f : 0.0f) << tile << " star " << k;
        }
        EXPECT_TRUE(Object(tile + "/Stars")->ActiveSelf()) << tile;
        EXPECT_FALSE(Object(tile + "/Lock")->ActiveSelf()) << tile;
    }
    EXPECT_FALSE(Object("Tile8/Stars")->ActiveSelf());
    EXPECT_TRUE(Object("Tile8/Lock")->ActiveSelf());
    EXPECT_EQ(Object("Tile8/Best")->GetComponent<fb::TextRenderer>()->text, "");
    // 3 + 2 + 3 + 1 + 0 + 1 + 1 (the locked level 8) of 3 for each level with a par, 1 for the others.
    auto* manager = Find<game::LevelsMenuManager>();
    EXPECT_EQ(manager->StarsEarned(), 11);
    // Four levels with a par count 3 each and the other 16 count 1 each, which makes 28. That
    // covers 20 levels, so tile 21 adds nothing.
    EXPECT_EQ(manager->StarsPossible(), 4 * 3 + 16);
    EXPECT_EQ(Object("Total")->GetComponent<fb::UiText>()->text, "\u2605 11 / 28");
}

TEST_F(LevelListTest, PressesThatDoNotComeFromAnUnlockedTileAreIgnored) {
    Unlock({1});
    Start(LevelScene());
    auto* manager = Find<game::LevelsMenuManager>();
    GameGlobals::SceneToLoad.reset();
    // Tile 1 is unlocked, so this press can be turned down only for what it carries: a string
    // where the handler expects a level record.
    game::WorldButtonEventArgs wrongInfo;
    wrongInfo.AdditionalInfo = std::string("Level1");
    manager->OnButtonPressed(Tile(1), wrongInfo);
    // Here the payload is of the right type and the tile is the locked one. The single check below
    // covers both presses.
    game::WorldButtonEventArgs lockedInfo;
    lockedInfo.AdditionalInfo = GameGlobals::Levels[1];
    manager->OnButtonPressed(Tile(2), lockedInfo);
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    // The name comes from the tile, whatever record rides along.
    game::WorldButtonEventArgs otherRecord;
    // Index 5 is the record of level 6, but the sender is tile 1, so Level1 has to be requested.
    otherRecord.AdditionalInfo = GameGlobals::Levels[5];
    manager->OnButtonPressed(Tile(1), otherRecord);
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Level1");
}

}  // namespace
}  // namespace menustest
