// Physics queries on the active scene's world (ray casts, sphere and box overlaps), the module's
// set-up, and the world object that runs one scene's physics.
//
// Set-up: RegisterPhysicsTypes() registers the component and asset types by name (idempotent);
// InstallPhysics(runtime) also installs the runtime's physics module (PhysicsModule.h), which loads
// content/PhysicsSettings.json and gives every scene of that runtime its physics world. Colliders,
// bodies and queries in a runtime without it are a ModuleError.
//
// Queries see the world as of the last physics step; objects moved since then are seen at their
// new place after the next step, or at once after Physics::SyncTransforms().
#pragma once

#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class Runtime;

void RegisterPhysicsTypes();
void InstallPhysics(Runtime& runtime);

// Whether a query reports trigger colliders: as PhysicsSettings says, never, or always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

class Physics {
  public:
    static constexpr int kIgnoreRaycastLayer = 2;
    // Every layer but "ignore raycast" (2).
    static constexpr LayerMask DefaultRaycastLayers = LayerMask(~(1u << 2));
    static constexpr LayerMask AllLayers = LayerMask(~0u);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // First hit along the ray within maxDistance (infinite: as far as the world goes).
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                        LayerMask mask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, LayerMask mask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // First hit along the ray of a collider that is neither on `ignore` nor below it (a car looking
    // past its own colliders): the ray ends at the first such hit instead of collecting all before it.
    static bool RaycastIgnoring(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                                const Transform& ignore, float maxDistance = kInfinity,
                                LayerMask mask = DefaultRaycastLayers,
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first, one per collider.
    static std::vector<RaycastHit> RaycastAll(
        const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
        LayerMask mask = DefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The nearest hits along the ray, as RaycastAll orders them, written to results (at most
    // kMaxRaycastResults of them); returns how many. Allocates nothing, for checks made every step.
    static constexpr std::size_t kMaxRaycastResults = 32;
    static int RaycastNonAlloc(const Vec3& origin, const Vec3& direction, std::span<RaycastHit> results,
                               float maxDistance = kInfinity, LayerMask mask = DefaultRaycastLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders that overlap the sphere or the (rotated) box, each once, in a stable order.
    static std::vector<Collider*> OverlapSphere(
        const Vec3& center, float radius, LayerMask mask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(
        const Vec3& center, const Vec3& halfExtents, const Quat& orientation = Quat(1, 0, 0, 0),
        LayerMask mask = AllLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // OverlapSphere's colliders written to results (at most its size, in the same order when all
    // fit); returns how many. Allocates nothing.
    static int OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                     LayerMask mask = AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vec3& center, float radius, LayerMask mask = AllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // OverlapBox's colliders written to results, as OverlapSphereNonAlloc's; and whether any overlaps.
    // Allocate nothing.
    static int OverlapBoxNonAlloc(const Vec3& center, const Vec3& halfExtents, std::span<Collider*> results,
                                  const Quat& orientation = Quat(1, 0, 0, 0), LayerMask mask = AllLayers,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckBox(const Vec3& center, const Vec3& halfExtents,
                         const Quat& orientation = Quat(1, 0, 0, 0), LayerMask mask = AllLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    static Vec3 gravity() { return PhysicsSettings::gravity(); }
    static void SetGravity(const Vec3& g) { PhysicsSettings::SetGravity(g); }
    static void IgnoreLayerCollision(int a, int b, bool ignore = true) {
        PhysicsSettings::IgnoreLayerCollision(a, b, ignore);
    }
    static bool GetIgnoreLayerCollision(int a, int b) {
        return PhysicsSettings::GetIgnoreLayerCollision(a, b);
    }

    // Brings the active world up to date with Transforms moved since the last step.
    static void SyncTransforms();
};

namespace physics_detail {
struct SceneContent;
}

// One scene's physics world (the runtime's ScenePhysics of that scene).
class PhysicsWorld final : public ScenePhysics {
  public:
    // settings: the runtime's, which outlive the world.
    PhysicsWorld(Scene& scene, const PhysicsSettings::Values& settings);
    ~PhysicsWorld() override;

    // One fixed step of dt seconds: Transforms moved by game code are taken over, wheels act, the
    // world steps, poses are written back, then the step's trigger and collision callbacks run.
    void Step(float dt) override;

    // The world of a scene; null when the scene has none (it is not running).
    static PhysicsWorld* Of(const Scene* scene);
    // The world of an enabled component's scene; a ModuleError when its runtime has no physics.
    static PhysicsWorld& Of(const Component& component);
    // The world of the current runtime's active scene; a ModuleError when physics is not installed.
    static PhysicsWorld& Active();

    Scene& scene() const { return scene_; }
    const PhysicsSettings::Values& settings() const { return settings_; }
    std::uint64_t stepCount() const;

    // ignore: when set, colliders on it or below it are passed over.
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
                 LayerMask mask, QueryTriggerInteraction triggers, const Transform* ignore = nullptr);
    std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                       LayerMask mask, QueryTriggerInteraction triggers);
    int RaycastNonAlloc(const Vec3& origin, const Vec3& direction, std::span<RaycastHit> results,
                        float maxDistance, LayerMask mask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                         QueryTriggerInteraction triggers);
    int OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results, LayerMask mask,
                              QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                                      LayerMask mask, QueryTriggerInteraction triggers);
    int OverlapBoxNonAlloc(const Vec3& center, const Vec3& halfExtents, std::span<Collider*> results,
                           const Quat& orientation, LayerMask mask, QueryTriggerInteraction triggers);
    // Takes over Transforms moved since the last step and applies pending collider changes.
    void SyncTransforms();

    // Registration, from the components' lifecycle hooks.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Changed(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Changed(Rigidbody& rb);

    physics_detail::WorldImpl& impl() { return *impl_; }

  private:
    PhysicsWorld(Scene& scene, const PhysicsSettings::Values& settings,
                 const physics_detail::SceneContent& content);
    Scene& scene_;
    const PhysicsSettings::Values& settings_;
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine
