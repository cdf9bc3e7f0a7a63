// Base of everything the runtime owns by identity (scene objects, components, assets), and Ref<T>,
// the weak reference game code holds across frames: it reads as missing once its target is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

// Shared between an object and every Ref to it; the object clears `object` when it dies.
struct ObjectSlot {
    class Object* object = nullptr;
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::uint64_t InstanceId() const { return id_; }

    // True from the moment destruction was requested (and its delay ran out) until the object is gone.
    bool IsDestroying() const { return destroying_; }

    const std::shared_ptr<ObjectSlot>& Slot() const { return slot_; }

  private:
    friend class Scene;
    friend class GameObject;
    friend class Runtime;
    friend class Lifecycle;
    // Hot flag first: the frame loop reads it for every behaviour.
    bool destroying_ = false;
    std::uint64_t id_;
    std::shared_ptr<ObjectSlot> slot_;

  protected:
    std::string name_;
};

// A weak, typed reference. T may be an Object type or an interface implemented by one.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U> Ref(U* p)
        : ptr_(p), slot_(p ? p->Slot() : nullptr) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : ptr_(other.raw()), slot_(other.slot()) {}
    // For interfaces: the pointer and the object whose life it shares.
    Ref(T* p, const Object* owner) : ptr_(p), slot_(p && owner ? owner->Slot() : nullptr) {}

    T* get() const { return slot_ && slot_->object ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    void reset() {
        ptr_ = nullptr;
        slot_.reset();
    }

    // Unchecked accessors for conversions and copies; game code uses get().
    T* raw() const { return ptr_; }
    const std::shared_ptr<ObjectSlot>& slot() const { return slot_; }
    Object* owner() const { return slot_ ? slot_->object : nullptr; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectSlot> slot_;
};

// Liveness test for raw pointers that come back from lookups within a frame.
inline bool IsAlive(const Object* o) {
    return o != nullptr && !o->IsDestroying();
}

}  // namespace engine
