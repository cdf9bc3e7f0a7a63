#include "game/sound/ButtonSounds.h"

#include "engine/ui/Selectable.h"
#include "game/sound/SoundManager.h"

namespace Wrenfold::Utilities::Sound {

void ButtonSounds::Describe(engine::Fields& f) {
    f.Field("sound", &ButtonSounds::sound);
}

// Buttons shown later (a retry button that appears after a second) are there from the start, hidden.
void ButtonSounds::OnStart() {
    gameObject()->ForEachComponentInChildren<engine::Button>(true, [this](engine::Button& b) {
        b.onClick.AddListener(*this, [this] {
            if (SoundManager* library = SoundManager::Instance())
                library->PlaySound(sound, 0);
        });
    });
}

}  // namespace Wrenfold::Utilities::Sound
