// The runtime: owns the running scenes, the clock, routines, delayed calls and the asset cache, and
// runs one frame at a time in the fixed order below. One Runtime exists at a time (tests make their own).
//
// A frame:
//  1. input stage hooks (pointer state is sampled);
//  2. behaviours created since the last frame get their before-first-frame call;
//  3. physics steps, as many as the accumulated scaled time allows; each: every behaviour's physics
//     step, routines waiting for a physics step, the physics world step with its contact callbacks;
//  4. every behaviour's frame call, routines, due delayed calls, then the tween stage hooks;
//  5. every behaviour's after-frame call, then the after-frame stage hooks (audio, effects, UI);
//  6. timed destruction that fell due, deferred destruction, a pending scene load, then the end-of-frame
//     hooks (the UI lays out a canvas that arrived after its layout). Drawing is not part of the frame:
//     whatever runs the runtime draws after Frame returns.
#pragma once

#include "engine/core/RuntimeModule.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <array>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Asset;
class AsyncSceneLoad;
class FramePool;

enum class FrameStage { Input, Tweens, AfterFrame, EndOfFrame };

class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static Runtime* TryCurrent();

    // One frame that lasted unscaledDt real seconds.
    void Frame(double unscaledDt);
    void RunFrames(int count, double unscaledDt);
    void RunSeconds(double seconds, double unscaledDt);

    Clock& clock() { return clock_; }
    Scene& ActiveScene() { return *active_; }
    // Objects moved here survive scene loads.
    Scene& PersistentScene() { return *persistent_; }
    bool InFrame() const { return inFrame_; }

    // Engine modules plug into the frame here; returns an id for RemoveStageHook.
    int AddStageHook(FrameStage stage, std::function<void()> hook);
    void RemoveStageHook(int id);

    // Engine modules' per-runtime state, one slot per module kind (see RuntimeModule.h). Installing a
    // module that is already installed returns the existing one; a different module in its slot is a
    // ModuleError.
    template <class M, class... Args>
    M& InstallModule(Args&&... args);
    template <class M>
    M* FindModule() const;
    // The installed module; a ModuleError naming it when it is not installed.
    template <class M>
    M& Module() const;

    // Scene changes. Inside a frame the load happens at its end; outside, at once.
    void SetBuildList(std::vector<std::string> sceneNames);
    const std::vector<std::string>& BuildList() const { return buildList_; }
    bool LoadScene(const std::string& name);
    bool LoadScene(int buildIndex);
    std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name);
    // Replaces the active scene with an already built one (tests and tools).
    void SetActiveScene(std::unique_ptr<Scene> scene);

    // Destruction (deferred to the end of the frame; after delay scaled seconds when given).
    void Destroy(Object* object, double delay = 0);
    // Runs the creation and enabling of every component under root that waited for it.
    void ActivateSubtree(GameObject& root);
    // Outside a frame, destruction asked for between these two calls waits until the last End.
    void BeginDeferDestruction();
    void EndDeferDestruction();

    // Counts changes to what is live where: a component enabled, disabled or destroyed, an object
    // re-parented or re-ordered among its siblings. Each change also marks the tree it happened in
    // (`Transform::treeSerial`), so caches built from one tree (the UI's element lists, rect links)
    // rebuild only when their own tree changed.
    std::uint64_t hierarchySerial() const { return hierarchySerial_; }
    void TouchHierarchy(Transform& where);
    // Where routine frames come from (see FramePool.h).
    FramePool& routineFrames() { return *framePool_; }
    // Routines started so far.
    std::uint64_t routinesStarted() const { return nextRoutineId_ - 1; }
    // Behaviours given their before-first-frame call so far.
    std::uint64_t behavioursStarted() const { return behavioursStarted_; }

    // Application settings.
    std::string version = "0.0.0";
    // Runs on a virtual clock set this: a background scene load is then waited for at the end of the
    // frame it was started in, so the run plays the same frames every time however fast the disk is.
    bool waitForBackgroundLoads = false;
    // On a real clock, the main-thread time a frame gives a background load for bringing in what its
    // scene names (at least one file a frame), so the loading screen keeps turning.
    double loadSliceSeconds = 0.006;
    int targetFrameRate = -1;

  private:
    friend class Behaviour;
    friend class Lifecycle;
    friend class GameObject;
    friend class Resources;
    friend class Scene;
    friend class Transform;

    struct RoutineEntry;
    struct InvokeEntry;
    struct TimedDestroy {
        std::shared_ptr<ObjectSlot> target;
        double due;
    };
    struct StageHook {
        int id;
        FrameStage stage;
        std::function<void()> fn;
    };

    void ModuleInstalled(RuntimeModule& module);
    [[noreturn]] static void ThrowSlotTaken(const char* moduleName);
    void RunStage(FrameStage stage);
    void RunStarts();
    void PhysicsStep();
    void RunBehaviours(const std::vector<Behaviour*>& list, void (Behaviour::*call)());
    void ResumeRoutines(bool physicsStep);
    void RunInvokes();
    void FlushDestroyed();
    void AttachScene(Scene& scene);
    void DetachScene(Scene& scene);
    void PerformPendingLoad();
    bool LoadSceneNow(const std::string& name);
    void CompactRoutines();

    RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopRoutines(const Behaviour* owner);
    bool RoutineRunning(const RoutineEntry& e) const;

    void AddInvoke(Behaviour* owner, std::string_view name, double delay, double repeat,
                   std::function<void()> fn);
    void CancelInvokes(const Behaviour* owner, std::string_view name, bool all);
    bool HasInvoke(const Behaviour* owner, std::string_view name, bool any) const;

    Clock clock_;
    std::uint64_t hierarchySerial_ = 0;
    std::vector<Component*> refreshComponents_;  // Lifecycle::RefreshActive's copies
    std::vector<Transform*> refreshChildren_;
    std::vector<Object*> freeScratch_;  // FlushDestroyed's lists
    std::vector<GameObject*> subtreeScratch_, stackScratch_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    bool inFrame_ = false;
    // Above 0 while lifecycle callbacks run outside a frame: destruction waits until they are done.
    int deferDepth_ = 0;

    std::vector<Behaviour*> behaviours_;  // of running scenes; destroyed ones are compacted away
    // Those of behaviours_ whose class overrides each per-frame callback, in the same order.
    std::vector<Behaviour*> frameCalls_, physicsStepCalls_, afterFrameCalls_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<Behaviour*> startsRunning_;  // RunStarts' list
    std::uint64_t behavioursStarted_ = 0;
    bool behavioursDirty_ = false;
    std::size_t behavioursAwaitingRoom_ = 0;  // prepared, not yet created: room kept in the call lists
    std::vector<Object*> destroyQueue_;
    std::vector<TimedDestroy> timedDestroys_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<std::unique_ptr<RoutineEntry>> freeRoutines_;  // done entries, kept for reuse
    FramePool* framePool_;  // released (not deleted) last: frames may outlive the runtime
    std::uint64_t nextRoutineId_ = 1;
    int routineDepth_ = 0;
    std::vector<std::unique_ptr<InvokeEntry>> invokes_;
    std::vector<std::unique_ptr<InvokeEntry>> freeInvokes_;  // done entries, kept for their room

    std::vector<StageHook> hooks_;
    std::array<std::vector<std::function<void()>>, 4> stageCalls_;  // one per FrameStage
    std::array<std::uint64_t, 4> stageCallsAt_{};                   // hooksVersion_ they were made at
    std::uint64_t hooksVersion_ = 1;
    int nextHookId_ = 1;

    std::vector<std::string> buildList_;
    std::string pendingLoadName_;
    bool hasPendingLoad_ = false;
    std::shared_ptr<AsyncSceneLoad> pendingAsync_;

    // Loaded content, by normalised resource path, and assets made at run time (Resources::Adopt).
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
    std::vector<std::unique_ptr<Asset>> adoptedAssets_;
    std::array<std::unique_ptr<RuntimeModule>, kModuleSlotCount> modules_;
    Runtime* previous_ = nullptr;
};

// The module of the current runtime; a ModuleError naming it when there is no runtime or it is not
// installed there.
template <class M>
M& RequireModule();

// Free functions game code uses.
void Destroy(Object* object, float delaySeconds = 0);
inline void Destroy(GameObject& object, float delaySeconds = 0) {
    Destroy(&object, delaySeconds);
}
// Copies an object (a template's root or a live object) with its whole hierarchy into the active
// scene (or under parent). References inside the copy point into the copy.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
// A copy made inactive (under parent, or where the original stands): nothing in it is created until
// it is activated, when it starts as a copy made at that moment would. For what a level shows later
// (its result menus), made while it loads.
GameObject* InstantiateInactive(const GameObject& original, Transform* parent = nullptr);
// Copies the component's object and returns the matching component of the copy.
template <class T>
T* Instantiate(const T& component, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr);

// Lookups over the running scenes (active, then persistent).
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
GameObject* FindObject(std::string_view pathOrName);
std::vector<GameObject*> FindObjectsWithTag(std::string_view tag);
GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);

// Scene loading status of LoadSceneAsync. progress stops at 0.9 until allowSceneActivation is set.
class AsyncSceneLoad {
  public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;

  private:
    friend class Runtime;
    std::string name;
    int buildIndex = -1;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    struct Pending;
    std::shared_ptr<Pending> pending;
};

class SceneManager {
  public:
    static Scene& GetActiveScene() { return Runtime::Current().ActiveScene(); }
    static bool LoadScene(const std::string& name) { return Runtime::Current().LoadScene(name); }
    static bool LoadScene(int buildIndex) { return Runtime::Current().LoadScene(buildIndex); }
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name) {
        return Runtime::Current().LoadSceneAsync(name);
    }
    static int SceneCountInBuildList() { return static_cast<int>(Runtime::Current().BuildList().size()); }
    static void DontDestroyOnLoad(GameObject& root);
};

class Application {
  public:
    static const std::string& Version() { return Runtime::Current().version; }
    static int TargetFrameRate() { return Runtime::Current().targetFrameRate; }
    static void SetTargetFrameRate(int fps) { Runtime::Current().targetFrameRate = fps; }
};

// ---- templates ----

template <class M, class... Args>
M& Runtime::InstallModule(Args&&... args) {
    auto& slot = modules_[static_cast<std::size_t>(M::kSlot)];
    if (slot) {
        if (auto* m = dynamic_cast<M*>(slot.get()))
            return *m;
        ThrowSlotTaken(M::kName);
    }
    slot = std::make_unique<M>(std::forward<Args>(args)...);
    ModuleInstalled(*slot);
    return static_cast<M&>(*slot);
}

template <class M>
M* Runtime::FindModule() const {
    return static_cast<M*>(modules_[static_cast<std::size_t>(M::kSlot)].get());
}

template <class M>
M& Runtime::Module() const {
    if (M* m = FindModule<M>())
        return *m;
    ThrowModuleError(M::kName, false);
}

template <class M>
M& RequireModule() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt)
        ThrowModuleError(M::kName, true);
    return rt->Module<M>();
}

Component* FindMatchingComponent(const GameObject& originalRoot, const Component& c, GameObject& copyRoot);

template <class T>
T* Instantiate(const T& component, const Vec3& position, const Quat& rotation, Transform* parent) {
    const GameObject& src = *component.gameObject();
    GameObject* copy = Instantiate(src, position, rotation, parent);
    return copy ? static_cast<T*>(FindMatchingComponent(src, component, *copy)) : nullptr;
}
template <class T>
T* Instantiate(const T& component, Transform* parent) {
    const GameObject& src = *component.gameObject();
    GameObject* copy = Instantiate(src, parent);
    return copy ? static_cast<T*>(FindMatchingComponent(src, component, *copy)) : nullptr;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    Runtime& rt = Runtime::Current();
    if (T* t = rt.ActiveScene().FindObjectOfType<T>(includeInactive))
        return t;
    return rt.PersistentScene().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    Runtime& rt = Runtime::Current();
    auto out = rt.ActiveScene().FindObjectsOfType<T>(includeInactive);
    for (T* t : rt.PersistentScene().FindObjectsOfType<T>(includeInactive))
        out.push_back(t);
    return out;
}

}  // namespace engine
