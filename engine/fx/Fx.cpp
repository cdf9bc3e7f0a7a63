// Registration of the effect types by name.
#include "engine/fx/Fx.h"

#include "engine/core/Types.h"
#include "engine/mesh/Mesh.h"

namespace engine {

// Registers the component and asset types of the effects module with the type registry, so that
// they can be found by name; nothing is created or installed here.
void RegisterFxTypes() {
    TypeRegistry::Register<ParticleSystem>();
    TypeRegistry::Register<ParticleSystemRenderer>();
    TypeRegistry::Register<AnimationClip>();
    TypeRegistry::Register<AnimatorController>();
    TypeRegistry::Register<Animator>();
    TypeRegistry::Register<Texture>();
    TypeRegistry::Register<Material>();
    TypeRegistry::Register<MeshRenderer>();
    TypeRegistry::Register<SpriteRenderer>();
    TypeRegistry::Register<TrailRenderer>();
    TypeRegistry::Register<Camera>();
    TypeRegistry::Register<PostProcessVolume>();
    TypeRegistry::Register<SceneRenderSettings>();
    TypeRegistry::Register<Light>();
    TypeRegistry::Register<BlobShadow>();
    // Mesh types are registered along with these, so one call covers both groups.
    RegisterMeshTypes();
}

}  // namespace engine
