// A train that crosses the road on its rails once started: a hit on the player car puts the level into
// Over for 2 s with no throttle, then sends the car back to its last checkpoint and plays on.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/tween/Tween.h"
#include "game/core/IActivatable.h"

class MovingTrain : public engine::Behaviour, public Wrenfold::Brimstack::Core::IActivatable {
    BRIM_TYPE(MovingTrain)
  public:
    static constexpr float RespawnDelay = 2;

    engine::Ref<engine::GameObject> rail;
    float speed = 20;
    engine::Ref<engine::GameObject> spark;
    engine::Ref<engine::Transform> EndPoint;
    bool collided = false;

    void Activate(bool active) override;
    void SpawnTrain();
    void CallRespawn();

    void OnCreate() override;
    void OnPrepare() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields& f);

    // Hits on the player car so far (read by the run summary).
    int Hits() const { return hits_; }

  private:
    engine::tween::Tween run_;
    int hits_ = 0;
};
