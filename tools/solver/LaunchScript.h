#pragma once
// What the solver tries from a resting or rolling ball (a purchase, a wait, a drag) and
// the runner-script lines that play it, in the replays' format.

#include <array>
#include <string>
#include <vector>

#include "game/globals/PowerUps.h"

namespace solver {

constexpr double kFrame = 1.0 / 60.0;
// The ball shows after half a second; the camera glides onto it.
constexpr const char* kStartWait = "wait 1.5\n";
// The same 90 frames for a level whose power-up menu starts out of the way: its toggle is
// clicked (a tap is two frames), so that the purchases can be clicked later.
constexpr const char* kStartWaitOpeningMenu = "wait 1\nclick SlideMenuButton\nframes 28\n";
// Which of the two every script starts with; set once, before any fork.
void OpenMenuAtStart(bool open);
constexpr float kPixelsPerPower = 18;

// Purchases before a launch: none (0), then a click on each of the in-level menu's buttons.
struct Purchase {
    game::GameGlobals::SlideMenuPanelButtonTypes type;
    const char* button;
    const game::PowerUp* powerUp;  // null for none
};
inline constexpr auto kPurchases = [] {
    std::array<Purchase, 1 + std::size(game::kPowerUps)> purchases{};
    purchases[0] = {game::GameGlobals::SlideMenuPanelButtonTypes::Undefined, "", nullptr};
    for (size_t i = 0; i < std::size(game::kPowerUps); ++i) {
        const game::PowerUp& p = game::kPowerUps[i];
        purchases[i + 1] = {p.type, p.button, &p};
    }
    return purchases;
}();
constexpr int kPurchaseCount = static_cast<int>(std::size(kPurchases));
// The one purchase that gives no state: the checkpoint.
constexpr int kCheckpointPurchase = [] {
    for (int i = 1; i < kPurchaseCount; ++i) {
        if (!kPurchases[i].powerUp->state) return i;
    }
    return 0;
}();

struct Action {
    int buy = 0;          // index into kPurchases
    float angle = 0;      // degrees, 0 = right, 90 = up
    float power = 0;
    int delayFrames = 0;  // waited before it, where something turns and the moment matters
};

// One launch as played: the drag's pixels are where the ball was on screen.
struct Step {
    int delayFrames = 0;
    int buy = 0;
    float angle = 0, power = 0;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    int waitFrames = 0;  // after the drag
};

// "wait S" for exactly this many frames, as the script parser counts them ("" for none).
std::string WaitLine(int frames);
std::string BuyLines(int buy);
std::string DragLine(int sx, int sy, int ex, int ey);
// The start's wait, then every step.
std::string ScriptOf(const std::vector<Step>& steps);

}  // namespace solver
