/*
 * Counts a contact for each guard rail entered and, while one overlaps, renews a quarter-second
 * drift block on the car with every stay call; once those calls end, the block runs out by itself.
 */
#include "game/vehicle/GuardRailAvoider.h"

#include "engine/physics/Collider.h"
#include "game/vehicle/PlayerController.h"

namespace Project::Codes::Scripts::Player {

void GuardRailAvoider::Describe(engine::Fields& f) {
    f.Field("playerController", &GuardRailAvoider::playerController);
}

void GuardRailAvoider::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject()->layer() == GuardRailLayer)
        ++contacts_;
}

void GuardRailAvoider::OnTriggerStay(engine::Collider& other) {
    if (other.gameObject()->layer() != GuardRailLayer)
        return;
    if (auto* car = playerController.get())
        car->DisableDriftAnimation(0.25f);
}

}  // namespace Project::Codes::Scripts::Player
