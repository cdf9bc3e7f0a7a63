// Scene objects: a name, tag, layer and active flag, a Transform, and the components on it.
// Objects are owned by their scene; game code keeps Ref<GameObject> across frames.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeTest.h"
#include "engine/core/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;
class ObjectPool;

// Owns its components through components_, with the Transform as the first entry for the object's
// whole life. Lookups walk that list in the order of adding and skip components being destroyed.
class GameObject final : public Object {
  public:
    ~GameObject() override;

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    // activeSelf is the object's own switch, set by SetActive; activeInHierarchy is the state the
    // searches below test.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Components. Adding one to an active object in a running scene creates (and enables) it at once.
    template <class T, class... A>
    T* AddComponent(A&&... args);
    // Takes ownership; the pointer must not be null, as it is dereferenced at once.
    Component* AddComponent(std::unique_ptr<Component> component);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Self first, then children depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // f(T&) for each of them, in the same order, without making a list.
    template <class T, class F>
    void ForEachComponentInChildren(bool includeInactive, F&& f) const;
    // Self first, then each parent.
    template <class T>
    T* GetComponentInParent(bool includeInactive = true) const;
    // The raw list: the Transform comes first, and components being destroyed are still in it,
    // unlike in the Get functions.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Path of names from the scene root, separated by '/'.
    std::string Path() const;

  private:
    friend class Scene;
    friend class Runtime;
    friend class Lifecycle;
    friend class Transform;
    friend class SceneFile;
    friend class ObjectPool;
    // Private, so only the friends above can make an object.
    GameObject(Scene* scene, std::string name);

    template <class F>
    void VisitSubtree(bool includeInactive, F&& f) const;
    void RegisterComponentType(Component& c, const std::type_info& type);

    Scene* scene_;
    std::size_t sceneIndex_ = 0;  // position in the scene's object list
    // Not owning: points at the first entry of components_, set in the constructor.
    Transform* transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    // Stays within 0..31; SetLayer ignores other values.
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    ObjectPool* pool_ = nullptr;  // the pool a pooled copy's root goes back to when destroyed
};

// ---- templates ----

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes component types");
    static_assert(!std::is_same_v<T, Transform>, "every object has exactly one Transform");
    EnsureTypeRegistered<T>();
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    // The call below sees only a Component, so what depends on T is filled in here, before
    // Lifecycle gets to handle the component.
    if constexpr (std::is_base_of_v<Behaviour, T>)
        static_cast<Behaviour*>(raw)->calls_ = Behaviour::CallsOf<T>();
    // T cannot be deduced from the argument, so this picks the non-template overload, not this one
    // again.
    AddComponent(std::move(c));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    // The first match in the order of adding wins; null when there is none.
    for (const auto& c : components_) {
        if (c->IsDestroying())
            continue;
        if (auto* t = FastCast<T>(c.get()))
            return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->IsDestroying())
            continue;
        if (auto* t = FastCast<T>(c.get()))
            out.push_back(t);
    }
    return out;
}

template <class F>
void GameObject::VisitSubtree(bool includeInactive, F&& f) const {
    // Leaves out the whole branch, not just this object: nothing below an inactive object is
    // visited.
    if (!includeInactive && !activeInHierarchy_)
        return;
    // Holds even with includeInactive: an object being destroyed hides its children too.
    if (IsDestroying())
        return;
    f(*this);
    for (Transform* child : transform_->children()) {
        // f is passed on as an lvalue, not forwarded, so the one callable serves the whole walk
        // and keeps its state. With children A (holding A1) and B, the order is self, A, A1, B.
        child->gameObject()->VisitSubtree(includeInactive, f);
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitSubtree(includeInactive, [&](const GameObject& o) {
        // The walk cannot be stopped early; once something is found, the remaining visits do
        // nothing, so the first match in walk order is kept.
        if (!found)
            found = o.GetComponent<T>();
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitSubtree(includeInactive, [&](const GameObject& o) {
        // Gives all matches of one object before those of its children. Each visited object makes
        // a temporary list; ForEachComponentInChildren avoids that.
        for (T* t : o.GetComponents<T>())
            out.push_back(t);
    });
    return out;
}

template <class T, class F>
void GameObject::ForEachComponentInChildren(bool includeInactive, F&& f) const {
    VisitSubtree(includeInactive, [&](const GameObject& o) {
        // Runs over the live list, so f must not add components to or remove them from the object
        // being visited: that would invalidate this loop's iterators. Collect with
        // GetComponentsInChildren first when f has to do so.
        for (const auto& c : o.components_) {
            if (c->IsDestroying())
                continue;
            if (auto* t = FastCast<T>(c.get()))
                f(*t);
        }
    });
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const GameObject* o = t->gameObject();
        // Goes on to the parent instead of ending the search: an inactive object can sit under an
        // active parent that has the component.
        if (!includeInactive && !o->activeInHierarchy())
            continue;
        if (T* c = o->GetComponent<T>())
            return c;
    }
    return nullptr;
}

// These three are defined here because they need the complete GameObject. They work only once
// AddComponent has set gameObject_, so not from a component's constructor.
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    // Uses the default includeInactive = true, so inactive objects on the way up count as well.
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine

#include "engine/core/TypesImpl.h"
