#pragma once
// What the solver tries from a resting or rolling ball (a purchase, a wait, a drag, a
// purchase in flight), how fast a player's hands are, and the runner-script lines that
// play it, in the replays' format.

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

// How quick the player's hands are. A drag's finger touches the ball, jumps to where it
// pulls on the next frame (the aim starts there, so the ball must be grounded then) and
// lifts `dragFrames` frames after the touch (the launch: grounded again); the next touch
// or click comes at least `gapFrames` after a lift or a click.
struct Pace {
    int dragFrames;
    int gapFrames;
    const char* name;
};
// A quick player: every drag at least 0.3 s, the next one at least 0.1 s after a release.
inline constexpr Pace kHumanPace{18, 6, "human"};
// As fast as the game takes input: touch, pull, lift on three frames running.
inline constexpr Pace kTightPace{2, 1, "frame-tight"};

// Purchases: none (0), then a click on each of the in-level menu's buttons.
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
// The purchase named as scene files and the menu name it ("Fireball"); 0 when none is.
int PurchaseNamed(const std::string& name);

struct Action {
    int buy = 0;          // index into kPurchases, clicked before the drag
    float angle = 0;      // degrees, 0 = right, 90 = up
    float power = 0;      // 0: no drag, the purchase alone (a power-up left to wear off)
    int delayFrames = 0;  // waited before it: a later moment of a roll, or where something turns
    int holdFrames = 0;   // the finger stays down this much longer, so the lift falls on a landing
    int buyInFlight = 0;  // index into kPurchases, clicked `buyAtFrame` frames after the lift
    int buyAtFrame = 0;
};

// One launch as played: the drag's pixels are where the ball was on screen.
struct Step {
    Action action;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    int waitFrames = 0;  // after the lift, counting the lift's own frame and any purchase in flight
};

// "wait S" for exactly this many frames, as the script parser counts them ("" for none).
std::string WaitLine(int frames);
// A click on a purchase, then the player's gap before anything else.
std::string BuyLines(int buy, const Pace& pace);
// The touch, the pull a frame later, the lift: ends with the lift queued (its frame comes next).
std::string DragLines(int sx, int sy, int ex, int ey, int holdFrames, const Pace& pace);
// The start's wait, then every step.
std::string ScriptOf(const std::vector<Step>& steps, const Pace& pace);

}  // namespace solver
