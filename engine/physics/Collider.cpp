// Colliders (box, sphere, capsule, triangle mesh): they join their scene's world when enabled and
// leave it when disabled or destroyed; the world does the work.
#include "engine/core/Log.h"
#include "engine/physics/detail/World.h"

#include <algorithm>

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

// The derived part is already destroyed here, so nothing on this path may rely on the collider's
// Shape().
Collider::~Collider() {
    if (world_)
        world_->impl().RemoveCollider(*this, false);
}

// Nothing in this class assigns world_ or rec_; they are private and left to the world code, which
// is a friend.
void Collider::OnEnable() {
    PhysicsWorld::Of(*this).Add(*this);
}

void Collider::OnDisable() {
    if (world_)
        world_->Remove(*this);
}

void Collider::OnDestroy() {
    if (world_)
        world_->Remove(*this);
}

// An unchanged value returns early and so avoids a needless shape rebuild.
void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_)
        return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetMaterial(PhysicsMaterial* material) {
    material_ = Ref<PhysicsMaterial>(material);
    MaterialChanged();
}

// Relies on rec_ being set only while world_ is set, since world_ is not tested. Without a record
// there is nothing to update.
void Collider::MaterialChanged() {
    if (rec_)
        world_->impl().ReadMaterial(*rec_);
}

// Outside a world this does nothing, so setters may be called before the collider is enabled;
// Shape() reads the current fields whenever it is asked.
void Collider::ShapeChanged() {
    if (world_)
        world_->Changed(*this);
}

// In a world the record decides, and a record without a body means static. Otherwise the parents
// are searched, so the answer is available before enabling too.
Rigidbody* Collider::attachedRigidbody() const {
    if (rec_)
        return rec_->body ? rec_->body->rb : nullptr;
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

// Prefers the built physics shape at its simulated pose, and falls back to the collider's fields
// and the object's transform when no shape exists yet.
Bounds Collider::bounds() const {
    const Transform& t = *transform();
    ShapeDesc d = Shape();
    if (rec_ && rec_->shape) {
        btTransform pose;
        if (rec_->object) {
            pose = rec_->object->getWorldTransform();
        } else if (rec_->body && rec_->childIndex >= 0) {
            // A part of a compound stores its pose relative to the body, so the body's pose goes
            // on the left. An unrotated body at (10, 0, 0) with a child at (0, 1, 0) gives (10, 1,
            // 0).
            pose = rec_->body->body->getWorldTransform() *
                   rec_->body->compound->getChildTransform(rec_->childIndex);
        } else {
            pose = btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(d.center)));
        }
        btVector3 lo, hi;
        rec_->shape->getAabb(pose, lo, hi);
        // Bullet pads boxes by the collision margin; report the shape itself.
        btVector3 pad(rec_->shape->getMargin(), rec_->shape->getMargin(), rec_->shape->getMargin());
        if (d.kind == ShapeKind::Box) {
            lo += pad;
            hi -= pad;
        }
        return Bounds::FromMinMax(ToGlm(lo), ToGlm(hi));
    }
    // Mirrored objects have negative scale; the absolute value keeps the size from turning
    // negative.
    Vec3 s = glm::abs(t.lossyScale());
    Vec3 size{0.0f};
    switch (d.kind) {
        case ShapeKind::Box:
            size = glm::abs(d.size) * s;
            break;
        case ShapeKind::Sphere:
        case ShapeKind::Wheel:
            // A sphere stays round under uneven scale by following the largest axis: radius 0.5
            // with scale (1, 3, 2) gives 3 on every axis.
            size = Vec3(2 * d.radius * std::max({s.x, s.y, s.z}));
            break;
        case ShapeKind::Capsule: {
            size = Vec3(2 * d.radius);
            // Only the capsule's own axis takes the height. Radius 0.5, height 2 and direction 1
            // give (1, 2, 1) before scaling.
            size[std::clamp(d.direction, 0, 2)] = d.height;
            size *= s;
            break;
        }
        case ShapeKind::Mesh:
            if (d.mesh) {
                Bounds local = d.mesh->bounds();
                // Starts at the transformed centre, because a default box would pull in the world
                // origin.
                Bounds out{t.TransformPoint(local.center), Vec3(0.0f)};
                for (int i = 0; i < 8; ++i) {
                    // Each bit of i picks a side on one axis: i = 5 is +x, -y, +z. Transforming
                    // all eight corners makes the box cover a rotated mesh.
                    Vec3 corner =
                        local.center + local.extents() * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
                    out.Encapsulate(t.TransformPoint(corner));
                }
                return out;
            }
            break;
    }
    // The cast is valid only as long as no class but WheelCollider reports the Wheel kind. The
    // centre comes from the wheel's pose, not from d.center.
    if (d.kind == ShapeKind::Wheel) {
        Vec3 p;
        Quat q;
        static_cast<const WheelCollider*>(this)->GetWorldPose(p, q);
        return {p, size};
    }
    return {t.TransformPoint(d.center), size};
}

// Each kind's Describe calls this first, so a field added here reaches all of them.
void Collider::DescribeCollider(Fields& f) {
    f.Field("isTrigger", &Collider::isTrigger_);
    f.Field("material", &Collider::material_);
}

void BoxCollider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}
void BoxCollider::SetSize(const Vec3& s) {
    size_ = s;
    ShapeChanged();
}
// Center and size stay unscaled here; whoever uses the description applies the object's scale, as
// bounds() does.
ShapeDesc BoxCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.center = center_;
    d.size = size_;
    return d;
}
void BoxCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("center", &BoxCollider::center_);
    f.Field("size", &BoxCollider::size_);
}

void SphereCollider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
ShapeDesc SphereCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.center = center_;
    d.radius = radius_;
    return d;
}
void SphereCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("center", &SphereCollider::center_);
    f.Field("radius", &SphereCollider::radius_);
}

void CapsuleCollider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
// A refused axis keeps the old direction and triggers no rebuild.
void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::Warningf("CapsuleCollider on '{}': direction {} is not 0, 1 or 2; ignored", gameObject()->Path(),
                      axis);
        return;
    }
    direction_ = axis;
    ShapeChanged();
}
ShapeDesc CapsuleCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.center = center_;
    d.radius = radius_;
    // Radius 1.5 with height 2 yields 3, which is a plain sphere. height_ itself is untouched, so
    // a smaller radius later brings the set height back.
    d.height = std::max(height_, 2 * radius_);
    // Field content can set direction_ without passing the check in SetDirection.
    d.direction = std::clamp(direction_, 0, 2);
    return d;
}
void CapsuleCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("center", &CapsuleCollider::center_);
    f.Field("radius", &CapsuleCollider::radius_);
    f.Field("height", &CapsuleCollider::height_);
    f.Field("direction", &CapsuleCollider::direction_);
}

// There is no equality check, so passing the same mesh again still reports a shape change.
void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}
// Shares the mesh pointer rather than copying vertices. The centre stays zero, so vertices are
// relative to the object's origin; a null mesh gives bounds() a zero size.
ShapeDesc MeshCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Mesh;
    d.mesh = mesh_;
    return d;
}
void MeshCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("mesh", &MeshCollider::mesh_);
}

}  // namespace engine
