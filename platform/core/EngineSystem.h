#pragma once
// A facility that plugs into the engine's frame (physics, UI, gestures, rendering,
// audio, the score-service client). Systems run in ascending Order() within each
// phase; every hook is optional.

namespace fb {

class Engine;
class GameObject;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual int Order() const { return 0; }

    // 1. After the platform's events have been read into the input state.
    virtual void OnInputRead(Engine&) {}
    // 3. Once per physics step, after the components' OnStep: step the world and
    //    deliver contact and trigger call-ins.
    virtual void OnPhysicsStep(Engine&, float /*step*/) {}
    // 4. UI events, then gestures (UI systems order themselves first).
    virtual void OnDispatchInput(Engine&) {}
    // After the after-update call-ins, before destroyed objects are freed.
    virtual void OnFrameLate(Engine&) {}
    // 8. After destroyed objects have been freed and a scene change has happened.
    virtual void OnFrameEnd(Engine&) {}
    // 9. Draw the world and the UI and present.
    virtual void OnRender(Engine&) {}
    // Before the objects of the old scene are destroyed by a scene change.
    virtual void OnSceneUnloading(Engine&) {}
    // After a new scene's objects have been created.
    virtual void OnSceneLoaded(Engine&) {}
};

}  // namespace fb
