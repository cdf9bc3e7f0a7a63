// A car's continuous sounds: the engine (start clip, rolling loop whose pitch follows the speed with a
// fake gear rise at high speed, stopping and out-of-fuel clips), the tyre squeal while skid marks are
// laid, and the refuelling gurgle whose pitch climbs with each jerry can collected in quick succession.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/vehicle/DriftSoundSink.h"

#include <cstdint>
#include <vector>

namespace VehicleBehaviour {

class WheelVehicle;

class CarSoundManager : public engine::Behaviour, public DriftSoundSink {
    BRIM_TYPE(CarSoundManager)
  public:
    // Clips (car template).
    engine::Ref<engine::AudioClip> starting;
    engine::Ref<engine::AudioClip> rolling;
    engine::Ref<engine::AudioClip> stopping;
    // The refuelling sound in two parts: entry 0, then entry 1.
    std::vector<engine::Ref<engine::AudioClip>> fueling;
    engine::Ref<engine::AudioClip> outFuel;

    // Seconds left before the refuelling sequence ends; 0 when none runs.
    float fuelingTimer = 0;
    // Grace time after the last refuelling pair.
    static constexpr float FuelingTimerStart = 1.5f;
    // Refuelling pairs still to play.
    std::int32_t fuelingInQueue = 0;

    // Engine pitch by speed, and the extra pitch by seconds spent above speed 45.
    engine::AnimationCurve pitchLevel;
    engine::AnimationCurve fakeGearLevel;
    std::int32_t maxFakeGearTime = 20;
    float fakeGearTimer = 0;

    engine::Ref<engine::AudioSource> source;
    engine::Ref<engine::AudioSource> fuelSource;
    engine::Ref<engine::AudioSource> fuelSource2;
    engine::Ref<engine::AudioSource> driftSource;

    // Found on the same object before the first frame.
    engine::Ref<WheelVehicle> vehicle;
    // fuelSource's pitch before the first frame; both refuelling sources fall back to it.
    float initialFuelingPitch = 1;

    // The squeal's volume approaches minVolume + 1 at pitchVolumeSpeed per second.
    float minVolume = -0.25f;
    float pitchVolumeSpeed = 0.2f;
    bool isDrifting = false;
    bool isDriftTimerEnable = false;
    // Delay before the squeal is unmuted.
    float driftTime = 0.1f;

    // The per-frame engine logic runs only while this is set (StartEngine sets it). The setter is not
    // called SetEnabled so that it does not hide the component's own enabled switch.
    bool Enabled() const { return engineEnabled_; }
    void SetEnabledFlag(bool enabled) { engineEnabled_ = enabled; }

    // Sets Enabled and starts the engine routine (start clip, then the rolling loop).
    void StartEngine();
    // Stops the engine source.
    void StopSource();
    // Engine source: the rolling clip, looping, from the start.
    void ResetToRolling();
    // Queues one refuelling pair.
    void PlayFuelCollect();
    // Squeal on (after driftTime, if still drifting) or off (muted, volume 0 at once).
    void EnabledDriftSound(bool enabled) override;

    // True while the refuelling routine runs.
    bool IsRefueling() const { return refueling_; }

    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override;

    static void Describe(engine::Fields& f);

  private:
    engine::Routine EngineRoutine();
    engine::Routine DriftRoutine();
    engine::Routine FuelRoutine();
    void RestoreFuelingPitch();

    bool engineEnabled_ = false;
    bool refueling_ = false;
};

}  // namespace VehicleBehaviour
