#include "tools/solver/LevelPlay.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "game/ball/Ball.h"
#include "game/globals/GameGlobals.h"
#include "game/level/MainManager.h"
#include "game/level/SlideMenuPanel.h"
#include "game/main/GameModules.h"
#include "game/objects/Breakable.h"
#include "game/objects/Dangerous.h"
#include "game/objects/DoorTrigger.h"
#include "game/objects/Monster.h"
#include "game/objects/Rotation2D.h"
#include "platform/app/Script.h"
#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/data/JsonSceneLoader.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/RigidBody2D.h"
#include "platform/ui/UiTree.h"

namespace solver {

using game::GameGlobals;

namespace {

constexpr int kRestCapFrames = 600;     // a launch's outcome is judged after at most 10 s
constexpr int kRespawnCapFrames = 180;  // a damaged ball is back after 2 s
constexpr int kStillFrames = 15;
constexpr int kSampleEvery = 30;        // launch points while the ball still rolls, every 0.5 s

}  // namespace

LevelFacts LevelFacts::Of(fb::Engine& engine) {
    LevelFacts facts;
    using D = game::Dangerous::DangerousTypes;
    using B = game::Breakable::BreakableTypes;
    bool fire = false, spike = false, electric = false;
    for (game::Dangerous* d : engine.FindComponents<game::Dangerous>(true)) {
        fire = fire || d->Type == D::Fire || d->Type == D::Monster;
        electric = electric || d->Type == D::Electric || d->Type == D::Monster;
        spike = spike || d->Type == D::Monster;
    }
    for (game::Breakable* b : engine.FindComponents<game::Breakable>(true)) {
        spike = true;
        fire = fire || b->Type == B::WoodenBox;
    }
    if (!engine.FindComponents<game::Monster>(true).empty()) fire = spike = electric = true;
    for (game::DoorTrigger* t : engine.FindComponents<game::DoorTrigger>(true)) {
        electric = electric || t->Type == game::DoorTrigger::TriggerTypes::Battery;
    }
    for (int b = 1; b < kPurchaseCount; ++b) {
        const auto& state = kPurchases[b].powerUp->state;
        // A checkpoint is always useful: where a later loss brings the ball back.
        facts.useful[b] = !state || (*state == game::BallStateTypes::Fire && fire) ||
                          (*state == game::BallStateTypes::Spike && spike) ||
                          (*state == game::BallStateTypes::Electric && electric);
    }
    for (game::SlideMenuPanel* menu : engine.FindComponents<game::SlideMenuPanel>()) {
        facts.menuOutOfView = facts.menuOutOfView || !menu->IsOnScreen();
    }
    // Turning things (blades, platforms), not a swirl drawn on a teleport point.
    for (game::Rotation2D* r : engine.FindComponents<game::Rotation2D>(true)) {
        bool solid = false;
        for (fb::Collider2D* c : r->Object().GetComponentsInChildren<fb::Collider2D>(true)) solid = solid || !c->isTrigger.Get();
        facts.turning = facts.turning || (solid && r->Speed != 0);
    }
    return facts;
}

LevelPlay::LevelPlay(const Setup& setup, const DistanceMap& map) : setup_(setup), map_(map) {}

LevelPlay::~LevelPlay() = default;

bool LevelPlay::BallShown() const { return ball_ && ball_->Object().ActiveInHierarchy(); }

bool LevelPlay::Start(const std::filesystem::path& data) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    GameGlobals::Initialise(data.string());
    GameGlobals::LoadAllData();
    fb::EngineConfig config;
    config.loader = fb::JsonSceneLoader::Factory();
    config.contentDir = setup_.content;
    config.dataDir = data.string();
    config.seed = 1;
    engine_ = std::make_unique<fb::Engine>(config);
    game::InstallGameSystems(*engine_, fb::AudioBackendKind::Null);
    return engine_->LoadSceneNow(setup_.level);
}

bool LevelPlay::Play(const std::string& text, const std::function<void()>& afterFrame) {
    fb::Script script;
    std::string error;
    if (!fb::Script::Parse(text, setup_.level, script, error)) {
        std::cerr << error << "\n";
        return false;
    }
    fb::RunnerServices services;
    services.findUi = fb::FindUiElementCenter;
    fb::ScriptPlayer player(std::move(script), services);
    for (;;) {
        const auto status = player.BeforeFrame(*engine_);
        if (status == fb::ScriptPlayer::Status::Finished) return true;
        if (status != fb::ScriptPlayer::Status::RunFrame) return false;
        Frame();
        if (afterFrame) afterFrame();
    }
}

void LevelPlay::Frame() {
    engine_->Frame(kFrame);
    Watch();
}

float LevelPlay::Speed() const {
    fb::RigidBody2D* body = ball_ ? ball_->GetComponent<fb::RigidBody2D>() : nullptr;
    return body ? body->Velocity().Length() : 0.0f;
}

fb::Vec2 LevelPlay::Position() const { return ball_ ? ball_->Object().Position().xy() : fb::Vec2{}; }

fb::Vec2 LevelPlay::Screen() const {
    fb::Camera* camera = fb::Camera::Main(*engine_);
    return camera && ball_ ? camera->WorldToScreen(ball_->Object().Position()) : fb::Vec2{};
}

Place LevelPlay::PlaceNow(int frames) const {
    Place p;
    p.frames = frames;
    const fb::Vec2 at = Position();
    p.x = at.x;
    p.y = at.y;
    p.speed = Speed();
    p.distance = map_.At(*engine_, at);
    p.currency = GameGlobals::PlayerData.MainCurrency;
    p.ballState = ball_ ? static_cast<int>(ball_->BallState()) : 0;
    World(p.world, p.progress);
    return p;
}

void LevelPlay::World(uint64_t& world, int& progress) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    int opened = 0;
    for (game::DoorTrigger* t : engine_->FindComponents<game::DoorTrigger>(true)) {
        const bool active = t->State == game::DoorTrigger::TriggerStates::Active;
        mix(active ? 1 : 2);
        opened += active;
    }
    int blocks = 0;
    for (game::Breakable* b : engine_->FindComponents<game::Breakable>(true)) {
        if (!b->IsDestroyed() && !b->Object().IsDestroyed() && b->Object().ActiveInHierarchy()) {
            ++blocks;
            mix(b->Object().Id());
        }
    }
    mix(0xb10c);
    int monsters = 0;
    for (game::Monster* m : engine_->FindComponents<game::Monster>(true)) {
        if (!m->IsDestroyed() && !m->Object().IsDestroyed() && m->Object().ActiveInHierarchy()) {
            ++monsters;
            mix(m->Object().Id());
        }
    }
    world = h;
    progress = opened - blocks - monsters;
}

int LevelPlay::Lives() const {
    game::MainManager* manager = engine_->FindComponent<game::MainManager>(true);
    return manager ? manager->PlayerLives : 0;
}

void LevelPlay::Watch() {
    if (ball_) return;
    ball_ = engine_->FindComponent<game::Ball>(true);
    if (!ball_) return;
    ball_->BallInPortal.Add([this](game::Ball&, const fb::EventArgs&) { portal_ = true; });
    ball_->BallDamaged.Add([this](game::Ball&, const fb::EventArgs&) { damaged_ = true; });
    ball_->BallFired.Add([this](game::Ball&, const fb::EventArgs&) { fired_ = true; });
}

Outcome Try(LevelPlay& level, const Action& action, bool checkpointBefore) {
    Outcome o;
    level.ResetEvents();
    if (action.delayFrames > 0 && !level.Play(WaitLine(action.delayFrames))) return o;
    if (action.buy != 0 && !level.Play(BuyLines(action.buy))) return o;
    if (!level.BallShown()) return o;
    const fb::Vec2 screen = level.Screen();
    o.sx = static_cast<int>(std::lround(screen.x));
    o.sy = static_cast<int>(std::lround(screen.y));
    const double a = action.angle * M_PI / 180.0;
    const double length = action.power * kPixelsPerPower;
    o.ex = static_cast<int>(std::lround(o.sx - std::cos(a) * length));
    o.ey = static_cast<int>(std::lround(o.sy - std::sin(a) * length));
    if (!level.Play(DragLine(o.sx, o.sy, o.ex, o.ey))) return o;
    o.launched = level.Fired();
    if (!o.launched) return o;
    o.checkpoint = checkpointBefore || action.buy == kCheckpointPurchase;

    int frames = 0, still = 0;
    bool sawDamage = false;
    o.closest = level.Map().Euclid(level.Position());
    while (!level.Portal()) {
        if (level.Damaged() && !sawDamage) {
            sawDamage = true;
            if (level.Lives() <= 0) {
                o.dead = true;
                return o;
            }
            // Back at the spawn spot (or the checkpoint) after 2 s.
            for (int k = 0; k < kRespawnCapFrames && !level.BallShown(); ++k, ++frames) level.Frame();
            if (!level.BallShown()) {
                o.dead = true;
                return o;
            }
            still = 0;
            o.samples = 0;
        }
        if (frames >= kRestCapFrames + (sawDamage ? kRespawnCapFrames : 0)) break;
        level.Frame();
        ++frames;
        if (level.Damaged() && sawDamage && !level.BallShown()) {
            o.dead = true;  // a second loss in one launch: not worth a state
            return o;
        }
        if (!level.BallShown()) continue;
        o.closest = std::min(o.closest, level.Map().Euclid(level.Position()));
        const float speed = level.Speed();
        const bool grounded = level.Ball()->IsGrounded();
        still = speed < 0.1f && grounded ? still + 1 : 0;
        if (still >= kStillFrames) break;
        if (frames % kSampleEvery == 0 && grounded && speed > 0.5f && o.samples < kMaxSamples) {
            o.sample[o.samples++] = level.PlaceNow(frames);
        }
    }
    o.completed = level.Portal();
    o.damaged = sawDamage;
    o.resting = still >= kStillFrames;
    o.end = level.PlaceNow(frames);
    o.currency = o.end.currency;
    o.ballState = o.end.ballState;
    o.world = o.end.world;
    o.progress = o.end.progress;
    o.lives = level.Lives();
    return o;
}

}  // namespace solver
