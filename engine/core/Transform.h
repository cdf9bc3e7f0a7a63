// Position, rotation and scale of a scene object, relative to its parent, and the hierarchy itself.
// World values are derived from the parent chain on demand.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// Self means along or about the object's own axes, World the fixed scene axes.
enum class Space { Self, World };

class Transform;

// Lets a system that keeps copies of some Transforms' poses (the physics world for static colliders,
// the renderer for its static batches, each for the Transforms above them too) hear of changes
// without looking at every Transform every frame: a watched Transform whose local values, parent or
// object layer change marks each of its watches and lists it, once, in its `marks` (whose room the
// watcher makes when it sets the watch). Several watchers may watch one Transform.
struct TransformWatch {
    bool marked = false;
    std::vector<TransformWatch*>* marks = nullptr;
    // The Transform watched, while the watch is on one; a Transform that goes clears it, so the
    // watcher can tell (and never reaches a freed Transform).
    Transform* watched = nullptr;
    TransformWatch* next = nullptr;  // the Transform's next watch
    const void* owner = nullptr;     // the watcher, which finds its own watch on a Transform by it
};

class Transform final : public Component {
    BRIM_TYPE(Transform)
  public:
    Transform() = default;
    ~Transform() override;

    // Local values.
    const Vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        Changed();
    }
    const Quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        Changed();
    }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        Changed();
    }
    Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) {
        localRotation_ = math::Euler(e);
        Changed();
    }

    // World values.
    Vec3 position() const;
    // World setters cost a walk up the parent chain, unlike the local ones.
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 right() const { return rotation() * math::kRight; }
    Vec3 up() const { return rotation() * math::kUp; }
    void SetForward(const Vec3& f) { SetRotation(math::LookRotation(f)); }

    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    // Directions ignore scale and position, so length is preserved; TransformVector applies scale
    // as well.
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 TransformVector(const Vec3& v) const;
    Mat4 localToWorldMatrix() const;

    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& worldPoint, const Vec3& worldUp = math::kUp);
    void LookAt(const Transform& target, const Vec3& worldUp = math::kUp) {
        LookAt(target.position(), worldUp);
    }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // Keeps room for `count` children more than it has, so that parenting that many here in play
    // allocates nothing.
    void ReserveChildren(std::size_t count) { children_.reserve(children_.size() + count); }
    // Child by name, or by a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    Transform* root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform& other) const;
    // When what is live in this subtree last changed (a component enabled, disabled or destroyed, an
    // object re-parented or re-ordered here or below): a value no earlier change had in any tree, so a
    // cache built from a tree keeps the serial of the tree's top and rebuilds only when that moved.
    std::uint64_t treeSerial() const { return treeSerial_; }
    // Marks this Transform and every one above it as changed now.
    void MarkTreeChanged();
    // The serial of the top of this Transform's tree (walks up; a tree is a few levels deep).
    std::uint64_t rootTreeSerial() const;

    // Puts a watch on this Transform (a watch is on one Transform at a time). The watcher takes it off
    // with RemoveWatch before the watch goes; a Transform that goes first takes its watches off itself.
    void AddWatch(TransformWatch* w);
    // Takes the watch off the Transform it is on, if any.
    static void RemoveWatch(TransformWatch* w);
    // The watch of `owner` on this Transform, or null.
    TransformWatch* FindWatch(const void* owner) const {
        for (TransformWatch* w = watches_; w; w = w->next) {
            if (w->owner == owner)
                return w;
        }
        return nullptr;
    }
    // Marks the watches, if any: called on every change of the local values or the parent, and by the
    // object when its layer changes.
    void Changed() {
        for (TransformWatch* w = watches_; w; w = w->next) {
            if (!w->marked) {
                w->marked = true;
                w->marks->push_back(w);
            }
        }
    }

  private:
    // These classes can change the links directly and must keep parent_ and children_ consistent
    // themselves.
    friend class GameObject;
    friend class Scene;
    friend class Runtime;
    friend class Lifecycle;
    friend class SceneFile;
    void DetachFromParent();

    Vec3 localPosition_{0.0f};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    TransformWatch* watches_ = nullptr;
    std::uint64_t treeSerial_ = 0;
};

}  // namespace engine
