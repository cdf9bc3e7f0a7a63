/*
 * The first activation plays the optional sound and starts one linear swing of the arm, whichever
 * caller it comes from.
 */
#include "game/ai/RailroadSign.h"

#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"

namespace Wrenfold::Brimstack::Objects {

void RailroadSign::Describe(engine::Fields& f) {
    f.Field("Blocker", &RailroadSign::Blocker)
        .Field("blockerTime", &RailroadSign::blockerTime)
        .Field("playSound", &RailroadSign::playSound)
        .Field("moveX", &RailroadSign::moveX);
}

void RailroadSign::OnStart() {
    sound = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
}

void RailroadSign::Activate(bool active) {
    if (!active || activated)
        return;
    // Set before the arm is looked up, so an activation with no arm still uses up the single run.
    activated = true;
    if (playSound) {
        if (auto* s = sound.get())
            s->Play();
    }
    engine::GameObject* arm = Blocker.get();
    if (!arm)
        return;
    // moveX chooses the direction, not the axis: true turns the arm -80 degrees about y, false
    // +80.
    const float yaw = moveX ? -SwingAngle : SwingAngle;
    engine::tween::RotateLocal(arm->transform(), engine::Vec3(0, yaw, 0), blockerTime,
                               engine::tween::Turn::EulerBy)
        .SetEase(engine::tween::Ease::Linear)
        .BindTo(arm);
}

}  // namespace Wrenfold::Brimstack::Objects
