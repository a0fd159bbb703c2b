#pragma once
// A monster: a hazard (its object also carries a Dangerous) that patrols between two
// turning points, mirrored to face the way it goes, and that a powered-up ball kills.
//
// It is built from a holder object and, under it, the monster object with this
// component, its collider and its looks; the turning-point markers usually sit under
// the holder too, so that they travel with it. Movement and facing act on the monster
// object, killing and respawning on the holder. A monster without a parent is its own
// holder.
//
// Kill takes the monster out of play at once (the holder is hidden or destroyed), so
// the ball's further contacts in the same step find it gone; it kills once. With
// CanRespawn the holder comes back after RespawnDelay seconds at a random point of a
// random zone (or where it was, without zones), the monster at its own place under it.

#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace game {

class Monster : public fb::Component {
public:
    static const fb::TypeInfo& StaticType();

    fb::TemplateRef ExplosionObject;
    fb::ClipRef ExplosionSound;
    fb::Ref<fb::GameObject> NavPointAObject;
    fb::Ref<fb::GameObject> NavPointBObject;
    float Speed = 1;  // world units per second; below 0 counts as 0
    bool CanRespawn = false;
    float RespawnDelay = 1;
    std::vector<fb::Box2> RespawnZoneBounds;

    // The death effect and sound, then the holder hidden (and Respawn scheduled) or
    // destroyed. Does nothing while the monster is out of play.
    void Kill();
    // The holder at a random point of a random zone, the turning points read again,
    // the holder shown. Replaces a scheduled Respawn.
    void Respawn();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void SetNavPoints();
    void FaceDirection();
    fb::Vec2 GetDirection() const;
    fb::Vec2 GenerateRandomRespawnPosition();
    fb::GameObject& Holder() const;

    fb::Vec2 _navPointA;
    fb::Vec2 _navPointB;
    fb::Vec2 _currentNavPoint;
    fb::Ref<fb::AudioSource> _audioSourceGlobal;
    // The monster's place under its holder when it was created, restored on respawn.
    fb::Vec3 _spawnLocalPosition;
};

}  // namespace game
