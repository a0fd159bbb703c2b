// The level list: which tiles open, where the ball starts, what a tap opens.

#include "game/globals/GameGlobals.h"
#include "game/menus/LevelButton.h"
#include "game/menus/LevelsMenuManager.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/TextRenderer.h"
#include "tests/unit/menus/MenusTestSupport.h"

namespace menustest {
namespace {

using game::GameGlobals;

// Tiles 1..20 and 21 in a row; the manager first, as in the scene.
json LevelScene() {
    // The ball's spot starts at x 0 and y -3, which neither world's spot shares, so a ball that
    // was not moved shows up. World2 alone has z 1, which reveals whether z is taken over too.
    json objects = json::array({{{"name", "Spawn"}, {"position", {0, -3, 0}}},
                                {{"name", "World1"}, {"position", {-5, -2, 0}}},
                                {{"name", "World2"}, {"position", {5, -2, 1}}},
                                {{"name", "Manager"},
                                 {"components", json::array({{{"type", "LevelsMenuManager"},
                                                              {"BallSpawnSpot", {{"object", "Spawn"}}},
                                                              {"World1SpawnSpot", {{"object", "World1"}}},
                                                              {"World2SpawnSpot", {{"object", "World2"}}}}})}}});
    for (int n = 1; n <= 21; ++n) {
        // Tile n stands at x = -8 + 0.8 * (n - 1): tile 1 at -8, tile 7 at -3.2, tile 21 at 8. A
        // width of 0.7 leaves a gap of 0.1, so a tap at a tile's centre touches that tile alone.
        json tile = MenusTest::WorldButton("Tile" + std::to_string(n), {-8.0f + 0.8f * static_cast<float>(n - 1), 0}, {0.7f, 0.7f},
                                           {{"type", "LevelButton"}, {"LevelNumber", n}, {"BestText", {{"object", "Tile" + std::to_string(n) + "/Best"}}}});
        // The label starts fully opaque, so an alpha of 0.3 found later can only have been set
        // after loading.
        tile["components"].push_back({{"type", "TextRenderer"}, {"text", std::to_string(n)}, {"color", {1, 1, 1, 1}}});
        tile["children"] = json::array({{{"name", "Best"}, {"components", json::array({{{"type", "TextRenderer"}}})}}});
        objects.push_back(tile);
    }
    return objects;
}

class LevelListTest : public MenusTest {
protected:
    game::LevelButton& Tile(int n) { return *Object("Tile" + std::to_string(n))->GetComponent<game::LevelButton>(); }
    float Alpha(int n) { return Object("Tile" + std::to_string(n))->GetComponent<fb::TextRenderer>()->color.a; }
    bool ColliderOn(int n) { return Object("Tile" + std::to_string(n))->GetComponent<fb::Collider2D>()->Enabled(); }
    fb::Vec3 Spawn() { return Object("Spawn")->Position(); }
    // Opens exactly the listed levels. Call it before Start, so that the tiles find the finished
    // records when the scene loads. Level numbers count from 1 and the records from 0, so each
    // number must lie between 1 and the size of Levels.
    void Unlock(std::initializer_list<int> levels) {
        GameGlobals::BuildLevelsInfo();
        // The first record is cleared so that a list without 1 really leaves level 1 locked.
        GameGlobals::Levels[0].IsEnabled = false;
        for (int n : levels) GameGlobals::Levels[static_cast<size_t>(n - 1)].IsEnabled = true;
    }
};

TEST_F(LevelListTest, TilesFollowTheirOwnRecordsAndTheBallStartsInTheHighestWorld) {
    // The cases sit on both sides of the border between the worlds: highest 10 stays in world 1,
    // highest 11 moves to world 2. With nothing unlocked the ball falls back to world 1. In {1, 4,
    // 15} the highest number decides, whatever gaps lie below it.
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
        // The records are static and outlive each scene, so every case rebuilds them before it
        // starts its own.
        GameGlobals::BuildLevelsInfo();
        GameGlobals::Levels[0].IsEnabled = false;
        for (int n : c.unlocked) GameGlobals::Levels[static_cast<size_t>(n - 1)].IsEnabled = true;
        Start(LevelScene());
        for (int n = 1; n <= 21; ++n) {
            // Tile 21 is in none of the lists, so it is expected to be closed in every case.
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
    // Index 20 is the record of level 21. Enabling it must neither open the tile nor count as the
    // highest level: the ball stays at world 1's x of -5.
    GameGlobals::Levels.resize(21);
    GameGlobals::Levels[20].IsEnabled = true;
    Start(LevelScene());
    EXPECT_FALSE(Tile(21).IsLevelEnabled());
    EXPECT_FLOAT_EQ(Spawn().x, -5);
}

TEST_F(LevelListTest, TappingAnUnlockedTileOpensItsLevelAndShowsItsBest) {
    Unlock({1, 7});
    // Index 6 is level 7. Level 1 is unlocked as well but has no best set, so its text must stay
    // empty.
    GameGlobals::Levels[6].BestJumpsCount = 3;
    Start(LevelScene());
    EXPECT_EQ(Object("Tile7/Best")->GetComponent<fb::TextRenderer>()->text, "Best 3");
    EXPECT_EQ(Object("Tile1/Best")->GetComponent<fb::TextRenderer>()->text, "");
    // SceneToLoad is static, so a value left from before would spoil the check that the locked
    // tile opens nothing.
    GameGlobals::SceneToLoad.reset();
    TapWorld(-8.0f + 0.8f * 1, 0);  // tile 2, locked
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    TapWorld(-8.0f + 0.8f * 6, 0);  // tile 7
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Level7");
    Frames(1);
    EXPECT_EQ(engine->SceneName(), "LoadingScene");
}

// The handler is called directly because a locked tile has its collider off and no tap could reach
// it.
TEST_F(LevelListTest, PressesThatDoNotComeFromAnUnlockedTileAreIgnored) {
    Unlock({1});
    Start(LevelScene());
    auto* manager = Find<game::LevelsMenuManager>();
    GameGlobals::SceneToLoad.reset();
    game::WorldButtonEventArgs wrongInfo;
    // A string in place of a level record is refused, even from an unlocked tile and even though
    // it names a level.
    wrongInfo.AdditionalInfo = std::string("Level1");
    manager->OnButtonPressed(Tile(1), wrongInfo);
    game::WorldButtonEventArgs lockedInfo;
    // Here the record has the right type, but it is level 2's, which is locked, and so is the
    // sending tile.
    lockedInfo.AdditionalInfo = GameGlobals::Levels[1];
    manager->OnButtonPressed(Tile(2), lockedInfo);
    EXPECT_FALSE(GameGlobals::SceneToLoad.has_value());
    // The name comes from the tile, whatever record rides along.
    game::WorldButtonEventArgs otherRecord;
    // Index 5 is level 6's record, yet tile 1 sends it and Level1 must open.
    otherRecord.AdditionalInfo = GameGlobals::Levels[5];
    manager->OnButtonPressed(Tile(1), otherRecord);
    EXPECT_EQ(GameGlobals::SceneToLoad.value_or(""), "Level1");
}

}  // namespace
}  // namespace menustest
