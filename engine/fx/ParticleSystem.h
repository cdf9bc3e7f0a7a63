// Particle systems: the emitter settings content gives and a small deterministic simulation of the
// particles (emission over time, bursts, lifetimes, motion), advanced after each frame. A renderer
// reads the live particles; the game plays, stops and tunes emission.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/fx/FxModule.h"

#include <cstdint>
#include <vector>

namespace engine {

// A number of particles emitted at a moment of each cycle, `cycles` times (0: every interval, forever).
struct ParticleBurst {
    float time = 0;
    int count = 30;
    int cycles = 1;
    float repeatInterval = 0.01f;
    static void Describe(FieldBuilder<ParticleBurst>& f);
};

// What happens to the system's object once it has stopped and its last particle died.
enum class ParticleStopAction { None, Disable, Destroy, Callback };
template <>
struct EnumNames<ParticleStopAction> {
    static constexpr std::array<std::string_view, 4> names{"None", "Disable", "Destroy", "Callback"};
};

// Stop() either lets the live particles finish or removes them at once.
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

struct Particle {
    Vec3 position{0};  // world space
    Vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color{1, 1, 1, 1};
};

class ParticleSystem : public Component {
    BRIM_TYPE(ParticleSystem)
  public:
    // Starts (or resumes after Pause) the system and, by default, every particle system below it.
    void Play(bool withChildren = true);
    // Ends emission; the live particles finish their lifetimes unless cleared.
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Freezes emission and particles where they are.
    void Pause(bool withChildren = true);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Emits count particles at once, playing or not.
    void Emit(int count);

    // Playing: from Play until Stop, or, without looping, until the cycle ended and the last particle died.
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    // Stopped and no particle left.
    bool isStopped() const { return state_ == State::Stopped && particles_.empty(); }
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    // Live particles, or still playing.
    bool IsAlive() const { return isPlaying() || !particles_.empty(); }

    float emissionRateOverTime() const { return emissionRateOverTime_; }
    void SetEmissionRateOverTime(float rate) { emissionRateOverTime_ = rate < 0 ? 0 : rate; }
    bool emissionEnabled() const { return emissionEnabled_; }
    void SetEmissionEnabled(bool on) { emissionEnabled_ = on; }

    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current cycle (0..duration).
    float time() const { return cycleTime_; }
    // Every particle emitted since creation (by rate, bursts and Emit).
    std::uint64_t totalEmitted() const { return totalEmitted_; }

    // Main settings (content fields).
    float duration = 5;
    bool looping = true;
    bool playOnCreate = true;
    float startDelay = 0;
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor{1, 1, 1, 1};
    // What a particle's colour and size are multiplied by at the end of its life (from 1 at birth).
    Color endColor{1, 1, 1, 0};
    float endSize = 1;
    float gravityModifier = 0;
    float simulationSpeed = 1;
    bool useUnscaledTime = false;
    int maxParticles = 1000;
    // Particles leave in a cone around the object's up axis with this half angle (degrees).
    float shapeAngle = 25;
    std::vector<ParticleBurst> bursts;
    ParticleStopAction stopAction = ParticleStopAction::None;
    std::uint32_t randomSeed = 1;

    // Advances this system by dt seconds (the frame hook calls it; tests may too).
    void Simulate(float dt);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPrepare() override;

    static void Describe(Fields& f);

  private:
    enum class State { Stopped, Playing, Paused };
    void PlaySelf();
    void StopSelf(ParticleStopBehavior behavior);
    void Spawn(int count);
    void Finish();
    float Next01();

    float emissionRateOverTime_ = 10;
    bool emissionEnabled_ = true;
    State state_ = State::Stopped;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float delayLeft_ = 0;
    double emitAccumulator_ = 0;
    std::vector<int> burstFired_;
    std::vector<Particle> particles_;
    std::uint64_t totalEmitted_ = 0;
    std::uint32_t rng_ = 1;
    FxMembership<ParticleSystem> membership_;
};

}  // namespace engine
