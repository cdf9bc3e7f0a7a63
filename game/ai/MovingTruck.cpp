/*
 * Spends a fixed time budget on moving the parent transform: each physics step with the flag
 * raised and both transforms present advances it and takes the step off time. The defaults, 3 s at
 * 5 m/s, give about 15 m, and activating again adds no time.
 */
#include "game/ai/MovingTruck.h"

#include "engine/audio/AudioSource.h"

namespace Wrenfold::Brimstack::Objects {

void MovingTruck::Describe(engine::Fields& f) {
    f.Field("activated", &MovingTruck::activated)
        .Field("back", &MovingTruck::back)
        .Field("time", &MovingTruck::time);
}

void MovingTruck::OnStart() {
    audioSource = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
}

void MovingTruck::Activate(bool active) {
    if (!active)
        return;
    PlaySound();
    activated = true;
}

void MovingTruck::PlaySound() {
    if (auto* a = audioSource.get())
        a->Play();
}

void MovingTruck::OnPhysicsStep() {
    engine::Transform* truck = transform()->parent();
    engine::Transform* to = back.get();
    if (activated && time > 0 && truck && to) {
        const float dt = engine::Time::DeltaTime();
        engine::Vec3 d = to->position() - truck->position();
        // Normalising a near-zero vector would divide by zero, so at the target the move is
        // skipped.
        if (glm::dot(d, d) > 1e-12f)
            truck->SetPosition(truck->position() + glm::normalize(d) * Speed * dt);
        time -= dt;
    }
    if (time <= 0) {
        if (auto* a = audioSource.get())
            a->Stop();
    }
}

}  // namespace Wrenfold::Brimstack::Objects
