// Haptics on the desktop: a vibration rumbles the first connected game controller (through SDL); with
// no controller it is only logged.
#pragma once

#include "engine/services/Haptics.h"

struct _SDL_GameController;

namespace engine {

class ControllerHaptics : public Haptics {
  public:
    ControllerHaptics();
    ~ControllerHaptics() override;
    // Whether the last vibration reached a controller.
    bool rumbled() const { return rumbled_; }

  protected:
    void DoVibrate(int milliseconds) override;

  private:
    _SDL_GameController* Controller();
    _SDL_GameController* controller_ = nullptr;
    bool started_ = false;
    bool rumbled_ = false;
};

}  // namespace engine
