/*
 * Simulates and draws short-lived particles. A burst appends to the particles already in flight;
 * each update moves them, ages them and drops the expired ones, and drawing derives size and fade
 * from age over lifetime. Positions are held in world space, so moving the object affects later
 * bursts but not particles already released. The private alive count is refreshed after a burst
 * and after each step that ran.
 */
#include "platform/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/render/Outlines.h"

namespace fb {

const TypeInfo& ParticleEmitter::StaticType() {
    static const TypeInfo type = [] {
        auto b = TypeInfo::Define<ParticleEmitter>("ParticleEmitter");
        AddRendererFields(b)
            .Enum("shape", &ParticleEmitter::shape, "ParticleShapes", {{"Circle", 0}, {"Box", 1}})
            .Field("count", &ParticleEmitter::count)
            .Field("emitOnStart", &ParticleEmitter::emitOnStart)
            .Field("lifetime", &ParticleEmitter::lifetime)
            .Field("speed", &ParticleEmitter::speed)
            .Field("angle", &ParticleEmitter::angle)
            .Field("spread", &ParticleEmitter::spread)
            .Field("gravity", &ParticleEmitter::gravity)
            .Field("startSize", &ParticleEmitter::startSize)
            .Field("endSize", &ParticleEmitter::endSize)
            .Field("fadeOut", &ParticleEmitter::fadeOut)
            .Field("destroyWhenDone", &ParticleEmitter::destroyWhenDone)
            .Private("_bursts", &ParticleEmitter::_bursts)
            .Private("_alive", &ParticleEmitter::_alive)
            .Op("Emit", &ParticleEmitter::Emit);
        return TypeInfo(b);
    }();
    return type;
}

void ParticleEmitter::OnStart() {
    if (emitOnStart) Emit();
}

void ParticleEmitter::Emit() { EmitCount(count); }

void ParticleEmitter::EmitCount(int n) {
    // Returning before the draw below means an empty burst does not shift the engine's random
    // sequence.
    if (n <= 0) return;
    Random rng(GetEngine().Rand().NextU32());
    Vec2 origin = Object().Position().xy();
    for (int i = 0; i < n; ++i) {
        Particle p;
        // The spread is centred on the angle: 90 with a spread of 40 gives 70 to 110 degrees.
        float a = DegToRad(angle + rng.Range(-0.5f, 0.5f) * spread);
        float v = rng.Range(std::min(speed.x, speed.y), std::max(speed.x, speed.y));
        p.position = origin;
        p.velocity = Vec2{std::cos(a), std::sin(a)} * v;
        // The floor keeps the age / life division in Draw away from zero. Ordering the two bounds
        // first lets them be given either way round.
        p.life = std::max(0.01f, rng.Range(std::min(lifetime.x, lifetime.y), std::max(lifetime.x, lifetime.y)));
        p.rotation = rng.Range(0.0f, 90.0f);
        particles_.push_back(p);
    }
    ++_bursts;
    _alive = AliveCount();
}

void ParticleEmitter::OnUpdate() {
    float dt = Time().deltaTime;
    // Leaving early when empty also means that destroyWhenDone acts on the step in which the last
    // particle dies, not while an emitter is still waiting for its first burst.
    if (dt <= 0 || particles_.empty()) return;
    for (Particle& p : particles_) {
        // Velocity changes before position, so the new speed already counts: from rest, gravity
        // -10 over 0.1 s gives speed -1 and a move of -0.1.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    _alive = AliveCount();
    if (particles_.empty() && destroyWhenDone) GetEngine().Destroy(&Object());
}

Box2 ParticleEmitter::Bounds() const {
    if (particles_.empty()) return {Object().Position().xy(), {}};
    std::vector<Vec2> pts;
    pts.reserve(particles_.size());
    for (const Particle& p : particles_) pts.push_back(p.position);
    // The full size is more than enough padding, as a turned box reaches about 0.71 of its size
    // from its centre.
    return BoxAround(pts, std::max(startSize, endSize));
}

void ParticleEmitter::Draw(const RenderView& view) {
    static std::vector<Vec2> outline;
    for (const Particle& p : particles_) {
        float t = Clamp01(p.age / p.life);
        float half = Lerp(startSize, endSize, t) * 0.5f * view.pixelsPerUnit;
        if (half <= 0.05f) continue;
        Color c = color;
        if (fadeOut) c.a *= 1.0f - t;
        Vec2 s = view.ToScreen(p.position);
        if (shape == ParticleShape::Circle) {
            view.draw.FillCircle(s, half, c);
            continue;
        }
        float r = DegToRad(p.rotation);
        // The second axis is the first turned by 90 degrees, so the corners form a square with
        // sides of 2 * half.
        Vec2 ex = Vec2{std::cos(r), std::sin(r)} * half, ey{-ex.y, ex.x};
        outline = {s - ex - ey, s + ex - ey, s + ex + ey, s - ex + ey};
        view.draw.FillConvexPolygon(outline, c);
    }
}

}  // namespace fb
