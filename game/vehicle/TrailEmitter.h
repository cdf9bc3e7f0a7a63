// Skid marks behind one wheel. The player's emitters draw while the drift is on and the wheel is
// on the ground (with tyre smoke and the drift sound), and brown marks in mud; AI emitters draw
// while their car's body is yawed away from straight.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/Material.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "game/vehicle/Trail.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VehicleBehaviour {
class WheelVehicle;
}

namespace VehicleBehaviour::Trails {

class TrailEmitter : public engine::Behaviour {
    BRIM_TYPE(TrailEmitter)
  public:
    ~TrailEmitter() override;

    // Oldest first; at most the newest one is unfinished.
    std::vector<std::shared_ptr<Trail>> trails;
    bool isAI = false;
    engine::Ref<engine::Transform> body;  // the car's visible body (AI emitters)
    float width = 0.1f;
    float decayTime = 1;
    engine::Ref<engine::Material> material;
    engine::Ref<engine::Material> materialBrown;
    int roughness = 0;
    bool softSourceEnd = false;
    bool trailing = false;  // a mark is being drawn
    bool inMud = false;     // set by mud
    std::vector<engine::Ref<engine::ParticleSystem>> tireSmokes;
    bool Enabled = false;                   // the drift state, written by the player car
    engine::Ref<engine::Transform> parent;  // the mark follows it (this object when unset)
    engine::Vec3 offset{0.0f};
    engine::Ref<engine::WheelCollider> wheel;
    engine::Ref<WheelVehicle> vehicle;

    // The newest mark is still being drawn.
    bool Active() const;
    void NewTrail(engine::Material* mat);
    void EndTrail();
    // Removes every mark at once (respawn).
    void DestroyAll();

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    static void Describe(engine::Fields& f);

  private:
    bool WheelOnGround() const;
    void DriftSound(bool on);
    void Smoke(bool on);
    engine::Routine MudPiece(std::weak_ptr<Trail> piece, std::uint64_t generation);
    // Dead marks kept (objects hidden) to be drawn again: a new mark is made only when none waits. All
    // of them are made when the emitter starts: a long drift leaves a mark and several fading behind it.
    static constexpr std::size_t kSpareMarks = 8;
    static constexpr std::size_t kPreparedMarks = kSpareMarks;
    std::vector<std::shared_ptr<Trail>> spare_;
};

}  // namespace VehicleBehaviour::Trails
