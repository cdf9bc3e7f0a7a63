// A wooden barrier across the road: the player car or an AI race car breaks it apart once (its pieces
// fall, dust shows, the wood cracks) and it is gone 2 s later.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <vector>

namespace engine {
class AudioSource;
class Rigidbody;
}  // namespace engine

namespace Wrenfold::Brimstack::Objects {

class RailRoadBlocker : public engine::Behaviour {
    BRIM_TYPE(RailRoadBlocker)
  public:
    std::vector<engine::Ref<engine::Rigidbody>> pieces;
    std::vector<engine::Ref<engine::GameObject>> particles;
    engine::Ref<engine::AudioSource> woodBreakAudio;
    bool isBroken = false;

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void SelfDestruct() { engine::Destroy(gameObject()); }
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
