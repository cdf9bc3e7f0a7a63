// A scene: the objects of one level (or of the boot screen, or of a template asset). Scenes attached
// to the runtime run; a template's scene only holds objects to copy and never receives calls.
#pragma once

#include "engine/core/GameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;
class Asset;

// The physics world of a running scene (provided by the physics module).
class ScenePhysics {
  public:
    virtual ~ScenePhysics() = default;
    // One fixed step of exactly dt seconds, then the step's trigger and collision callbacks.
    virtual void Step(float dt) = 0;
};

class Scene {
  public:
    explicit Scene(std::string name = "", int buildIndex = -1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool IsRunning() const { return runtime_ != nullptr; }
    Runtime* runtime() const { return runtime_; }
    // The scene's world; one waiting to be made (SetPhysicsMaker) is made now.
    ScenePhysics* physics() const {
        if (!physics_ && physicsMaker_)
            MakePhysics();
        return physics_.get();
    }
    // Whether the scene has a world, made or waiting to be made.
    bool HasPhysics() const { return physics_ || physicsMaker_; }
    // The physics module sets the world of a scene that starts running (RuntimeModule::OnSceneStarted),
    // or how to make it when first asked for: a world's set-up costs milliseconds, and the runtime's
    // first (empty) scene and the one for objects kept across loads seldom hold a collider.
    void SetPhysics(std::unique_ptr<ScenePhysics> world) {
        physics_ = std::move(world);
        physicsMaker_ = nullptr;
    }
    void SetPhysicsMaker(std::function<std::unique_ptr<ScenePhysics>(Scene&)> maker) {
        physics_.reset();
        physicsMaker_ = std::move(maker);
    }
    // The template asset this scene holds the objects of, if any.
    const Asset* ownerAsset() const { return ownerAsset_; }

    // A new object at the origin, under parent when given (which must be in this scene).
    GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
    const std::vector<GameObject*>& roots() const { return roots_; }
    std::size_t ObjectCount() const { return objects_.size(); }

    // While building, added components wait until the built objects are activated together.
    void BeginBuild() { ++building_; }
    void EndBuild() { --building_; }

    // Every object in hierarchy order (roots in order, each depth-first).
    template <class F>
    void ForEachObject(bool includeInactive, F&& f) const {
        for (GameObject* r : roots_)
            r->VisitSubtree(includeInactive, f);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* r : roots_) {
            if (T* t = r->GetComponentInChildren<T>(includeInactive))
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* r : roots_) {
            for (T* t : r->GetComponentsInChildren<T>(includeInactive))
                out.push_back(t);
        }
        return out;
    }
    // A path "A/B/C" from a root, or else the first active object with that name anywhere.
    GameObject* Find(std::string_view pathOrName) const;
    std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
    // Exactly the object at "Root/Child/...", active or not.
    GameObject* FindPath(std::string_view path) const;

  private:
    friend class Runtime;
    friend class GameObject;
    friend class Transform;
    friend class Lifecycle;
    friend class SceneFile;
    friend class SceneManager;

    void AddRoot(GameObject* o, int index = -1);
    void RemoveRoot(GameObject* o);
    // Moves ownership of o (not its children) to another scene.
    void TransferObject(GameObject* o, Scene& to);
    void FreeObject(GameObject* o);
    void FreeAll();

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    Runtime* runtime_ = nullptr;
    void MakePhysics() const;

    mutable std::unique_ptr<ScenePhysics> physics_;
    mutable std::function<std::unique_ptr<ScenePhysics>(Scene&)> physicsMaker_;
    const Asset* ownerAsset_ = nullptr;  // the template whose objects this scene holds
    int building_ = 0;                   // while > 0, added components wait for ActivateSubtree
};

}  // namespace engine
