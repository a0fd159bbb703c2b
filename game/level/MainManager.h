#pragma once
// The level manager, one per playable scene: it sets the scene up (canvas with its
// labels and power-up menu, end-of-run panel, life icons, the ball), counts jumps,
// distance, smashed bats, time and lives, zooms and follows with the camera, and
// ends the run. Its mode comes from two flags: neither set, a numbered level
// (`LevelNumber`); `IsEndless`, the endless course; `IsBatSmash`, a Dir Odedo arena.
//
// What differs between the modes, and each mode's own run state, lives in one mode
// component (LevelMode) on this object, picked once at set-up; it reaches the run through
// the small LevelRun interface. The labels and their texts are the HUD's (LevelHud),
// rewritten every frame. The purchases of the power-up menu follow game/globals/PowerUps.h.
//
// At the start of a numbered level whose portal is out of view, the camera may tour from the
// portal back to the ball (LevelIntro on this object, when GameGlobals::PlayLevelIntros); the
// canvas's "RestartButton" does what R does (Restart), only where the HUD shows.
//
// A run ends once: the portal, the arena's time-up and the failure after the last life
// all go through one latch (`_runOver`) that only a bought extra life clears; damage
// after the end, or while the ball is hidden, is ignored. Lives never go below 0.

#include <string>
#include <vector>

#include "game/level/LevelMode.h"
#include "game/level/SlideMenuPanelButtonEventArgs.h"
#include "platform/core/Component.h"

namespace fb {
class AudioSource;
class Camera;
class CircleCollider2D;
class PanGesture;
class ScaleGesture;
}  // namespace fb

namespace game {

class Ball;
class EndGamePanel;
class LevelHud;
class LevelIntro;
class SlideMenuPanelButton;

class MainManager : public fb::Component, public LevelRun {
public:
    static const fb::TypeInfo& StaticType();

    bool IsBatSmash = false;
    bool IsEndless = false;
    int LevelNumber = -100;  // below 1: not a numbered level
    int PlayerLives = 3;
    bool ShowUICounters = true;
    fb::TemplateRef MainCanvas;
    fb::TemplateRef BallObject;
    fb::Ref<fb::GameObject> BallSpawnSpot;
    fb::Ref<fb::GameObject> LevelEdgeTopLeft;
    fb::Ref<fb::GameObject> LevelEdgeBottomRight;
    fb::TemplateRef EndGameDialog;
    fb::TemplateRef PauseDialog;  // the pause while the window has no focus (PausePanel)
    fb::TemplateRef LifeImage;
    bool BackButtonVisible = true;
    bool SlideMenuVisible = true;
    bool SlideMenuStartsOpen = true;  // off: the power-up menu starts slid out of the way
    std::string BackButtonNavigationTarget = "LevelsScene";
    bool BackButtonShowDialog = true;
    // Tuning that content sets (content/templates/LevelManager.json); the defaults are the same.
    float CameraFollowerSpeed = 20;      // the gesture follower's speed
    float PanMovementThreshold = 0.5f;   // gesture units
    float ScaleThreshold = 0.5f;
    float ScaleMinPointsDistance = 0.5f;
    float ArenaCameraSize = 8.5f;        // the arena's zoom at the start
    float ArenaStateDurationIncrease = 30;  // seconds a power-up adds in the arena

    MainManager();
    ~MainManager() override;

    void InitialisePlayerLives();
    void SetPickUpObjects();
    void ManagePlayerLives();
    // Hides the ball now; after `secondsDelay` of game time it shows it at the spawn
    // spot again, or, with no lives left, ends the run as failed.
    void SpawnNewBall(float secondsDelay);
    void BatSmashCompleted();

    // The end-of-run panel's buttons.
    void NextLevelButtonPressed();
    void ExitButtonPressed();
    void PlayAgainButtonPressed();
    void ExtraLifeButtonPressed();
    // R and the canvas's "RestartButton": Play Again, in a run that is played (ShowUICounters).
    void Restart();

    // The power-up menu's purchases.
    void OnSlideMenuButtonPressed(SlideMenuPanelButton& sender, const SlideMenuPanelButtonEventArgs& e);

    // The mode picked at set-up (null before it, and once it is gone with the scene).
    const LevelMode* Mode() const { return _mode.get(); }

    // LevelRun: what the mode and the HUD read and do.
    int JumpsCount() const override { return _jumpsCount; }
    Ball* RunBall() const override;
    EndGamePanel* EndPanel() const override;
    bool EndRun() override;
    void ZoomCamera(float size) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnStep() override;
    void OnAfterUpdate() override;

private:
    // Ball events and gestures.
    void OnBallFired();
    void OnBallDamaged();
    void OnBallInPortal();
    void OnBallMonsterKill();
    void OnPanStarted();
    void OnScaled();

    fb::Routine SpawnNewBallRoutine(float secondsDelay);
    void ShowFailure();
    void BuyCheckPoint(int price);
    bool BallHidden() const;
    fb::Camera* MainCamera();
    // The ball's touch area for a camera of that size (the same share of the screen at every zoom).
    void SizeTouchArea(float cameraSize);
    // How many times the level's camera size a screen narrower than the reference shape needs
    // for the same width of the level in view (1 for that shape and any wider one). Zooms are
    // sizes for the reference shape; the camera shows them times this.
    float WidthFit();
    // Applies WidthFit() to the camera when the screen's shape asks for another one.
    void FitCameraToWidth();
    void Refuse();
    // The camera's tour from the portal to the ball (LevelIntro), when the level asks for it.
    void BeginIntro();
    fb::Vec2 ClampToEdges(fb::Vec2 cameraAt) const;

    fb::Ref<Ball> _ball;
    fb::Ref<fb::CircleCollider2D> _ballTouchCollider;
    float _ballTouchColliderBaseRadius = 0;
    fb::Ref<fb::GameObject> _ballObjectInstance;
    fb::Ref<fb::GameObject> _mainCanvasInstance;
    fb::Ref<fb::GameObject> _checkPointObjectInstance;
    fb::Ref<fb::PanGesture> _panGesture;
    fb::Ref<fb::ScaleGesture> _scaleGesture;
    fb::Vec3 _originalScale{1, 1, 1};
    float _levelEdgeLeft = 0;
    float _levelEdgeRight = 0;
    float _levelEdgeTop = 0;
    float _levelEdgeBottom = 0;
    std::vector<fb::Ref<fb::GameObject>> _playerLifeImages;
    fb::Ref<EndGamePanel> _endGameDialog;
    int _jumpsCount = 0;
    fb::Ref<fb::AudioSource> _audioSourceGlobal;
    float _initialPositionX = 0;
    bool _cameraFollow = false;
    bool _runOver = false;
    fb::Ref<fb::Camera> _mainCamera;
    fb::Ref<LevelHud> _hud;
    fb::Ref<LevelIntro> _intro;  // while the tour runs, and the frame it ends
    fb::Ref<LevelMode> _mode;  // from the flags, at set-up; a component of this object
    float _widthFit = 1;       // what the camera's size carries of WidthFit() now
};

}  // namespace game
