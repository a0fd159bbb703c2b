/*
 * Runs a game world one frame at a time and owns its objects, systems, delayed calls and routines.
 * Frame fixes the order: input, queued starts, physics steps, updates, delayed calls,
 * after-updates, then freeing and a waiting scene load. Destroying only marks; FreeDestroyed sends
 * the last call-ins and frees. Components may create, destroy or disable things from inside a
 * call-in, so the walks go by index and check the state again before each call. The counters
 * shape_ and objectsFreed_ tell a running walk that its stored positions or pointers may no longer
 * hold.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/base/Log.h"

namespace fb {
namespace {
// Live engines, newest last; tests may make and drop several in any order.
std::vector<Engine*>& LiveEngines() {
    // A function-local static is built on first use, so it exists however early the first engine
    // is made.
    static std::vector<Engine*> live;
    return live;
}
// Sums of 1/60 s drift in the last bits; a wait that is due "now" must not slip a frame.
constexpr double kTimeEpsilon = 1e-7;
// After a 2 s stall the game moves on by only 1/3 s, which is 16 physics steps of 0.02 s at time
// scale 1.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;
// A frame that owes more physics steps than this drops the rest of its time: a slow machine, or a
// huge time scale, must not spiral into frames that never end.
constexpr int kMaxStepsPerFrame = 100;
// At this scale a frame of 1/3 s owes about 33 s of game time, so the step limit above still has
// to cut in.
constexpr float kMaxTimeScale = 100.0f;

}  // namespace

// Starts at 1, so 0 is free to mean "none". Relaxed order is enough because only the uniqueness of
// the number matters.
uint64_t Engine::NewSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      screenWidth_(config_.screenWidth),
      screenHeight_(config_.screenHeight) {
    // The loader factory gets an engine whose constructor is still running: the project settings
    // are not read yet, and Current() does not give this engine.
    if (config_.loader) loader_ = config_.loader(*this);
    project_ = loader_ ? loader_->ReadProject() : std::make_unique<ProjectSettings>();
    time_.fixedDeltaTime = project_->fixedStep;
    // Done last, so a constructor that throws earlier leaves no dangling pointer in the list.
    LiveEngines().push_back(this);
}

// Works in whole passes over the objects: mark, disable, destroy, free. A component's OnDisabled
// can therefore still reach other objects, since nothing is freed before the call-ins are done.
Engine::~Engine() {
    // Objects go first, while the systems they talk to still exist.
    std::vector<GameObject*> all;
    for (auto& o : objects_) {
        if (!o->parent_) o->CollectSubtree(all);
    }
    // Marked before the first call-in, so that lookups made by handlers skip these objects and a
    // Destroy on them returns at once.
    for (GameObject* o : all) o->destroyPending_ = true;
    ++destroyMarks_;
    for (auto& o : objects_) {
        for (auto& c : o->components_) {
            if (c->live_) {
                // The flag drops before the call, so a handler that comes back here in a
                // roundabout way cannot get OnDisabled twice.
                c->live_ = false;
                c->OnDisabled();
            }
        }
    }
    for (auto& o : objects_) {
        for (auto& c : o->components_) {
            // A component whose object was never active got no OnCreate and so gets no OnDestroyed
            // either.
            if (c->created_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->OnDestroyed();
            }
        }
    }
    routines_.clear();
    objects_.clear();
    systems_.clear();
    std::erase(LiveEngines(), this);
}

// The newest engine still alive: with A made before B it is B, and A again once B is gone. Ask
// HasCurrent first, as there must be at least one.
Engine& Engine::Current() { return *LiveEngines().back(); }
bool Engine::HasCurrent() { return !LiveEngines().empty(); }

void Engine::SetTimeScale(float scale) {
    // NaN and negatives pause; the top is bounded so that game time stays a sum of sane steps.
    time_.timeScale = scale > 0 ? std::min(scale, kMaxTimeScale) : 0.0f;
}

// The new status is stored before the event goes out, so a handler that reads it from the engine
// agrees with args.now. Setting the same status raises nothing.
void Engine::SetWindowStatus(WindowStatus status) {
    if (status == window_) return;
    WindowStatusArgs args;
    args.before = window_;
    args.now = status;
    window_ = status;
    WindowChanged.Raise(*this, args);
}

// Sizes of 0 or less are stored as 1, so that code dividing by the width or height never meets
// zero.
void Engine::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// Inserts before the first system with a greater order, so equal orders keep the order in which
// they were added: a new 10 among 10, 20 lands between them. The system must not be null.
void Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
    int order = system->Order();
    auto at = std::find_if(systems_.begin(), systems_.end(), [&](const auto& s) { return s->Order() > order; });
    systems_.insert(at, std::move(system));
}

int Engine::LayerIndex(std::string_view name) const { return project_->LayerIndex(std::string(name)); }

// ---- objects -------------------------------------------------------------

GameObject* Engine::NewObject(std::string name, GameObject* parent) {
    // Ids are not reused within an engine, which lets HoldsObject tell an object from a later one
    // at the same address.
    auto object = std::make_shared<GameObject>(*this, std::move(name), nextObjectId_++);
    if (parent) {
        // Parent and child links are plain pointers; ownership lies in objects_ alone.
        object->parent_ = parent;
        parent->children_.push_back(object.get());
    }
    objects_.push_back(object);
    // Makes the cached call lists rebuild before their next walk.
    ++shape_;
    return object.get();
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    GameObject* o = NewObject(std::move(name), parent);
    o->building_ = false;
    // Runs after building_ is cleared, and may send OnCreate and OnEnabled before the caller has
    // the pointer. A root counts as having an active parent.
    o->RefreshActive(parent ? parent->activeInHierarchy_ : true);
    return o;
}

void Engine::ActivateLoaded(const std::vector<GameObject*>& created) {
    // All flags are cleared before the first activation, because an OnCreate may look up a sibling
    // and FindAny skips objects still being built.
    for (GameObject* o : created) o->building_ = false;
    for (GameObject* o : created) {
        // A top is an object whose parent is not in the new set. For a template built under an
        // existing parent, that parent's activity decides.
        bool isTop = !o->parent_ || std::find(created.begin(), created.end(), o->parent_) == created.end();
        // The call-ins of an earlier top may already have destroyed this one.
        if (isTop && !o->destroyPending_) o->RefreshActive(o->parent_ ? o->parent_->activeInHierarchy_ : true);
    }
}

// Frees at once and sends no call-ins, so it is only for objects that were never activated.
void Engine::DiscardBuilt(const std::vector<GameObject*>& objects) {
    for (GameObject* o : objects) {
        // Only a parent that stays behind needs unlinking; links inside the discarded set go with
        // it.
        if (o->parent_ && std::find(objects.begin(), objects.end(), o->parent_) == objects.end()) {
            std::erase(o->parent_->children_, o);
        }
    }
    if (std::erase_if(objects_, [&](const std::shared_ptr<GameObject>& o) {
            return std::find(objects.begin(), objects.end(), o.get()) != objects.end();
        }) > 0) {
        ++objectsFreed_;
        ++shape_;
    }
}

// Gives null for an empty reference without a word, and null with a log line when the template
// cannot be built.
GameObject* Engine::Instantiate(const TemplateRef& templ, Vec3 position, float rotation, GameObject* parent) {
    if (templ.empty()) return nullptr;
    if (!loader_) {
        FatalContentError("no scene loader to build template '" + templ.name + "'");
        return nullptr;
    }
    SceneLoader::Built built = loader_->BuildTemplate(templ, parent);
    if (built.refused) {
        // Content is checked at start-up; whatever still fails in play costs its piece, not the game.
        DiscardBuilt(built.objects);
        Log::Line(built.error + " (the object is left out)");
        return nullptr;
    }
    // Placed before activation, so that OnCreate and OnEnabled already see the final position and
    // rotation.
    built.root->SetPosition(position);
    built.root->SetRotation(rotation);
    ActivateLoaded(built.objects);
    return built.root;
}

// Marks the whole subtree and frees nothing, so pointers stay valid until FreeDestroyed. Null or
// an object already marked does nothing.
void Engine::Destroy(GameObject* object) {
    if (!object || object->destroyPending_) return;
    std::vector<GameObject*> subtree;
    object->CollectSubtree(subtree);
    for (GameObject* o : subtree) o->destroyPending_ = true;
    ++destroyMarks_;
    destroyQueued_ = true;
}

void Engine::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    // doomed_ means the end was asked for; destroyed_ is set later, just before OnDestroyed.
    component->doomed_ = true;
    ++component->object_->componentChanges_;
    ++destroyMarks_;
    // Weak, because the object may be freed with all its components before this entry is handled.
    destroyedComponents_.push_back(component->weak_from_this());
    destroyQueued_ = true;
}

void Engine::SurviveSceneChanges(GameObject* object) {
    if (!object) return;
    // UnloadScene reads the flag from the top of each tree, so on an object with a parent it would
    // have no effect.
    if (object->parent_) object->SetParent(nullptr, true);
    object->surviveSceneChange_ = true;
}

// Gives the first match in creation order, among active objects only. FindAny below takes inactive
// ones too.
GameObject* Engine::Find(std::string_view name) const {
    for (const auto& o : objects_) {
        if (!o->destroyPending_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    }
    return nullptr;
}

GameObject* Engine::FindAny(std::string_view name) const {
    for (const auto& o : objects_) {
        if (!o->destroyPending_ && !o->building_ && o->name_ == name) return o.get();
    }
    return nullptr;
}

// For "A/B/C" it looks for a root named A and asks it for "B/C". When several roots are named A,
// the next is tried if one lacks the rest. Inactive objects count.
GameObject* Engine::FindPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->parent_ || o->destroyPending_ || o->name_ != first) continue;
        if (slash == std::string_view::npos) return o.get();
        if (GameObject* found = o->FindByPath(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// A snapshot: the list itself is the caller's, but its pointers hold only until objects are next
// freed.
std::vector<GameObject*> Engine::Objects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_) {
        if (!o->destroyPending_ && !o->building_) out.push_back(o.get());
    }
    return out;
}

std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_) {
        if (!o->parent_ && !o->destroyPending_ && !o->building_) out.push_back(o.get());
    }
    return out;
}

// ---- call-ins around activity ---------------------------------------------

void Engine::OnBecameActive(GameObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        // The index and the shared pointer keep this loop sound when a call-in adds or removes
        // components and the vector moves its storage.
        std::shared_ptr<Component> c = object.components_[i];
        if (c->destroyed_) continue;
        if (!c->created_) {
            c->created_ = true;
            c->OnCreate();
        }
        // OnCreate may have deactivated the object. The components left over get their turn at the
        // next activation, and created_ prevents a second OnCreate.
        if (!object.activeInHierarchy_) return;
        if (c->enabled_ && !c->live_) {
            c->live_ = true;
            c->OnEnabled();
        }
        // enabled_ is read again, since OnEnabled may have switched the component off. A component
        // started in an earlier active spell is not queued again.
        if (c->enabled_ && !c->started_) QueueStart(*c);
    }
}

void Engine::OnBecameInactive(GameObject& object) {
    for (size_t i = 0; i < object.components_.size(); ++i) {
        std::shared_ptr<Component> c = object.components_[i];
        if (c->live_) {
            c->live_ = false;
            c->OnDisabled();
        }
    }
}

void Engine::ComponentAttached(GameObject& object, Component& component) {
    // On an inactive object nothing is sent yet; OnBecameActive calls OnCreate later.
    if (!object.activeInHierarchy_) return;
    std::shared_ptr<Component> keep = component.shared_from_this();
    component.created_ = true;
    component.OnCreate();
    // OnCreate may have changed any of these. If it switched the component off and on again,
    // OnEnabled has been sent already.
    if (object.activeInHierarchy_ && component.enabled_ && !component.live_) {
        component.live_ = true;
        component.OnEnabled();
        QueueStart(component);
    }
}

void Engine::SetComponentEnabled(Component& component, bool enabled) {
    if (component.enabled_ == enabled) return;
    // Stored even when the object is inactive, because OnBecameActive goes by it later.
    component.enabled_ = enabled;
    GameObject& object = *component.object_;
    if (object.building_ || !object.activeInHierarchy_ || component.destroyed_) return;
    if (enabled && !component.live_) {
        component.live_ = true;
        component.OnEnabled();
        if (!component.started_) QueueStart(component);
    } else if (!enabled && component.live_) {
        component.live_ = false;
        component.OnDisabled();
    }
}

void Engine::QueueStart(Component& component) {
    // Enabling, disabling and enabling again within a frame leaves one entry in the queue.
    if (component.startQueued_ || component.started_) return;
    component.startQueued_ = true;
    pendingStarts_.push_back(component.weak_from_this());
}

void Engine::RunStarts() {
    while (!pendingStarts_.empty()) {
        std::vector<std::weak_ptr<Component>> batch;
        // An OnStart may queue more starts. They go into a fresh batch, and the loop runs until
        // none are left, so they still start in this frame.
        batch.swap(pendingStarts_);
        for (auto& w : batch) {
            auto c = w.lock();
            if (!c) continue;
            // Cleared before the checks, so a component disabled while waiting is dropped here and
            // can be queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->started_ || !c->live_ || c->destroyed_ || c->object_->destroyPending_) continue;
            c->started_ = true;
            c->OnStart();
        }
    }
}

// Compares the address without following it, so the pointer may be stale. The id is needed because
// a new object can take a freed one's address.
bool Engine::HoldsObject(const GameObject* object, uint64_t id) const {
    return std::any_of(objects_.begin(), objects_.end(),
                       [&](const std::shared_ptr<GameObject>& o) { return o.get() == object && o->id_ == id; });
}

// The caller takes `count` before its first call, which keeps objects added during the walk out of
// it.
template <class F>
void Engine::ForEachLiveComponentFrom(size_t objectIndex, size_t count, F&& fn) {
    for (size_t i = objectIndex; i < count && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o->destroyPending_ || !o->activeInHierarchy_) continue;
        // Copied now, because the object can no longer be read once a call has freed it.
        const uint64_t id = o->id_;
        const uint64_t freed = objectsFreed_;
        const size_t n = o->components_.size();
        // The first bound leaves out components added meanwhile; the second covers removed ones.
        for (size_t j = 0; j < n && j < o->components_.size(); ++j) {
            if (!o->activeInHierarchy_ || o->destroyPending_) break;
            Component* c = o->components_[j].get();
            if (c->live_ && c->started_ && !c->IsDestroyed()) {
                fn(*c);
                // The call freed objects (a scene loaded at once): this one may be among them.
                if (objectsFreed_ != freed && !HoldsObject(o, id)) break;
            }
        }
    }
}

// The same calls in the same order as ForEachLiveComponentFrom(0, ...), visiting only the
// components whose class has the call-in. Until a call adds or removes an object or a
// component the list stands for the objects; from then on the walk goes on by index.
template <class F>
void Engine::ForEachLiveComponent(CallList& list, bool (TypeInfo::*declares)() const, F&& fn) {
    const size_t count = objects_.size();
    // Rebuilt only when objects or components have come or gone since, so in a quiet frame the
    // walk costs no more than its own entries.
    if (list.shape != shape_) {
        list.entries.clear();
        for (size_t i = 0; i < count; ++i) {
            const auto& components = objects_[i]->components_;
            for (size_t j = 0; j < components.size(); ++j) {
                if ((components[j]->type_->*declares)()) {
                    list.entries.push_back({components[j].get(), static_cast<uint32_t>(i), static_cast<uint32_t>(j),
                                            static_cast<uint32_t>(components.size())});
                }
            }
        }
        list.shape = shape_;
    }
    const uint64_t shape = shape_;
    for (size_t k = 0; k < list.entries.size(); ++k) {
        const CallList::Entry e = list.entries[k];
        Component* c = e.component;
        // Following the stored pointer is valid here because shape_ has not changed since the list
        // was built, so no component has been freed.
        GameObject* o = c->object_;
        if (o->destroyPending_ || !o->activeInHierarchy_) continue;
        if (!c->live_ || !c->started_ || c->IsDestroyed()) continue;
        const uint64_t id = o->id_;
        const uint64_t freed = objectsFreed_;
        fn(*c);
        if (shape_ == shape) continue;
        // The rest of this object's components as they were when its turn came, unless it was freed.
        if (objectsFreed_ == freed || HoldsObject(o, id)) {
            // If the call came from component 0 of 3 in object 4, this goes on with 1 and 2, and
            // the walk below from object 5. Classes without the call-in are visited too, at no
            // harm, as the base version is empty.
            for (size_t j = e.index + 1; j < e.count && j < o->components_.size(); ++j) {
                if (!o->activeInHierarchy_ || o->destroyPending_) break;
                Component* next = o->components_[j].get();
                if (next->live_ && next->started_ && !next->IsDestroyed()) {
                    const uint64_t before = objectsFreed_;
                    fn(*next);
                    if (objectsFreed_ != before && !HoldsObject(o, id)) break;
                }
            }
        }
        ForEachLiveComponentFrom(e.object + 1, count, fn);
        // The remaining entries may point to freed components, and the index walk has already
        // covered their objects.
        return;
    }
}

// ---- the frame -------------------------------------------------------------

void Engine::RunPhysicsSteps() {
    // Time left over carries to the next frame. With steps of 0.02 s and frames of 1/60 s, the
    // first frame runs no step and the next five run one each, so 0.1 s gives 5 steps.
    stepAccumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    int steps = 0;
    while (stepAccumulator_ >= step - kTimeEpsilon) {
        if (steps == kMaxStepsPerFrame) {
            if (!loggedLostTime_) {
                Log::Line("physics: more than " + std::to_string(kMaxStepsPerFrame) +
                          " steps owed in one frame; " + std::to_string(stepAccumulator_) +
                          " s of game time dropped (logged once)");
                loggedLostTime_ = true;
            }
            stepAccumulator_ = 0;
            break;
        }
        ++steps;
        if (time_.timeScale <= 0) {  // paused by something in the previous step
            // Time still owed is thrown away, so the game does not catch up in a burst when it
            // resumes.
            stepAccumulator_ = 0;
            break;
        }
        stepAccumulator_ -= step;
        inPhysicsStep_ = true;
        ForEachLiveComponent(steppers_, &TypeInfo::HasStep, [](Component& c) { c.OnStep(); });
        // Systems step after the components, so they see what OnStep has just set.
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPhysicsStep(*this, time_.fixedDeltaTime);
        inPhysicsStep_ = false;
        ++time_.stepCount;
    }
    // The tolerance lets a step run slightly early: 0.01999995 - 0.02 leaves a tiny negative rest,
    // which is dropped.
    if (stepAccumulator_ < 0) stepAccumulator_ = 0;
}

void Engine::Frame(double realSeconds) {
    inFrame_ = true;
    double dt = realSeconds > 0 ? std::min(realSeconds, kMaxFrameSeconds) : 0.0;  // NaN counts as 0
    ++time_.frameCount;
    time_.unscaledDeltaTime = static_cast<float>(dt);
    time_.unscaledTime += dt;
    time_.deltaTime = static_cast<float>(dt * time_.timeScale);
    // Adds the double value, not the float deltaTime, so rounding does not pile up over a long
    // game.
    time_.time += dt * time_.timeScale;

    input_.BeginFrame(time_.unscaledTime);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnInputRead(*this);
    // Comes before steps and updates, which skip components not yet started. One created later in
    // this frame therefore gets its first OnUpdate in the next.
    RunStarts();
    RunPhysicsSteps();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnDispatchInput(*this);
    ForEachLiveComponent(updaters_, &TypeInfo::HasUpdate, [](Component& c) { c.OnUpdate(); });
    RunDelayed();
    ForEachLiveComponent(afterUpdaters_, &TypeInfo::HasAfterUpdate, [](Component& c) { c.OnAfterUpdate(); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameLate(*this);
    FreeDestroyed();
    if (pendingScene_) {
        // The name is taken out before loading. If the new scene's OnCreate asks for another
        // scene, that request stays and is served at the end of the next frame.
        std::string next = *pendingScene_;
        pendingScene_.reset();
        LoadSceneNow(next);
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameEnd(*this);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnRender(*this);
    inFrame_ = false;
}

// ---- delayed calls and routines -----------------------------------------

void Engine::Invoke(Component& target, std::string_view operation, float delay) {
    // Checked now, so a wrong name is logged where the call is made and not after the delay.
    if (!target.Type().FindOperation(operation)) {
        Log::Line(target.Type().Name() + " has no operation \"" + std::string(operation) + "\" to call later");
        return;
    }
    // Due in game time, so a pause holds it back. The rising number settles ties between calls due
    // at the same moment.
    delayed_.push_back({target.weak_from_this(), std::string(operation), time_.time + delay, ++delayedSeq_});
}

void Engine::CancelInvoke(const Component& target, std::string_view operation) {
    std::erase_if(delayed_, [&](const DelayedCall& d) {
        auto t = d.target.lock();
        // An empty operation matches all calls of the target. Calls whose target is gone are swept
        // out along the way.
        return !t || (t.get() == &target && (operation.empty() || d.operation == operation));
    });
}

bool Engine::IsInvoking(const Component& target, std::string_view operation) const {
    for (const auto& d : delayed_) {
        auto t = d.target.lock();
        if (t.get() == &target && (operation.empty() || d.operation == operation)) return true;
    }
    return false;
}

void Engine::StartRoutine(Component& owner, Routine routine) {
    if (routine.Done()) return;
    // The weak pointer tells when the owner is gone; the plain one is only a key for StopRoutines
    // to compare.
    routines_.push_back({owner.weak_from_this(), &owner, std::move(routine)});
}

void Engine::StopRoutines(const Component& owner) {
    for (auto& r : routines_) {
        // Emptied in place and not erased, so that RunDelayed, which may be walking the list by
        // index, keeps its position. It sweeps the empty ones at its end.
        if (r.ownerKey == &owner) r.routine = Routine();
    }
}

bool Engine::RoutineDue(const Routine& r) const {
    const auto& p = r.handle().promise();
    // A wake frame of 0 or more is a wait by frames and wins over the times. Otherwise an unscaled
    // wait goes on during a pause and a scaled one stands still.
    if (p.wakeFrame >= 0) return time_.frameCount >= p.wakeFrame;
    if (p.unscaled) return time_.unscaledTime + kTimeEpsilon >= p.wakeTime;
    return time_.time + kTimeEpsilon >= p.wakeTime;
}

void Engine::RunDelayed() {
    // Calls first, in the order they fall due, then routines.
    std::vector<DelayedCall> due;
    // Due calls are moved out before any runs, so an operation that invokes itself again with no
    // delay waits for the next frame instead of looping here.
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (time_.time + kTimeEpsilon >= it->due) {
            due.push_back(std::move(*it));
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& d : due) {
        auto target = d.target.lock();
        if (!target || target->destroyed_ || target->object_->destroyPending_) continue;
        if (const OperationInfo* op = target->Type().FindOperation(d.operation)) op->call(*target);
    }

    // Fixed before the walk, so routines started by these ones wait for the next frame.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry& entry = routines_[i];
        if (entry.routine.Done() || entry.owner.expired()) continue;
        if (!RoutineDue(entry.routine)) continue;
        auto owner = entry.owner.lock();
        if (owner->destroyed_ || owner->object_->destroyPending_) continue;
        // A copy, since the resumed routine may start another one, and the growing vector would
        // leave `entry` dangling.
        Routine::Handle h = entry.routine.handle();
        h.resume();
        if (h.promise().error) {
            try {
                // Rethrown only to get at its message. A failed routine is logged and the others
                // go on.
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& e) {
                Log::Line(std::string("a routine of ") + owner->Type().Name() + " failed: " + e.what());
            } catch (...) {
                Log::Line(std::string("a routine of ") + owner->Type().Name() + " failed");
            }
            h.promise().error = nullptr;
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return r.routine.Done() || r.owner.expired(); });
}

// ---- destruction and scenes -----------------------------------------------

void Engine::FreeDestroyed() {
    int rounds = 0;
    // Call-ins may ask for more destruction, which sets the flag again. The limit of 16 rounds
    // keeps handlers that always ask for more from holding up the frame for good.
    while (destroyQueued_ && rounds++ < 16) {
        destroyQueued_ = false;
        // Components destroyed on their own.
        std::vector<std::weak_ptr<Component>> comps;
        comps.swap(destroyedComponents_);
        for (auto& w : comps) {
            auto c = w.lock();
            if (!c || c->destroyed_) continue;
            if (c->live_) {
                c->live_ = false;
                c->OnDisabled();
            }
            c->destroyed_ = true;
            if (c->created_) c->OnDestroyed();
            std::erase(c->object_->components_, c);
            ++c->object_->componentChanges_;
            ++shape_;
        }
        // Whole objects: call-ins first, then free them together.
        std::vector<GameObject*> doomed;
        for (auto& o : objects_) {
            if (o->destroyPending_) doomed.push_back(o.get());
        }
        if (doomed.empty()) continue;
        std::vector<std::shared_ptr<GameObject>> keep;
        // Holds the objects until the round ends, so the pointers in `doomed` stay valid after the
        // erase from objects_.
        for (GameObject* o : doomed) keep.push_back(o->shared_from_this());
        for (GameObject* o : doomed) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                auto c = o->components_[i];
                if (c->live_) {
                    c->live_ = false;
                    c->OnDisabled();
                }
            }
        }
        for (GameObject* o : doomed) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                auto c = o->components_[i];
                if (!c->destroyed_) {
                    c->destroyed_ = true;
                    ++o->componentChanges_;
                    if (c->created_) c->OnDestroyed();
                }
            }
        }
        for (GameObject* o : doomed) {
            if (o->parent_ && !o->parent_->destroyPending_) std::erase(o->parent_->children_, o);
        }
        std::erase_if(objects_, [](const std::shared_ptr<GameObject>& o) { return o->destroyPending_; });
        ++objectsFreed_;
        ++shape_;
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return r.owner.expired(); });
}

void Engine::UnloadScene() {
    for (auto& o : objects_) {
        // The flag counts for the whole tree, so children of a surviving root stay with it.
        if (o->Root().surviveSceneChange_) continue;
        o->destroyPending_ = true;
    }
    ++destroyMarks_;
    destroyQueued_ = true;
    // Freed here and not at the end of the frame, so the old objects are gone before the new scene
    // is built.
    FreeDestroyed();
    pendingStarts_.clear();
    std::erase_if(pendingStarts_, [](const std::weak_ptr<Component>& w) { return w.expired(); });
}

bool Engine::SceneExists(std::string_view nameOrFile) const {
    return loader_ && loader_->SceneExists(nameOrFile);
}

void Engine::LoadScene(std::string_view nameOrFile) {
    // A walk or routine may be running, and freeing the scene under it would pull its objects
    // away. Of several requests in one frame the last one counts.
    if (inFrame_) {
        pendingScene_ = std::string(nameOrFile);
    } else {
        LoadSceneNow(nameOrFile);
    }
}

bool Engine::LoadSceneNow(std::string_view nameOrFile) {
    if (!SceneExists(nameOrFile)) {
        Log::Line("no scene named \"" + std::string(nameOrFile) + "\"");
        return false;
    }
    // The file is read whole before anything of the old scene goes.
    std::string error;
    std::unique_ptr<SceneLoader::Scene> scene = loader_->ReadScene(nameOrFile, error);
    if (!scene) {
        FatalContentError(error);
        return false;
    }

    // Systems hear of it while the old objects still exist and can be let go of properly.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneUnloading(*this);
    UnloadScene();
    // Set before building, so call-ins of the new scene already read the new name.
    sceneName_ = loader_->SceneName(nameOrFile);

    SceneLoader::Built built = loader_->BuildScene(*scene);
    if (built.refused) {
        DiscardBuilt(built.objects);
        FatalContentError(built.error);
        return false;
    }
    ActivateLoaded(built.objects);
    // By now the new objects that are active have had OnCreate and OnEnabled; their OnStart waits
    // for the next RunStarts.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneLoaded(*this);
    return true;
}

void Engine::Quit(int exitCode) {
    // The highest code wins after the first call: Quit(0) following a fatal Quit(2) still leaves
    // 2.
    if (!quitRequested_ || exitCode > exitCode_) exitCode_ = exitCode;
    quitRequested_ = true;
}

namespace {
// Shared by all engines of the process, and ready even for checks added during static
// initialisation.
std::vector<std::pair<std::string, Engine::ContentCheck>>& ContentChecks() {
    static std::vector<std::pair<std::string, Engine::ContentCheck>> checks;
    return checks;
}
}  // namespace

void Engine::AddContentCheck(std::string key, ContentCheck check) {
    for (auto& [k, c] : ContentChecks()) {
        if (k == key) {
            // Adding a key again replaces its check in place, so repeated registration does not
            // run it twice.
            c = std::move(check);
            return;
        }
    }
    ContentChecks().emplace_back(std::move(key), std::move(check));
}

void Engine::CheckContent(std::vector<std::string>& problems) const {
    // A check that finds problems does not stop the later ones, so one pass gathers them all.
    for (const auto& [key, check] : ContentChecks()) check(config_.contentDir, problems);
}

// Only logs and asks to quit with code 2. It returns as normal, so the caller must leave its own
// work itself.
void Engine::FatalContentError(const std::string& message) {
    Log::Line(message);
    Quit(2);
}

}  // namespace fb
