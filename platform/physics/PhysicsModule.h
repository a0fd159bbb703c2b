#pragma once
// Entry points of the physics folder: register its component types with the scene
// loader, and install the physics system into an engine.

namespace fb {

class Engine;
class PhysicsWorld;

// RigidBody2D and the colliders (Circle, Box, Capsule, Polygon, Edge, Chain).
void RegisterPhysicsTypes();
// Adds the PhysicsWorld system (once) and takes in bodies and colliders that are
// already active. Returns the engine's physics world.
PhysicsWorld& InstallPhysics(Engine& engine);

}  // namespace fb
