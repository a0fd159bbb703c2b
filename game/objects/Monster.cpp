/*
 * Moves a monster back and forth between two turning points and handles its death and return.
 * OnUpdate walks towards _currentNavPoint and swaps it for the other point on arrival. Kill hides
 * or destroys the holder, and Respawn repositions it, restores the monster beneath it and reads
 * the turning points again before showing it. SetNavPoints is shared by creation and respawn, so
 * both begin with a walk towards point A.
 */
#include "game/objects/Monster.h"

#include "game/audio/GlobalSound.h"
#include "game/audio/GlobalSoundPlayer.h"
#include "platform/core/Engine.h"

namespace game {
namespace {

// Distance to the target, in world units, below which it counts as reached.
constexpr float kTurnDistance = 0.5f;

// A marker's position, or `fallback` when the marker is missing.
fb::Vec2 MarkerPosition(const fb::Ref<fb::GameObject>& marker, fb::Vec2 fallback) {
    const fb::GameObject* o = marker.get();
    return o ? o->Position().xy() : fallback;
}

}  // namespace

const fb::TypeInfo& Monster::StaticType() {
    // Respawn is entered under the same string that Invoke and CancelInvoke use, so these names
    // have to change together.
    static const fb::TypeInfo type = fb::TypeInfo::Define<Monster>("Monster")
                                         .Field("ExplosionObject", &Monster::ExplosionObject)
                                         .Field("ExplosionSound", &Monster::ExplosionSound)
                                         .Field("NavPointAObject", &Monster::NavPointAObject)
                                         .Field("NavPointBObject", &Monster::NavPointBObject)
                                         .Field("Speed", &Monster::Speed)
                                         .Field("CanRespawn", &Monster::CanRespawn)
                                         .Field("RespawnDelay", &Monster::RespawnDelay)
                                         .Field("RespawnZoneBounds", &Monster::RespawnZoneBounds)
                                         .Private("_navPointA", &Monster::_navPointA)
                                         .Private("_navPointB", &Monster::_navPointB)
                                         .Private("_currentNavPoint", &Monster::_currentNavPoint)
                                         .Private("_audioSourceGlobal", &Monster::_audioSourceGlobal)
                                         .Private("_spawnLocalPosition", &Monster::_spawnLocalPosition)
                                         .Op("Kill", &Monster::Kill)
                                         .Op("Respawn", &Monster::Respawn);
    return type;
}

// Looked up on each call and not stored, so it follows a change of parent.
fb::GameObject& Monster::Holder() const {
    fb::GameObject* parent = Object().Parent();
    return parent ? *parent : Object();
}

void Monster::OnCreate() {
    _spawnLocalPosition = Object().LocalPosition();
    SetNavPoints();
}

void Monster::OnStart() { _audioSourceGlobal = GlobalSound::InstanceSource(); }

void Monster::OnDestroyed() { CancelInvoke("Respawn"); }

void Monster::SetNavPoints() {
    // A missing marker stands for the monster's own place: it waits there.
    const fb::Vec2 here = Object().Position().xy();
    // The turning points are copied as world positions. Markers that move along with the monster
    // therefore do not shift its targets during the patrol.
    _navPointA = MarkerPosition(NavPointAObject, here);
    _navPointB = MarkerPosition(NavPointBObject, here);
    _currentNavPoint = _navPointA;
    FaceDirection();
}

fb::Vec2 Monster::GetDirection() const { return (_currentNavPoint - Object().Position().xy()).Normalized(); }

// Sets the whole scale, replacing any other scale on the monster object. Purely vertical movement
// gives x = 0 and the unmirrored form.
void Monster::FaceDirection() {
    // The artwork faces -x: a monster heading right is mirrored.
    Object().SetLocalScale(GetDirection().x > 0 ? fb::Vec3{-1, 1, 1} : fb::Vec3{1, 1, 1});
}

void Monster::OnUpdate() {
    fb::GameObject& self = Object();
    const float speed = Speed > 0 ? Speed : 0.0f;  // also catches NaN
    const fb::Vec2 next = fb::MoveTowards(self.Position().xy(), _currentNavPoint, Time().deltaTime * speed);
    // The z coordinate is set to 0 on every update, whatever it was before.
    self.SetPosition({next, 0});
    if (fb::Distance(next, _currentNavPoint) < kTurnDistance) {
        // Exact comparison works because the target is copied from one of these two points. If
        // both are the same place, the swap changes nothing and the monster stays there.
        _currentNavPoint = _currentNavPoint == _navPointA ? _navPointB : _navPointA;
        FaceDirection();
    }
}

void Monster::Kill() {
    // Killed once: hidden (waiting to respawn) or on its way out, it is out of play.
    if (IsDestroyed() || Object().IsDestroyed() || !Object().ActiveInHierarchy()) return;
    GlobalSoundPlayer::PlaySound(_audioSourceGlobal, ExplosionSound);
    // Done before the holder is hidden or destroyed, while the monster is still in place.
    if (ExplosionObject) GetEngine().Instantiate(ExplosionObject, Object().Position(), 0);
    fb::GameObject& holder = Holder();
    if (CanRespawn) {
        holder.SetActive(false);
        Invoke("Respawn", RespawnDelay);
    } else {
        GetEngine().Destroy(&holder);
    }
}

// Needs at least one zone, which Respawn checks first. Extents are half-sizes: centre 10 with
// extent 3 gives an x between 7 and 13.
fb::Vec2 Monster::GenerateRandomRespawnPosition() {
    fb::Random& random = GetEngine().Rand();
    const int zone = random.Range(0, static_cast<int>(RespawnZoneBounds.size()));
    const fb::Box2& box = RespawnZoneBounds[static_cast<size_t>(zone)];
    const float x = random.Range(box.center.x - box.extents.x, box.center.x + box.extents.x);
    const float y = random.Range(box.center.y - box.extents.y, box.center.y + box.extents.y);
    return {x, y};
}

void Monster::Respawn() {
    if (IsDestroyed() || Object().IsDestroyed()) return;
    // When Respawn is called directly while one is still scheduled, the later call would otherwise
    // move the monster a second time.
    CancelInvoke("Respawn");
    fb::GameObject& holder = Holder();
    // Without zones the holder stays where it is.
    if (!RespawnZoneBounds.empty()) {
        const fb::Vec2 p = GenerateRandomRespawnPosition();
        holder.SetPosition({p.x, p.y, holder.Position().z});
    }
    // The patrol has carried the monster away from its place under the holder. A monster that is
    // its own holder is left out, since restoring its old position would undo the move to the
    // zone.
    if (&holder != &Object()) Object().SetLocalPosition(_spawnLocalPosition);
    // Must follow both moves: markers under the holder have moved with it, and a missing marker is
    // replaced by the monster's current position.
    SetNavPoints();
    // Shown last, so that it appears already in place and facing its first target.
    holder.SetActive(true);
}

}  // namespace game
