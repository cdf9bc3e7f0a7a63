/*
 * Works out world poses by walking up the parent chain on every call, with no cached world value,
 * so cost grows with depth. World setters convert into the parent's space and store local values,
 * then call Changed so that watches hear of it. Re-parenting and re-ordering also renew the tree
 * serials, which caches built from a tree compare. SetParent ties these together: it saves the
 * world pose, unlinks, moves between scenes if needed, links again, restores the pose and then
 * refreshes the active state.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// One count for every tree of every runtime, so that a serial taken from one tree's top never equals
// a later one of another tree the object moved into.
std::atomic<std::uint64_t> treeChanges{0};

// Goes through the runtime when the object's scene has one; otherwise only the serials up the
// parent chain are renewed.
void TouchHierarchy(Transform& t) {
    if (Scene* s = t.gameObject()->scene(); s && s->runtime())
        s->runtime()->TouchHierarchy(t);
    else
        t.MarkTreeChanged();
}
}  // namespace

Transform::~Transform() {
    for (TransformWatch* w = watches_; w;) {
        // Read before the links are cleared, or the walk would stop at the first watch. A watch
        // already listed in its marks stays listed, now with a null watched.
        TransformWatch* next = w->next;
        w->watched = nullptr;
        w->next = nullptr;
        w = next;
    }
}

void Transform::AddWatch(TransformWatch* w) {
    // A watch has a single next link, so it can sit in one list only; this also makes adding it
    // twice harmless.
    RemoveWatch(w);
    w->watched = this;
    w->next = watches_;
    watches_ = w;
}

void Transform::RemoveWatch(TransformWatch* w) {
    Transform* t = w->watched;
    if (!t)
        return;
    // Walks the links themselves rather than the watches, so removing the first one needs no
    // special case.
    for (TransformWatch** p = &t->watches_; *p; p = &(*p)->next) {
        if (*p == w) {
            *p = w->next;
            break;
        }
    }
    w->watched = nullptr;
    w->next = nullptr;
}

void Transform::MarkTreeChanged() {
    // fetch_add gives the old count, so the first serial is 1 and 0 stays the mark of a tree never
    // changed. Relaxed order is enough because only the number's uniqueness matters.
    std::uint64_t serial = treeChanges.fetch_add(1, std::memory_order_relaxed) + 1;
    for (Transform* t = this; t; t = t->parent_)
        t->treeSerial_ = serial;
}

std::uint64_t Transform::rootTreeSerial() const {
    const Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t->treeSerial_;
}

Vec3 Transform::position() const {
    if (!parent_)
        return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

Quat Transform::rotation() const {
    if (!parent_)
        return localRotation_;
    return glm::normalize(parent_->rotation() * localRotation_);
}

// Multiplies axis by axis and ignores rotations in between: a parent scaled (2,1,1) gives 2 on the
// child's own x even if the child is turned.
Vec3 Transform::lossyScale() const {
    if (!parent_)
        return localScale_;
    return parent_->lossyScale() * localScale_;
}

void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Changed();
}

void Transform::SetRotation(const Quat& q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    Changed();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    Vec3 local = localRotation_ * (localScale_ * p) + localPosition_;
    return parent_ ? parent_->TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    Vec3 inParent = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vec3 v = glm::inverse(localRotation_) * (inParent - localPosition_);
    Vec3 s = localScale_;
    // An axis scaled to zero has no inverse, so it yields 0 instead of infinity or NaN.
    return {s.x != 0 ? v.x / s.x : 0.0f, s.y != 0 ? v.y / s.y : 0.0f, s.z != 0 ? v.z / s.z : 0.0f};
}

Vec3 Transform::TransformVector(const Vec3& v) const {
    return rotation() * (lossyScale() * v);
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::Translate(const Vec3& delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vec3& euler, Space space) {
    Quat q = math::Euler(euler);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left of the world rotation.
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * math::AngleAxis(degrees, axis));
    } else {
        SetRotation(math::AngleAxis(degrees, axis) * rotation());
    }
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = math::AngleAxis(degrees, axis);
    // Swings the offset from the point: at (3,0,0) around (1,0,0), 180 degrees about y turns the
    // offset (2,0,0) into (-2,0,0) and lands on (-1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
    Vec3 dir = worldPoint - position();
    // Compares the squared length, so a target nearer than about 1e-6 gives no direction and the
    // rotation stays.
    if (glm::dot(dir, dir) < 1e-12f)
        return;
    SetRotation(math::LookRotation(dir, worldUp));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" and "/a/b" find what "a/b" finds; a path with no
        // names ends at this Transform and returns null.
        if (part.empty())
            continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (!c->gameObject()->IsDestroying() && c->gameObject()->name() == part) {
                next = c;
                break;
            }
        }
        if (!next)
            return nullptr;
        cur = next;
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        const auto& roots = gameObject()->scene()->roots();
        auto it = std::find(roots.begin(), roots.end(), gameObject());
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    const auto& list = parent_->children_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_)
        return;
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the removal, so the index is the final position: with four children, 3 or more
    // puts this one last.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    TouchHierarchy(*this);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &other)
            return true;
    }
    return false;
}

// Leaves the object in neither a child list nor the scene's roots, so the caller must link it
// again or be disposing of it.
void Transform::DetachFromParent() {
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_->MarkTreeChanged();  // the tree it leaves lost a subtree
        parent_ = nullptr;
        Changed();
    } else if (gameObject()->scene()) {
        gameObject()->scene()->RemoveRoot(gameObject());
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    if (newParent && newParent->IsChildOf(*this))
        return;  // would make a cycle
    // Taken before detaching, since these values depend on the old parent chain.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    DetachFromParent();
    GameObject* self = gameObject();
    if (newParent) {
        Scene* target = newParent->gameObject()->scene();
        // Moved while unlinked, before the new parent's list holds it.
        if (target != self->scene())
            Lifecycle::MoveSubtree(*self, *target);
        parent_ = newParent;
        newParent->children_.push_back(this);
        Changed();
    } else {
        self->scene()->AddRoot(self);
    }
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        // Divides out the new parent's scale: world scale 2 under a parent of 4 becomes local 0.5.
        // Where the parent's axis is zero, the world value is stored as it is.
        localScale_ = {ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                       ps.z != 0 ? scale.z / ps.z : scale.z};
        Changed();
    }
    // Runs once parent_ is set, so the new ancestors are reached; the old ones were marked on
    // detaching.
    TouchHierarchy(*this);
    Lifecycle::RefreshActive(*self);
}

}  // namespace engine
