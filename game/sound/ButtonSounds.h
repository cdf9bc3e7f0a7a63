// The menus' button clicks: on a menu's root, plays a sound of the library for every button under it
// that is pressed.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <string>

namespace Wrenfold::Utilities::Sound {

class ButtonSounds : public engine::Behaviour {
    BRIM_TYPE(ButtonSounds)
  public:
    // The library's name of the click.
    std::string sound = "click";

    void OnStart() override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Utilities::Sound
