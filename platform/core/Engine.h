#pragma once
// The engine: owns every scene object, runs the frame in a fixed order, keeps the
// clocks, the random source, the input state, the systems, delayed calls and
// routines, and changes scenes.
//
// Frame order (Frame()):
//   1. input: queued platform events become this frame's input state
//   2. start-up (OnStart) of components that became active since the last frame
//   3. physics steps owed by the scaled time: OnStep, then each system's step
//   4. UI and gesture events (systems)
//   5. OnUpdate
//   6. delayed calls and routines that are due
//   7. OnAfterUpdate
//   8. destroyed objects are freed; a requested scene change happens
//   9. rendering (systems)

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/CachedDynamicCast.h"
#include "platform/core/Event.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/GameTime.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/SceneLoader.h"
#include "platform/base/Random.h"
#include "platform/input/InputState.h"

namespace fb {

// The window as the player sees it: focused (it gets the keys) and minimised (nothing of it
// shows). Without a window the game counts as focused and shown.
struct WindowStatus {
    bool focused = true;
    bool minimised = false;
    bool operator==(const WindowStatus&) const = default;
};

struct WindowStatusArgs : EventArgs {
    WindowStatus before;
    WindowStatus now;
};

struct EngineConfig {
    std::string contentDir;   // holds project.json, scenes/, templates/, sounds/ ...
    std::string dataDir;      // the persistent data folder
    uint64_t seed = 1;
    int screenWidth = 1280;
    int screenHeight = 720;
    bool headless = true;
    // Reads scenes, templates and project.json (JsonSceneLoader::Factory() for the
    // content folder). Without one the engine runs on default settings and has no
    // scenes or templates.
    SceneLoaderFactory loader;
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the one most recently constructed and alive).
    static Engine& Current();
    static bool HasCurrent();

    const EngineConfig& Config() const { return config_; }
    const ProjectSettings& Project() const { return *project_; }
    // nullptr when the config named none.
    SceneLoader* Loader() const { return loader_.get(); }

    // Clocks.
    const GameTime& Time() const { return time_; }
    void SetTimeScale(float scale);
    float TimeScale() const { return time_.timeScale; }

    Random& Rand() { return random_; }
    InputState& Input() { return input_; }

    // Screen size in pixels (the window's drawable size, or the runner's --size).
    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);
    // Dots per inch of the display, 96 when unknown.
    float ScreenDpi() const { return dpi_; }
    void SetScreenDpi(float dpi) { dpi_ = dpi > 0 ? dpi : 96.0f; }

    // The window's focus and minimising, reported by the platform (the window's events, the
    // runner's `window` command) between frames. WindowChanged is raised once per real change.
    const WindowStatus& CurrentWindowStatus() const { return window_; }
    void SetWindowStatus(WindowStatus status);
    Event<Engine, WindowStatusArgs> WindowChanged;

    // Systems.
    void AddSystem(std::unique_ptr<EngineSystem> system);
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_) {
            if (auto* p = CachedDynamicCast<T>(s.get())) return p;
        }
        return nullptr;
    }

    // Objects. New objects are active and at the origin; call-ins start at once
    // (OnCreate, OnEnabled) unless the object is being loaded.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // A template instance at a world position and rotation (degrees), as a root or
    // under `parent` keeping that world placement. nullptr (and a log line) when
    // the template cannot be built.
    GameObject* Instantiate(const TemplateRef& templ, Vec3 position = {}, float rotation = 0,
                            GameObject* parent = nullptr);
    // Takes effect at the end of the frame; children go with their parent.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Counts the times objects or components were marked to be destroyed, so a system
    // looks for doomed ones only when there can be new ones.
    uint64_t DestroyMarks() const { return destroyMarks_; }
    // Counts the changes to the list of objects and to any object's components, so what
    // was found among components holds while it stays the same.
    uint64_t ShapeVersion() const { return shape_; }
    // Told apart from every other engine of the process, even one made where a freed one was.
    uint64_t Serial() const { return serial_; }
    // Keeps a root object (and its children) across scene changes.
    void SurviveSceneChanges(GameObject* object);

    // Look-ups in a stable order (creation order; a tree is created depth-first).
    GameObject* Find(std::string_view name) const;  // first active object of that name
    GameObject* FindAny(std::string_view name) const;  // active or not
    GameObject* FindPath(std::string_view path) const;  // "Root/Child/..." from the scene roots
    std::vector<GameObject*> Objects() const;           // every live object
    std::vector<GameObject*> Roots() const;
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if (o->destroyPending_ || (!includeInactive && !o->activeInHierarchy_)) continue;
            if (T* c = o->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects_) {
            if (o->destroyPending_ || (!includeInactive && !o->activeInHierarchy_)) continue;
            for (T* c : o->GetComponents<T>()) out.push_back(c);
        }
        return out;
    }

    // Layers named in project.json; -1 for an unknown name.
    int LayerIndex(std::string_view name) const;

    // Scenes.
    bool SceneExists(std::string_view nameOrFile) const;
    // Loads at the end of this frame (or at once when no frame runs).
    void LoadScene(std::string_view nameOrFile);
    // Loads now; false (with a log line) when the scene file is refused.
    bool LoadSceneNow(std::string_view nameOrFile);
    const std::string& SceneName() const { return sceneName_; }

    // Delayed calls by operation name, and routines.
    void Invoke(Component& target, std::string_view operation, float delay);
    void CancelInvoke(const Component& target, std::string_view operation);
    bool IsInvoking(const Component& target, std::string_view operation) const;
    void StartRoutine(Component& owner, Routine routine);
    void StopRoutines(const Component& owner);

    // One frame of `realSeconds` (capped at 1/3 s).
    void Frame(double realSeconds);
    bool InFrame() const { return inFrame_; }
    bool InPhysicsStep() const { return inPhysicsStep_; }

    // Leaving.
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return quitRequested_; }
    int ExitCode() const { return exitCode_; }
    // A scene or template was refused: log it and leave with status 2.
    void FatalContentError(const std::string& message);

    // Start-up checks of content that modules read themselves (animations ...), registered with
    // their types, process-wide. Each adds one line per bad file to `problems`.
    using ContentCheck = std::function<void(const std::string& contentDir, std::vector<std::string>& problems)>;
    static void AddContentCheck(std::string key, ContentCheck check);
    void CheckContent(std::vector<std::string>& problems) const;

    // Extra state for dumps: the game's globals, and named sections from systems
    // (e.g. "audio"), each written under its key.
    using DumpProvider = std::function<void(nlohmann::json& out)>;
    void SetDumpProvider(DumpProvider provider) { dumpProvider_ = std::move(provider); }
    const DumpProvider& GetDumpProvider() const { return dumpProvider_; }
    void AddDumpSection(std::string key, DumpProvider provider) {
        dumpSections_.emplace_back(std::move(key), std::move(provider));
    }
    const std::vector<std::pair<std::string, DumpProvider>>& DumpSections() const { return dumpSections_; }

    // Internal: used by the scene loader and objects.
    GameObject* NewObject(std::string name, GameObject* parent);
    void ActivateLoaded(const std::vector<GameObject*>& created);
    void DiscardBuilt(const std::vector<GameObject*>& objects);
    void OnBecameActive(GameObject& object);
    void OnBecameInactive(GameObject& object);
    void QueueStart(Component& component);
    void ComponentAttached(GameObject& object, Component& component);
    void ComponentsChanged() { ++shape_; }
    void SetComponentEnabled(Component& component, bool enabled);

private:
    struct DelayedCall {
        std::weak_ptr<Component> target;
        std::string operation;
        double due;
        uint64_t seq;
    };
    struct RoutineEntry {
        std::weak_ptr<Component> owner;
        const Component* ownerKey;
        Routine routine;
    };

    void RunStarts();
    void RunPhysicsSteps();
    void RunDelayed();
    void FreeDestroyed();
    void UnloadScene();
    bool RoutineDue(const Routine& r) const;
    void ResumeRoutine(RoutineEntry& entry);
    // The components that may get one per-frame call-in, in object and component order.
    struct CallList {
        struct Entry {
            Component* component;
            uint32_t object;  // its object's place in objects_
            uint32_t index;   // its place among the object's components
            uint32_t count;   // the object's components then
        };
        uint64_t shape = UINT64_MAX;  // shape_ when the list was made
        std::vector<Entry> entries;
    };
    template <class F>
    void ForEachLiveComponent(CallList& list, bool (TypeInfo::*declares)() const, F&& fn);
    template <class F>
    void ForEachLiveComponentFrom(size_t objectIndex, size_t count, F&& fn);
    // Whether `object` (created as `id`) is still one of the engine's objects.
    bool HoldsObject(const GameObject* object, uint64_t id) const;

    EngineConfig config_;
    std::unique_ptr<SceneLoader> loader_;
    std::unique_ptr<ProjectSettings> project_;
    GameTime time_;
    double stepAccumulator_ = 0;
    bool loggedLostTime_ = false;
    Random random_;
    InputState input_;
    int screenWidth_;
    int screenHeight_;
    float dpi_ = 96.0f;
    WindowStatus window_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<std::shared_ptr<GameObject>> objects_;  // creation order
    uint64_t nextObjectId_ = 1;
    uint64_t objectsFreed_ = 0;  // counts the times objects left objects_
    uint64_t shape_ = 0;         // counts the changes to objects_ and to any object's components
    static uint64_t NewSerial();
    const uint64_t serial_ = NewSerial();
    CallList steppers_, updaters_, afterUpdaters_;
    std::vector<std::weak_ptr<Component>> pendingStarts_;
    bool destroyQueued_ = false;
    uint64_t destroyMarks_ = 0;
    std::vector<std::weak_ptr<Component>> destroyedComponents_;
    std::vector<DelayedCall> delayed_;
    uint64_t delayedSeq_ = 0;
    std::vector<RoutineEntry> routines_;
    std::optional<std::string> pendingScene_;
    std::string sceneName_;
    bool inFrame_ = false;
    bool inPhysicsStep_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    DumpProvider dumpProvider_;
    std::vector<std::pair<std::string, DumpProvider>> dumpSections_;
};

}  // namespace fb
