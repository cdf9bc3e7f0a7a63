// The slow-motion assist: timers, time scale, physics step, mixer pitch, tint and hint.
#include "game/controls/SteeringWheelHelper.h"

#include "engine/input/Input.h"
#include "game/core/ILevelManager.h"

#include <cmath>

namespace Wrenfold::Brimstack::UI::Controllers {

void SteeringWheelHelper::Describe(engine::Fields& f) {
    f.Field("masterAudioMixer", &SteeringWheelHelper::masterAudioMixer)
        .Field("steeringWheelImage", &SteeringWheelHelper::steeringWheelImage)
        .Field("deleyTime", &SteeringWheelHelper::deleyTime)
        .Field("distanceThreshold", &SteeringWheelHelper::distanceThreshold);
}

void SteeringWheelHelper::OnCreate() {
    // Known from creation on, so a helper disabled before its first frame restores the step it found.
    initFixedDeltaTime = engine::Time::FixedDeltaTime();
}

void SteeringWheelHelper::OnStart() {
    if (auto* lm = Manager::ILevelManager::Instance()) {
        // Tied to this helper: a respawn after it is gone reaches nothing.
        lm->Respawned().Subscribe(*this, [this] { SetActiveHelper(false); });
    } else {
        engine::Log::Warning(
            "SteeringWheelHelper: no LevelManager in the scene; respawns will not reset the assist");
    }
    steeringWheel = GetComponent<engine::SteeringWheel>();
    // The hint object is expected beside this object's parent: the first child of the grandparent
    // named "Helper" that is not being destroyed. If there is none, the assist works without a
    // hint.
    engine::Transform* parent = transform()->parent();
    engine::Transform* grandparent = parent ? parent->parent() : nullptr;
    helperObject.reset();
    if (grandparent) {
        for (engine::Transform* child : grandparent->children()) {
            if (child->gameObject()->name() == "Helper" && !child->gameObject()->IsDestroying()) {
                helperObject = child->gameObject();
                break;
            }
        }
    }
    if (engine::GameObject* h = helperObject.get())
        h->SetActive(false);
    initFixedDeltaTime = engine::Time::FixedDeltaTime();
}

void SteeringWheelHelper::OnFrame() {
    engine::SteeringWheel* wheel = steeringWheel.get();
    if (!wheel)
        return;
    float dt = engine::Time::DeltaTime();
    if (wheel->IsHeld()) {
        engine::Vec2 p = wheel->PointerPosition();
        engine::Vec2 c = wheel->CenterPoint();
        engine::Vec2 screen = engine::Screen::size();
        // Each offset is divided by its own screen side, so the zone is an ellipse in pixels. On a
        // 1000 by 2000 screen a threshold of 0.05 reaches 50 pixels sideways and 100 up or down.
        float d = glm::length(engine::Vec2(std::abs(p.x - c.x) / screen.x, std::abs(p.y - c.y) / screen.y));
        if (isHelperEnabled && d > distanceThreshold)
            SetActiveHelper(false);
        if (!isHelperEnabled && d < distanceThreshold) {
            timer += dt;
            if (timer >= deleyTime) {
                SetActiveHelper(true);
                timer = 0.0f;
            }
        }
    } else {
        timer = 0.0f;
        if (isHelperEnabled) {
            // The game runs at a tenth of its speed while the assist is on, so the factor 10 turns
            // slowed frame time back into real time: the assist ends about half a real second
            // after release.
            timerDisable += dt * 10.0f;
            if (timerDisable >= 0.5f) {
                SetActiveHelper(false);
                timerDisable = 0.0f;
            }
        }
    }
}

// Switches all parts of the assist together. The time scale is set first because the mixer pitch
// below is read back from it.
void SteeringWheelHelper::SetActiveHelper(bool active) {
    isHelperEnabled = active;
    engine::Time::SetTimeScale(active ? 0.1f : 1.0f);
    // Shrinking the step with the time scale keeps physics as fine per real second: 0.02 becomes
    // 0.002. It multiplies the current step, so a second switch-on in a row would give 0.0002;
    // OnFrame prevents that by checking isHelperEnabled first.
    engine::Time::SetFixedDeltaTime(active ? 0.1f * engine::Time::FixedDeltaTime() : initFixedDeltaTime);
    if (engine::AudioMixer* mixer = masterAudioMixer.get())
        mixer->SetFloat("pitch", engine::Time::TimeScale());
    if (engine::Image* image = steeringWheelImage.get())
        image->SetColor(active ? OnColor : OffColor);
    if (engine::GameObject* h = helperObject.get())
        h->SetActive(active);
}

// Time scale, physics step and mixer pitch are not part of this object and would stay slowed after
// it is gone, so they are restored here.
void SteeringWheelHelper::OnDisable() {
    engine::Time::SetTimeScale(1.0f);
    engine::Time::SetFixedDeltaTime(initFixedDeltaTime);
    if (engine::AudioMixer* mixer = masterAudioMixer.get())
        mixer->SetFloat("pitch", 1.0f);
}

}  // namespace Wrenfold::Brimstack::UI::Controllers
