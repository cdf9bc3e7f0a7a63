// Particle system simulation: a cycle of `duration` seconds emitting at a rate and in bursts, particles
// that age, move and die, and the stop action once the system is done.
#include "engine/fx/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/fx/FxModule.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Summed float steps can end just short of the cycle length; a cycle within this margin of its end
// counts as complete.
constexpr float kCycleSlack = 1e-5f;
// Floor for a burst's repeatInterval. With cycles at 0 or less, only a rising burst time ends the
// firing loop, so an interval of 0 would never leave it.
constexpr float kMinBurstInterval = 1e-3f;
constexpr float kStepSlack = 1e-6f;
}  // namespace

void ParticleBurst::Describe(FieldBuilder<ParticleBurst>& f) {
    f.Field("time", &ParticleBurst::time)
        .Field("count", &ParticleBurst::count)
        .Field("cycles", &ParticleBurst::cycles)
        .Field("repeatInterval", &ParticleBurst::repeatInterval);
}

// A randomSeed of 0 becomes 1: xorshift maps a zero state to zero, so every draw would be 0.
void ParticleSystem::OnCreate() {
    // Everything a fresh system starts from (a pooled copy is created again for each use).
    rng_ = randomSeed ? randomSeed : 1;
    totalEmitted_ = 0;
}

void ParticleSystem::OnEnable() {
    // Reserves before joining, so the module's list already has room for the entry that Join
    // appends.
    OnPrepare();
    membership_.Join(this);
    if (playOnCreate)
        Play(false);
}

// With rate 10, lifetime 5 and one burst of 30, alive is 80 and room is made for 80 * 1.5 + 4 =
// 124 particles, capped by maxParticles.
void ParticleSystem::OnPrepare() {
    // Room for what a cycle keeps alive (rate over the lifetime, and the bursts), so playing and
    // emitting later allocate nothing.
    float alive = emissionRateOverTime_ * std::max(0.0f, startLifetime);
    for (const ParticleBurst& b : bursts)
        alive += static_cast<float>(std::max(0, b.count));
    burstFired_.reserve(bursts.size());
    membership_.Reserve(gameObject() ? gameObject()->scene()->runtime() : nullptr);
    // Half as much again: particles emitted at a frame's end outlive their lifetime by up to a frame.
    particles_.reserve(static_cast<std::size_t>(
        std::clamp(alive * 1.5f + 4.0f, 0.0f, static_cast<float>(std::max(0, maxParticles)))));
}

// Acts on this system alone and never reaches Finish, so disabling does not trigger the stop
// action.
void ParticleSystem::OnDisable() {
    state_ = State::Stopped;
    emitting_ = false;
    particles_.clear();
    membership_.Leave();
}

void ParticleSystem::OnDestroy() {
    OnDisable();
}

// Without a game object there is no hierarchy to walk, so f gets only self even when withChildren
// is set.
template <class F>
static void ForSystems(ParticleSystem& self, bool withChildren, F&& f) {
    if (!withChildren || !self.gameObject()) {
        f(self);
        return;
    }
    self.gameObject()->ForEachComponentInChildren<ParticleSystem>(false, f);
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(*this, withChildren, [](ParticleSystem& p) { p.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForSystems(*this, withChildren, [behavior](ParticleSystem& p) { p.StopSelf(behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSystems(*this, withChildren, [](ParticleSystem& p) {
        // A stopped system must not become Paused, or the next Play would resume its old cycle
        // instead of starting a new one.
        if (p.state_ == State::Playing)
            p.state_ = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSystems(*this, withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

// Resuming keeps the cycle time, delay and burst counts; playing while already playing changes
// nothing. A start from Stopped resets them but keeps live particles and the random sequence.
void ParticleSystem::PlaySelf() {
    if (state_ == State::Paused) {
        state_ = State::Playing;
        return;
    }
    if (state_ == State::Playing)
        return;
    state_ = State::Playing;
    emitting_ = true;
    cycleTime_ = 0;
    delayLeft_ = std::max(0.0f, startDelay);
    emitAccumulator_ = 0;
    burstFired_.assign(bursts.size(), 0);
}

void ParticleSystem::StopSelf(ParticleStopBehavior behavior) {
    state_ = State::Stopped;
    emitting_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear)
        particles_.clear();
}

// Also works while stopped: the new particles make IsAlive true, so the stop action follows when
// they die.
void ParticleSystem::Emit(int count) {
    if (count > 0)
        Spawn(count);
}

float ParticleSystem::Next01() {
    // xorshift32: the same sequence on every platform, independent of the game's random numbers.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits over 2^24 fit a float exactly, so the result is at least 0 and never rounds
    // up to 1.
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleSystem::Spawn(int count) {
    // Particles over the limit are dropped, not postponed: with maxParticles 1000 and 990 alive, a
    // request for 30 spawns 10 and totalEmitted_ grows by 10. Lowering maxParticles below the live
    // count gives room 0.
    int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count <= 0)
        return;
    Vec3 origin{0};
    Quat rotation{1, 0, 0, 0};
    if (gameObject()) {
        origin = transform()->position();
        rotation = transform()->rotation();
    }
    float half = std::clamp(shapeAngle, 0.0f, 90.0f) * kDeg2Rad;
    // Each particle takes two draws, tilt and then turn; changing their number or order changes
    // what a given seed produces.
    for (int i = 0; i < count; ++i) {
        // A direction inside the cone around local up: uniform over the cap's solid angle.
        float cosT = 1.0f - Next01() * (1.0f - math::Cos(half));
        float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        float phi = Next01() * 2.0f * kPi;
        Vec3 local{sinT * math::Cos(phi), cosT, sinT * math::Sin(phi)};
        Particle p;
        p.position = origin;
        // Direction is turned into world space at birth, so later turns of the object do not bend
        // particles already in flight.
        p.velocity = rotation * local * startSpeed;
        p.lifetime = std::max(0.0f, startLifetime);
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
    totalEmitted_ += static_cast<std::uint64_t>(count);
}

// Called last in Simulate, once the step's state is settled, because switching the object off can
// lead to OnDisable, which clears particles_.
void ParticleSystem::Finish() {
    switch (stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Disable:
            if (gameObject())
                gameObject()->SetActive(false);
            break;
        case ParticleStopAction::Destroy:
            if (gameObject())
                engine::Destroy(gameObject());
            break;
        case ParticleStopAction::Callback:
            if (gameObject()) {
                for (Behaviour* b : gameObject()->GetComponents<Behaviour>())
                    b->SendMessage("OnParticleSystemStopped");
            }
            break;
    }
}

void ParticleSystem::Simulate(float dtIn) {
    // The negated test also rejects a NaN time step.
    if (state_ == State::Paused || !(dtIn > 0))
        return;
    bool wasAlive = IsAlive();
    float dt = dtIn * std::max(0.0f, simulationSpeed);

    // Age and move the live particles.
    Vec3 gravity{0, -9.81f * gravityModifier, 0};
    // Runs before emission, so particles born in this step keep age 0 and stay at the origin until
    // the next one. Velocity changes before position: from rest with gravityModifier 1, a 0.1 s
    // step gives -0.981 and moves -0.0981.
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    // Emission over this step, cycle by cycle.
    float remaining = dt;
    // The delay uses up only its share of the step: with 0.25 s left and a 0.4 s step, 0.15 s
    // remains for emission.
    if (state_ == State::Playing && emitting_ && delayLeft_ > 0) {
        float used = std::min(delayLeft_, remaining);
        delayLeft_ -= used;
        remaining -= used;
    }
    // The minimum keeps each cycle longer than zero; a looping system of duration 0 would
    // otherwise never use up remaining.
    float cycle = std::max(duration, 0.05f);
    // Leftovers below kStepSlack are rounding, not time: they must not open a new cycle.
    while (state_ == State::Playing && emitting_ && remaining > kStepSlack) {
        // Stops at the cycle's end: at 4.9 of 5 s with 0.25 s remaining, 0.1 s closes this cycle
        // and 0.15 s goes to the next if looping.
        float step = std::min(remaining, cycle - cycleTime_);
        if (emissionEnabled_) {
            // A hair of slack so that summed frame times emit the whole count on time.
            emitAccumulator_ += static_cast<double>(emissionRateOverTime_) * step;
            // Fractions carry over: rate 10 with 0.016 s steps adds 0.16 each time, so the seventh
            // step reaches 1.12, emits one and keeps 0.12.
            int n = static_cast<int>(std::floor(emitAccumulator_ + 1e-4));
            if (n > 0) {
                emitAccumulator_ -= n;
                // The slack can round 0.99995 up to 1, leaving a small negative rest.
                if (emitAccumulator_ < 0)
                    emitAccumulator_ = 0;
                Spawn(n);
            }
            // The bursts list is public and may change size during play; counts already held stay
            // with their index.
            if (burstFired_.size() != bursts.size())
                burstFired_.resize(bursts.size(), 0);
            for (std::size_t i = 0; i < bursts.size(); ++i) {
                const ParticleBurst& b = bursts[i];
                float interval = std::max(b.repeatInterval, kMinBurstInterval);
                while (b.cycles <= 0 || burstFired_[i] < b.cycles) {
                    float at = b.time + static_cast<float>(burstFired_[i]) * interval;
                    // The window excludes its end, so a burst exactly there waits for the next
                    // step. Earlier times still count as due; burstFired_ is what prevents
                    // repeats.
                    if (at >= cycleTime_ + step || at >= cycle)
                        break;
                    ++burstFired_[i];
                    Spawn(b.count);
                }
            }
        }
        cycleTime_ += step;
        remaining -= step;
        if (cycleTime_ >= cycle - kCycleSlack) {
            if (looping) {
                // emitAccumulator_ is not reset here, so a partly earned particle carries into the
                // next cycle.
                cycleTime_ = 0;
                burstFired_.assign(bursts.size(), 0);
            } else {
                cycleTime_ = cycle;
                emitting_ = false;
            }
        }
    }
    // A finished cycle keeps the system playing until its last particle is gone.
    if (state_ == State::Playing && !emitting_ && particles_.empty())
        state_ = State::Stopped;
    // Compares with the state on entry, so the stop action runs in the step where the system dies
    // and not in later idle steps.
    if (wasAlive && !IsAlive())
        Finish();
}

// The emission rate is bound through its setter, which turns negative values into 0.
void ParticleSystem::Describe(Fields& f) {
    f.Field("duration", &ParticleSystem::duration)
        .Field("looping", &ParticleSystem::looping)
        .Field("playOnCreate", &ParticleSystem::playOnCreate)
        .Field("startDelay", &ParticleSystem::startDelay)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("simulationSpeed", &ParticleSystem::simulationSpeed)
        .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("emissionEnabled", &ParticleSystem::emissionEnabled_)
        .Property("emissionRateOverTime", &ParticleSystem::emissionRateOverTime,
                  &ParticleSystem::SetEmissionRateOverTime)
        .Field("bursts", &ParticleSystem::bursts)
        .Field("stopAction", &ParticleSystem::stopAction)
        .Field("randomSeed", &ParticleSystem::randomSeed);
}

}  // namespace engine
