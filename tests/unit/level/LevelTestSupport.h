#pragma once
// A fixture that runs a level scene with physics, gestures, UI and the null audio
// backend on a throwaway content folder: a small ball, the in-level canvas, the
// end-of-run panel, life icons, pick-ups and floating texts, a flat terrain strip,
// the spawn spot, the two edge markers and the level manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/level/EndGamePanel.h"
#include "game/level/MainManager.h"
#include "platform/core/Engine.h"
#include "tests/support/FieldAccess.h"
#include "tests/support/EngineFixture.h"

namespace fb {
class Button;
class Camera;
class CircleCollider2D;
class RigidBody2D;
class UiText;
}  // namespace fb

namespace leveltest {

using nlohmann::json;

using fbtest::FieldOf;

struct SceneOptions {
    json manager = json::object();   // MainManager fields over the defaults
    json managerComponents = json::array();  // more components on the manager's object
    json objects = json::array();    // more scene objects
    bool withRecords = true;         // the default level list in memory
    float cameraSize = 5;
    fb::Vec2 spawn{0, 0.6f};         // the ball rests on the ground strip at y = 0
    fb::Vec2 edgeTopLeft{-20, 10};
    fb::Vec2 edgeBottomRight{20, -5};
    int screenWidth = 1280;
    int screenHeight = 720;
};

class LevelTest : public fbtest::EngineFixture {
protected:
    void SetUp() override;

public:
    // Writes the content and loads the scene; one frame has run when it returns.
    fb::Engine& Start(const SceneOptions& options = {});
    void WriteTemplate(const std::string& name, const json& root);

    void Frames(int n, double seconds = 1.0 / 60.0);
    // Runs frames of 1/50 s (one physics step each) for about `seconds` of game time.
    void Run(float seconds);
    // Runs until the ball has been shown (the start-up respawn takes 0.5 s).
    void UntilBallShown();

    game::MainManager& Manager();
    game::EndGamePanel* Panel();
    game::Ball& TheBall();
    fb::GameObject& BallObject();
    fb::RigidBody2D& Body();
    fb::CircleCollider2D& TouchArea();
    fb::Camera& MainCamera();
    fb::GameObject& Canvas();
    // The text of the canvas child (or path below the canvas) `name`.
    std::string LabelText(const std::string& name);
    fb::UiText& Label(const std::string& path);
    bool ActiveInCanvas(const std::string& path);
    std::string PanelText();
    bool PanelButtonShown(const std::string& button);
    fb::Button& FindChildButton(const std::string& button);  // a button of the panel
    fb::GameObject* Find(const std::string& path) const;
    bool Exists(const std::string& name) const;

    // The ball's reports, as the ball raises them.
    void Fire();
    void Portal();
    void MonsterKill();

    // One-shots of the null backend since the last call, as "CLIP".
    std::vector<std::string> TakeSounds();
    bool FileExists(const std::string& name) const;
    void RemoveFiles();

    size_t soundsTaken = 0;
};

}  // namespace leveltest
