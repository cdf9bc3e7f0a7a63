// Set-up of the physics module: type registration and installing the world factory.
#include "engine/core/Runtime.h"
#include "engine/core/Types.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/Physics.h"

namespace engine {

void RegisterPhysicsTypes() {
    TypeRegistry::Register<Rigidbody>();
    TypeRegistry::Register<BoxCollider>();
    TypeRegistry::Register<SphereCollider>();
    TypeRegistry::Register<CapsuleCollider>();
    TypeRegistry::Register<MeshCollider>();
    TypeRegistry::Register<WheelCollider>();
    TypeRegistry::Register<PhysicsMaterial>();
    RegisterMeshTypes();
}

void InstallPhysics(Runtime& runtime) {
    RegisterPhysicsTypes();
    PhysicsSettings::LoadFromContent();
    runtime.SetPhysicsFactory([](Scene& scene) { return std::make_unique<PhysicsWorld>(scene); });
}

}  // namespace engine
