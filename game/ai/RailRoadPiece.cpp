/*
 * Turns the first hit by the player's car or an AI race car into a single push on the piece's own
 * rigidbody.
 */
#include "game/ai/RailRoadPiece.h"

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/manager/CarLayers.h"

using Wrenfold::Brimstack::Manager::CarLayers;

void RailRoadPiece::OnStart() {
    rigidbody = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
}

void RailRoadPiece::OnCollisionEnter(const engine::Collision& collision) {
    const engine::GameObject* o = collision.gameObject;
    if (collided || !o || !(CarLayers::IsPlayerCar(*o) || CarLayers::IsAIRaceCar(*o)))
        return;
    engine::Rigidbody* body = rigidbody.get();
    if (!body || collision.contacts.empty())
        return;
    // Set only after the body and contact checks, so a hit that fails them leaves the piece ready
    // for the next.
    collided = true;
    body->AddForceAtPosition(glm::normalize(o->transform().forward()) * Push,
                             collision.contacts.front().point, engine::ForceMode::Force);
}
