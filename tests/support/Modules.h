// Engine modules for test rigs that run game code without a physics world: tweens, audio, effects,
// input and UI, installed in the order the game installs them.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/fx/Fx.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiModule.h"

namespace brimtest {

inline void InstallModulesWithoutPhysics(engine::Runtime& rt) {
    engine::InstallTweens(rt);
    engine::InstallAudio(rt);
    engine::InstallFx(rt);
    engine::InstallUi(rt);
}

}  // namespace brimtest
