/*
 * Reacts to collisions of a cube half: the other object must exist and be the player car,
 * otherwise the layer stays as it is.
 */
#include "game/environment/CubeSlice.h"

#include "engine/physics/Collision.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Environment {

void CubeSlice::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject && Manager::CarLayers::IsPlayerCar(*collision.gameObject))
        gameObject()->SetLayer(PassedLayer);
}

}  // namespace Wrenfold::Brimstack::Environment
