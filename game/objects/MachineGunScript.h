// A gun that turns to follow the player car and, while active, fires bullets at it: up to 21 new ones,
// then only bullets that have landed, taken back from the pool. Switched off when the player wins.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/Renderer.h"
#include "game/core/IActivatable.h"
#include "game/core/IMachineGun.h"

#include <vector>

namespace engine {
class AudioSource;
}

namespace Wrenfold::Brimstack::Environment {

class MachineGunScript : public engine::Behaviour, public Core::IActivatable, public IMachineGun {
    BRIM_TYPE(MachineGunScript)
  public:
    static constexpr float MaxNewBullets = 20;  // bullets are created while counter is at most this

    engine::Ref<engine::GameObject> bulletPrefab;
    engine::Ref<engine::Transform> shootTransform;
    float bulletSpeed = 40;
    float fireRate = 0.5f;
    bool akPolice = false;
    float accuricity = 0.5f;
    engine::Ref<engine::Transform> playerTransform;
    // The pool of bullets that have landed, the last one on top.
    std::vector<engine::Ref<engine::GameObject>> bullets;
    engine::Ref<engine::AudioSource> shootSound;
    float counter = 0;
    float fireRateTime = 0;
    bool neverActive = false;
    bool isActive = false;

    void Activate(bool active) override;
    void DeActivate() override;
    void SetNeverActive() override { neverActive = true; }
    void Disable();
    // Whether the gun is switched on (turning and, while isActive, firing). The behaviour itself stays
    // enabled, so that it still hears the player entering and leaving its volume.
    bool IsSwitchedOn() const { return switchedOn_; }
    // Bullets sent so far, new and pooled (read by the run summary).
    int Shots() const { return shots_; }

    void OnCreate() override;
    void OnPrepare() override;
    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields& f);

  private:
    void Shoot();
    void Reshoot();
    void SendBullet(engine::GameObject& bullet);

    // The trail renderers of the bullets made so far, found once when each is made, so that sending a
    // pooled bullet again only clears them.
    struct BulletTrail {
        const engine::GameObject* bullet;
        engine::Ref<engine::TrailRenderer> trail;
    };
    std::vector<BulletTrail> trails_;
    // The new bullets, copied (inactive) when the gun starts and handed out by the first shots in
    // order, so that firing in play copies nothing.
    std::vector<engine::Ref<engine::GameObject>> made_;
    std::size_t nextMade_ = 0;
    bool switchedOn_ = true;
    int shots_ = 0;
};

}  // namespace Wrenfold::Brimstack::Environment
