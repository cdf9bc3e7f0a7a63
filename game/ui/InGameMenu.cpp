/*
 * Turns the events of the car and the level manager into texts, fill amounts and pictures.
 * Initialize registers the HUD under its interfaces, subscribes to the events and sets the first
 * fuel and level values; ShowAndStart then picks the parts that suit the level and starts the
 * alarm routine. That order matters, because the routine reads currentFuel, which is 0 until
 * Initialize has run. The mud glow and the landing badge are driven from outside by calls and keep
 * their own tween state between them.
 */
#include "game/ui/InGameMenu.h"

#include "engine/core/Fields.h"

#include "engine/services/Settings.h"
#include "game/levels/LevelList.h"
#include "game/manager/LevelManager.h"
#include "game/shop/ResourceManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Texts.h"
#include "game/vehicle/PlayerController.h"

#include <charconv>

namespace Wrenfold::Brimstack::UI {

using namespace engine;
using Manager::LevelManager;

namespace {
// Writes a number into a label without going through the heap (short texts stay in the string).
template <class T>
void SetNumber(const Ref<Text>& label, fmt::format_string<T> format, T value) {
    Text* t = label.get();
    if (!t)
        return;
    char buffer[24];
    auto end = fmt::format_to_n(buffer, sizeof buffer, format, std::move(value));
    // end.size is the length the whole text would have had, even if only 24 characters fitted,
    // hence the min. The buffer has no terminator, so the length has to be passed along.
    t->SetText(std::string(buffer, std::min<std::size_t>(end.size, sizeof buffer)));
}
}  // namespace

void InGameMenu::Describe(Fields& f) {
    f.Field("coinText", &InGameMenu::coinText)
        .Field("levelText", &InGameMenu::levelText)
        .Field("settingMenuPrefab", &InGameMenu::settingMenuPrefab)
        .Field("settingMenuDebugPrefab", &InGameMenu::settingMenuDebugPrefab)
        .Field("gasArrow", &InGameMenu::gasArrow)
        .Field("mudWarningGlow", &InGameMenu::mudWarningGlow)
        .Field("progressBar", &InGameMenu::progressBar)
        .Field("comboBarImage", &InGameMenu::comboBarImage)
        .Field("comboText", &InGameMenu::comboText)
        .Field("scoreText", &InGameMenu::scoreText)
        .Field("speedText", &InGameMenu::speedText)
        .Field("goodLanding", &InGameMenu::goodLanding)
        .Field("goodLandingText", &InGameMenu::goodLandingText)
        .Field("ranking", &InGameMenu::ranking)
        .Field("spriteRank", &InGameMenu::spriteRank);
}

// Registration comes before the player check, so the glow, the badge and the coin counter can be
// reached even without a car.
void InGameMenu::Initialize(PlayerController* player) {
    perRuntime().instance = Ref<InGameMenu>(this);
    IInGameMenu::SetInstance(Ref<IInGameMenu>(this, this));
    ICoinCounter::SetInstance(Ref<ICoinCounter>(this, this));
    if (Image* badge = goodLandingText.get()) {
        // Has to be read before the first badge animation, which sets the scale to zero.
        badgeScale_ = badge->transform()->localScale();
        badgeScaleKnown_ = true;
    }
    if (!player) {
        Log::Warning("The HUD has no player car to follow");
        return;
    }
    // Comes before the OnFuelChanged call below, which divides by it.
    fuelCapacity = player->FuelCapacity();
    player->OnFuelChanged.Subscribe(*this, [this](float fuel) { OnFuelChanged(fuel); });
    if (LevelManager* lm = LevelManager::Instance())
        lm->OnProgressChange.Subscribe(*this, [this](float p) { OnProgressChange(p); });
    player->OnScoreChanged.Subscribe(*this, [this](int score) { OnScoreChanged(score); });
    player->OnSpeedChanged.Subscribe(*this, [this](float speed) { OnSpeedChanged(speed); });
    player->OnComboChanged.Subscribe(*this, [this](int combo) { PlayerOnComboChanged(combo); });
    player->OnComboPercentChanged.Subscribe(*this, [this](float p) { PlayerOnComboPercentChanged(p); });
    player->OnRankChanged.Subscribe(*this, [this](int rank) { ChangeRankText(rank); });
    // Sets the gauge and currentFuel now instead of at the next change event.
    OnFuelChanged(player->Fuel());
    int index = LevelSystem::LevelList::Instance()->GetLevelIndex(SceneManager::GetActiveScene().name());
    SetText(levelText, fmt::format("{0}", index + 1));
}

// Each registration is cleared only if it still points to this HUD, so one that has registered
// since stays in place.
void InGameMenu::OnDestroy() {
    if (perRuntime().instance.get() == this)
        perRuntime().instance = nullptr;
    if (IInGameMenu::Instance() == this)
        IInGameMenu::SetInstance(nullptr);
    if (ICoinCounter::Instance() == this)
        ICoinCounter::SetInstance(nullptr);
}

void InGameMenu::OnFuelChanged(float fuel) {
    currentFuel = fuel;
    // 30 units of a capacity of 120 fill a quarter of the gauge; a capacity of zero shows it empty
    // instead of dividing by zero.
    if (Image* gauge = gasArrow.get())
        gauge->SetFillAmount(fuelCapacity > 0 ? fuel / fuelCapacity : 0.0f);
}

void InGameMenu::OnProgressChange(float progress) {
    // Moves the bar by a fraction of the remaining gap per event, so it trails the real progress.
    // With a fixed step of 0.02, a bar at 0 and a progress of 0.5, the first event brings it to
    // 0.01.
    lastProgress = math::Lerp(lastProgress, progress, math::Clamp01(Time::FixedDeltaTime()));
    if (Image* bar = progressBar.get())
        bar->SetFillAmount(lastProgress);
}

void InGameMenu::OnScoreChanged(int score) {
    SetNumber(scoreText, "{0}", score);
}

void InGameMenu::OnSpeedChanged(float speed) {
    // Nothing is rounded here: fmt writes the shortest text that reads back as the same float, so
    // 42.5 appears as 42.5.
    SetNumber(speedText, "{}", speed);
}

void InGameMenu::PlayerOnComboChanged(int combo) {
    SetNumber(comboText, "X{0}", combo);
    if (Text* label = comboText.get()) {
        Transform* t = label->transform();
        // The scale ends at exactly 1 whatever it was when the shake began, so the label does not
        // keep a size from the middle of a shake.
        tween::Shake(*t, tween::Channel::Scale, 0.5f, 1.0f,
                     {.vibrato = 10, .randomness = 90, .fadeOut = true})
            .OnComplete([t] { t->SetLocalScale(Vec3(1.0f)); });
    }
}

void InGameMenu::PlayerOnComboPercentChanged(float percent) {
    // The event sends 0 to 100 and the fill takes 0 to 1, so 45 becomes 0.45.
    if (Image* bar = comboBarImage.get())
        bar->SetFillAmount(percent / 100.0f);
}

void InGameMenu::ChangeRankText(int rank) {
    Image* picture = ranking.get();
    if (!picture)
        return;
    // Ranks start at 1 and the sprite list at 0. A rank without a sprite leaves the last picture
    // standing.
    if (rank < 1 || rank > static_cast<int>(spriteRank.size())) {
        Log::Warningf("The HUD has no picture for rank {}", rank);
        return;
    }
    // The rank is checked every frame: the picture changes only when the rank does.
    const std::string& sprite = spriteRank[static_cast<std::size_t>(rank - 1)];
    if (picture->sprite() != sprite)
        picture->SetSprite(sprite);
}

// Goes by the names of the direct children, so renaming one in the content changes when it shows;
// a name not listed here is switched on. Without a level manager the level counts as neither bonus
// nor racing. Call it once per HUD, since each call starts another alarm routine and that routine
// has no end of its own.
void InGameMenu::ShowAndStart() {
    LevelManager* lm = LevelManager::Instance();
    bool bonus = lm && lm->LevelData().bonusLevel;
    Transform* root = transform();
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* child = root->GetChild(i)->gameObject();
        const std::string& name = child->name();
        bool shown = true;
        if (name == "Progress" || name == "Setting")
            shown = !bonus;
        else if (name == "BonusText" || name == "BonusSetting")
            shown = bonus;
        else if (name == "Debug" || name == "Coin" || name == "Helper")
            shown = false;
        child->SetActive(shown);
    }
    // The race rank means something only where there are rivals to be ranked against.
    if (Image* picture = ranking.get())
        SetShown(picture->gameObject(), lm && lm->LevelData().racingLevel);
    // Has to follow the loop, which sets the active state of each direct child and could undo
    // these changes.
    if (bonus)
        InitializeBonusLevelUI();
    StartRoutine(LowFuelAlarm());
}

void InGameMenu::InitializeBonusLevelUI() {
    auto parentOf = [](Component* c) -> GameObject* {
        Transform* p = c ? c->transform()->parent() : nullptr;
        return p ? p->gameObject() : nullptr;
    };
    // Works on the parents, so whatever surrounds a label or gauge is hidden or shown along with
    // it.
    SetShown(parentOf(comboText.get()), false);
    SetShown(parentOf(gasArrow.get()), false);
    SetShown(parentOf(coinText.get()), true);
    SetText(coinText, fmt::format("{0}", Utilities::ResourceManagers::ResourceManager::GetResource(
                                             Utilities::ResourceManagers::ResourceKeys::Coin)));
}

Routine InGameMenu::LowFuelAlarm() {
    bool warned = false;
    while (true) {
        // The limit is 20 units of fuel, whatever the capacity. warned flips at each half-second
        // check, so the sound plays at every second one, about once a second, and the gauge is red
        // in between. Above the limit it resets, so the next shortage starts with the sound.
        if (currentFuel <= 20) {
            warned = !warned;
            if (warned) {
                if (auto* sounds = Utilities::Sound::SoundManager::Instance())
                    sounds->PlaySound("fuel_alarm", 0);
            }
        } else {
            warned = false;
        }
        // The gauge blinks red with the alarm while the fuel is low.
        if (engine::Image* gauge = gasArrow.get())
            gauge->SetColor(warned ? engine::Color(1.0f, 0.25f, 0.2f, 1.0f) : engine::Color::White());
        co_await Wait::Seconds(0.5);
    }
}

// Without the label the HUD's own position serves as the target, so flying coins still have
// somewhere to go.
Vec3 InGameMenu::CoinTextPosition() const {
    const Text* label = coinText.get();
    return label ? label->transform()->position() : transform()->position();
}

void InGameMenu::UpdateCollectedCoins() {
    Text* label = coinText.get();
    if (!label)
        return;
    const std::string& s = label->text();
    int value = 0;
    // The label's text is itself the counter, so "250" becomes "251". The whole text has to be
    // digits: an empty text or "12a" counts as 0 and becomes "1". The coin balance is not touched.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) {
        Log::Warningf("The HUD's coin counter shows \"{}\", not a number; counting from 0", s);
        value = 0;
    }
    SetNumber(coinText, "{0}", value + 1);
}

void InGameMenu::MudWarningGlow() {
    LevelManager* lm = LevelManager::Instance();
    Image* glow = mudWarningGlow.get();
    if (!glow)
        return;
    Transform* t = glow->transform();
    if (lm && lm->onMud) {
        glowEnding_ = false;
        // Entering mud again while the glow still shakes keeps the one shake going: a second one
        // would loop forever beside it.
        if (sequence.IsActive()) {
            // Removes the stop that leaving the mud may have set; otherwise the shake would end at
            // its next loop although the car is in mud again.
            sequence.OnLoopComplete({});
            return;
        }
        glow->SetEnabled(true);
        sequence = tween::NewSequence()
                       .Append(tween::Shake(*t, tween::Channel::Rotation, 0.5f, 40.0f,
                                            {.vibrato = 10, .randomness = 90, .fadeOut = true}))
                       .SetLoops(tween::kForever)
                       .BindTo(this);
        return;
    }
    if (!sequence.IsActive())
        return;
    glowEnding_ = true;
    // The shake is not cut off: leaving 0.2 s into a 0.5 s cycle lets the other 0.3 s play, then
    // the rotation is reset and the sequence ends. Until then glowEnding_ makes mudGlowRunning
    // report false while mudGlowActive stays true.
    sequence.OnLoopComplete([this, t] {
        t->SetLocalRotation(math::Identity());
        sequence.Kill();
        glowEnding_ = false;
    });
}

void InGameMenu::GoodLandingInvoke() {
    Image* badge = goodLandingText.get();
    if (!badge)
        return;
    Transform* t = badge->transform();
    // A landing while the last badge still shows starts over from the badge's own scale.
    tween::Kill(*t);
    // The fade is bound to the image, not to its transform, so it needs a kill of its own. A
    // leftover fade would go on lowering the alpha of the new badge.
    tween::Kill(*badge);
    // Covers a badge that was not there yet in Initialize. The scale has to be taken before it is
    // set to zero below.
    if (!badgeScaleKnown_) {
        badgeScale_ = t->localScale();
        badgeScaleKnown_ = true;
    }
    t->SetLocalRotation(math::Identity());
    badge->SetAlpha(1.0f);
    if (!goodLanding.empty())
        badge->SetSprite(
            goodLanding[static_cast<std::size_t>(Random::Range(0, static_cast<int>(goodLanding.size())))]);
    t->SetLocalScale(Vec3(0.0f));
    // Growing and shaking run side by side for one second; the end of the shake starts a fade of
    // another second, so a badge lasts about two seconds in all.
    tween::Scale(*t, badgeScale_, 1.0f);
    tween::Shake(*t, tween::Channel::Rotation, 1.0f, 100.0f,
                 {.vibrato = 10, .randomness = 90, .fadeOut = true})
        .OnComplete([badge] {
            tween::Fade([badge] { return badge->color(); }, [badge](const Color& c) { badge->SetColor(c); },
                        0.0f, 1.0f)
                .BindTo(badge);
        });
}

void InGameMenu::ShowSetting() {
    if (GameObject* t = settingMenuPrefab.get())
        Instantiate(*t);
}

void InGameMenu::ShowSettingsDebug() {
    // Stops scaled time for the whole game, and the HUD does not start it again itself.
    Time::SetTimeScale(0);
    if (GameObject* t = settingMenuDebugPrefab.get())
        Instantiate(*t);
}

}  // namespace Wrenfold::Brimstack::UI
