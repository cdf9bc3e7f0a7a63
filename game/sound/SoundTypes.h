// Registration of the sound library's types, so content files can name them.
// It also registers the audio module's types that the library's content uses.
#pragma once

namespace Wrenfold::Utilities::Sound {

// Registers SoundManager (and the audio module's types it builds on). Idempotent.
void RegisterSoundTypes();

}  // namespace Wrenfold::Utilities::Sound
