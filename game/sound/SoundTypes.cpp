// Registration of the sound library's types.
// The app, tools and tests call them once at start-up.
#include "game/sound/SoundTypes.h"

#include "engine/audio/Audio.h"
#include "game/sound/ButtonSounds.h"
#include "game/sound/SoundManager.h"

namespace Wrenfold::Utilities::Sound {

void RegisterSoundTypes() {
    engine::RegisterAudioTypes();
    engine::TypeRegistry::Register<SoundManager>();
    engine::TypeRegistry::Register<ButtonSounds>();
}

}  // namespace Wrenfold::Utilities::Sound
