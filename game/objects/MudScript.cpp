/*
 * Switches a wheel's mud spray and brown marks on when it touches an object carrying Mud, and off
 * 2 s after leaving a trigger. Entering cancels the pending stop, so StopParticle runs only if no
 * mud is touched in between. Losing the level clears isPlaying, which blocks later entries.
 */
#include "game/objects/MudScript.h"

#include "engine/physics/Collider.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Mud.h"
#include "game/vehicle/TrailEmitter.h"

namespace Wrenfold::Brimstack::Objects {

void MudScript::Describe(engine::Fields& f) {
    f.Field("mudParticle", &MudScript::mudParticle)
        .Field("trailEmitter", &MudScript::trailEmitter)
        .Field("minRateEm", &MudScript::minRateEm)
        .Field("MaxRateEm", &MudScript::MaxRateEm);
}

void MudScript::OnCreate() {
    DefineMethod("StopParticle", [this] { StopParticle(); });
}

void MudScript::OnStart() {
    // A lost level stops the spray for good.
    if (auto* lm = Manager::LevelManager::Instance()) {
        lm->OnPlayerLose.Subscribe(*this, [this] {
            // Cleared before stopping, so that no later mud contact restarts the spray.
            isPlaying = false;
            StopParticle();
        });
    }
}

void MudScript::OnTriggerEnter(engine::Collider& other) {
    if (!isPlaying || !other.gameObject()->GetComponent<Mud>())
        return;
    // Without this, the stop scheduled on leaving one patch would end the spray in the next one if
    // that is reached within 2 s.
    KillInvoke();
    if (auto* spray = mudParticle.get())
        spray->Play();
    if (auto* emitter = trailEmitter.get()) {
        emitter->inMud = true;
        emitter->trailing = false;  // a brown mark starts on the emitter's next frame
    }
}

void MudScript::OnTriggerExit(engine::Collider&) {
    if (auto* spray = mudParticle.get())
        spray->SetEmissionRateOverTime(minRateEm);
    Invoke("StopParticle", 2.0f);
}

void MudScript::StopParticle() {
    if (auto* spray = mudParticle.get()) {
        // The full rate is put back along with the stop, so the next Play does not start at the
        // thin tail's rate.
        spray->SetEmissionRateOverTime(MaxRateEm);
        spray->Stop();
    }
    if (auto* emitter = trailEmitter.get())
        emitter->inMud = false;
}

}  // namespace Wrenfold::Brimstack::Objects
