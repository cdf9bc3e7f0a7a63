/*
 * Caches the main camera at start and looks at it each frame; without a camera the rotation stays.
 */
#include "game/objects/LootAt.h"

#include "engine/fx/Camera.h"

void LootAt::OnStart() {
    engine::Camera* camera = engine::Camera::main();
    playerTransform = engine::Ref<engine::Transform>(camera ? camera->transform() : nullptr);
}

void LootAt::OnFrame() {
    if (engine::Transform* t = playerTransform.get())
        transform()->LookAt(t->position());
}
