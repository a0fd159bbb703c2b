#pragma once
// The goal in view at the start of a numbered level: the camera starts on the portal, stays
// there for HoldSeconds, then travels back to the ball's spawn spot in TravelSeconds (game time,
// so a pause holds it). A tap, a click, a key, the wheel or a pad button skips the rest and puts
// the camera on the ball at once; a key that skips does nothing else. It sits on the level
// manager's object ahead of the other key takers (content/templates/LevelManager.json); the
// manager begins it, when GameGlobals::PlayLevelIntros asks for it, and takes the camera's place
// from it while it runs instead of following the ball.

#include "platform/core/Component.h"

namespace game {

class LevelIntro : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    float HoldSeconds = 0.6f;
    float TravelSeconds = 1.4f;

    // The tour from `goal` back to `start`, from now.
    void Begin(fb::Vec2 goal, fb::Vec2 start);
    void Skip();
    bool Running() const { return _running; }
    // Where the camera is at this moment of the tour.
    fb::Vec2 CameraPoint() const;

protected:
    void OnUpdate() override;

private:
    // Whether the player did anything this frame that skips the tour (a key is taken).
    bool PlayerActed();

    bool _running = false;
    float _time = 0;
    fb::Vec2 _goal{};
    fb::Vec2 _start{};
};

}  // namespace game
