// What makes a computer-driven car one of the game's AI cars: its kind (race opponent, armed chaser,
// police car, traffic, convoy vehicle), the speed it hands its driver, the rubber band against the
// player by checkpoints, sending a lost car back onto the route, contact reactions, beacons, sirens,
// tyre smoke and the drifting body, and taking the car out of play when the level is won. A parked
// car waits with its driver and route follower switched off until an activation trigger wakes it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IAIController.h"
#include "game/core/IActivatable.h"

#include <vector>

class CarDriver;
class CarDriverAI;
namespace engine {
class AudioSource;
class ParticleSystem;
class Rigidbody;
class SpriteRenderer;
struct Collision;
}  // namespace engine
namespace VehicleBehaviour::Trails {
class TrailEmitter;
}
namespace Wrenfold::Brimstack::Manager {
class CheckPoint;
}

namespace Wrenfold::Brimstack {

struct AIControllerProbe;  // test access to the private state

class AIController : public engine::Behaviour, public IAIController, public Core::IActivatable {
    BRIM_TYPE(AIController)
  public:
    // Seconds a car may crawl below 3 m/s before it is sent back.
    static constexpr float RespawnTime = 3;

    // Scene data.
    bool disablingSoon = false;
    engine::LayerMask notSpawnOn;
    engine::Ref<engine::GameObject> splashEffect;
    engine::Ref<engine::GameObject> explosionEffect;
    engine::LayerMask soundMask;
    engine::Ref<engine::AudioSource> splashSound;
    engine::Ref<engine::AudioSource> explosionSound;
    engine::Ref<engine::AudioSource> crashSound;
    engine::Ref<engine::GameObject> fakeLights;
    engine::Ref<engine::GameObject> spark;
    std::vector<engine::Ref<engine::SpriteRenderer>> frontLights;
    std::vector<engine::Ref<engine::GameObject>> backLights;
    engine::Ref<engine::AudioSource> siren;
    bool soundPlaying = false;
    bool drift = false;
    bool raceCar = false;
    bool ambulance = false;
    bool packer = false;
    bool police = false;
    engine::Ref<engine::Transform> bodyTransform;
    // Base maximum speed handed to the driver, m/s.
    float speed = 15;
    std::vector<engine::Ref<engine::ParticleSystem>> tireSmokes;

    // Read by the race ranking: straight-line distances between the checkpoints passed, and the
    // distance to the last one (to the player car while none was passed).
    float lastDistance = 0;
    float distance = 0;

    // IActivatable, IAIController.
    void Activate(bool active) override;
    void DisableDriverTemporarily(float time) override;
    void DisableTrails() override;
    void DisableDriver() override;
    bool IsPolice() const override { return police; }
    bool IsRaceCar() const override { return raceCar; }

    void OnEnteringCheckPoint(Manager::CheckPoint* checkPoint) override;
    void SetSpeed(float value);
    void StopCar();
    void activeSmoke();
    void deactiveSmoke();
    void deactiveSmokeOnDelay();
    void RespawnCar();

    Manager::CheckPoint* LastCheckPoint() const { return lastCheckPoint.get(); }
    bool Resetting() const { return resetting; }
    bool Disabled() const { return disabled; }
    bool Collided() const { return collided; }

    void OnCreate() override;
    void OnPrepare() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields& f);

  private:
    friend struct AIControllerProbe;

    void StartUp();
    void FindDriver();
    void ReplaceTireSmokes();
    void StartBeacons();
    void OnPlayerWin();
    void OnRespawn();
    void OncomingPlayerCheck();
    void BlinkFrontLights();
    void TrailSmoke();
    void DriftLook(float dt);
    void FallCheck();
    void DyingEffect(engine::GameObject* effect, engine::AudioSource* sound);
    void StuckCheck(float dt);
    void TipOverCheck();
    void EnableDriver();
    void SetDriving(bool on);
    engine::Vec3 RespawnPoint() const;
    bool PlaceTaken(const engine::Vec3& p) const;
    bool InTheAir() const;
    void AimAtClosestWaypoint();
    void SpawnSpark(const engine::Collision& collision);
    void Latch(float seconds);

    float respawnTimeCounter = 0;
    bool disabled = false;
    engine::Ref<Manager::CheckPoint> lastCheckPoint;
    engine::Ref<engine::Rigidbody> rigidbody;
    bool isDyingEffectPlaying = false;
    engine::Ref<engine::Transform> playerTransform;
    engine::Ref<CarDriver> carDriver;
    engine::Ref<CarDriverAI> carDriverAI;
    bool collided = false;
    bool resetting = false;
    std::vector<engine::Ref<VehicleBehaviour::Trails::TrailEmitter>> emitters;
    int count = 0;
    float localHori = 0;
    int lastCheckPointId = 0;
    bool trailing = false;
    bool startedUp = false;
};

}  // namespace Wrenfold::Brimstack
