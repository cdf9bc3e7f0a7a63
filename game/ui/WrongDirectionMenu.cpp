/*
 * Starts a delayed call that closes the overlay after inputCountdown seconds, and kills both
 * tweens whenever DestroyMenu runs, so that no pending countdown closes the menu a second time.
 */
#include "game/ui/WrongDirectionMenu.h"

#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::UI {

using namespace engine;

void WrongDirectionMenu::Describe(Fields& f) {
    f.Field("inputCountdown", &WrongDirectionMenu::inputCountdown);
}

void WrongDirectionMenu::OnStart() {
    StartCountdown();
}

void WrongDirectionMenu::StartCountdown() {
    countTween = tween::DelayedCall(
                     inputCountdown, [this] { DestroyMenu(); }, true)
                     .BindTo(this);
}

void WrongDirectionMenu::DestroyMenu() {
    textTween.Kill();
    countTween.Kill();
    Menu::DestroyMenu();
}

}  // namespace Wrenfold::Brimstack::UI
