/*
 * Runs a level frame by frame through the script player and turns what happens to the ball into
 * plain results. Start loads the scene; after that Play and Frame advance it, and both go through
 * Watch, which hooks the ball's events once it exists. The events set flags that stay set until
 * ResetEvents, so Try and PlaySteps clear them first. Try performs one launch, records the ball on
 * each frame after the lift, and afterwards reads that record for later launch points and
 * purchases. PlaySteps repeats a list of launches, aiming each afresh.
 */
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
// A quarter of a second in a row, slow and grounded, before the ball counts as resting.
constexpr int kStillFrames = 15;
constexpr float kSlowSpeed = 0.5f;      // slower than this, the resting place stands for the launch point

// What a try sees of the ball on every frame after the lift, for its launch points.
struct Seen {
    fb::Vec2 at, velocity;
    bool grounded = false, shown = false;
    int currency = 0, ballState = 0, lives = 0;
    uint64_t world = 0;
    int progress = 0;
};

// The launch points of a try: moments from which a drag at `pace` would launch again,
// the earliest first (a second launch while the first still carries the ball adds to
// its speed), then landings (the finger held down through a hop), then further on.
class LaunchPoints {
public:
    // Keeps references to the record and the pace, so both must outlive this object; the picks are
    // returned by value.
    LaunchPoints(const std::vector<Seen>& seen, const Pace& pace, int firstTouch)
        : seen_(seen), pace_(pace), firstTouch_(firstTouch) {}

    // The moments `m` (frames after the lift; the touch comes on frame m + 1), with how
    // much longer than the pace's drag the finger stays down.
    std::vector<std::pair<int, int>> Pick(size_t most) const {
        std::vector<std::pair<int, int>> picked;
        // Drops exact repeats and whatever comes after `most` picks, so the order of the calls
        // below is the order of preference.
        auto add = [&](int m, int hold) {
            if (picked.size() >= most) return;
            for (const auto& [pm, ph] : picked) {
                if (pm == m && ph == hold) return;
            }
            picked.emplace_back(m, hold);
        };
        const int last = static_cast<int>(seen_.size()) - 1;
        int first = -1;
        // `m` is the frame before the touch. At the human pace with `firstTouch_` 7, the first
        // candidate is m = 6: touch on 7, aim on 8, lift on 25, so the record must reach frame 25.
        for (int m = firstTouch_ - 1; m + 1 + pace_.dragFrames <= last && first < 0; ++m) {
            if (Launches(m, 0)) first = m;
        }
        if (first >= 0) add(first, 0);
        // Lifts on a landing after a hop, the finger down since the last grounded moment.
        int landings = 0;
        // `r` is the landing frame the lift should fall on, no earlier than the first possible
        // lift. Two frames off the ground before it are asked for, so a contact that flickers for
        // one frame is no landing; the floor of 2 keeps `r - 2` inside the record.
        for (int r = std::max(2, firstTouch_ + pace_.dragFrames); r <= last && landings < 3; ++r) {
            if (!Grounded(r) || Grounded(r - 1) || Grounded(r - 2) || !Fast(r)) continue;
            // Walks back to the latest touch whose aim frame is grounded, which keeps the hold
            // shortest. At the human pace, with a landing on 60 and the ball last grounded on 30,
            // m is 28 and the hold 13: touch on 29, aim on 30, lift on 29 + 18 + 13 = 60.
            for (int m = r - 1 - pace_.dragFrames; m >= firstTouch_ - 1; --m) {
                if (Grounded(m + 2) && Shown(m + 1, r)) {
                    add(m, r - 1 - pace_.dragFrames - m);
                    ++landings;
                    break;
                }
            }
        }
        // The later points are measured from the first one, so without it only landings remain.
        if (first < 0) return picked;
        // Close together at first, then wider. Each offset accepts the first of three frames that
        // works: with first = 6, offset 2 tries 8, 9 and 10. Neighbouring offsets can meet on one
        // frame, which `add` drops.
        for (int offset : {2, 4, 7, 10, 14, 20, 28}) {
            for (int m = first + offset; m < first + offset + 3; ++m) {
                if (Launches(m, 0)) {
                    add(m, 0);
                    break;
                }
            }
        }
        // Then every half second, until the record ends or the picks are full.
        for (int m = first + 45; m + 1 + pace_.dragFrames <= last; m += 30) {
            if (Launches(m, 0)) add(m, 0);
        }
        return picked;
    }

private:
    // Frame 0 is only a placeholder and frames past the end are unknown, so neither counts as
    // grounded.
    bool Grounded(int f) const { return f >= 1 && f < static_cast<int>(seen_.size()) && seen_[f].grounded && seen_[f].shown; }
    // Has no range check of its own: callers test the frame's range first.
    bool Fast(int f) const { return seen_[f].velocity.Length() > kSlowSpeed; }
    bool Shown(int from, int to) const {
        for (int f = from; f <= to; ++f) {
            if (f < 1 || f >= static_cast<int>(seen_.size()) || !seen_[f].shown) return false;
        }
        return true;
    }
    // A drag touching on frame m + 1: the aim starts on the next frame, the lift comes
    // `dragFrames + hold` after the touch; both need a grounded ball, and a still one
    // is left to the resting place.
    bool Launches(int m, int hold) const {
        const int lift = m + 1 + pace_.dragFrames + hold;
        return lift < static_cast<int>(seen_.size()) && Grounded(m + 2) && Grounded(lift) && Shown(m + 1, lift) && Fast(lift);
    }

    const std::vector<Seen>& seen_;
    const Pace& pace_;
    int firstTouch_;  // the earliest frame a touch may come on
};

}  // namespace

// Needs a loaded scene. It first gathers which of fire, spike and electric something in the level
// reacts to, then marks the purchases that give those states. Entry 0, no purchase, keeps its
// default of true.
LevelFacts LevelFacts::Of(fb::Engine& engine) {
    LevelFacts facts;
    using D = game::Dangerous::DangerousTypes;
    using B = game::Breakable::BreakableTypes;
    bool fire = false, spike = false, electric = false;
    for (game::Dangerous* d : engine.FindComponents<game::Dangerous>()) {
        fire = fire || d->Type == D::Fire || d->Type == D::Monster;
        electric = electric || d->Type == D::Electric || d->Type == D::Monster;
        spike = spike || d->Type == D::Monster;
    }
    for (game::Breakable* b : engine.FindComponents<game::Breakable>()) {
        // Any breakable makes spike useful; a wooden box makes fire useful as well.
        spike = true;
        fire = fire || b->Type == B::WoodenBox;
    }
    if (!engine.FindComponents<game::Monster>().empty()) fire = spike = electric = true;
    for (game::DoorTrigger* t : engine.FindComponents<game::DoorTrigger>()) {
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
    for (game::Rotation2D* r : engine.FindComponents<game::Rotation2D>()) {
        // One collider that is not a trigger, on the object or below it, is enough to make it
        // solid.
        bool solid = false;
        for (fb::Collider2D* c : r->Object().GetComponentsInChildren<fb::Collider2D>(true)) solid = solid || !c->isTrigger.Get();
        facts.turning = facts.turning || (solid && r->Speed != 0);
    }
    return facts;
}

// Keeps references to both arguments, which must outlive this object.
LevelPlay::LevelPlay(const Setup& setup, const DistanceMap& map) : setup_(setup), map_(map) {}

// Defined here because the header only declares fb::Engine, and the unique_ptr needs the whole
// type to delete it.
LevelPlay::~LevelPlay() = default;

bool LevelPlay::BallShown() const { return ball_ && ball_->Object().ActiveInHierarchy(); }

// Deletes everything under `data` first, so the folder must belong to this run alone. The game's
// data is loaded before the engine is made and the scene read. On a failed load the lists for
// `World` stay empty.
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
    if (!engine_->LoadSceneNow(setup_.level)) return false;
    SwitchOffInert();
    for (game::DoorTrigger* t : engine_->FindComponents<game::DoorTrigger>(true)) doors_.push_back(t->Self<game::DoorTrigger>());
    for (game::Breakable* b : engine_->FindComponents<game::Breakable>(true)) blocks_.push_back(b->Object().Self());
    for (game::Monster* m : engine_->FindComponents<game::Monster>(true)) monsters_.push_back(m->Object().Self());
    return true;
}

// A name that matches nothing is passed over without a message.
void LevelPlay::SwitchOffInert() {
    for (const std::string& name : setup_.inert) {
        // A path names one object; a name every object that bears it (a pair of rings alike).
        const bool path = name.find('/') != std::string::npos;
        for (fb::GameObject* o : engine_->Objects()) {
            if (path ? o->Path() == name : o->Name() == name) o->SetActive(false);
        }
    }
}

// Commands are fed before each frame, and the end of the script is noticed without running another
// one. Input queued by a last line, such as the `up 0` of DragLines, therefore takes effect only
// on the next frame, whoever runs it.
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
    // After the frame, since the ball may first appear during it.
    Watch();
}

float LevelPlay::Speed() const { return Velocity().Length(); }

fb::Vec2 LevelPlay::Velocity() const {
    fb::RigidBody2D* body = ball_ ? ball_->GetComponent<fb::RigidBody2D>() : nullptr;
    return body ? body->Velocity() : fb::Vec2{};
}

fb::Vec2 LevelPlay::Position() const { return ball_ ? ball_->Object().Position().xy() : fb::Vec2{}; }

// Zero when there is no main camera or no ball yet, as the other readers give without a ball.
fb::Vec2 LevelPlay::Screen() const {
    fb::Camera* camera = fb::Camera::Main(*engine_);
    return camera && ball_ ? camera->WorldToScreen(ball_->Object().Position()) : fb::Vec2{};
}

Place LevelPlay::PlaceNow(int frames) const {
    Place p;
    p.frames = frames;
    const fb::Vec2 at = Position(), v = Velocity();
    p.x = at.x;
    p.y = at.y;
    p.vx = v.x;
    p.vy = v.y;
    p.speed = v.Length();
    p.distance = map_.At(*engine_, at);
    p.reach = map_.Reach(*engine_, at, v);
    p.push = map_.Push(at, v);
    p.currency = GameGlobals::PlayerData.MainCurrency;
    p.ballState = ball_ ? static_cast<int>(ball_->BallState()) : 0;
    p.lives = Lives();
    World(p.world, p.progress);
    return p;
}

// The hash tells level states apart, while `progress` ranks them. Two doors opened with three
// blocks and one monster left give 2 - 3 - 1 = -2, and breaking a block raises it to -1. The hash
// depends on list order and object ids, so it compares only between plays where both agree.
void LevelPlay::World(uint64_t& world, int& progress) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    int opened = 0;
    for (const fb::Ref<game::DoorTrigger>& ref : doors_) {
        const game::DoorTrigger* t = ref.get();
        const bool active = t && t->State == game::DoorTrigger::TriggerStates::Active;
        // Each door adds a value whether open or not, so its place in the list tells which door it
        // is. A door that is gone counts as not opened.
        mix(active ? 1 : 2);
        opened += active;
    }
    auto left = [&mix](const std::vector<fb::Ref<fb::GameObject>>& objects) {
        int count = 0;
        for (const fb::Ref<fb::GameObject>& ref : objects) {
            const fb::GameObject* o = ref.get();
            if (o && !o->IsDestroyed() && o->ActiveInHierarchy()) {
                ++count;
                mix(o->Id());
            }
        }
        return count;
    };
    const int blocks = left(blocks_);
    // Marks where blocks end and monsters begin, so the same ids split differently between the
    // lists do not feed the hash alike.
    mix(0xb10c);
    const int monsters = left(monsters_);
    world = h;
    progress = opened - blocks - monsters;
}

// Without a manager this is 0, which `Try` takes as the last life lost once the ball is damaged.
int LevelPlay::Lives() const {
    game::MainManager* manager = engine_->FindComponent<game::MainManager>(true);
    return manager ? manager->PlayerLives : 0;
}

void LevelPlay::Watch() {
    // The ball is looked up until found and then kept, so each handler is added once and an event
    // is not handled twice.
    if (ball_) return;
    ball_ = engine_->FindComponent<game::Ball>(true);
    if (!ball_) return;
    ball_->BallInPortal.Add([this](game::Ball&, const fb::EventArgs&) { portal_ = true; });
    ball_->BallDamaged.Add([this](game::Ball&, const fb::EventArgs&) { damaged_ = true; });
    ball_->BallFired.Add([this](game::Ball&, const fb::EventArgs&) { fired_ = true; });
}

namespace {

// The drag's pixels for `action` from the ball's place on screen now.
void AimFrom(LevelPlay& level, const Action& action, int& sx, int& sy, int& ex, int& ey) {
    const fb::Vec2 screen = level.Screen();
    // The finger pulls away from the launch direction. From (400, 300), power 10 is 180 pixels:
    // angle 0 ends at (220, 300), angle 90 at (400, 120). The end is worked out from the rounded
    // start, so a fraction of a pixel in the ball's place does not change the pull.
    sx = static_cast<int>(std::lround(screen.x));
    sy = static_cast<int>(std::lround(screen.y));
    const double a = action.angle * M_PI / 180.0;
    const double length = action.power * kPixelsPerPower;
    ex = static_cast<int>(std::lround(sx - std::cos(a) * length));
    ey = static_cast<int>(std::lround(sy - std::sin(a) * length));
}

std::string InFlightClick(int buy) { return std::string("click ") + kPurchases[buy].button + "\n"; }

}  // namespace

// Plays delay, purchase and drag, then follows the ball. A return before the launch is confirmed
// leaves `launched` false, so the caller can tell a try that never left from one that went badly.
Outcome Try(LevelPlay& level, const Action& action, const Pace& pace, bool checkpointBefore) {
    Outcome o;
    level.ResetEvents();
    if (action.delayFrames > 0 && !level.Play(WaitLine(action.delayFrames))) return o;
    // Read after the delay but before the purchase: what this purse could already pay for is not
    // reported below as newly affordable.
    const int purseBefore = GameGlobals::PlayerData.MainCurrency;
    if (action.buy != 0 && !level.Play(BuyLines(action.buy, pace))) return o;
    if (!level.BallShown()) return o;
    // Aimed only now, because a rolling ball moves on during the delay and the purchase's gap.
    AimFrom(level, action, o.sx, o.sy, o.ex, o.ey);
    if (!level.Play(DragLines(o.sx, o.sy, o.ex, o.ey, action.holdFrames, pace))) return o;
    o.checkpoint = checkpointBefore || action.buy == kCheckpointPurchase;

    // Frame 0 stands for the moment of the lift; the lift itself is frame 1.
    std::vector<Seen> seen(1);
    seen.reserve(kRestCapFrames + kRespawnCapFrames + 8);
    // Adds one entry per frame, so an entry's index is its frame number after the lift. The ball
    // can be read without a null check because BallShown held before the drag.
    auto look = [&] {
        Seen s;
        s.shown = level.BallShown();
        s.at = level.Position();
        s.velocity = level.Velocity();
        s.grounded = s.shown && level.Ball()->IsGrounded();
        s.currency = GameGlobals::PlayerData.MainCurrency;
        s.ballState = static_cast<int>(level.Ball()->BallState());
        s.lives = level.Lives();
        level.World(s.world, s.progress);
        seen.push_back(s);
    };
    auto frame = [&] {
        level.Frame();
        look();
    };
    // Runs the lift that DragLines left queued; only then can the ball have fired.
    frame();
    o.launched = level.Fired();
    if (!o.launched) return o;
    // The next touch or click keeps the player's gap after this lift (or the purchase's click).
    int firstTouch = 1 + pace.gapFrames;
    bool boughtInFlight = false;

    int still = 0;
    bool sawDamage = false;
    o.closest = level.Map().Euclid(level.Position());
    // Ends at the portal, at rest, at the frame cap, or when the ball is lost for good.
    while (!level.Portal()) {
        const int frames = static_cast<int>(seen.size()) - 1;
        // The damage flag stays set for the whole try, so `sawDamage` makes this branch run once.
        if (level.Damaged() && !sawDamage) {
            sawDamage = true;
            if (level.Lives() <= 0) {
                o.dead = true;
                return o;
            }
            // Back at the spawn spot (or the checkpoint) after 2 s.
            for (int k = 0; k < kRespawnCapFrames && !level.BallShown(); ++k) frame();
            if (!level.BallShown()) {
                o.dead = true;
                return o;
            }
            still = 0;
            continue;
        }
        // A ball that came back gets the respawn time on top: 780 frames instead of 600.
        if (frames >= kRestCapFrames + (sawDamage ? kRespawnCapFrames : 0)) break;
        // With `buyAtFrame` 10 this holds once 9 frames are recorded: the click touches on 10 and
        // lifts on 11, and at the human pace the next touch may come on 17. `look` records the
        // click's frames too, which keeps the indices true.
        if (action.buyInFlight > 0 && !boughtInFlight && frames + 1 == action.buyAtFrame) {
            boughtInFlight = o.boughtInFlight = true;
            if (!level.Play(InFlightClick(action.buyInFlight), look)) return o;
            firstTouch = action.buyAtFrame + 1 + pace.gapFrames;
        } else {
            frame();
        }
        // The flag cannot show a second hit, so a ball hidden again after its return stands for
        // one.
        if (level.Damaged() && sawDamage && !level.BallShown()) {
            o.dead = true;  // a second loss in one launch: not worth a state
            return o;
        }
        if (!level.BallShown()) continue;
        o.closest = std::min(o.closest, level.Map().Euclid(level.Position()));
        const float speed = level.Speed();
        const bool grounded = level.Ball()->IsGrounded();
        // Being slow is not enough: a ball at the top of its flight is slow too, so it must also
        // be grounded, and one frame that fails starts the count again.
        still = speed < 0.1f && grounded ? still + 1 : 0;
        if (still >= kStillFrames) break;
    }
    const int frames = static_cast<int>(seen.size()) - 1;
    o.completed = level.Portal();
    o.damaged = sawDamage;
    o.resting = still >= kStillFrames;
    o.end = level.PlaceNow(frames);
    // Nothing follows a finished level, so purchases and launch points are left out.
    if (o.completed) return o;

    // Purchases the coins picked up on the way pay for, at the first moment they do.
    for (int b = 1; b < kPurchaseCount; ++b) {
        const int price = GameGlobals::GetSlideMenuPrice(kPurchases[b].type);
        // Passes over the checkpoint, which gives no state, whatever was affordable from the
        // start, and tries that already had a purchase in flight.
        if (!kPurchases[b].powerUp->state || purseBefore >= price || action.buyInFlight) continue;
        for (int f = 1 + pace.gapFrames; f <= frames; ++f) {
            // The coins must be in the purse on the frame before the click, with no other state
            // active. If a price of 30 is first met on frame 41, the answer is 42.
            const Seen& before = seen[static_cast<size_t>(f - 1)];
            if (before.shown && before.currency >= price && before.ballState == 0) {
                o.affordableAt[b] = f;
                break;
            }
        }
    }
    // Launch points on the way, where the place and the level are as at the lift.
    for (const auto& [m, hold] : LaunchPoints(seen, pace, firstTouch).Pick(kMaxSamples)) {
        // Purse, state and lives come from the frame before the touch, when the next action
        // begins; place, speed and world come from the lift, where the ball would leave.
        const Seen& touch = seen[static_cast<size_t>(m)];
        const Seen& lift = seen[static_cast<size_t>(m + 1 + pace.dragFrames + hold)];
        Place& p = o.sample[o.samples++];
        p.frames = m;
        p.holdFrames = hold;
        p.x = lift.at.x;
        p.y = lift.at.y;
        p.vx = lift.velocity.x;
        p.vy = lift.velocity.y;
        p.speed = lift.velocity.Length();
        p.distance = level.Map().At(level.Engine(), lift.at);
        p.reach = level.Map().Reach(level.Engine(), lift.at, lift.velocity);
        p.push = level.Map().Push(lift.at, lift.velocity);
        p.currency = touch.currency;
        p.ballState = touch.ballState;
        p.lives = touch.lives;
        p.world = lift.world;
        p.progress = lift.progress;
    }
    return o;
}

// Follows the same order and waits as ScriptOf, but takes the drag's pixels from the ball's
// present place instead of those stored in the step.
bool PlaySteps(LevelPlay& level, const std::vector<Step>& steps, const Pace& pace) {
    level.ResetEvents();
    for (const Step& step : steps) {
        const Action& a = step.action;
        if (!level.Play(WaitLine(a.delayFrames) + BuyLines(a.buy, pace))) return false;
        if (level.Portal()) return true;
        if (a.power <= 0) {
            // A play cut short still counts as a success if the portal was reached first.
            if (!level.Play(WaitLine(step.waitFrames))) return level.Portal();
            continue;
        }
        if (!level.BallShown()) return false;
        int sx, sy, ex, ey;
        AimFrom(level, a, sx, sy, ex, ey);
        std::string rest = DragLines(sx, sy, ex, ey, a.holdFrames, pace);
        int waited = 0;
        if (a.buyInFlight > 0) {
            rest += WaitLine(a.buyAtFrame - 1) + InFlightClick(a.buyInFlight);
            // The wait counts from the lift, so the frames up to the click's own lift come off it:
            // with `buyAtFrame` 10 and a wait of 40, 9 frames, 2 for the click and 29 more make
            // 40.
            waited = a.buyAtFrame + 1;
        }
        if (!level.Play(rest + WaitLine(step.waitFrames - waited))) return level.Portal();
        if (level.Portal()) return true;
    }
    return level.Portal();
}

}  // namespace solver
