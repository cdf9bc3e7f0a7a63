// The game's library of short named sounds: one object, kept across scene loads, that plays a clip
// variant of a sound name once on its own audio source. Later copies remove themselves.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/core/GameModule.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Wrenfold::Utilities::Sound {

// One sound name and its clip variants, in order.
struct AudioDictionaryItem {
    std::string key;
    std::vector<engine::Ref<engine::AudioClip>> clip;
    static void Describe(engine::FieldBuilder<AudioDictionaryItem>& f);
};

class SoundManager : public engine::Behaviour {
    BRIM_TYPE(SoundManager)
  public:
    // The one library; null before the first is created (and once it is gone with its runtime).
    static SoundManager* Instance();

    // Plays variant `index` of audioKey once; an empty variant plays nothing.
    void PlaySound(std::string_view audioKey, int index);
    // Plays a uniformly chosen variant of audioKey once.
    void PlayRandomSound(std::string_view audioKey);
    engine::AudioClip* GetAudio(std::string_view audioKey, int index);
    engine::AudioClip* GetRandomAudio(std::string_view audioKey);
    // Plays clip once on the sound source; overlapping plays mix.
    void PlaySound(const engine::AudioClip* audioClip);
    // Puts a uniformly chosen music track on the music source and starts it.
    void PlayRandomMusic();

    engine::Ref<engine::AudioSource> musicAudioSource;
    std::vector<engine::Ref<engine::AudioClip>> musics;
    engine::Ref<engine::AudioSource> soundAudioSource;
    // The table as authored; emptied once the lookup map is built.
    std::vector<AudioDictionaryItem> sounds;

    void OnCreate() override;
    // The first library starts the music, which then plays on through every scene (muted with the rest
    // by the settings' sound switch, through the listener's volume).
    void OnStart() override;
    static void Describe(engine::Fields& f);

    // Looked up by name without making a string (sounds are asked for by name while playing).
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    using Dictionary = std::unordered_map<std::string, std::vector<engine::Ref<engine::AudioClip>>, NameHash,
                                          std::equal_to<>>;
    // The lookup map (for tests and tools).
    const Dictionary& soundsDictionary() const { return _soundsDictionary; }

  private:
    // The variants of audioKey, or null (logged) when the name is unknown.
    const std::vector<engine::Ref<engine::AudioClip>>* Variants(std::string_view audioKey) const;
    // Variant `index` of audioKey; null (logged) when the name or the index is unknown.
    engine::AudioClip* Lookup(std::string_view audioKey, int index) const;
    int RandomIndex(std::string_view audioKey) const;

    Dictionary _soundsDictionary;
    // A weak reference, per runtime (see game/core/GameModule.h): it reads as null once the library's
    // object is gone, so no caller ever reaches a destroyed library.
    struct PerRuntime {
        engine::Ref<SoundManager> instance;
    };
    static PerRuntime& perRuntime() { return Wrenfold::Brimstack::Core::GameState<PerRuntime>(); }
};

}  // namespace Wrenfold::Utilities::Sound
