// Components hang on scene objects; behaviours are components the frame loop calls.
// Lifecycle: created (once, when first active), enabled/disabled as object activity and the enabled
// flag change, before the first frame, then each frame / physics step / after frame, destroyed once.
#pragma once

#include "engine/core/FramePool.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace engine {

class GameObject;
class Transform;
class Collider;
class Behaviour;
struct Collision;
class TypeInfo;

// Declares the type name a component or asset class is known by in content files.
#define BRIM_TYPE(Name) \
  public:               \
    static constexpr std::string_view kTypeName = #Name;

class Component : public Object {
  public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, created and not being destroyed.
    bool isActiveAndEnabled() const { return live_; }

    // Shortcuts to the object's lookups.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    bool CompareTag(std::string_view tag) const;

    // Runtime hooks, in lifecycle order. Components that are not behaviours (colliders, rigid bodies,
    // renderers) use them too.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Outside any life: on every component of a scene when it starts running and of a copy when it is
    // made (active or not), and on a pooled copy (ObjectPool) each time it is refilled. Takes the room
    // its lives will need, so enabling it or handing it out in play allocates nothing.
    virtual void OnPrepare() {}

    bool IsCreated() const { return created_; }

    // This component as a behaviour, or null: a flag set when a behaviour is made, for the frame's
    // paths that ask it of every component they meet.
    Behaviour* AsBehaviour();
    const Behaviour* AsBehaviour() const;

  protected:
    Component() = default;

  private:
    friend class Behaviour;
    friend class GameObject;
    friend class Runtime;
    friend class Lifecycle;
    friend class SceneFile;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;
    bool behaviour_ = false;
    bool roomKept_ = false;  // a prepared behaviour not yet created: the call lists hold room for it
};

class Behaviour : public Component {
  public:
    Behaviour() { behaviour_ = true; }
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnAfterFrame() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

    // Routines run until their first wait at once, then are resumed by the frame loop. They stop
    // when this behaviour is destroyed or its object deactivated (not when it is merely disabled).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Named methods, for delayed calls by name and for animation events.
    void DefineMethod(std::string_view name, std::function<void()> fn);
    bool HasMethod(std::string_view name) const;
    // Calls the named method now; false (and nothing happens) when there is none.
    bool SendMessage(std::string_view name);

    // Delayed calls in scaled game time, cancellable by name. Without fn, the named method is called.
    void Invoke(std::string_view name, float delaySeconds, std::function<void()> fn = {});
    void InvokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds,
                         std::function<void()> fn = {});
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    bool IsStarted() const { return started_; }

    // The per-frame callbacks a behaviour class overrides, known when it is added (AddComponent),
    // so the frame loop calls only those that do something.
    enum Calls : std::uint8_t {
        kCallsFrame = 1,
        kCallsPhysicsStep = 2,
        kCallsAfterFrame = 4,
        kCallsAll = 7,
    };
    template <class T>
    static constexpr std::uint8_t CallsOf();

  private:
    friend class Runtime;
    friend class Lifecycle;
    friend class GameObject;
    bool started_ = false;
    std::uint8_t calls_ = kCallsAll;  // behaviours made without AddComponent<T> get every call
    bool startQueued_ = false;
    // Looked up by name without making a string; a method is shared with a call running it, so it
    // may redefine itself.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    // The table, its names and methods come from the runtime's pool: a behaviour made in play (a
    // score pad shown at the level's end) defines its methods without the heap.
    using Method = std::shared_ptr<const std::function<void()>>;
    using MethodName = std::basic_string<char, std::char_traits<char>, PoolAllocator<char>>;
    using MethodTable = std::unordered_map<MethodName, Method, NameHash, std::equal_to<>,
                                           PoolAllocator<std::pair<const MethodName, Method>>>;
    std::shared_ptr<MethodTable> methods_;
};

// A callback counts as overridden unless T plainly inherits Behaviour's own (one T hides from view,
// by declaring it private, counts as overridden).
#define BRIM_OVERRIDES_CALL(Fn)                                              \
    [] {                                                                     \
        if constexpr (requires { &T::Fn; })                                  \
            return !std::is_same_v<decltype(&T::Fn), void (Behaviour::*)()>; \
        else                                                                 \
            return true;                                                     \
    }()

inline Behaviour* Component::AsBehaviour() {
    return behaviour_ ? static_cast<Behaviour*>(this) : nullptr;
}
inline const Behaviour* Component::AsBehaviour() const {
    return behaviour_ ? static_cast<const Behaviour*>(this) : nullptr;
}

template <class T>
constexpr std::uint8_t Behaviour::CallsOf() {
    std::uint8_t calls = 0;
    if (BRIM_OVERRIDES_CALL(OnFrame))
        calls |= kCallsFrame;
    if (BRIM_OVERRIDES_CALL(OnPhysicsStep))
        calls |= kCallsPhysicsStep;
    if (BRIM_OVERRIDES_CALL(OnAfterFrame))
        calls |= kCallsAfterFrame;
    return calls;
}

#undef BRIM_OVERRIDES_CALL

}  // namespace engine
