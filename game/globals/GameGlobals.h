#pragma once
// What outlives a scene: limits and prices, the shared enumerations, the paths of the three data
// files and their loaded records, the current run's totals, the player's service id and the
// scene that the loading scene opens next. Never instantiated; one copy for the process.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "game/globals/LevelInfo.h"
#include "game/globals/PlayerInfo.h"
#include "game/globals/SettingsInfo.h"
#include "platform/base/Math.h"

namespace fb {
class Component;
}

namespace game {

class GameGlobals {
public:
    GameGlobals() = delete;

    // Flags naming sides of a body; values combine with |.
    enum class CollisionSide : int {
        None = 0,
        Left = 1,
        HorizontalCenter = 2,
        Right = 4,
        Top = 8,
        VerticalCenter = 16,
        Bottom = 32,
    };

    enum class RotationDirection : int { Clockwise = 0, AntiClockWise = 1 };

    // Scene objects store these numbers.
    enum class WorldButtonTypes : int {
        Undefined = 0,
        MainMenuPlayLevel = 1,
        MainMenuSettings = 2,
        MainMenuExit = 3,
        LevelButton = 4,
        MainMenuEndless = 5,
        BatSmashButton = 6,
        MainMenuCreate = 7,  // the level editor
    };

    enum class SlideMenuPanelButtonTypes : int {
        Undefined = 0,
        Fireball = 1,
        SpikeBall = 2,
        ElectricBall = 3,
        CheckPoint = 4,
    };

    enum class BatSmashDifficulty : int { Easy = 0, Medium = 1, Hard = 2 };

    // Fields, in declaration order.
    static constexpr float MIN_CAMERA_SIZE = 5.0f;
    static constexpr float MAX_CAMERA_SIZE = 12.0f;
    static constexpr int MAX_LEVEL = 20;
    static constexpr bool SHOW_FPS = false;
    static constexpr fb::Vec2 UI_MARGINS{25, 25};
    static constexpr int FireBallCost = 10;
    static constexpr int ElectricBallCost = 15;
    static constexpr int SpikeBallCost = 20;
    static constexpr int CheckPointCost = 50;
    static constexpr int ExtraLifeCost = 150;
    static inline std::optional<std::string> SceneToLoad;  // null until a hand-over sets it
    // The data folder joined with "/Li.dat", "/Si.dat", "/Pi.dat"; set by Initialise.
    static inline std::string FilePathLevelInfo;
    static inline std::string FilePathSettingsInfo;
    static inline std::string FilePathPlayerInfo;
    static inline std::vector<LevelInfo> Levels;  // level n is entry n - 1
    static inline SettingsInfo GameSettings;
    static inline PlayerInfo PlayerData;
    static inline float DistanceTemp = 0;  // current endless run, world units
    static inline int SmashTemp = 0;       // current arena run
    static inline std::string ServiceUserID;
    // Whether a numbered level opens with the camera's tour from its portal back to the ball. The
    // boot sets it: on for play, off for headless and scripted runs unless asked for (--intro).
    static inline bool PlayLevelIntros = false;

    // Points the three paths into `dataFolder` and puts every mutable field back to its initial
    // value. The game calls it once at boot; tests call it for each fresh folder. An empty folder
    // leaves the paths empty: loads and saves then only log that there is nowhere to keep data.
    static void Initialise(const std::string& dataFolder);

    // The price of a power-up menu button (its row in PowerUps.h); 0 for anything without one.
    static int GetSlideMenuPrice(SlideMenuPanelButtonTypes buttonType);

    // Loads the three records, or writes the ones whose file is missing. A damaged file is moved
    // aside to NAME.corrupt and handled as missing; every step runs whatever the earlier ones met.
    static void LoadAllData();
    // Replaces Levels with the default list: MAX_LEVEL levels, only the first one unlocked.
    static void BuildLevelsInfo();

    // Each replaces its record only when the whole file was read; otherwise it logs the file and
    // the reason, moves a damaged file aside, and returns false. Only a regular file of at most
    // kMaxDataFileBytes is read. A value that does not parse takes its default while the other
    // values are kept (the file still goes aside, the log names the field); a file damaged as a
    // whole (broken markup, a bad byte, cut short, too large) keeps every value that can still be
    // read, element by element, the same way; values outside their sense are clamped (volumes
    // 0..100, counts and lives 0 or more, a finite distance), logged.
    static constexpr size_t kMaxDataFileBytes = 1u << 20;
    static bool LoadLevelInfo();
    static bool LoadSettingsInfo();
    static bool LoadPlayerInfo();

    // Each replaces its file atomically; a failure logs the file and the reason, keeps the old
    // file, and returns false. A file that exists but could not be read at the last load is never
    // written: the record stays in memory only (said once) until a load reads the file again.
    static bool SaveLevelInfo();
    static bool SaveSettingsInfo();
    static bool SavePlayerInfo();

    // Switches the scene's touch layer (the gesture package's component that lets
    // touches reach the world's objects) on or off; nothing without one.
    static void HandleTouchLayer(fb::Component* cameraLayer, bool isEnabled);

    // Panels that pause the game (end of run, settings, confirmation) share one pause. The first
    // to open switches `cameraLayer` off, sets the time scale to 0 and keeps `restoreTimeScale`
    // (the scale at that panel's creation); only the last to close switches the layer on and puts
    // that scale back. Opening an open panel changes nothing. Closing a panel that is not open
    // does nothing while another one is; with none open it restores as a lone panel would.
    // A panel destroyed while open (its scene went) drops out at the next open or close.
    static void OpenModal(const fb::Component& panel, fb::Component* cameraLayer, float restoreTimeScale);
    static void CloseModal(const fb::Component& panel, fb::Component* cameraLayer, float restoreTimeScale);
    static bool IsModalOpen();
    static bool IsModalOpen(const fb::Component& panel);
    // The panel opened last among those still open: the one Escape and Return talk to.
    static bool IsTopModal(const fb::Component& panel);

    // The scene hand-over: remembers the target and opens the loading scene,
    // whose Loader opens the target two seconds later.
    static void LoadSceneThroughLoader(const std::string& sceneName);

    // Every field by its name, for the state dump.
    static nlohmann::json DumpJson();

private:
    // Repaired: loaded, but some values did not parse and took their defaults (`reason` names them).
    // Salvaged: the file is damaged as a whole, but some values could still be read from it.
    enum class ReadStatus { Loaded, Repaired, Salvaged, Missing, Damaged, Unreadable };
    struct ReadResult {
        ReadStatus status = ReadStatus::Loaded;
        std::string reason;
    };
    // Saves into a file that could not be read are refused until it reads again.
    static bool SaveAllowed(const std::string& filePath);

    template <class Data>
    static ReadResult LoadFileData(const std::string& filePath, Data& data);
    // What a damaged file still holds, value by value: Salvaged into `data`, or Damaged.
    template <class Data>
    static ReadResult Salvaged(const std::string& reason, std::string_view bytes, Data& data);
    template <class Data>
    static bool SaveFileData(const std::string& filePath, const Data& data);
    template <class Data>
    static bool LoadInto(const std::string& filePath, Data& target, ReadStatus* status);

    static std::string Base64Encode(const std::string& plainText);
    static bool Base64Decode(std::string_view base64EncodedData, std::string& plainText, std::string& error);
};

constexpr GameGlobals::CollisionSide operator|(GameGlobals::CollisionSide a, GameGlobals::CollisionSide b) {
    return static_cast<GameGlobals::CollisionSide>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr GameGlobals::CollisionSide operator&(GameGlobals::CollisionSide a, GameGlobals::CollisionSide b) {
    return static_cast<GameGlobals::CollisionSide>(static_cast<int>(a) & static_cast<int>(b));
}

}  // namespace game
