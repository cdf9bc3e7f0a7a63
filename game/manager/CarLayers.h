// Telling cars apart by their physics layer: the player car's layer is read from the player car's
// object, the AI race cars' from the level manager's aiRaceCar object. Both read false when the level
// has no such car (or no level manager).
#pragma once

namespace engine {
class GameObject;
}

namespace Wrenfold::Brimstack::Manager {

class CarLayers {
  public:
    CarLayers() = delete;
    static bool IsPlayerCar(const engine::GameObject& object);
    static bool IsAIRaceCar(const engine::GameObject& object);
    // Layer number 3, the player car's, for the objects that compare with it directly (jump ramps).
    static constexpr int PlayerLayer = 3;
};

}  // namespace Wrenfold::Brimstack::Manager
