#pragma once
// What the solver tries from a resting or rolling ball (a purchase, a wait, a drag) and
// the runner-script lines that play it, in the replays' format.

#include <string>
#include <vector>

#include "game/globals/GameGlobals.h"

namespace solver {

constexpr double kFrame = 1.0 / 60.0;
// The ball shows after half a second; the camera glides onto it.
constexpr const char* kStartWait = "wait 1.5\n";
constexpr float kPixelsPerPower = 18;

// Purchases before a launch: a click on the in-level menu's button.
struct Purchase {
    game::GameGlobals::SlideMenuPanelButtonTypes type;
    const char* button;
};
inline constexpr Purchase kPurchases[] = {
    {game::GameGlobals::SlideMenuPanelButtonTypes::Undefined, ""},
    {game::GameGlobals::SlideMenuPanelButtonTypes::Fireball, "FireballButton"},
    {game::GameGlobals::SlideMenuPanelButtonTypes::SpikeBall, "SpikeBallButton"},
    {game::GameGlobals::SlideMenuPanelButtonTypes::ElectricBall, "ElectricBallButton"},
    {game::GameGlobals::SlideMenuPanelButtonTypes::CheckPoint, "CheckPointButton"},
};
constexpr int kPurchaseCount = static_cast<int>(std::size(kPurchases));
constexpr int kCheckpointPurchase = 4;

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
