#pragma once
// A burst of small shapes (breaks, explosions): each particle leaves the object
// with a random speed and direction, falls with `gravity`, shrinks from
// `startSize` to `endSize` and fades over a random lifetime. Particles live in
// world space and in game time (they stand still while paused). Each burst
// draws one number from the engine's random source and seeds its own from it,
// so a run stays reproducible.

#include <cstdint>
#include <vector>

#include "platform/base/Random.h"
#include "platform/render/Renderer.h"

namespace fb {

enum class ParticleShape : int32_t { Circle = 0, Box = 1 };

class ParticleEmitter : public Renderer {
public:
    static const TypeInfo& StaticType();

    ParticleShape shape = ParticleShape::Circle;
    int count = 12;               // particles per burst
    bool emitOnStart = true;
    Vec2 lifetime{0.4f, 0.8f};    // seconds, min and max
    Vec2 speed{2, 5};             // world units per second, min and max
    float angle = 90;             // degrees, the middle of the spread (90: up)
    float spread = 360;           // degrees
    Vec2 gravity{0, -9.81f};
    float startSize = 0.2f;
    float endSize = 0.05f;
    bool fadeOut = true;
    bool destroyWhenDone = false;  // destroy the object once a burst has died out

    // A burst of `count` particles from the object's position.
    void Emit();
    void EmitCount(int n);
    int AliveCount() const { return static_cast<int>(particles_.size()); }

    Box2 Bounds() const override;
    void Draw(const RenderView& view) override;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, life = 1, rotation = 0;
    };
    std::vector<Particle> particles_;
    int _bursts = 0;
    int _alive = 0;
};

}  // namespace fb
