// The sound library: builds its name-to-variants map once at creation, then plays variants as
// one-shots on its own audio source.
#include "game/sound/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"

#include <memory>

namespace Wrenfold::Utilities::Sound {

using engine::AudioClip;
using engine::Log;
using engine::Ref;

namespace {
// Removes a later copy of the library. Inside a frame the runtime defers destruction to the frame's
// end. Outside one (a scene load finishing a frame, objects switched on between frames) the runtime
// frees a destroyed object at once, under the creation call still running for it; so there the copy
// is switched off at once and destroyed at the start of the next frame, before any frame callback.
void RemoveLaterCopy(engine::GameObject& copy) {
    engine::Runtime& rt = engine::Runtime::Current();
    if (rt.InFrame()) {
        engine::Destroy(&copy);
        return;
    }
    copy.SetActive(false);
    auto id = std::make_shared<int>(0);
    Ref<engine::GameObject> target(&copy);
    *id = rt.AddStageHook(engine::FrameStage::Input, [&rt, id, target] {
        if (target)
            engine::Destroy(target.get());
        rt.RemoveStageHook(*id);
    });
}
}  // namespace

void AudioDictionaryItem::Describe(engine::FieldBuilder<AudioDictionaryItem>& f) {
    f.Field("key", &AudioDictionaryItem::key).Field("clip", &AudioDictionaryItem::clip);
}

void SoundManager::Describe(engine::Fields& f) {
    f.Field("musicAudioSource", &SoundManager::musicAudioSource)
        .Field("musics", &SoundManager::musics)
        .Field("soundAudioSource", &SoundManager::soundAudioSource)
        .Field("sounds", &SoundManager::sounds);
}

SoundManager* SoundManager::Instance() {
    SoundManager* s = perRuntime().instance.get();
    return s && !s->IsDestroying() ? s : nullptr;
}

void SoundManager::OnCreate() {
    if (Instance()) {
        RemoveLaterCopy(*gameObject());
        return;
    }
    engine::AudioSource* own = GetComponent<engine::AudioSource>();
    if (!own) {
        Log::Warningf("SoundManager on '{}' has no audio source; adding one", gameObject()->Path());
        own = gameObject()->AddComponent<engine::AudioSource>();
        own->SetPlayOnCreate(false);
    }
    own->SetPriority(0);
    soundAudioSource = Ref<engine::AudioSource>(own);

    _soundsDictionary.reserve(sounds.size());
    for (AudioDictionaryItem& item : sounds) {
        if (_soundsDictionary.count(item.key)) {
            // An authoring error; the first entry stays so the library keeps working.
            Log::Errorf(
                "SoundManager: the sound table lists \"{}\" more than once; the later entry is ignored",
                item.key);
            continue;
        }
        _soundsDictionary.emplace(item.key, std::move(item.clip));
    }
    sounds.clear();
    sounds.shrink_to_fit();
    perRuntime().instance = Ref<SoundManager>(this);
    engine::SceneManager::DontDestroyOnLoad(*gameObject());
}

void SoundManager::OnStart() {
    if (Instance() != this)
        return;
    engine::AudioSource* source = musicAudioSource.get();
    if (!source || source->isPlaying() || musics.empty())
        return;
    // One track needs no draw: the game's random numbers stay as the seed gives them.
    if (musics.size() == 1) {
        source->SetClip(musics.front().get());
        source->Play();
    } else {
        PlayRandomMusic();
    }
}

const std::vector<Ref<AudioClip>>* SoundManager::Variants(std::string_view audioKey) const {
    auto it = _soundsDictionary.find(audioKey);
    if (it == _soundsDictionary.end()) {
        Log::Errorf("SoundManager: there is no sound named \"{}\"", std::string(audioKey));
        return nullptr;
    }
    return &it->second;
}

AudioClip* SoundManager::Lookup(std::string_view audioKey, int index) const {
    const auto* variants = Variants(audioKey);
    if (!variants)
        return nullptr;
    if (index < 0 || index >= static_cast<int>(variants->size())) {
        Log::Errorf("SoundManager: sound \"{}\" has no variant {} (it has {})", std::string(audioKey), index,
                    variants->size());
        return nullptr;
    }
    return (*variants)[static_cast<std::size_t>(index)].get();
}

int SoundManager::RandomIndex(std::string_view audioKey) const {
    const auto* variants = Variants(audioKey);
    if (!variants)
        return -1;
    if (variants->empty()) {
        Log::Errorf("SoundManager: sound \"{}\" has no variants", std::string(audioKey));
        return -1;
    }
    return engine::Random::Range(0, static_cast<int>(variants->size()));
}

void SoundManager::PlaySound(std::string_view audioKey, int index) {
    AudioClip* clip = Lookup(audioKey, index);
    if (!clip)
        return;
    PlaySound(clip);
}

void SoundManager::PlayRandomSound(std::string_view audioKey) {
    int index = RandomIndex(audioKey);
    if (index < 0)
        return;
    PlaySound(Lookup(audioKey, index));
}

AudioClip* SoundManager::GetAudio(std::string_view audioKey, int index) {
    return Lookup(audioKey, index);
}

AudioClip* SoundManager::GetRandomAudio(std::string_view audioKey) {
    int index = RandomIndex(audioKey);
    if (index < 0)
        return nullptr;
    return GetAudio(audioKey, index);
}

void SoundManager::PlaySound(const AudioClip* audioClip) {
    engine::AudioSource* source = soundAudioSource.get();
    if (!source) {
        Log::Error("SoundManager: the sound source is gone; nothing plays");
        return;
    }
    source->PlayOneShot(audioClip);
}

void SoundManager::PlayRandomMusic() {
    engine::AudioSource* source = musicAudioSource.get();
    if (!source) {
        Log::Warning("SoundManager: no music source is set");
        return;
    }
    if (musics.empty()) {
        Log::Warning("SoundManager: there are no music tracks");
        return;
    }
    int index = engine::Random::Range(0, static_cast<int>(musics.size()));
    source->SetClip(musics[static_cast<std::size_t>(index)].get());
    source->Play();
}

}  // namespace Wrenfold::Utilities::Sound
