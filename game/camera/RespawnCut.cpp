/*
 * Covers the jump of the chase camera after a respawn. OnStart hides the image and the notice and
 * subscribes Play to the level manager's respawn signal; without a level manager nothing triggers
 * it. Play snaps the camera first, then blackens the screen and lets two tweens clear the image
 * and the notice.
 */
#include "game/camera/RespawnCut.h"

#include "engine/tween/Tween.h"
#include "game/camera/CameraFollow.h"
#include "game/core/ILevelManager.h"

namespace VehicleBehaviour::Utils {

namespace tween = engine::tween;
using Wrenfold::Brimstack::Manager::ILevelManager;

void RespawnCut::Describe(engine::Fields& f) {
    f.Field("fade", &RespawnCut::fade)
        .Field("notice", &RespawnCut::notice)
        .Field("fadeTime", &RespawnCut::fadeTime)
        .Field("noticeTime", &RespawnCut::noticeTime);
}

void RespawnCut::OnStart() {
    SetFade(0);
    if (auto* n = notice.get())
        n->SetActive(false);
    if (ILevelManager* lm = ILevelManager::Instance())
        lm->Respawned().Subscribe(*this, [this] { Play(); });
}

void RespawnCut::OnDisable() {
    SetFade(0);
}

void RespawnCut::SetFade(float alpha) {
    if (auto* g = fade.get()) {
        g->SetAlpha(alpha);
        // The image is enabled only while its alpha is above 0, so a finished fade leaves no
        // full-screen graphic switched on.
        g->SetEnabled(alpha > 0);
    }
}

void RespawnCut::Play() {
    // Without the jump the smoothed follow would drag the camera across the course (or through a guard
    // rail) from where the car was lost.
    if (auto* camera = CameraFollow::Instance())
        camera->SnapBehindTarget();
    if (fadeTween_.IsActive())
        fadeTween_.Kill(false);
    SetFade(1);
    fadeTween_ = tween::FromTo([this](const float& a) { SetFade(a); }, 1.0f, 0.0f, fadeTime)
                     .SetEase(tween::Ease::InQuad)
                     .BindTo(this);
    if (auto* n = notice.get()) {
        n->SetActive(true);
        // With noticeTime 1.6, a second respawn 1 s after the first would otherwise lose its
        // notice after 0.6 s to the earlier call.
        if (noticeCall_.IsActive())
            noticeCall_.Kill(false);
        noticeCall_ = tween::DelayedCall(noticeTime, [this] {
                          if (auto* shown = notice.get())
                              shown->SetActive(false);
                      }).BindTo(this);
    }
}

}  // namespace VehicleBehaviour::Utils
