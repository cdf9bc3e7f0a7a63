/*
 * Stores the offset to the car once at the start, then adds it to the car's x and z each frame.
 */
#include "game/objects/Rain.h"

#include "game/objects/Effects.h"
#include "game/vehicle/PlayerController.h"

void Rain::OnStart() {
    player =
        engine::Ref<Wrenfold::Brimstack::PlayerController>(Wrenfold::Brimstack::Objects::Effects::Player());
    rainTransform = engine::Ref<engine::Transform>(transform());
    // Without a car at the start OnFrame does nothing from then on, as the player isn't looked up
    // again.
    if (player)
        offset = transform()->position() - player->transform()->position();
}

void Rain::OnFrame() {
    auto* car = player.get();
    engine::Transform* rain = rainTransform.get();
    if (!car || !rain)
        return;
    playerPosition = car->transform()->position();
    // With an offset of x 2, z 5 and the car at x 100, z 50, the rain moves to x 102, z 55.
    rain->SetPosition({playerPosition.x + offset.x, rain->position().y, playerPosition.z + offset.z});
}
