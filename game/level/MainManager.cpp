/*
 * Runs one level from set-up to the end-of-run panel, leaving the rules that differ between kinds
 * of level to a LevelMode. OnCreate picks the mode and builds the canvas; OnStart then adds the
 * dialogs, the ball and the gesture and ball handlers, which need that canvas and the scene's
 * markers. During play, ball events and OnStep lead to the mode or to the loss of a life, and
 * SpawnNewBallRoutine either brings the ball back or reports failure. The flag _runOver guards
 * that flow: EndRun raises it once, and only a bought extra life lowers it. OnAfterUpdate places
 * the camera each frame from the intro, the ball or the player's own panning.
 */
#include "game/level/MainManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/globals/PowerUps.h"
#include "game/level/EndGamePanel.h"
#include "game/level/PausePanel.h"
#include "game/level/LevelHud.h"
#include "game/level/LevelIntro.h"
#include "game/level/LevelTexts.h"
#include "game/level/SlideMenuButton.h"
#include "game/level/SlideMenuPanel.h"
#include "game/level/SlideMenuPanelButton.h"
#include "game/menus/BackButton.h"
#include "game/menus/MenuCameraFit.h"
#include "game/objects/PickUpObject.h"
#include "game/objects/Portal.h"
#include "game/objects/TeleportPoint.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Math.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/gestures/PanGesture.h"
#include "platform/gestures/ScaleGesture.h"
#include "platform/gestures/TransformFollower.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiText.h"

namespace game {
namespace {

using namespace leveltext;

// Accepts null, so the result of a failed FindChild can be passed straight in.
fb::UiText* LabelOn(fb::GameObject* object) { return object ? object->GetComponent<fb::UiText>() : nullptr; }

template <class T>
fb::Ref<T> RefTo(T* component) {
    // The template keyword is required because Self is a member template of a dependent type. A
    // null component gives an empty reference.
    return component ? component->template Self<T>() : fb::Ref<T>();
}

// Places a UI instance under the canvas, keeping its own layout.
void PlaceInCanvas(fb::GameObject& element, fb::GameObject* canvas) {
    if (canvas) element.SetParent(canvas, false);
    if (fb::RectTransform* rect = element.GetComponent<fb::RectTransform>()) rect->Refresh();
}

}  // namespace

// The table is built once, on the first call. The names are plain strings, so renaming a member
// leaves its registered name unchanged unless the string is edited too.
const fb::TypeInfo& MainManager::StaticType() {
    static const fb::TypeInfo type =
        fb::TypeInfo::Define<MainManager>("MainManager")
            .Field("IsBatSmash", &MainManager::IsBatSmash)
            .Field("IsEndless", &MainManager::IsEndless)
            .Field("LevelNumber", &MainManager::LevelNumber)
            .Field("PlayerLives", &MainManager::PlayerLives)
            .Field("ShowUICounters", &MainManager::ShowUICounters)
            .Field("MainCanvas", &MainManager::MainCanvas)
            .Field("BallObject", &MainManager::BallObject)
            .Field("BallSpawnSpot", &MainManager::BallSpawnSpot)
            .Field("LevelEdgeTopLeft", &MainManager::LevelEdgeTopLeft)
            .Field("LevelEdgeBottomRight", &MainManager::LevelEdgeBottomRight)
            .Field("EndGameDialog", &MainManager::EndGameDialog)
            .Field("PauseDialog", &MainManager::PauseDialog)
            .Field("LifeImage", &MainManager::LifeImage)
            .Field("BackButtonVisible", &MainManager::BackButtonVisible)
            .Field("SlideMenuVisible", &MainManager::SlideMenuVisible)
            .Field("SlideMenuStartsOpen", &MainManager::SlideMenuStartsOpen)
            .Field("BackButtonNavigationTarget", &MainManager::BackButtonNavigationTarget)
            .Field("BackButtonShowDialog", &MainManager::BackButtonShowDialog)
            .Field("CameraFollowerSpeed", &MainManager::CameraFollowerSpeed)
            .Field("PanMovementThreshold", &MainManager::PanMovementThreshold)
            .Field("ScaleThreshold", &MainManager::ScaleThreshold)
            .Field("ScaleMinPointsDistance", &MainManager::ScaleMinPointsDistance)
            .Field("ArenaCameraSize", &MainManager::ArenaCameraSize)
            .Field("ArenaStateDurationIncrease", &MainManager::ArenaStateDurationIncrease)
            .Private("_ball", &MainManager::_ball)
            .Private("_ballTouchCollider", &MainManager::_ballTouchCollider)
            .Private("_ballTouchColliderBaseRadius", &MainManager::_ballTouchColliderBaseRadius)
            .Private("_ballObjectInstance", &MainManager::_ballObjectInstance)
            .Private("_mainCanvasInstance", &MainManager::_mainCanvasInstance)
            .Private("_checkPointObjectInstance", &MainManager::_checkPointObjectInstance)
            .Private("_panGesture", &MainManager::_panGesture)
            .Private("_scaleGesture", &MainManager::_scaleGesture)
            .Private("_originalScale", &MainManager::_originalScale)
            .Private("_levelEdgeLeft", &MainManager::_levelEdgeLeft)
            .Private("_levelEdgeRight", &MainManager::_levelEdgeRight)
            .Private("_levelEdgeTop", &MainManager::_levelEdgeTop)
            .Private("_levelEdgeBottom", &MainManager::_levelEdgeBottom)
            .Private("_playerLifeImages", &MainManager::_playerLifeImages)
            .Private("_endGameDialog", &MainManager::_endGameDialog)
            .Private("_jumpsCount", &MainManager::_jumpsCount)
            .Private("_audioSourceGlobal", &MainManager::_audioSourceGlobal)
            .Private("_initialPositionX", &MainManager::_initialPositionX)
            .Private("_cameraFollow", &MainManager::_cameraFollow)
            .Private("_runOver", &MainManager::_runOver)
            .Private("_mainCamera", &MainManager::_mainCamera)
            .Private("_hud", &MainManager::_hud)
            .Private("_intro", &MainManager::_intro)
            .Private("_widthFit", &MainManager::_widthFit)
            .Op("InitialisePlayerLives", &MainManager::InitialisePlayerLives)
            .Op("SetPickUpObjects", &MainManager::SetPickUpObjects)
            .Op("ManagePlayerLives", &MainManager::ManagePlayerLives)
            .Op("BatSmashCompleted", &MainManager::BatSmashCompleted)
            .Op("NextLevelButtonPressed", &MainManager::NextLevelButtonPressed)
            .Op("ExitButtonPressed", &MainManager::ExitButtonPressed)
            .Op("PlayAgainButtonPressed", &MainManager::PlayAgainButtonPressed)
            .Op("ExtraLifeButtonPressed", &MainManager::ExtraLifeButtonPressed)
            .Op("Restart", &MainManager::Restart);
    return type;
}

MainManager::MainManager() = default;
MainManager::~MainManager() = default;

// ---- set-up on creation -----------------------------------------------------------------

void MainManager::OnCreate() {
    fb::Engine& engine = GetEngine();
    // The mode has to exist before the canvas is set up, because the back button's question and
    // the power-up menu's visibility below are read from it without a null check.
    _mode = AddLevelMode(*this).Self<LevelMode>();
    // These totals are static and outlive the scene, so a new run must clear them or it would
    // start with the previous run's figures.
    GameGlobals::DistanceTemp = 0;
    GameGlobals::SmashTemp = 0;
    // A negative count is treated as zero. With zero lives the first spawn ends in the failure
    // path instead of showing a ball.
    PlayerLives = std::max(0, PlayerLives);
    // Taken once, before any checkpoint can move the spawn spot, so distance is still measured
    // from the original start after a checkpoint is bought.
    if (fb::GameObject* spawn = BallSpawnSpot.get()) _initialPositionX = spawn->Position().x;

    fb::Camera* camera = MainCamera();
    if (camera) {
        if (auto* follower = camera->GetComponent<fb::TransformFollower>()) follower->speed = CameraFollowerSpeed;
    }
    FitCameraToWidth();
    SetPickUpObjects();

    fb::GameObject* canvas = MainCanvas ? engine.Instantiate(MainCanvas) : nullptr;
    // Everything below is canvas set-up. The camera and pick-up work stays above this return so
    // that a level without a canvas still gets it.
    if (!canvas) return;
    _mainCanvasInstance = canvas->Self();

    if (BackButton* back = canvas->GetComponentInChildren<BackButton>(true)) {
        back->Object().SetActive(BackButtonVisible);
        back->NavigationTarget = BackButtonNavigationTarget;
        back->ShowDialog = BackButtonShowDialog;
        // "quit" would read as leaving the game.
        back->Question = _mode->LeaveQuestion();
    }

    const bool menuShown = SlideMenuVisible && _mode->SellsPowerUps();
    if (fb::GameObject* panel = canvas->FindChild("SlideMenuPanel")) {
        panel->SetActive(menuShown);
        for (SlideMenuPanelButton* button : panel->GetComponentsInChildren<SlideMenuPanelButton>()) {
            button->ButtonPressed.Add(Lifetime(), [this](SlideMenuPanelButton& sender,
                                                         const SlideMenuPanelButtonEventArgs& e) {
                OnSlideMenuButtonPressed(sender, e);
            });
            if (auto* price = button->Object().GetComponentInChildren<fb::UiText>(true)) {
                // The label shows GetSlideMenuPrice, while a purchase charges the price found by
                // FindPowerUp. The two have to agree, or the player pays a different sum from the
                // one displayed.
                price->text = std::to_string(GameGlobals::GetSlideMenuPrice(button->ButtonType));
            }
        }
    }
    if (fb::GameObject* toggle = canvas->FindChild("SlideMenuButton")) {
        toggle->SetActive(menuShown);
        SlideMenuButton* slider = toggle->GetComponent<SlideMenuButton>();
        // A toggle without a slider component, or a slider without a panel, leaves the pointer
        // null and skips this step.
        if (SlideMenuPanel* panel = slider ? slider->MenuPanel.get() : nullptr; panel && !SlideMenuStartsOpen) {
            panel->PutOut();
            slider->ShowCaption();
        }
    }

    if (fb::GameObject* restart = canvas->FindChild("RestartButton")) {
        // Restart tests the same flag, so a call that does not come from this button is also
        // ignored where the counters are off.
        restart->SetActive(ShowUICounters);
        if (auto* button = restart->GetComponent<fb::Button>()) {
            button->Clicked.Add(Lifetime(), [this](fb::Button&, const fb::EventArgs&) { Restart(); });
        }
    }

    if (LevelHud* hud = canvas->AddComponent<LevelHud>()) {
        _hud = hud->Self<LevelHud>();
        hud->Attach(*this);
    }
}

void MainManager::SetPickUpObjects() {
    // Objects of the scene after this one are not active yet while it is created.
    float x = 0;
    for (PickUpObject* pickUp : GetEngine().FindComponents<PickUpObject>(true)) {
        x += 0.1f;
        // Keeps the fraction only, so neighbours are a tenth of a cycle apart and do not move in
        // unison: the third pick-up starts near 0.3 and the thirteenth near 0.3 again.
        pickUp->InitialAnimProgress = x - std::floor(x);
    }
}

// ---- set-up at start-up -------------------------------------------------------------------

void MainManager::OnStart() {
    fb::Engine& engine = GetEngine();
    // Has to follow OnCreate, since the icons are parented to the canvas instance made there and
    // their number is the lives value clamped there.
    InitialisePlayerLives();

    fb::GameObject* canvas = _mainCanvasInstance.get();
    if (fb::GameObject* dialog = EndGameDialog ? engine.Instantiate(EndGameDialog) : nullptr) {
        PlaceInCanvas(*dialog, canvas);
        if (EndGamePanel* panel = dialog->GetComponent<EndGamePanel>()) {
            _endGameDialog = panel->Self<EndGamePanel>();
            // Takes a button and a member function, and skips a button the panel does not have.
            // The inner handler copies the member pointer, because connect and its parameters are
            // gone by the time a click arrives.
            auto connect = [this](const fb::Ref<fb::Button>& button, void (MainManager::*action)()) {
                if (fb::Button* b = button.get()) {
                    b->Clicked.Add(Lifetime(), [this, action](fb::Button&, const fb::EventArgs&) { (this->*action)(); });
                }
            };
            connect(panel->ButtonNextLevel, &MainManager::NextLevelButtonPressed);
            connect(panel->ButtonPlayAgain, &MainManager::PlayAgainButtonPressed);
            connect(panel->ButtonMainMenu, &MainManager::ExitButtonPressed);
            connect(panel->ButtonExtraLife, &MainManager::ExtraLifeButtonPressed);
            fb::Button* extraLife = panel->ButtonExtraLife.get();
            if (fb::UiText* cost = LabelOn(extraLife ? extraLife->Object().FindChild("LifeCostText") : nullptr)) {
                cost->text = std::to_string(GameGlobals::ExtraLifeCost);
            }
            // The panel is wired first and then kept hidden until the run ends.
            panel->Hide();
        }
    }

    if (fb::GameObject* pause = PauseDialog ? engine.Instantiate(PauseDialog) : nullptr) {
        PlaceInCanvas(*pause, canvas);
        if (PausePanel* panel = pause->GetComponent<PausePanel>()) {
            panel->Hide();
            // Loaded while the player is elsewhere (a long load, a switch away): wait for them.
            if (!engine.CurrentWindowStatus().focused) panel->Show();
        }
    }

    // Without a marker the camera is not held on that side, and nothing falls out.
    _levelEdgeLeft = -FLT_MAX;
    _levelEdgeTop = FLT_MAX;
    _levelEdgeRight = FLT_MAX;
    _levelEdgeBottom = -FLT_MAX;
    if (fb::GameObject* topLeft = LevelEdgeTopLeft.get()) {
        _levelEdgeLeft = topLeft->Position().x;
        _levelEdgeTop = topLeft->Position().y;
    }
    if (fb::GameObject* bottomRight = LevelEdgeBottomRight.get()) {
        _levelEdgeRight = bottomRight->Position().x;
        _levelEdgeBottom = bottomRight->Position().y;
    }

    // Without a spawn spot the ball is created at the origin, and later respawns leave it wherever
    // it was.
    const fb::Vec3 spawnAt = BallSpawnSpot ? BallSpawnSpot->Position() : fb::Vec3{};
    if (fb::GameObject* ball = BallObject ? engine.Instantiate(BallObject, spawnAt, 0) : nullptr) {
        _ballObjectInstance = ball->Self();
    }
    // The first appearance uses the same routine as a respawn: the ball is switched off, then
    // placed, stopped and switched on half a second later.
    SpawnNewBall(0.5f);

    fb::Camera* camera = MainCamera();
    if (fb::GameObject* ball = _ballObjectInstance.get()) {
        _ball = RefTo(ball->GetComponent<Ball>());
        fb::GameObject* touch = ball->FindChild("TouchController");
        if (auto* trigger = touch ? touch->GetComponent<fb::CircleCollider2D>() : nullptr) {
            _ballTouchCollider = trigger->Self<fb::CircleCollider2D>();
            // Must be read before SizeTouchArea runs, because that overwrites the radius with a
            // multiple of this base value.
            _ballTouchColliderBaseRadius = trigger->radius;
            // The touch area covers the same part of the screen at every zoom, from the start.
            if (camera) SizeTouchArea(camera->size / _widthFit);
        }
    }

    if (camera) {
        fb::GameObject& cameraObject = camera->Object();
        if (auto* pan = cameraObject.GetComponent<fb::PanGesture>()) {
            _panGesture = pan->Self<fb::PanGesture>();
            pan->movementThreshold = PanMovementThreshold;
            pan->PanStarted.Add(Lifetime(), [this](fb::PanGesture&, const fb::EventArgs&) { OnPanStarted(); });
        }
        if (auto* scale = cameraObject.GetComponent<fb::ScaleGesture>()) {
            _scaleGesture = scale->Self<fb::ScaleGesture>();
            scale->scalingThreshold = ScaleThreshold;
            scale->minPointsDistance = ScaleMinPointsDistance;
            scale->Scaled.Add(Lifetime(), [this](fb::ScaleGesture&, const fb::EventArgs&) { OnScaled(); });
        }
        // ZoomCamera writes this scale back after each zoom, so the zoom is held in the camera's
        // size and not in its transform.
        _originalScale = cameraObject.LocalScale();
    }

    if (Ball* ball = _ball.get()) {
        ball->BallFired.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) { OnBallFired(); });
        ball->BallDamaged.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) { OnBallDamaged(); });
        ball->BallInPortal.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) { OnBallInPortal(); });
        ball->BallMonsterKill.Add(Lifetime(), [this](Ball&, const fb::EventArgs&) { OnBallMonsterKill(); });
    }

    _audioSourceGlobal = GlobalSound::InstanceSource();

    if (Ball* ball = _ball.get(); ball && ShowUICounters && GameGlobals::PlayerData.ShowHand) {
        if (fb::GameObject* hand = ball->HandObject.get()) hand->SetActive(true);
    }

    // Started late so that the mode finds the ball, the panel and the level edges in place. The
    // intro comes after it and relies on those edges too.
    if (LevelMode* mode = _mode.get()) mode->Start(*this);
    BeginIntro();
}

// Starts the opening tour when all of its conditions hold, and otherwise leaves _intro empty so
// that the camera simply follows the ball. The tour is optional, so a missing portal, camera,
// spawn spot or intro component just cancels it.
void MainManager::BeginIntro() {
    LevelIntro* intro = GetComponent<LevelIntro>();
    const LevelMode* mode = _mode.get();
    const fb::Camera* camera = MainCamera();
    const Portal* portal = GetEngine().FindComponent<Portal>();
    const fb::GameObject* spawn = BallSpawnSpot.get();
    if (!GameGlobals::PlayLevelIntros || !ShowUICounters || !intro || !mode || !mode->ShowsGoalAtStart() || !camera ||
        !portal || !spawn) {
        return;
    }
    // Both ends are clamped as OnAfterUpdate clamps the camera. Otherwise the tour would aim at
    // points the camera cannot reach, and the view test below would measure the wrong gap.
    const fb::Vec2 start = ClampToEdges(spawn->Position().xy());
    const fb::Vec2 goal = ClampToEdges(portal->Object().Position().xy());
    // A portal in view from the start needs no tour.
    const fb::Vec2 half = camera->VisibleArea().extents;
    // The margin keeps a portal at the very rim from counting as seen. With half extents of 10 by
    // 5, the tour is skipped if the clamped points are less than 8 apart across and less than 4
    // apart vertically.
    if (std::fabs(goal.x - start.x) < half.x * 0.8f && std::fabs(goal.y - start.y) < half.y * 0.8f) return;
    intro->Begin(goal, start);
    // From here on OnAfterUpdate takes the camera position from the intro instead of the ball.
    _intro = intro->Self<LevelIntro>();
}

// Creates one icon per starting life. Lives gained later add no icons, so ManagePlayerLives can
// only switch these on and off.
void MainManager::InitialisePlayerLives() {
    if (!ShowUICounters || !LifeImage) return;
    fb::GameObject* canvas = _mainCanvasInstance.get();
    // Under the canvas's "Lives", when it has one: drawn with the other labels, below every panel.
    if (fb::GameObject* lives = canvas ? canvas->FindChild("Lives") : nullptr) canvas = lives;
    for (int i = 0; i < PlayerLives; ++i) {
        fb::GameObject* icon = GetEngine().Instantiate(LifeImage);
        if (!icon) return;
        PlaceInCanvas(*icon, canvas);
        if (fb::RectTransform* rect = icon->GetComponent<fb::RectTransform>()) {
            const float w = rect->size.x;
            // Icons are one and a half widths apart, leaving half a width between them: at width
            // 40 they sit 0, 60 and 120 past the left margin.
            rect->anchoredPosition = {GameGlobals::UI_MARGINS.x + 1.5f * w * static_cast<float>(i),
                                      -GameGlobals::UI_MARGINS.y};
            rect->Refresh();
        }
        // The order matters: the icon at index i stands for life i + 1 in ManagePlayerLives.
        _playerLifeImages.push_back(icon->Self());
    }
}

// ---- play ---------------------------------------------------------------------------------

void MainManager::OnStep() {
    fb::GameObject* ballObject = _ballObjectInstance.get();
    Ball* ball = _ball.get();
    // The absolute value makes a run to the left count like one to the right. It is the current
    // distance from the start, so it shrinks when the ball comes back.
    if (ballObject) GameGlobals::DistanceTemp = std::fabs(_initialPositionX - ballObject->Position().x);
    LevelMode* mode = _mode.get();
    if (mode && !_runOver) mode->Step(*this);
    // _runOver is read again after the mode's step, so a run that ended during that step is not
    // followed by damage for falling. The life itself is taken in OnBallDamaged, not here.
    if (ball && ballObject && ballObject->ActiveInHierarchy() && !_runOver &&
        ballObject->Position().y < _levelEdgeBottom) {
        ball->DamageBall();
    }
}

// A shot also returns the camera to the ball after the player has panned away.
void MainManager::OnBallFired() {
    _cameraFollow = true;
    ++_jumpsCount;
}

void MainManager::OnBallDamaged() {
    // One damage costs one life: after the end of the run, or while the ball waits
    // to come back, nothing more is taken.
    if (_runOver || BallHidden()) return;
    PlayerLives = std::max(0, PlayerLives - 1);
    ManagePlayerLives();
    // Called even when no life is left. The routine checks the count after its wait, so the
    // failure panel appears two seconds after the last damage, not at once.
    SpawnNewBall(2.0f);
}

void MainManager::OnBallMonsterKill() {
    if (LevelMode* mode = _mode.get()) mode->MonsterKilled();
}

// A hidden ball cannot reach the goal, which keeps a portal event during the respawn wait from
// counting. What the portal means is left to the mode.
void MainManager::OnBallInPortal() {
    LevelMode* mode = _mode.get();
    if (mode && !BallHidden()) mode->Portal(*this);
}

void MainManager::BatSmashCompleted() {
    if (LevelMode* mode = _mode.get()) mode->TimeUp(*this);
}

void MainManager::ManagePlayerLives() {
    if (!ShowUICounters) return;
    for (size_t k = 1; k <= _playerLifeImages.size(); ++k) {
        // With three icons and two lives, k = 1 and 2 stay on and k = 3 goes off. The same loop
        // switches an icon back on after an extra life is bought.
        if (fb::GameObject* icon = _playerLifeImages[k - 1].get()) icon->SetActive(static_cast<int>(k) <= PlayerLives);
    }
}

void MainManager::SpawnNewBall(float secondsDelay) { StartRoutine(SpawnNewBallRoutine(secondsDelay)); }

// Hides the ball, waits, then decides from the state at that later moment whether to fail, stop or
// respawn. Lives and _runOver may both change during the wait, so neither is tested before it.
fb::Routine MainManager::SpawnNewBallRoutine(float secondsDelay) {
    if (fb::GameObject* ball = _ballObjectInstance.get()) ball->SetActive(false);
    co_await fb::WaitSeconds{secondsDelay};
    // Reaching this with the run already ended does no harm, because ShowFailure goes through
    // EndRun and returns without touching the panel.
    if (PlayerLives <= 0) {
        ShowFailure();
        co_return;
    }
    // A run that ended while the ball was away (the arena's time ran out) stays ended.
    if (_runOver) co_return;
    // Fetched again because the object may have been destroyed while the routine was suspended.
    fb::GameObject* ball = _ballObjectInstance.get();
    if (!ball) co_return;
    if (fb::GameObject* spawn = BallSpawnSpot.get()) ball->SetPosition(spawn->Position());
    // The ball would otherwise come back with the speed and spin it had when it was hidden, and
    // leave the spawn spot at once.
    if (auto* body = ball->GetComponent<fb::RigidBody2D>()) {
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
    }
    ball->SetActive(true);
    // Follow is resumed here as well, since the player may have panned while the ball was away and
    // would not see it return.
    _cameraFollow = true;
}

// Marks the run as ended even if there is no panel or mode to present the failure.
void MainManager::ShowFailure() {
    if (!EndRun()) return;
    LevelMode* mode = _mode.get();
    if (EndGamePanel* panel = _endGameDialog.get(); panel && mode) mode->Failed(*this, *panel);
}

// Returns true to the first caller only, so when two endings compete, such as a portal and a
// timeout, just one can present its result. Buying an extra life makes it available again.
bool MainManager::EndRun() {
    if (_runOver) return false;
    _runOver = true;
    return true;
}

Ball* MainManager::RunBall() const { return _ball.get(); }

EndGamePanel* MainManager::EndPanel() const { return _endGameDialog.get(); }

// ---- the end-of-run panel's buttons ------------------------------------------------------

void MainManager::NextLevelButtonPressed() {
    if (EndGamePanel* panel = _endGameDialog.get()) panel->Hide();
    // The scene name is built from the number: level 4 loads "Level5". Whether a next level exists
    // is not checked here.
    GameGlobals::LoadSceneThroughLoader(Cat({"Level", std::to_string(LevelNumber + 1)}));
}

void MainManager::ExitButtonPressed() {
    if (EndGamePanel* panel = _endGameDialog.get()) panel->Hide();
    const LevelMode* mode = _mode.get();
    // Falls back to the main menu when no mode is available to name a target.
    GameGlobals::LoadSceneThroughLoader(mode ? mode->MenuTarget() : "MainMenuScene");
}

void MainManager::PlayAgainButtonPressed() {
    if (EndGamePanel* panel = _endGameDialog.get()) panel->Hide();
    const LevelMode* mode = _mode.get();
    // Without a mode the current scene is loaded again by its own name.
    GameGlobals::LoadSceneThroughLoader(mode ? mode->PlayAgainTarget() : GetEngine().SceneName());
}

void MainManager::Restart() {
    if (ShowUICounters) PlayAgainButtonPressed();
}

void MainManager::ExtraLifeButtonPressed() {
    // Also stops a second press from charging twice, because the first one clears _runOver below.
    if (!_runOver) return;  // only an ended run is resumed
    PlayerInfo& player = GameGlobals::PlayerData;
    if (player.MainCurrency < GameGlobals::ExtraLifeCost) {
        Refuse();
        return;
    }
    player.MainCurrency -= GameGlobals::ExtraLifeCost;
    GameGlobals::SavePlayerInfo();  // a failed save is logged there; the life is given all the same
    // Saturates, so a count already at the largest int stays there instead of overflowing. In the
    // usual case it goes from 0 to 1.
    PlayerLives = fb::SaturatingAdd(PlayerLives, 1);
    ManagePlayerLives();
    if (EndGamePanel* panel = _endGameDialog.get()) panel->Hide();
    // Both the new life and this flag must be set before the routine's wait is over. With no life
    // it would report failure again, and with the flag still up it would return and leave the ball
    // hidden.
    _runOver = false;
    SpawnNewBall(0.5f);
}

// ---- power-up menu -----------------------------------------------------------------------

void MainManager::OnSlideMenuButtonPressed(SlideMenuPanelButton&, const SlideMenuPanelButtonEventArgs& e) {
    const PowerUp* powerUp = FindPowerUp(e.ButtonType);
    if (!powerUp) return;  // not a purchase: costs nothing, does nothing
    const int price = powerUp->price;
    Ball* ball = _ball.get();
    // Checked before charged: nothing is sold for a ball that is away, or without the money.
    if (!ball || BallHidden() || GameGlobals::PlayerData.MainCurrency < price) {
        Refuse();
        return;
    }
    // An entry without a ball state is the checkpoint. It is charged inside BuyCheckPoint, which
    // has further reasons to refuse and must not take the money before they are ruled out.
    if (!powerUp->state) {
        BuyCheckPoint(price);
        return;
    }
    GameGlobals::PlayerData.MainCurrency -= price;
    ball->ActivatePowerUp(*powerUp->state);
}

// Moves the spawn spot to where the ball stands, so later respawns start there. The ball must be
// grounded, or it could come back in mid-air above a drop and be lost again each time.
void MainManager::BuyCheckPoint(int price) {
    Ball* ball = _ball.get();
    fb::GameObject* spawn = BallSpawnSpot.get();
    if (!ball || !spawn || !ball->IsGrounded()) {
        Refuse();
        return;
    }
    const fb::Vec3 at = ball->Object().Position();
    // A respawn inside a ring that sends somewhere would go straight through it, every time.
    if (fb::PhysicsWorld* world = fb::PhysicsWorld::Of(GetEngine())) {
        for (fb::Collider2D* c : world->OverlapPoint({at.x, at.y})) {
            const TeleportPoint* ring = c->Object().GetComponent<TeleportPoint>();
            if (ring && ring->DestinationPoint) {
                Refuse();
                return;
            }
        }
    }
    // One marker serves the whole level: the first purchase creates it and later ones move it. If
    // it cannot be created, the purchase is refused with nothing charged.
    fb::GameObject* marker = _checkPointObjectInstance.get();
    if (!marker) {
        marker = ball->CheckPointObject ? GetEngine().Instantiate(ball->CheckPointObject, at, 0) : nullptr;
        if (!marker) {
            Refuse();
            return;
        }
        _checkPointObjectInstance = marker->Self();
    }
    // Reached only after the last possible refusal, so the price is taken for a checkpoint that is
    // really set.
    GameGlobals::PlayerData.MainCurrency -= price;
    marker->SetPosition(at);
    spawn->SetPosition(marker->Position());
}

void MainManager::Refuse() {
    // Without a GlobalSound instance the refusal is silent. The audio source was fetched in
    // OnStart.
    if (GlobalSound* sound = GlobalSound::Instance()) GlobalSoundPlayer::PlaySound(_audioSourceGlobal, sound->ErrorSound);
}

// True while the ball waits to respawn and also when there is no ball, so callers need no separate
// null test before treating it as out of play.
bool MainManager::BallHidden() const {
    const fb::GameObject* ball = _ballObjectInstance.get();
    return !ball || !ball->ActiveInHierarchy();
}

// ---- camera ------------------------------------------------------------------------------

fb::Camera* MainManager::MainCamera() {
    // The result is cached, and the search is repeated only while the reference is empty. An
    // object named "Main Camera" is preferred, and the engine's own main camera is used when that
    // has no camera component.
    if (fb::Camera* camera = _mainCamera.get()) return camera;
    fb::Engine& engine = GetEngine();
    fb::GameObject* named = engine.FindAny("Main Camera");
    fb::Camera* camera = named ? named->GetComponent<fb::Camera>() : nullptr;
    if (!camera) camera = fb::Camera::Main(engine);
    _mainCamera = RefTo(camera);
    return camera;
}

// The view stays where the player drags it until the next shot or respawn turns following on
// again.
void MainManager::OnPanStarted() { _cameraFollow = false; }

void MainManager::OnScaled() {
    if (!ShowUICounters) return;
    fb::Camera* camera = MainCamera();
    fb::ScaleGesture* gesture = _scaleGesture.get();
    if (!camera || !gesture) return;
    const float d = gesture->DeltaScale();
    // The width fit is divided out first, so the limits below apply to the zoom itself and mean
    // the same on every screen shape.
    const float zoom = camera->size / _widthFit;
    // A delta of 1 changes nothing. At zoom 5, a delta of 1.1 gives 4.5 and one of 0.9 gives 5.5;
    // a delta of 2 or more would give zero or less and is caught by the lower limit.
    ZoomCamera(std::clamp((2 - d) * zoom, GameGlobals::MIN_CAMERA_SIZE, GameGlobals::MAX_CAMERA_SIZE));
}

// Expects a size without the width fit and applies the fit itself. Passing camera->size directly
// would count the fit twice.
void MainManager::ZoomCamera(float size) {
    if (fb::Camera* camera = MainCamera()) {
        camera->size = size * _widthFit;
        camera->Object().SetLocalScale(_originalScale);
    }
    SizeTouchArea(size);
}

// Gives the factor by which the camera must grow so that a screen narrower than the reference
// still shows the full reference width. Unusable screen or reference sizes give 1, which also
// avoids dividing by zero.
float MainManager::WidthFit() {
    fb::Engine& engine = GetEngine();
    // A menu's camera keeps its own area in view.
    if (fb::Camera* camera = MainCamera(); camera && camera->GetComponent<MenuCameraFit>()) return 1;
    const fb::Vec2 reference = engine.Project().referenceResolution;
    const int w = engine.ScreenWidth(), h = engine.ScreenHeight();
    if (w <= 0 || h <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // A 16:9 reference on a 4:3 screen gives 1.78 / 1.33, about 1.33. A screen wider than the
    // reference would give less than 1 and is held at 1, so the height in view never shrinks.
    return std::max(1.0f, reference.x / reference.y / aspect);
}

// Runs every frame to catch a rotated or resized screen, and changes nothing while the factor is
// the same.
void MainManager::FitCameraToWidth() {
    const float fit = WidthFit();
    if (fit == _widthFit) return;
    fb::Camera* camera = MainCamera();
    // Leaves before _widthFit is stored, so the new factor is still applied once a camera is
    // found.
    if (!camera) return;
    // The old factor is removed before the new one is applied, so the player's zoom survives and
    // factors do not pile up: size 6 at factor 1.2 is zoom 5, which becomes 7.5 at factor 1.5.
    const float zoom = camera->size / _widthFit;
    _widthFit = fit;
    camera->size = zoom * fit;
}

void MainManager::SizeTouchArea(float cameraSize) {
    // The touch area covers the same part of the screen at every zoom.
    if (auto* trigger = _ballTouchCollider.get()) {
        // At the smallest camera size the radius equals its base value, and at twice that size it
        // doubles. The base is used, not the current radius, so repeated zooming does not
        // compound.
        trigger->radius = cameraSize / GameGlobals::MIN_CAMERA_SIZE * _ballTouchColliderBaseRadius;
    }
}

// Chooses the camera's position once per frame, with the intro taking precedence over following
// the ball. When neither applies the current position is kept, but it is still clamped, so panning
// cannot leave the level either.
void MainManager::OnAfterUpdate() {
    FitCameraToWidth();
    fb::Camera* camera = MainCamera();
    if (!camera) return;
    fb::GameObject& cameraObject = camera->Object();
    fb::Vec3 c = cameraObject.Position();
    if (LevelIntro* intro = _intro.get()) {
        const fb::Vec2 at = intro->CameraPoint();
        c.x = at.x;
        c.y = at.y;
        // Cleared only after its point has been used, so the camera takes the tour's last position
        // before following resumes on the next frame.
        if (!intro->Running()) _intro = {};
    } else if (_cameraFollow) {
        if (const fb::GameObject* ball = _ballObjectInstance.get()) {
            // Closes a share of the gap that grows with frame time: about 5% in a frame of 1/60
            // second. Any frame longer than a third of a second is capped at the whole gap, so the
            // camera lands on the ball and does not overshoot.
            const float t = std::clamp(3 * Time().deltaTime, 0.0f, 1.0f);
            const fb::Vec3 b = ball->Position();
            c.x += (b.x - c.x) * t;
            c.y += (b.y - c.y) * t;
        }
    }
    const fb::Vec2 held = ClampToEdges(c.xy());
    // The depth is passed through unchanged, since only x and y are followed or clamped.
    cameraObject.SetPosition({held.x, held.y, c.z});
}

// Holds the camera's centre, not the border of its view, between the markers. std::clamp needs its
// lower bound not to exceed the upper, so markers placed the wrong way round pin that axis to the
// left or bottom edge.
fb::Vec2 MainManager::ClampToEdges(fb::Vec2 at) const {
    return {std::clamp(at.x, _levelEdgeLeft, std::max(_levelEdgeLeft, _levelEdgeRight)),
            std::clamp(at.y, _levelEdgeBottom, std::max(_levelEdgeBottom, _levelEdgeTop))};
}

}  // namespace game
