/*
 * Keeps a scene's objects in two lists: objects_ owns them in no particular order, while roots_
 * holds plain pointers in hierarchy order and is where the searches start. Each object stores its
 * position in objects_ as sceneIndex_, so taking one out costs no search, and every change to that
 * list must keep the index right. Removing or moving an object touches ownership only; its entry
 * in roots_ or in its parent's children is the caller's to update.
 */
#include "engine/core/Scene.h"

#include "engine/core/Lifecycle.h"

#include <algorithm>

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    FreeAll();
}

// The maker is cleared before it runs, so a call to physics() from inside it returns null instead
// of making a second world.
void Scene::MakePhysics() const {
    auto make = std::move(physicsMaker_);
    physicsMaker_ = nullptr;
    physics_ = make(const_cast<Scene&>(*this));
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    auto obj = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
    GameObject* raw = obj.get();
    raw->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    // A parent from another scene is ignored and the object becomes a root here.
    if (parent && parent->gameObject()->scene() == this) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        raw->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
    } else {
        AddRoot(raw);
    }
    return raw;
}

GameObject* Scene::Find(std::string_view path) const {
    if (path.find('/') != std::string_view::npos) {
        std::size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (GameObject* r : roots_) {
            if (r->IsDestroying() || r->name() != first)
                continue;
            if (Transform* t = r->transform().Find(path.substr(slash + 1)))
                return t->gameObject();
        }
        return nullptr;
    }
    GameObject* found = nullptr;
    // The visit has no early exit, so the !found test is what keeps the first match in hierarchy
    // order.
    ForEachObject(false, [&](const GameObject& o) {
        if (!found && o.name() == path)
            found = const_cast<GameObject*>(&o);
    });
    return found;
}

// Unlike Find, a name without a slash matches roots only. Roots may share a name: each is tried
// until one has the rest of the path.
GameObject* Scene::FindPath(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (r->IsDestroying() || r->name() != first)
            continue;
        if (slash == std::string_view::npos)
            return r;
        if (Transform* t = r->transform().Find(path.substr(slash + 1)))
            return t->gameObject();
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    ForEachObject(false, [&](const GameObject& o) {
        if (o.CompareTag(tag))
            out.push_back(const_cast<GameObject*>(&o));
    });
    return out;
}

void Scene::AddRoot(GameObject* o, int index) {
    if (index < 0 || index >= static_cast<int>(roots_.size())) {
        roots_.push_back(o);
    } else {
        roots_.insert(roots_.begin() + index, o);
    }
}

void Scene::RemoveRoot(GameObject* o) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
}

void Scene::TransferObject(GameObject* o, Scene& to) {
    std::size_t i = o->sceneIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[i]);
    // The last object fills the gap and takes over index i; with 5 objects and i = 1, the one at 4
    // moves to 1. The last object itself just gets popped.
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
    o->scene_ = &to;
    o->sceneIndex_ = to.objects_.size();
    to.objects_.push_back(std::move(owned));
}

void Scene::FreeObject(GameObject* o) {
    std::size_t i = o->sceneIndex_;
    std::unique_ptr<GameObject> owned = std::move(objects_[i]);
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
    // Destroyed only once the list and indices are consistent again, as destructors run here.
    owned.reset();
}

void Scene::FreeAll() {
    roots_.clear();
    // Clear every slot first so that no destructor can reach a half-freed neighbour through a Ref.
    for (auto& o : objects_) {
        for (auto& c : o->components_)
            c->Slot()->object = nullptr;
        o->Slot()->object = nullptr;
    }
    objects_.clear();
}

}  // namespace engine
