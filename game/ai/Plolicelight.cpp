/*
 * Alternates two lamps in an endless coroutine, each pass setting them to opposite states and then
 * flipping the flag.
 */
#include "game/ai/Plolicelight.h"

namespace {
void Show(const engine::Ref<engine::GameObject>& o, bool visible) {
    if (engine::GameObject* g = o.get())
        g->SetActive(visible);
}
}  // namespace

engine::Routine Plolicelight::Blink() {
    while (true) {
        Show(redLight, isBlue);
        Show(blueLight, !isBlue);
        isBlue = !isBlue;
        co_await engine::Wait::Seconds(1);
    }
}
