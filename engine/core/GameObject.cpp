/*
 * Builds and tears down a scene object, guards changes to its layer and active flag, and takes
 * ownership of its components. Active changes and new components are passed on to Lifecycle once
 * the object's own state is up to date.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Scene* scene, std::string name) : scene_(scene) {
    name_ = std::move(name);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    // The transform skips the Lifecycle::Refresh that AddComponent runs, so it is marked created
    // here.
    t->created_ = true;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components die first (their refs clear), the transform last.
    while (components_.size() > 1)
        components_.pop_back();
    components_.clear();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warningf("Layer {} of '{}' is out of range 0..31; ignored", layer, name());
        return;
    }
    layer_ = layer;
    transform_->Changed();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    Lifecycle::RefreshActive(*this);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    // Must follow the push, so the component is already owned and listed when Lifecycle handles
    // it.
    Lifecycle::Refresh(*raw);
    return raw;
}

std::string GameObject::Path() const {
    std::string path = name();
    for (const Transform* t = transform_->parent(); t; t = t->parent()) {
        // Each parent goes in front: "C" becomes "B/C", then "A/B/C".
        path = t->gameObject()->name() + "/" + path;
    }
    return path;
}

}  // namespace engine
