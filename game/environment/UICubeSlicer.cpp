/*
 * Runs a streak counter on screen: a sliced cube raises the combo, refills the timer and pulses
 * the label, and OnFrame ends the streak when the timer runs out. Ending a streak fades the
 * counter's graphics and resets the number; the next cut brings them back. Coins are launched one
 * after another by delayed calls, and each is credited to the HUD when it lands. Tweens and
 * delayed calls are bound to the object they serve, and callbacks check their references again
 * before use.
 */
#include "game/environment/UICubeSlicer.h"

#include "engine/ui/Graphic.h"
#include "game/core/ICoinCounter.h"
#include "game/manager/LevelManager.h"

#include <fmt/format.h>
#include <algorithm>

namespace Wrenfold::Brimstack::Environment {

namespace tw = engine::tween;
using UI::ICoinCounter;

namespace {
constexpr float kPulse = 0.2f;
constexpr float kPulseTime = 0.15f;
constexpr float kCoinGap = 0.1f;  // real seconds between flying coins
constexpr float kCoinFlight = 0.75f;
constexpr float kCoinAside = 5.0f;

// The last argument is a speed in alpha per second, not a duration: at 2, a graphic going from 1
// to 0 needs half a second. FadeChildren passes its fadeTime here.
tw::Tween FadeGraphic(engine::Graphic& g, float alpha, float speed) {
    engine::Ref<engine::Graphic> ref(&g);
    return tw::Fade([ref] { return ref ? ref->color() : engine::Color::White(); },
                    [ref](const engine::Color& c) {
                        if (ref)
                            ref->SetColor(c);
                    },
                    alpha, tw::AtSpeed(speed))
        .BindTo(g);
}
}  // namespace

void UICubeSlicer::Describe(engine::Fields& f) {
    f.Field("comboText", &UICubeSlicer::comboText)
        .Field("startTimeToFade", &UICubeSlicer::startTimeToFade)
        .Field("coin", &UICubeSlicer::coin);
}

void UICubeSlicer::OnStart() {
    // canRunTimer is true from the beginning, so a counter with no cuts fades out after
    // startTimeToFade seconds.
    timeToFade = startTimeToFade;
    if (engine::GameObject* c = coin.get()) {
        coins_ = std::make_unique<engine::ObjectPool>(*c, CoinStep);
        // The flying coins land under the HUD's coin counter: room for them there too.
        if (ICoinCounter* hud = ICoinCounter::Instance(); hud && hud->CoinParent())
            hud->CoinParent()->ReserveChildren(CoinStep);
    }
    // Tied to this counter: a cube sliced after it is gone reaches nothing.
    if (auto* lm = Manager::LevelManager::Instance())
        lm->OnPlayerSliceCube.Subscribe(*this, [this] { AddCombo(); });
    if (engine::Text* label = comboText.get()) {
        if (engine::Transform* parent = label->transform()->parent())
            defaultComboTextSize = parent->localScale();
    }
    // What fades is the whole counter: every image and label below this object, however deep the
    // template nests them, each between 0 and its own alpha.
    faded_.clear();
    // Alphas are recorded before any fade has run, since FadeChildren multiplies by them: an image
    // at 0.5 returns to 0.5, not to 1. This object's own graphics are left out.
    for (engine::Graphic* g : gameObject()->GetComponentsInChildren<engine::Graphic>(true)) {
        if (g->gameObject() != gameObject())
            faded_.push_back({engine::Ref<engine::Graphic>(g), g->alpha()});
    }
}

void UICubeSlicer::OnFrame() {
    if (!canRunTimer)
        return;
    timeToFade -= engine::Time::DeltaTime();
    // Clearing canRunTimer makes Fade run once per streak; AddCombo sets it again.
    if (timeToFade <= 0) {
        canRunTimer = false;
        Fade();
        combo = 0;
    }
}

void UICubeSlicer::SetComboText(int value) {
    if (engine::Text* label = comboText.get()) {
        char buffer[48];
        auto end = fmt::format_to_n(buffer, sizeof buffer, "<size=45>x</size>{}", value);
        // format_to_n reports the full length even when the text was cut off, so the view is
        // limited to the buffer's size.
        label->SetText(std::string_view(buffer, std::min<std::size_t>(end.size, sizeof buffer)));
    }
}

void UICubeSlicer::AddCombo() {
    canRunTimer = true;
    ++combo;
    bestCombo_ = std::max(bestCombo_, combo);
    timeToFade = startTimeToFade;
    if (engine::Text* label = comboText.get()) {
        engine::Transform& t = *label->transform();
        const engine::Vec3 l = t.localScale();
        // From a scale of 1 the label goes to 1.2, then 0.8, 0.15 seconds each. A quick second cut
        // may read its starting scale in the middle of a pulse, so the last callback sets a fixed
        // size and the error cannot build up.
        tw::NewSequence()
            .AppendCallback([this] {
                if (comboText && comboText->alpha() == 0)
                    FadeChildren(1, 2);
            })
            .Append(tw::Scale(t, engine::Vec3(l.x + kPulse, l.y + kPulse, 0), kPulseTime))
            .Append(tw::Scale(t, engine::Vec3(l.x - kPulse, l.y - kPulse, 0), kPulseTime))
            .AppendCallback([this] {
                if (engine::Text* text = comboText.get())
                    text->transform()->SetLocalScale(defaultComboTextSize);
            })
            .BindTo(this);
    }
    // Equality pays once per streak: a run of 25 flies ten coins at its tenth cut and no more
    // until the combo has been reset.
    if (combo == CoinStep)
        SpawnCoinOnUI(CoinStep);
    SetComboText(combo);
}

// Launches one coin after the gap, then calls itself with one less, so ten coins leave over about
// one second. The countdown goes on even if the HUD is absent. When the pool is missing or gives
// nothing, a fresh copy is made.
void UICubeSlicer::SpawnCoinOnUI(int number) {
    tw::DelayedCall(kCoinGap, [this, number] {
        ICoinCounter* hud = ICoinCounter::Instance();
        if (coin && hud) {
            engine::GameObject* flying =
                coins_ ? coins_->Take(transform()->position(), engine::math::Identity(), hud->CoinParent())
                       : nullptr;
            if (!flying)
                flying = engine::Instantiate(*coin, transform()->position(), engine::math::Identity(),
                                             hud->CoinParent());
            MoveCoin(*flying, number == 1);
        }
        if (number - 1 > 0)
            SpawnCoinOnUI(number - 1);
    }).BindTo(this);
}

void UICubeSlicer::MoveCoin(engine::GameObject& UICoin, bool) {
    ICoinCounter* hud = ICoinCounter::Instance();
    if (!hud)
        return;
    // Counted at launch, whereas the HUD's counter rises only on landing, 0.75 seconds later.
    ++coinsFlown_;
    tw::Move(UICoin.transform(), hud->CoinTextPosition() + engine::math::kRight * kCoinAside, kCoinFlight)
        .BindTo(UICoin)
        .OnComplete([c = engine::Ref<engine::GameObject>(&UICoin)] {
            if (ICoinCounter* counter = ICoinCounter::Instance())
                counter->UpdateCollectedCoins();
            engine::Destroy(c.get());
        });
}

tw::Tween UICubeSlicer::FadeChildren(float fadeValue, float fadeTime) {
    tw::Tween last;
    for (const Faded& f : faded_) {
        if (engine::Graphic* g = f.graphic.get())
            last = FadeGraphic(*g, fadeValue * f.alpha, fadeTime);
    }
    return last;
}

// The number becomes 0 only when the fade completes, so the old combo stays readable while it
// fades. These tweens are bound to the graphics, not to this counter, hence the checked reference.
// With nothing to fade, the text is reset at once.
void UICubeSlicer::Fade() {
    tw::Tween last = FadeChildren(0, 2);
    if (last.IsActive())
        last.OnComplete([self = engine::Ref<UICubeSlicer>(this)] {
            if (self)
                self->SetComboText(0);
        });
    else
        SetComboText(0);
}

}  // namespace Wrenfold::Brimstack::Environment
