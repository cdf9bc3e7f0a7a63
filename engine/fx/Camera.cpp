// Camera lookup and the overlay stack.
// Only overlay cameras may join a stack; destroyed ones drop out of it.
#include "engine/fx/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

// Finds the main camera and keeps a camera's list of overlays. The search covers the active scene,
// then the persistent one, and gives null without a current runtime or an enabled camera tagged
// MainCamera. AddToStack checks the render type on entry, and StackedCameras checks it again while
// building its list, since the type may have changed in between.
Camera* Camera::main() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt)
        return nullptr;
    // The first in hierarchy order, active scene first, walked in place (no list is built).
    Camera* found = nullptr;
    for (const Scene* scene : {&rt->ActiveScene(), &rt->PersistentScene()}) {
        for (const GameObject* root : scene->roots()) {
            root->ForEachComponentInChildren<Camera>(false, [&](Camera& c) {
                // The callback cannot end the walk, so later matches are ignored once one is
                // found.
                if (!found && c.isActiveAndEnabled() && c.CompareTag("MainCamera"))
                    found = &c;
            });
            if (found)
                return found;
        }
    }
    return nullptr;
}

bool Camera::AddToStack(Camera* overlay) {
    if (!overlay || overlay == this)
        return false;
    if (overlay->renderType != CameraRenderType::Overlay) {
        Log::Warningf("Camera '{}' is not an overlay camera and cannot be stacked on '{}'", overlay->name(),
                      name());
        return false;
    }
    for (const auto& c : cameraStack) {
        // Adding a camera twice keeps one entry and still counts as success.
        if (c.get() == overlay)
            return true;
    }
    cameraStack.emplace_back(overlay);
    return true;
}

void Camera::RemoveFromStack(Camera* overlay) {
    // Also sweeps out references that have become empty, whichever camera is named.
    std::erase_if(cameraStack, [&](const Ref<Camera>& c) { return !c || c.get() == overlay; });
}

std::vector<Camera*> Camera::StackedCameras() const {
    std::vector<Camera*> out;
    for (const auto& c : cameraStack) {
        // Empty references are skipped rather than erased, as this method is const; the stack's
        // order is kept.
        if (c && c->renderType == CameraRenderType::Overlay)
            out.push_back(c.get());
    }
    return out;
}

void Camera::Describe(Fields& f) {
    f.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth)
        .Field("rect", &Camera::rect)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("renderType", &Camera::renderType)
        .Field("cameraStack", &Camera::cameraStack);
}

}  // namespace engine
