// Registration of the sound library's and the car sounds' types, so content files can name them.
// Both also register the audio module's types that their content uses.
#pragma once

namespace Wrenfold::Utilities::Sound {

// Registers SoundManager (and the audio module's types it builds on). Idempotent.
void RegisterSoundTypes();

}  // namespace Wrenfold::Utilities::Sound
