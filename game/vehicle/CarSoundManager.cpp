// The car's engine, squeal and refuelling sounds: clip states of the engine source, pitch from the speed
// curves, the squeal's delayed unmute and volume climb, and the queued refuelling pairs.
#include "game/vehicle/CarSoundManager.h"

#include "game/vehicle/WheelVehicle.h"

#include <algorithm>

namespace VehicleBehaviour {

using engine::Routine;
using engine::Wait;

namespace {
// Above this speed the fake gear timer runs.
constexpr float kFakeGearSpeed = 45.0f;
// Pitch steps of the two refuelling sources per pair.
constexpr float kFuelPitchStep = 0.15f;
constexpr float kFuelPitchStep2 = 0.2f;
}  // namespace

void CarSoundManager::Describe(engine::Fields& f) {
    f.Field("starting", &CarSoundManager::starting)
        .Field("rolling", &CarSoundManager::rolling)
        .Field("stopping", &CarSoundManager::stopping)
        .Field("fueling", &CarSoundManager::fueling)
        .Field("outFuel", &CarSoundManager::outFuel)
        .Field("pitchLevel", &CarSoundManager::pitchLevel)
        .Field("fakeGearLevel", &CarSoundManager::fakeGearLevel)
        .Field("maxFakeGearTime", &CarSoundManager::maxFakeGearTime)
        .Field("source", &CarSoundManager::source)
        .Field("fuelSource", &CarSoundManager::fuelSource)
        .Field("fuelSource2", &CarSoundManager::fuelSource2)
        .Field("driftSource", &CarSoundManager::driftSource)
        .Field("minVolume", &CarSoundManager::minVolume)
        .Field("pitchVolumeSpeed", &CarSoundManager::pitchVolumeSpeed)
        .Field("driftTime", &CarSoundManager::driftTime);
}

void CarSoundManager::OnStart() {
    vehicle = engine::Ref<WheelVehicle>(GetComponent<WheelVehicle>());
    if (auto* fs = fuelSource.get())
        initialFuelingPitch = fs->pitch();
}

void CarSoundManager::OnDisable() {
    // Deactivating the car ends its routines: forget their state so the squeal and the refuelling
    // work again when the car comes back.
    if (gameObject()->activeInHierarchy())
        return;
    isDriftTimerEnable = false;
    if (refueling_) {
        refueling_ = false;
        fuelingTimer = 0;
        fuelingInQueue = 0;
        RestoreFuelingPitch();
    }
}

void CarSoundManager::StartEngine() {
    engineEnabled_ = true;
    StartRoutine(EngineRoutine());
}

Routine CarSoundManager::EngineRoutine() {
    if (auto* s = source.get()) {
        s->SetClip(starting.get());
        s->Play();
    }
    co_await Wait::While([this] { return source && source->isPlaying(); });
    ResetToRolling();
}

void CarSoundManager::StopSource() {
    if (auto* s = source.get())
        s->Stop();
}

void CarSoundManager::ResetToRolling() {
    auto* s = source.get();
    if (!s)
        return;
    s->SetClip(rolling.get());
    s->SetLoop(true);
    s->Play();
}

void CarSoundManager::OnFrame() {
    if (!engineEnabled_)
        return;
    auto* s = source.get();
    auto* car = vehicle.get();
    if (!s || !car)
        return;
    const float dt = engine::Time::DeltaTime();

    // Clip changes happen only from the rolling loop: the handbrake wins over running dry.
    if (s->clip() == rolling.get()) {
        if (car->Handbrake()) {
            s->SetClip(stopping.get());
            s->SetLoop(false);
            s->Play();
        } else if (car->OutOfFeul()) {
            s->SetClip(outFuel.get());
            s->SetLoop(false);
            s->Play();
        }
    }

    if (s->clip() == outFuel.get() && !car->OutOfFeul()) {
        ResetToRolling();
    } else {
        const float speed = car->Speed();
        float pitch = pitchLevel.Evaluate(speed);
        if (speed <= kFakeGearSpeed) {
            fakeGearTimer = 0;
        } else {
            fakeGearTimer = std::min(fakeGearTimer + dt, static_cast<float>(maxFakeGearTime));
            pitch += fakeGearLevel.Evaluate(fakeGearTimer);
        }
        s->SetPitch(pitch);
    }

    if (isDrifting) {
        if (auto* d = driftSource.get()) {
            d->SetVolume(engine::math::Lerp(d->volume(), minVolume + 1, pitchVolumeSpeed * dt));
        }
    }
}

void CarSoundManager::EnabledDriftSound(bool enabled) {
    isDrifting = enabled;
    if (enabled) {
        if (!isDriftTimerEnable)
            StartRoutine(DriftRoutine());
    } else if (auto* d = driftSource.get()) {
        d->SetMute(true);
        d->SetVolume(0);
    }
}

Routine CarSoundManager::DriftRoutine() {
    isDriftTimerEnable = true;
    co_await Wait::Seconds(driftTime);
    if (isDrifting) {
        if (auto* d = driftSource.get())
            d->SetMute(false);
    }
    isDriftTimerEnable = false;
}

void CarSoundManager::PlayFuelCollect() {
    ++fuelingInQueue;
    // One routine per car; a running one picks the request up. (Tested by a flag rather than by the
    // timer reading 0: between the timer running out and the routine ending, a can would otherwise be
    // dropped, or a second routine started.)
    if (!refueling_)
        StartRoutine(FuelRoutine());
}

void CarSoundManager::RestoreFuelingPitch() {
    if (auto* a = fuelSource.get())
        a->SetPitch(initialFuelingPitch);
    if (auto* b = fuelSource2.get())
        b->SetPitch(initialFuelingPitch);
}

Routine CarSoundManager::FuelRoutine() {
    refueling_ = true;
    fuelingTimer = FuelingTimerStart;
    while (true) {
        if (fuelingInQueue > 0) {
            // A queued can always plays, even when the grace time has just run out.
            fuelingTimer = FuelingTimerStart;
            --fuelingInQueue;
            if (auto* a = fuelSource.get()) {
                a->SetPitch(a->pitch() + kFuelPitchStep);
                if (!fueling.empty() && fueling[0])
                    a->PlayOneShot(fueling[0].get());
            }
            co_await Wait::While([this] { return fuelSource && fuelSource->isPlaying(); });
            if (auto* b = fuelSource2.get()) {
                b->SetPitch(b->pitch() + kFuelPitchStep2);
                if (fueling.size() > 1 && fueling[1])
                    b->PlayOneShot(fueling[1].get());
            }
            co_await Wait::While([this] { return fuelSource2 && fuelSource2->isPlaying(); });
            co_await Wait::NextFrame();
        } else if (fuelingTimer <= 0) {
            fuelingTimer = 0;
            fuelingInQueue = 0;
            RestoreFuelingPitch();
            refueling_ = false;
            co_return;
        } else {
            fuelingTimer -= engine::Time::DeltaTime();
            co_await Wait::NextFrame();
        }
    }
}

}  // namespace VehicleBehaviour
