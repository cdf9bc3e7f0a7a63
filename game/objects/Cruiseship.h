// A ship that, once activated, sails 500 m straight ahead and sounds its horn every 6 s, six times.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

namespace engine {
class AudioSource;
}

namespace Wrenfold::Brimstack::Objects::Cruiseship {

class Cruiseship : public engine::Behaviour, public Core::IActivatable {
    BRIM_TYPE(Cruiseship)
  public:
    static constexpr float Distance = 500;
    static constexpr float HornInterval = 6;
    static constexpr int HornCount = 6;
    static constexpr float HornTail = 2.5f;

    float speed = 10;
    engine::Ref<engine::AudioSource> audioSource;

    void Activate(bool active) override;
    static void Describe(engine::Fields& f);

    // Horn blasts so far (read by tests and the run summary).
    int HornsSounded() const { return horns_; }

  private:
    void StartShip();
    void Horn();

    int horns_ = 0;
};

}  // namespace Wrenfold::Brimstack::Objects::Cruiseship
