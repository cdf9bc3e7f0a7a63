/*
 * Activation shows the ship and starts two independent timelines: a tween for the voyage and a
 * real-time sequence for the horn.
 */
#include "game/objects/Cruiseship.h"

#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"

namespace Wrenfold::Brimstack::Objects::Cruiseship {

void Cruiseship::Describe(engine::Fields& f) {
    f.Field("speed", &Cruiseship::speed);
}

void Cruiseship::Activate(bool active) {
    // A false request is ignored; it does not halt a ship already under way.
    if (!active)
        return;
    gameObject()->SetActive(true);
    StartShip();
}

void Cruiseship::StartShip() {
    engine::Transform& t = *transform();
    // Linear easing keeps the pace constant: 500 m at the default 10 m/s takes 50 s.
    engine::tween::Move(t, t.position() + t.forward() * Distance, engine::tween::AtSpeed(speed))
        .SetEase(engine::tween::Ease::Linear)
        .BindTo(this);
    // Fetched before the first Play, and kept because the horn callbacks look it up again at each
    // blast.
    audioSource = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
    if (auto* a = audioSource.get())
        a->Play();
    Horn();
}

void Cruiseship::Horn() {
    // Real time: 6 s, 12 s, ... 36 s, then the horn stops 2.5 s after the last blast.
    auto seq = engine::tween::NewSequence();
    for (int i = 0; i < HornCount; ++i) {
        seq.AppendInterval(HornInterval).AppendCallback([this] {
            ++horns_;
            if (auto* a = audioSource.get())
                a->Play();
        });
    }
    seq.AppendInterval(HornTail).AppendCallback([this] {
        if (auto* a = audioSource.get())
            a->Stop();
    });
    seq.IgnoreTimeScale(true).BindTo(this);
}

}  // namespace Wrenfold::Brimstack::Objects::Cruiseship
