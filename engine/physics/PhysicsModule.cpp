// Set-up of the physics module: type registration, and the module that gives each running scene its
// world.
#include "engine/physics/PhysicsModule.h"

#include "engine/core/Runtime.h"
#include "engine/core/Types.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"

namespace engine {

void RegisterPhysicsTypes() {
    TypeRegistry::Register<Rigidbody>();
    TypeRegistry::Register<BoxCollider>();
    TypeRegistry::Register<SphereCollider>();
    TypeRegistry::Register<CapsuleCollider>();
    TypeRegistry::Register<MeshCollider>();
    TypeRegistry::Register<WheelCollider>();
    TypeRegistry::Register<HingeJoint>();
    TypeRegistry::Register<ConeTwistJoint>();
    TypeRegistry::Register<PhysicsMaterial>();
    RegisterMeshTypes();
}

PhysicsModule::PhysicsModule() {
    PhysicsSettings::LoadFromContent(settings);
}

void PhysicsModule::OnSceneStarted(Scene& scene) {
    if (scene.HasPhysics())
        return;
    // A scene that starts empty (the runtime's first one, the one for objects kept across loads) gets
    // its world (reading the module's settings, as every world does) when a collider, body or query first
    // needs it.
    if (scene.roots().empty()) {
        scene.SetPhysicsMaker([this](Scene& s) { return std::make_unique<PhysicsWorld>(s, settings); });
        return;
    }
    scene.SetPhysics(std::make_unique<PhysicsWorld>(scene, settings));
}

void PhysicsModule::OnScenePrepared(Scene& scene) {
    // Nothing in the scene is live yet, so the world starts empty, as it does when the scene starts.
    if (!scene.HasPhysics())
        scene.SetPhysics(std::make_unique<PhysicsWorld>(scene, settings));
}

void InstallPhysics(Runtime& runtime) {
    RegisterPhysicsTypes();
    runtime.InstallModule<PhysicsModule>();
}

}  // namespace engine
