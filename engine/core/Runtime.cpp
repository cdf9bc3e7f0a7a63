#include "engine/core/Runtime.h"

#include "engine/core/Asset.h"
#include "engine/core/FramePool.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/core/TypeTest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>
#include <limits>

namespace engine {

namespace {
Runtime* gCurrent = nullptr;
constexpr double kStepEpsilon = 1e-9;
// Delays arrive as floats (0.1f is 0.1000000015): deadlines within this of the clock count as due.
constexpr double kDueEpsilon = 1e-5;
// Room made when the runtime starts and again whenever a scene starts running: routine entries,
// routine frames of each size class, and the length of a delayed call's name kept without the heap.
constexpr std::size_t kPreparedRoutines = 256;
constexpr std::size_t kPreparedFrames = 64;
constexpr std::size_t kInvokeNameRoom = 48;
}  // namespace

// One started routine. Entries are held by pointer, so a RoutineEntry* stays good when the list
// grows in the middle of a resume.
struct Runtime::RoutineEntry {
    std::uint64_t id;
    Routine routine;
    Behaviour* owner;
    // Tells whether the owner still exists: its object pointer is tested before owner is followed.
    std::shared_ptr<ObjectSlot> ownerSlot;
    // Frame and physics step counts at the last suspension. A wait is due only once the matching
    // count has moved on, so a resumed routine is not resumed again in the same pass.
    std::uint64_t suspendFrame = 0;
    std::uint64_t suspendStep = 0;
    bool stopped = false;
    // Set while the coroutine is executing. It blocks a nested resume and keeps CompactRoutines
    // from freeing a coroutine that is still on the call stack.
    bool running = false;
};

// One delayed call. An empty fn means that name is sent to the owner as a message; a repeat of 0
// or less means the call happens once.
struct Runtime::InvokeEntry {
    Behaviour* owner;
    std::shared_ptr<ObjectSlot> ownerSlot;
    std::string name;
    double due;
    double repeat;
    std::function<void()> fn;
    bool cancelled = false;
};

namespace {
// A template or asset a background scene load brings in before the scene.
struct SceneReference {
    std::string path;
    bool opened = false;  // its file was read and its own references put before it
    nlohmann::json doc;
};
}  // namespace

struct AsyncSceneLoad::Pending {
    std::future<nlohmann::json> doc;
    std::string error;
    // Once read: the document, and the content it refers to, loaded a slice per frame before the
    // scene itself is built from it.
    nlohmann::json parsed;
    bool read = false;
    // What is still to load, in loading order; a template's own references go in before it, so a
    // template naming many assets (the sound library) is loaded over several frames too.
    std::vector<SceneReference> references;
    std::size_t loaded = 0, total = 0;
    std::unique_ptr<Scene> built;
    bool prepared = false;  // the modules' OnScenePrepared ran for `built`
    // The scene's files, parsed ahead on worker threads while the load lasts.
    std::shared_ptr<ContentPrefetch> ahead;
    // The page's read of the scene file, a slice a frame (no worker thread there).
    std::unique_ptr<SlicedJsonRead> sliced;
    // The scene being built from the document, a slice a frame.
    std::unique_ptr<Scene> building;
    std::unique_ptr<SceneFile::Reader> reader;
};

namespace {
// Of a background load's progress: the file read, then its references loaded, up to 0.9.
constexpr float kReadShare = 0.1f;

// One step of loading a background scene's references: a reference's file is read and what it names
// goes before it, or, once that is loaded, the reference itself. A reference that does not load is
// left to the scene's own reading, which names it.
void LoadStep(std::vector<SceneReference>& refs, std::size_t& next, std::size_t& total) {
    auto& r = refs[next];
    if (Resources::IsLoaded(r.path)) {
        ++next;
        return;
    }
    try {
        if (!r.opened) {
            r.opened = true;
            r.doc = Resources::ReadJson(r.path);
            std::vector<std::string> inner;
            Resources::CollectReferences(r.doc, inner);
            std::vector<SceneReference> first;
            for (std::string& path : inner) {
                bool queued = std::any_of(refs.begin() + static_cast<std::ptrdiff_t>(next), refs.end(),
                                          [&](const auto& q) { return q.path == path; });
                if (!queued && !Resources::IsLoaded(path))
                    first.push_back({std::move(path), false, {}});
            }
            if (!first.empty()) {
                total += first.size();
                refs.insert(refs.begin() + static_cast<std::ptrdiff_t>(next),
                            std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
                return;
            }
        }
        Resources::LoadAssetOrThrow(r.path, r.doc);
    } catch (const std::exception&) {
    }
    Resources::Dispose(std::move(refs[next].doc));
    ++next;
}
}  // namespace

// ---------------------------------------------------------------- lifecycle

namespace {
// Holds back destruction outside a frame while callbacks run, so nothing is freed under them.
struct DeferDestruction {
    Runtime* rt;
    explicit DeferDestruction(Runtime* r) : rt(r) {
        if (rt)
            rt->BeginDeferDestruction();
    }
    ~DeferDestruction() {
        if (rt)
            rt->EndDeferDestruction();
    }
};
}  // namespace

void Lifecycle::Refresh(Component& c) {
    GameObject* o = c.gameObject_;
    Scene* s = o ? o->scene_ : nullptr;
    if (!s || !s->runtime_ || s->building_ > 0)
        return;
    Runtime& rt = *s->runtime_;
    DeferDestruction defer(&rt);
    bool active = o->activeInHierarchy_ && !o->IsDestroying() && !c.IsDestroying();
    if (active && !c.created_) {
        c.created_ = true;
        ForgetRoom(c, &rt);
        if (auto* b = c.AsBehaviour()) {
            rt.behaviours_.push_back(b);
            if (b->calls_ & Behaviour::kCallsFrame)
                rt.frameCalls_.push_back(b);
            if (b->calls_ & Behaviour::kCallsPhysicsStep)
                rt.physicsStepCalls_.push_back(b);
            if (b->calls_ & Behaviour::kCallsAfterFrame)
                rt.afterFrameCalls_.push_back(b);
        }
        c.OnCreate();
        if (c.IsDestroying() || o->IsDestroying())
            return;
        active = o->activeInHierarchy_;
    }
    bool shouldLive = active && c.enabled_ && c.created_;
    if (shouldLive && !c.live_) {
        c.live_ = true;
        rt.TouchHierarchy(*o->transform_);
        c.OnEnable();
        if (auto* b = c.AsBehaviour(); b && !b->started_ && !b->startQueued_ && c.live_) {
            b->startQueued_ = true;
            rt.pendingStart_.push_back(b);
        }
    } else if (!shouldLive && c.live_) {
        c.live_ = false;
        rt.TouchHierarchy(*o->transform_);
        c.OnDisable();
    }
    // Routines belong to active objects: deactivating the object stops them.
    if (!active) {
        if (auto* b = c.AsBehaviour())
            rt.StopRoutines(b);
    }
}

namespace {

Component* Pointer(const std::unique_ptr<Component>& c) {
    return c.get();
}
Transform* Pointer(Transform* t) {
    return t;
}

// Calls `f` on each of `items` through a copy kept on `stack` (a runtime's, where there is one):
// callbacks may change the lists walked, and each nested walk works above its caller's copies, so
// once the stack has room a walk allocates nothing.
template <class T, class Items, class F>
void ForEachCopied(std::vector<T>* stack, const Items& items, F&& f) {
    std::vector<T> local;
    std::vector<T>& copies = stack ? *stack : local;
    const std::size_t from = copies.size();
    for (const auto& item : items)
        copies.push_back(Pointer(item));
    const std::size_t to = copies.size();
    for (std::size_t i = from; i < to; ++i)
        f(copies[i]);
    copies.resize(from);
}

}  // namespace

void Lifecycle::RefreshActive(GameObject& o) {
    Runtime* rt = o.scene_ ? o.scene_->runtime_ : nullptr;
    DeferDestruction defer(rt);
    Transform* parent = o.transform_->parent();
    bool parentActive = parent ? parent->gameObject()->activeInHierarchy_ : true;
    bool now = parentActive && o.activeSelf_;
    o.activeInHierarchy_ = now;
    // Components can change the hierarchy from their callbacks: walk copies.
    ForEachCopied(rt ? &rt->refreshComponents_ : nullptr, o.components_, [](Component* c) { Refresh(*c); });
    ForEachCopied(rt ? &rt->refreshChildren_ : nullptr, o.transform_->children(),
                  [](Transform* t) { RefreshActive(*t->gameObject()); });
}

void Lifecycle::MoveSubtree(GameObject& o, Scene& to) {
    // Engine components bound to their scene's systems (physics bodies and colliders) leave the old
    // scene's systems and join the new one's: disabled children first, moved, enabled parents first.
    // Behaviours just move; they get no calls for it.
    std::vector<Component*> rebind;
    std::function<void(GameObject&)> collect = [&](GameObject& g) {
        for (Transform* child : g.transform_->children())
            collect(*child->gameObject());
        for (auto& c : g.components_) {
            if (c->live_ && c.get() != g.transform_ && !c->AsBehaviour())
                rebind.push_back(c.get());
        }
    };
    if (o.scene_ && o.scene_->runtime_ && to.runtime_)
        collect(o);
    for (Component* c : rebind) {
        c->live_ = false;
        c->OnDisable();
    }
    std::function<void(GameObject&)> transfer = [&](GameObject& g) {
        if (g.scene_ != &to)
            g.scene_->TransferObject(&g, to);
        for (Transform* child : g.transform_->children())
            transfer(*child->gameObject());
    };
    transfer(o);
    for (auto it = rebind.rbegin(); it != rebind.rend(); ++it)
        Refresh(**it);
    if (to.runtime_)
        to.runtime_->TouchHierarchy(*o.transform_);
}

void Lifecycle::Teardown(Component& c) {
    ForgetRoom(c, c.gameObject_->scene_->runtime_);
    if (Runtime* rt = c.gameObject_->scene_->runtime_)
        rt->TouchHierarchy(*c.gameObject_->transform_);
    if (c.live_) {
        c.live_ = false;
        c.OnDisable();
    }
    if (auto* b = c.AsBehaviour()) {
        if (Runtime* rt = c.gameObject_->scene_->runtime_) {
            rt->StopRoutines(b);
            rt->CancelInvokes(b, {}, true);
            rt->behavioursDirty_ = true;
        }
    }
    if (c.created_) {
        c.created_ = false;
        c.OnDestroy();
    }
}

void Lifecycle::Teardown(GameObject& o) {
    // Copies to walk (callbacks may change the lists), as in RefreshActive.
    Runtime* rt = o.scene_ ? o.scene_->runtime_ : nullptr;
    ForEachCopied(rt ? &rt->refreshChildren_ : nullptr, o.transform_->children(),
                  [](Transform* t) { Teardown(*t->gameObject()); });
    ForEachCopied(rt ? &rt->refreshComponents_ : nullptr, o.components_, [](Component* c) { Teardown(*c); });
}

void Lifecycle::KeepCallRoom(Runtime& rt) {
    for (auto* list : {&rt.behaviours_, &rt.frameCalls_, &rt.physicsStepCalls_, &rt.afterFrameCalls_}) {
        std::size_t wanted = list->size() + rt.behavioursAwaitingRoom_;
        if (list->capacity() < wanted)
            list->reserve(std::max(wanted, list->capacity() * 2));  // grows as push_back would
    }
}

void Lifecycle::ForgetRoom(Component& c, Runtime* rt) {
    if (!c.roomKept_)
        return;
    c.roomKept_ = false;
    if (rt && rt->behavioursAwaitingRoom_ > 0)
        --rt->behavioursAwaitingRoom_;
}

void Lifecycle::Prepare(GameObject& o, Runtime& rt) {
    // OnPrepare only reserves room: it changes no hierarchy, so the lists are walked as they are.
    for (const auto& c : o.components_) {
        c->OnPrepare();
        if (c->AsBehaviour() && !c->created_ && !c->roomKept_) {
            c->roomKept_ = true;
            ++rt.behavioursAwaitingRoom_;
        }
    }
    for (Transform* t : o.transform_->children())
        Prepare(*t->gameObject(), rt);
}

// Marks the whole subtree before any teardown callback runs, so a callback sees IsDestroying on
// every part that is going. No callbacks run here, so the lists need no copies.
void Lifecycle::MarkDestroying(GameObject& o) {
    o.destroying_ = true;
    for (auto& c : o.components_)
        c->destroying_ = true;
    for (Transform* child : o.transform_->children())
        MarkDestroying(*child->gameObject());
}

// ---------------------------------------------------------------- runtime

Runtime::Runtime()
    : active_(std::make_unique<Scene>("Untitled", -1)),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      framePool_(new FramePool) {
    previous_ = gCurrent;
    gCurrent = this;
    active_->runtime_ = this;
    persistent_->runtime_ = this;
    // Room for a level's worth of delayed calls and timed destruction, so they allocate nothing.
    invokes_.reserve(256);
    freeInvokes_.reserve(256);
    for (int i = 0; i < 256; ++i) {
        freeInvokes_.push_back(std::make_unique<InvokeEntry>());
        freeInvokes_.back()->name.reserve(kInvokeNameRoom);
    }
    // Likewise for routines: their entries here, their frames in the frame pool.
    routines_.reserve(kPreparedRoutines);
    freeRoutines_.reserve(kPreparedRoutines);
    for (std::size_t i = 0; i < kPreparedRoutines; ++i)
        freeRoutines_.push_back(std::make_unique<RoutineEntry>());
    framePool_->Prepare(kPreparedFrames);
    timedDestroys_.reserve(64);
    destroyQueue_.reserve(64);
    pendingStart_.reserve(64);
    startsRunning_.reserve(64);
    freeScratch_.reserve(64);
    subtreeScratch_.reserve(64);
    stackScratch_.reserve(64);
    refreshComponents_.reserve(256);
    refreshChildren_.reserve(256);
}

Runtime::~Runtime() {
    // Scenes go first (their components may still reach the runtime), then cached assets.
    for (Scene* s : {active_.get(), persistent_.get()}) {
        for (GameObject* r : std::vector<GameObject*>(s->roots_))
            Lifecycle::MarkDestroying(*r);
        for (GameObject* r : std::vector<GameObject*>(s->roots_))
            Lifecycle::Teardown(*r);
    }
    routines_.clear();
    invokes_.clear();
    active_.reset();
    persistent_.reset();
    assets_.clear();
    adoptedAssets_.clear();
    // Modules last, in the reverse of their slot order.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        it->reset();
    freeRoutines_.clear();
    framePool_->Release();
    gCurrent = previous_;
}

void ThrowModuleError(const char* moduleName, bool noRuntime) {
    std::string what = std::string("engine module '") + moduleName + "': ";
    what += noRuntime ? "used with no runtime" : "not installed in this runtime";
    throw ModuleError(what);
}

void Runtime::ThrowSlotTaken(const char* moduleName) {
    throw ModuleError(std::string("engine module '") + moduleName +
                      "': its slot holds another module in this runtime");
}

void Runtime::ModuleInstalled(RuntimeModule& module) {
    // Both scenes are already attached when a module arrives, so it hears of them here. Scenes
    // that come later reach it through AttachScene.
    for (Scene* s : {active_.get(), persistent_.get()})
        module.OnSceneStarted(*s);
}

Runtime& Runtime::Current() {
    // A runtime must exist. Callers that cannot promise one use TryCurrent, which returns null.
    assert(gCurrent && "no engine::Runtime exists");
    return *gCurrent;
}

Runtime* Runtime::TryCurrent() {
    return gCurrent;
}

void Runtime::RunFrames(int count, double unscaledDt) {
    for (int i = 0; i < count; ++i)
        Frame(unscaledDt);
}

void Runtime::RunSeconds(double seconds, double unscaledDt) {
    // Rounds to the nearest whole frame: 1 second at 0.3 per frame gives 3.33 + 0.5, cut to 3
    // frames, so 0.9 seconds pass.
    int frames = static_cast<int>(seconds / unscaledDt + 0.5);
    RunFrames(frames, unscaledDt);
}

void Runtime::Frame(double unscaledDt) {
    inFrame_ = true;
    Clock& c = clock_;
    c.frameCount++;
    c.unscaledDeltaTime = unscaledDt;
    c.unscaledTime += unscaledDt;
    c.frameDeltaTime = std::min(unscaledDt, Clock::kMaxDeltaTime) * c.timeScale;
    c.deltaTime = c.frameDeltaTime;
    c.frameTime += c.frameDeltaTime;
    c.time = c.frameTime;

    RunStage(FrameStage::Input);
    RunStarts();

    c.accumulator += c.frameDeltaTime;
    while (c.accumulator + kStepEpsilon >= c.fixedDeltaTime && c.fixedDeltaTime > 0) {
        c.accumulator -= c.fixedDeltaTime;
        c.fixedTime += c.fixedDeltaTime;
        c.time = c.fixedTime;
        c.deltaTime = c.fixedDeltaTime;
        c.inPhysicsStep = true;
        PhysicsStep();
        c.inPhysicsStep = false;
    }
    c.time = c.frameTime;
    c.deltaTime = c.frameDeltaTime;

    RunBehaviours(frameCalls_, &Behaviour::OnFrame);
    ResumeRoutines(false);
    RunInvokes();
    RunStage(FrameStage::Tweens);

    RunBehaviours(afterFrameCalls_, &Behaviour::OnAfterFrame);
    RunStage(FrameStage::AfterFrame);

    // Timed destruction falls due in game time.
    for (std::size_t i = 0; i < timedDestroys_.size();) {
        if (timedDestroys_[i].due <= c.time + kDueEpsilon) {
            Object* o = timedDestroys_[i].target->object;
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
            if (o)
                Destroy(o, 0);
        } else {
            ++i;
        }
    }
    FlushDestroyed();
    inFrame_ = false;
    PerformPendingLoad();
    RunStage(FrameStage::EndOfFrame);
}

void Runtime::RunStage(FrameStage stage) {
    // Over copies of the functions, made when the hooks last changed (not every frame): a hook may
    // add or remove hooks, which shows from the next run of the stage on.
    const auto i = static_cast<std::size_t>(stage);
    auto& calls = stageCalls_[i];
    // Each stage remembers the hook version its list was built from, so one change makes every
    // stage rebuild its list the next time it runs.
    if (stageCallsAt_[i] != hooksVersion_) {
        calls.clear();
        for (auto& h : hooks_) {
            if (h.stage == stage)
                calls.push_back(h.fn);
        }
        stageCallsAt_[i] = hooksVersion_;
    }
    for (std::size_t k = 0; k < calls.size(); ++k)
        calls[k]();
}

int Runtime::AddStageHook(FrameStage stage, std::function<void()> hook) {
    int id = nextHookId_++;
    hooks_.push_back({id, stage, std::move(hook)});
    ++hooksVersion_;
    return id;
}

void Runtime::RemoveStageHook(int id) {
    std::erase_if(hooks_, [id](const StageHook& h) { return h.id == id; });
    ++hooksVersion_;
}

void Runtime::RunStarts() {
    if (pendingStart_.empty())
        return;
    // The two lists trade places, each keeping its room; starts queued meanwhile wait for the next frame.
    std::vector<Behaviour*>& todo = startsRunning_;
    todo.swap(pendingStart_);
    for (Behaviour* b : todo) {
        // Cleared before the checks, so a behaviour skipped here because it is disabled can be
        // queued again by Refresh.
        b->startQueued_ = false;
        if (b->IsDestroying() || b->started_)
            continue;
        if (!b->live_)
            continue;  // queued again when it is enabled
        // RunBehaviours requires this flag. A behaviour first enabled during OnFrame therefore
        // gets OnStart in the next frame, ahead of its first OnFrame.
        b->started_ = true;
        ++behavioursStarted_;
        b->OnStart();
    }
    todo.clear();
}

void Runtime::PhysicsStep() {
    ++clock_.physicsSteps;
    RunBehaviours(physicsStepCalls_, &Behaviour::OnPhysicsStep);
    ResumeRoutines(true);
    for (Scene* s : {active_.get(), persistent_.get()}) {
        if (s->physics_)
            s->physics_->Step(static_cast<float>(clock_.fixedDeltaTime));
    }
}

void Runtime::RunBehaviours(const std::vector<Behaviour*>& list, void (Behaviour::*call)()) {
    // Index loop: behaviours added meanwhile are appended (and not started yet), removals are deferred.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (b->live_ && b->started_ && !b->IsDestroying())
            (b->*call)();
    }
}

// ---------------------------------------------------------------- routines

bool Runtime::RoutineRunning(const RoutineEntry& e) const {
    // The slot is tested before owner is followed, as the owner may be freed. A routine without an
    // owner runs until it finishes or is stopped.
    return !e.stopped && !e.routine.Done() && (!e.owner || (e.ownerSlot->object && !e.owner->IsDestroying()));
}

void Routine::Resume() {
    if (!handle_ || handle_.done())
        return;
    // A nested child is resumed directly. When it ends, control passes on to its parent within the
    // same resume, and leaf moves up with it.
    Handle leaf = handle_.promise().leaf;
    // Cleared so that a finished wait does not linger; the next co_await on a Wait fills it in
    // again.
    handle_.promise().wait = Wait{};
    leaf.resume();
    // A child's exception is rethrown inside its parent, so only one that the outermost routine
    // let through arrives here. Apart from ModuleError it is logged, and the routine simply counts
    // as done.
    if (handle_.done() && handle_.promise().error) {
        try {
            std::rethrow_exception(handle_.promise().error);
        } catch (const ModuleError&) {
            throw;  // a programmer error: it stops the run wherever it happens
        } catch (const std::exception& e) {
            Log::Errorf("Routine failed: {}", e.what());
        } catch (...) {
            Log::Error("Routine failed with an unknown exception");
        }
    }
}

namespace {
// Turns a duration into a deadline: Seconds(0.5) suspended at time 2.0 becomes 2.5. It must run
// once per suspension, since a second call would add the clock again.
void Stamp(Wait& w, const Clock& c) {
    if (w.kind == Wait::Kind::Seconds)
        w.seconds += c.time;
    if (w.kind == Wait::Kind::RealSeconds)
        w.seconds += c.unscaledTime;
}
}  // namespace

RoutineHandle Runtime::StartRoutine(Behaviour* owner, Routine routine) {
    if (!routine.Valid())
        return {};
    std::unique_ptr<RoutineEntry> e;
    if (!freeRoutines_.empty()) {
        e = std::move(freeRoutines_.back());
        freeRoutines_.pop_back();
    } else {
        e = std::make_unique<RoutineEntry>();
    }
    e->id = nextRoutineId_++;
    e->stopped = false;
    e->running = false;
    e->suspendFrame = 0;
    e->suspendStep = 0;
    e->routine = std::move(routine);
    e->owner = owner;
    e->ownerSlot = owner ? owner->Slot() : nullptr;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    RoutineHandle h{raw->id};
    ++routineDepth_;
    raw->running = true;
    raw->routine.Resume();
    raw->running = false;
    raw->suspendFrame = clock_.frameCount;
    raw->suspendStep = clock_.physicsSteps;
    if (!raw->routine.Done())
        Stamp(raw->routine.CurrentWait(), clock_);
    --routineDepth_;
    CompactRoutines();
    return h;
}

// Only marks the entry, so a routine can stop itself: it runs on to its next suspension and is not
// resumed. The coroutine is freed once no resume is in progress.
void Runtime::StopRoutine(RoutineHandle h) {
    for (auto& e : routines_) {
        if (e->id == h.id)
            e->stopped = true;
    }
    CompactRoutines();
}

void Runtime::StopRoutines(const Behaviour* owner) {
    bool any = false;
    for (auto& e : routines_) {
        if (e->owner == owner && !e->stopped) {
            e->stopped = true;
            any = true;
        }
    }
    if (any)
        CompactRoutines();
}

void Runtime::CompactRoutines() {
    if (routineDepth_ > 0)
        return;
    // Done entries go to the free list; their frames go back to the pool. Ending a frame runs its
    // locals' destructors, which may stop routines: that waits for this pass.
    ++routineDepth_;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (!e.running && !RoutineRunning(e)) {
            e.routine = Routine();
            e.ownerSlot.reset();
            e.owner = nullptr;
            freeRoutines_.push_back(std::move(routines_[i]));
        } else {
            routines_[kept++] = std::move(routines_[i]);
        }
    }
    routines_.resize(kept);
    --routineDepth_;
}

// With physicsStep true only PhysicsStep waits are considered, otherwise all the other kinds.
// Routines started during the loop are appended and visited too, but their suspendFrame equals the
// current frame, so they wait for a later one.
void Runtime::ResumeRoutines(bool physicsStep) {
    ++routineDepth_;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        if (!RoutineRunning(*e) || e->running)
            continue;
        Wait& w = e->routine.CurrentWait();
        bool due = false;
        if (physicsStep) {
            due = w.kind == Wait::Kind::PhysicsStep && clock_.physicsSteps > e->suspendStep;
        } else if (clock_.frameCount > e->suspendFrame) {
            switch (w.kind) {
                case Wait::Kind::None:
                case Wait::Kind::NextFrame:
                    due = true;
                    break;
                case Wait::Kind::Seconds:
                    due = clock_.time + kDueEpsilon >= w.seconds;
                    break;
                case Wait::Kind::RealSeconds:
                    due = clock_.unscaledTime + kDueEpsilon >= w.seconds;
                    break;
                case Wait::Kind::Until:
                    // An empty condition counts as met, for While as well, since calling an empty
                    // std::function would throw.
                    due = !w.condition || w.condition();
                    break;
                case Wait::Kind::While:
                    due = !w.condition || !w.condition();
                    break;
                case Wait::Kind::PhysicsStep:
                    break;
            }
        }
        // The condition is game code and may have stopped this routine or destroyed its owner, so
        // both are checked again.
        if (!due || !RoutineRunning(*e))
            continue;
        e->running = true;
        e->routine.Resume();
        e = routines_[i].get();  // the list may have grown meanwhile
        e->running = false;
        e->suspendFrame = clock_.frameCount;
        e->suspendStep = clock_.physicsSteps;
        if (!e->routine.Done())
            Stamp(e->routine.CurrentWait(), clock_);
    }
    --routineDepth_;
    CompactRoutines();
}

// ---------------------------------------------------------------- delayed calls

void Runtime::AddInvoke(Behaviour* owner, std::string_view name, double delay, double repeat,
                        std::function<void()> fn) {
    std::unique_ptr<InvokeEntry> e;
    if (!freeInvokes_.empty()) {
        e = std::move(freeInvokes_.back());
        freeInvokes_.pop_back();
    } else {
        e = std::make_unique<InvokeEntry>();
    }
    e->owner = owner;
    e->ownerSlot = owner->Slot();
    e->name.assign(name);
    // A negative delay counts as 0. RunInvokes rereads the list size as it goes, so a call without
    // delay that is added by another delayed call runs in the same pass.
    e->due = clock_.time + std::max(0.0, delay);
    e->repeat = repeat;
    e->fn = std::move(fn);
    e->cancelled = false;
    invokes_.push_back(std::move(e));
}

void Runtime::CancelInvokes(const Behaviour* owner, std::string_view name, bool all) {
    for (auto& e : invokes_) {
        // Only marked here; RunInvokes removes the entry. Cancelling from inside a delayed call
        // thus leaves that loop's indexes intact.
        if (e->owner == owner && (all || e->name == name))
            e->cancelled = true;
    }
}

bool Runtime::HasInvoke(const Behaviour* owner, std::string_view name, bool any) const {
    for (const auto& e : invokes_) {
        // A call that happens once is flagged before it runs, so it does not find itself here. A
        // repeating one does.
        if (!e->cancelled && e->ownerSlot->object && e->owner == owner && (any || e->name == name))
            return true;
    }
    return false;
}

void Runtime::RunInvokes() {
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        InvokeEntry* e = invokes_[i].get();
        if (e->cancelled || !e->ownerSlot->object || e->owner->IsDestroying()) {
            e->cancelled = true;
            continue;
        }
        if (clock_.time + kDueEpsilon < e->due)
            continue;
        if (e->repeat > 0) {
            // Counted from the previous deadline, not from now, so the rhythm does not drift. Each
            // pass makes one call at most: with a deadline of 1.0, a repeat of 0.1 and the clock
            // at 1.35, the calls for 1.1 and later follow one per frame.
            e->due += e->repeat;
        } else {
            e->cancelled = true;
        }
        // The entry stays where it is until the sweep below, whatever the call does.
        Behaviour* owner = e->owner;
        if (e->fn) {
            e->fn();
        } else if (!owner->SendMessage(e->name)) {
            Log::Warningf("Delayed call '{}' on '{}': no such method", e->name, owner->name());
        }
    }
    // Done entries go to the free list with their room (the name's, the list's).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        if (invokes_[i]->cancelled) {
            // Released now, as a recycled entry would otherwise keep the captured values and the
            // slot alive until its next use.
            invokes_[i]->fn = nullptr;
            invokes_[i]->ownerSlot.reset();
            freeInvokes_.push_back(std::move(invokes_[i]));
        } else {
            // Closes the gaps and keeps the order. kept is at most i, so no unread entry is
            // overwritten.
            invokes_[kept++] = std::move(invokes_[i]);
        }
    }
    invokes_.resize(kept);
}

// ---------------------------------------------------------------- destruction

void Runtime::TouchHierarchy(Transform& where) {
    ++hierarchySerial_;
    where.MarkTreeChanged();
}

void Runtime::Destroy(Object* object, double delay) {
    if (!object || object->IsDestroying())
        return;
    if (delay > 0) {
        timedDestroys_.push_back({object->Slot(), clock_.time + delay});
        return;
    }
    if (FastCast<Transform>(object)) {
        Log::Warning("A Transform cannot be destroyed on its own; destroy its object instead");
        return;
    }
    if (auto* go = FastCast<GameObject>(object)) {
        if (go->pool_) {  // a pooled copy goes back to its pool instead (at the frame's end)
            go->pool_->Return(*go, !inFrame_ && deferDepth_ == 0);
            return;
        }
        Lifecycle::MarkDestroying(*go);
        TouchHierarchy(*go->transform_);
    } else if (auto* c = FastCast<Component>(object)) {
        object->destroying_ = true;
        TouchHierarchy(*c->gameObject_->transform_);
    } else {
        Log::Warning("Only scene objects and components can be destroyed");
        return;
    }
    destroyQueue_.push_back(object);
    if (!inFrame_ && deferDepth_ == 0)
        FlushDestroyed();
}

void Runtime::BeginDeferDestruction() {
    ++deferDepth_;
}

void Runtime::EndDeferDestruction() {
    if (--deferDepth_ == 0 && !inFrame_ && !destroyQueue_.empty())
        FlushDestroyed();
}

void Runtime::FlushDestroyed() {
    // Callbacks first (they may queue more), then freeing.
    ++deferDepth_;
    // Lists kept on the runtime for their room (taken, so a nested flush works on lists of its own).
    std::vector<Object*> freeList;
    std::vector<GameObject*> subtree, stack;
    freeList.swap(freeScratch_);
    subtree.swap(subtreeScratch_);
    stack.swap(stackScratch_);
    struct GiveBack {
        Runtime& rt;
        std::vector<Object*>& freeList;
        std::vector<GameObject*>& subtree;
        std::vector<GameObject*>& stack;
        ~GiveBack() {
            freeList.clear();
            subtree.clear();
            stack.clear();
            rt.freeScratch_.swap(freeList);
            rt.subtreeScratch_.swap(subtree);
            rt.stackScratch_.swap(stack);
        }
    } giveBack{*this, freeList, subtree, stack};
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        Object* o = destroyQueue_[i];
        if (auto* go = FastCast<GameObject>(o)) {
            Lifecycle::Teardown(*go);
        } else if (auto* c = FastCast<Component>(o)) {
            Lifecycle::Teardown(*c);
        }
        freeList.push_back(o);
    }
    destroyQueue_.clear();
    --deferDepth_;
    if (freeList.empty() && !behavioursDirty_)
        return;

    auto gone = [](Behaviour* b) { return b->IsDestroying(); };
    for (auto* list : {&behaviours_, &frameCalls_, &physicsStepCalls_, &afterFrameCalls_})
        std::erase_if(*list, gone);
    std::erase_if(pendingStart_, [](Behaviour* b) { return b->IsDestroying(); });
    behavioursDirty_ = false;

    for (Object* o : freeList) {
        if (auto* go = FastCast<GameObject>(o)) {
            // A child of an object freed earlier in this list is already gone; those were marked together.
            Scene* s = go->scene_;
            go->transform_->DetachFromParent();
            subtree.clear();
            stack.assign(1, go);
            while (!stack.empty()) {
                GameObject* cur = stack.back();
                stack.pop_back();
                subtree.push_back(cur);
                for (Transform* child : cur->transform_->children())
                    stack.push_back(child->gameObject());
            }
            for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
                (*it)->scene_->FreeObject(*it);
            (void)s;
        } else if (auto* c = FastCast<Component>(o)) {
            GameObject* owner = c->gameObject_;
            if (owner->IsDestroying())
                continue;  // freed with its object
            std::erase_if(owner->components_,
                          [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
    }
}

void Runtime::ActivateSubtree(GameObject& root) {
    Lifecycle::RefreshActive(root);
}

// ---------------------------------------------------------------- scenes

void Runtime::AttachScene(Scene& scene) {
    DeferDestruction defer(this);
    scene.runtime_ = this;
    framePool_->Prepare(kPreparedFrames);
    for (auto& m : modules_) {
        if (m)
            m->OnSceneStarted(scene);
    }
    std::vector<GameObject*> roots = scene.roots_;
    for (GameObject* r : roots)
        Lifecycle::Prepare(*r, *this);
    // The call lists keep room for every behaviour of the scene, those switched on later included.
    Lifecycle::KeepCallRoom(*this);
    for (GameObject* r : roots)
        Lifecycle::RefreshActive(*r);
    // Topped up again after the scene's objects took theirs, so play starts with the full room.
    framePool_->Prepare(kPreparedFrames);
}

void Runtime::DetachScene(Scene& scene) {
    // By ref: a root's OnDestroy may free another root (an emitter its marks) before the loop gets there.
    std::vector<Ref<GameObject>> roots(scene.roots_.begin(), scene.roots_.end());
    for (const Ref<GameObject>& r : roots) {
        if (GameObject* o = r.get())
            Destroy(o, 0);
    }
    bool was = inFrame_;
    inFrame_ = true;
    FlushDestroyed();
    inFrame_ = was;
    scene.physics_.reset();
    scene.physicsMaker_ = nullptr;
    scene.runtime_ = nullptr;
}

void Runtime::SetActiveScene(std::unique_ptr<Scene> scene) {
    DetachScene(*active_);
    active_ = std::move(scene);
    AttachScene(*active_);
}

void Runtime::SetBuildList(std::vector<std::string> sceneNames) {
    buildList_ = std::move(sceneNames);
}

bool Runtime::LoadScene(const std::string& name) {
    // Inside a frame true means only that the request was noted. A later request in the same frame
    // replaces it, and a failure to load shows up in the log alone.
    if (inFrame_) {
        hasPendingLoad_ = true;
        pendingLoadName_ = name;
        return true;
    }
    return LoadSceneNow(name);
}

bool Runtime::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Errorf("Scene with build index {} is not in the build list", buildIndex);
        return false;
    }
    return LoadScene(buildList_[static_cast<std::size_t>(buildIndex)]);
}

namespace {
int BuildIndexOf(const std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}
std::string ScenePath(const std::string& name) {
    return "scenes/" + name;
}
}  // namespace

bool Runtime::LoadSceneNow(const std::string& name) {
    auto scene = std::make_unique<Scene>(name, BuildIndexOf(buildList_, name));
    // What the scene names is parsed on worker threads while the scene is read and built.
    auto ahead = Resources::Prefetch(ScenePath(name));
    try {
        nlohmann::json doc = Resources::ReadJson(ScenePath(name));
        SceneFile::Read(doc, *scene, Resources::Normalize(ScenePath(name)) + ".json");
        Resources::Dispose(std::move(doc));
    } catch (const std::exception& e) {
        Log::Errorf("Scene '{}' could not be loaded: {}", name, e.what());
        return false;
    }
    SetActiveScene(std::move(scene));
    return true;
}

std::shared_ptr<AsyncSceneLoad> Runtime::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncSceneLoad>();
    op->name = name;
    op->buildIndex = BuildIndexOf(buildList_, name);
    op->pending = std::make_shared<AsyncSceneLoad::Pending>();
    std::optional<std::filesystem::path> file = Resources::Resolve(ScenePath(name));
    std::string shown = Resources::Normalize(ScenePath(name)) + ".json";
#ifdef __EMSCRIPTEN__
    // The page has one thread: the file is parsed a slice a frame once the load is taken up at the
    // end of frames (what is left, or all of it on a virtual clock, when the future is asked).
    if (file) {
        try {
            op->pending->sliced = std::make_unique<SlicedJsonRead>(*file, shown);
        } catch (const std::exception&) {
        }
    }
    op->pending->doc = std::async(std::launch::deferred, [file, shown, sliced = op->pending->sliced.get()] {
        if (!file)
            throw ContentError(shown + ": not a valid content path");
        if (!sliced)
            return Resources::ReadJsonFile(*file, shown);  // with the read's error
        sliced->Step(std::numeric_limits<double>::infinity());
        return sliced->Take();
    });
#else
    op->pending->ahead = Resources::Prefetch(ScenePath(name));
    op->pending->doc = std::async(std::launch::async, [file, shown, path = ScenePath(name)] {
        if (!file)
            throw ContentError(shown + ": not a valid content path");
        return Resources::ReadJson(path);
    });
#endif
    pendingAsync_ = op;
    return op;
}

void Runtime::PerformPendingLoad() {
    if (hasPendingLoad_) {
        hasPendingLoad_ = false;
        LoadSceneNow(pendingLoadName_);
    }
    if (!pendingAsync_)
        return;
    auto op = pendingAsync_;
    AsyncSceneLoad::Pending& p = *op->pending;
    auto& fut = p.doc;
    if (!p.read && p.sliced && !waitForBackgroundLoads) {
        try {
            if (!p.sliced->Step(loadSliceSeconds)) {
                op->progress_ = kReadShare * p.sliced->progress();
                return;
            }
        } catch (const std::exception&) {
            // the future gives the error below
        }
    }
    if (fut.valid() && waitForBackgroundLoads)
        fut.wait();
    if (fut.valid() && fut.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
        return;
    // On a real clock the scene is built over several frames: the references first, a slice a frame
    // (each one loaded once into the asset cache), then the scene from them. A run on a virtual clock
    // builds it at once, so that it plays the same frames every time.
    if (!p.read) {
        p.read = true;
        try {
            p.parsed = fut.get();
        } catch (const std::exception& e) {
            Log::Errorf("Scene '{}' could not be loaded: {}", op->name, e.what());
            pendingAsync_.reset();
            p.ahead.reset();
            op->failed_ = true;
            op->done_ = true;
            return;
        }
        if (!waitForBackgroundLoads) {
            std::vector<std::string> paths;
            Resources::CollectReferences(p.parsed, paths);
            for (std::string& path : paths)
                p.references.push_back({std::move(path), false, {}});
            p.total = p.references.size();
            op->progress_ = kReadShare;
            return;
        }
    }
    if (p.loaded < p.references.size()) {
        auto start = std::chrono::steady_clock::now();
        do {
            LoadStep(p.references, p.loaded, p.total);
        } while (p.loaded < p.references.size() &&
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                     loadSliceSeconds);
        op->progress_ =
            kReadShare + (0.9f - kReadShare) * static_cast<float>(p.loaded) / static_cast<float>(p.total);
        return;
    }
    op->progress_ = 0.9f;
    // The scene is built (not yet running: no calls reach it) a slice a frame on a real clock, at once
    // on a virtual one, then started in a frame of its own.
    if (!p.built) {
        try {
            if (!p.reader) {
                p.building = std::make_unique<Scene>(op->name, op->buildIndex);
                p.reader = std::make_unique<SceneFile::Reader>(
                    p.parsed, *p.building, Resources::Normalize(ScenePath(op->name)) + ".json");
            }
            if (!p.reader->Step(waitForBackgroundLoads ? std::numeric_limits<double>::infinity()
                                                       : loadSliceSeconds))
                return;
        } catch (const std::exception& e) {
            Log::Errorf("Scene '{}' could not be loaded: {}", op->name, e.what());
            p.reader.reset();
            p.building.reset();
            pendingAsync_.reset();
            p.ahead.reset();
            op->failed_ = true;
            op->done_ = true;
            return;
        }
        p.reader.reset();
        Resources::Dispose(std::move(p.parsed));
        p.ahead.reset();
        p.built = std::move(p.building);
        if (!waitForBackgroundLoads)
            return;
    }
    // Then the modules prepare what they can for it (a frame of its own on a real clock).
    if (!p.prepared) {
        p.prepared = true;
        for (auto& m : modules_) {
            if (m)
                m->OnScenePrepared(*p.built);
        }
        if (!waitForBackgroundLoads)
            return;
    }
    if (!op->allowSceneActivation)
        return;
    pendingAsync_.reset();
    SetActiveScene(std::move(p.built));
    op->progress_ = 1.0f;
    op->done_ = true;
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    Runtime& rt = Runtime::Current();
    GameObject* root = object.transform().root()->gameObject();
    if (root != &object)
        Log::Warning("Objects kept across scene loads must be roots; keeping its root");
    Scene* from = root->scene();
    if (from == &rt.PersistentScene())
        return;
    // Taken off the old scene's roots first, because DetachScene destroys whatever that list
    // holds.
    from->RemoveRoot(root);
    Lifecycle::MoveSubtree(*root, rt.PersistentScene());
    rt.PersistentScene().AddRoot(root);
}

// ---------------------------------------------------------------- free functions

void Destroy(Object* object, float delaySeconds) {
    // Null is filtered out before the runtime is asked for, so destroying nothing works even when
    // no runtime exists.
    if (object)
        Runtime::Current().Destroy(object, delaySeconds);
}

GameObject* CreateObject(std::string name, Transform* parent) {
    Scene& s = parent ? *parent->gameObject()->scene() : Runtime::Current().ActiveScene();
    GameObject* o = s.CreateObject(std::move(name), parent);
    return o;
}

GameObject* FindObject(std::string_view pathOrName) {
    Runtime& rt = Runtime::Current();
    if (GameObject* o = rt.ActiveScene().Find(pathOrName))
        return o;
    return rt.PersistentScene().Find(pathOrName);
}

std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) {
    Runtime& rt = Runtime::Current();
    auto out = rt.ActiveScene().FindObjectsWithTag(tag);
    for (GameObject* o : rt.PersistentScene().FindObjectsWithTag(tag))
        out.push_back(o);
    return out;
}

namespace {
GameObject* CopyInto(const GameObject& original, Transform* parent) {
    Scene& scene = parent ? *parent->gameObject()->scene() : Runtime::Current().ActiveScene();
    scene.BeginBuild();
    GameObject* copy = SceneFile::Copy(original, scene, parent);
    scene.EndBuild();
    // A copy made asleep (pools filled at load) is switched on in play: its room is kept now.
    if (Runtime* rt = scene.runtime()) {
        Lifecycle::Prepare(*copy, *rt);
        Lifecycle::KeepCallRoom(*rt);
    }
    return copy;
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    Vec3 pos = original.transform().position();
    Quat rot = original.transform().rotation();
    GameObject* copy = CopyInto(original, parent);
    // With a parent and worldPositionStays false, the copy keeps the pose that Copy gave it under
    // the new parent.
    if (worldPositionStays || !parent)
        copy->transform().SetPositionAndRotation(pos, rot);
    Runtime::Current().ActivateSubtree(*copy);
    return copy;
}

GameObject* InstantiateInactive(const GameObject& original, Transform* parent) {
    Vec3 pos = original.transform().position();
    Quat rot = original.transform().rotation();
    GameObject* copy = CopyInto(original, parent);
    copy->SetActive(false);  // before the runtime sees it: nothing is created
    if (!parent)
        copy->transform().SetPositionAndRotation(pos, rot);
    return copy;
}

GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
    GameObject* copy = CopyInto(original, parent);
    copy->transform().SetPositionAndRotation(position, rotation);
    Runtime::Current().ActivateSubtree(*copy);
    return copy;
}

// Expects c at or below originalRoot, and a copy with the same order of children and components.
// For the second child of the root's first child, the path is collected upwards as 1, 0 and walked
// backwards: child 0, then its child 1. Returns null where the copy has no counterpart.
Component* FindMatchingComponent(const GameObject& originalRoot, const Component& c, GameObject& copyRoot) {
    // Path of c's object below originalRoot, then the same component position in the copy.
    std::vector<int> path;
    for (const Transform* t = &c.gameObject()->transform(); t && t != &originalRoot.transform();
         t = t->parent()) {
        path.push_back(t->GetSiblingIndex());
    }
    GameObject* o = &copyRoot;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Transform* child = o->transform().GetChild(*it);
        if (!child)
            return nullptr;
        o = child->gameObject();
    }
    const auto& src = c.gameObject()->components();
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src[i].get() == &c)
            return i < o->components().size() ? o->components()[i].get() : nullptr;
    }
    return nullptr;
}

}  // namespace engine
