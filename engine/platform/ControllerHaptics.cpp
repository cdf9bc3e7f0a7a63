// Controller rumble: the controller is looked for again whenever none is attached.
#include "engine/platform/ControllerHaptics.h"

#include "engine/core/Log.h"

#include "engine/platform/SdlLibrary.h"

namespace engine {

// Each vibration goes through Controller(), which keeps one handle open and replaces it once its
// pad is detached, so a pad plugged in later rumbles at the next vibration. While started_ is
// false no search is made, and the destructor then has nothing to close or quit.
ControllerHaptics::ControllerHaptics() {
    // Without SDL there is no controller to rumble: vibrations are only logged.
    std::string error;
    // Load must come first: outside the web build, SDL_InitSubSystem is itself called through the
    // table that Load opens.
    started_ = sdl::Load(error) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!error.empty())
        Log::Infof("No controller rumble: {}", error);
}

ControllerHaptics::~ControllerHaptics() {
    if (controller_)
        SDL_GameControllerClose(controller_);
    if (started_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

_SDL_GameController* ControllerHaptics::Controller() {
    if (controller_ && SDL_GameControllerGetAttached(controller_))
        return controller_;
    if (controller_) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
    if (!started_)
        return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) && (controller_ = SDL_GameControllerOpen(i)))
            break;
    }
    return controller_;
}

void ControllerHaptics::DoVibrate(int milliseconds) {
    _SDL_GameController* c = Controller();
    // SDL returns 0 on success, so a pad that cannot rumble counts as not reached, like no pad.
    rumbled_ = c && SDL_GameControllerRumble(c, 0xA000, 0xE000, static_cast<Uint32>(milliseconds)) == 0;
    if (!rumbled_)
        Log::Infof("Vibrate {} ms (no game controller to rumble)", milliseconds);
}

}  // namespace engine
