// Colliders: the shapes objects collide with. A collider on an object with a Rigidbody, or below
// one, becomes part of that body (several form one compound body); one without a body is static.
// A trigger collider reports overlaps instead of colliding. Box, sphere, capsule and triangle mesh.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/PhysicsMaterial.h"

#include <memory>

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderRec;
struct WorldImpl;
}  // namespace physics_detail

enum class ShapeKind { Box, Sphere, Capsule, Mesh, Wheel };

// The shape of a collider in its object's local space (before the object's scale).
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 center{0.0f};
    Vec3 size{1.0f};      // box
    float radius = 0.5f;  // sphere, capsule
    float height = 2.0f;  // capsule, end to end
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<Mesh> mesh;
};

class Collider : public Component {
  public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // The material this collider uses; null means the default surface.
    PhysicsMaterial* material() const { return material_.get(); }
    void SetMaterial(PhysicsMaterial* material);
    // Call after changing the fields of the material in use.
    void MaterialChanged();

    // The rigid body this collider belongs to (on its object or a parent), or null when static.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape.
    Bounds bounds() const;

    virtual ShapeDesc Shape() const = 0;
    // The physics module's record of this component (null while it is not in a world).
    physics_detail::ColliderRec* PhysicsRecord() const { return rec_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  protected:
    // Rebuilds the physics shape at the next step or query.
    void ShapeChanged();
    // The fields every collider shares, for the Describe of each kind.
    static void DescribeCollider(Fields& f);

    bool isTrigger_ = false;
    Ref<PhysicsMaterial> material_;

  private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider final : public Collider {
    BRIM_TYPE(BoxCollider)
  public:
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    const Vec3& size() const { return size_; }
    void SetSize(const Vec3& s);
    ShapeDesc Shape() const override;
    static void Describe(Fields& f);

  private:
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
    BRIM_TYPE(SphereCollider)
  public:
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    ShapeDesc Shape() const override;
    static void Describe(Fields& f);

  private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
    BRIM_TYPE(CapsuleCollider)
  public:
    const Vec3& center() const { return center_; }
    void SetCenter(const Vec3& c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    // End to end, caps included; never less than twice the radius.
    float height() const { return height_; }
    void SetHeight(float h);
    // Axis of the capsule in local space: 0 x, 1 y, 2 z.
    int direction() const { return direction_; }
    void SetDirection(int axis);
    ShapeDesc Shape() const override;
    static void Describe(Fields& f);

  private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh for roads, ramps and other static ground. On a kinematic body it moves with the
// body; on a dynamic body it is ignored (with a warning): dynamic bodies need solid shapes.
class MeshCollider final : public Collider {
    BRIM_TYPE(MeshCollider)
  public:
    Mesh* sharedMesh() const { return mesh_.get(); }
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    ShapeDesc Shape() const override;
    static void Describe(Fields& f);

  private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
