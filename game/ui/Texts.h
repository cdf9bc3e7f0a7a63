// Small helpers the menus share for their labels and elements.
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace Wrenfold::Brimstack::UI {

inline void SetText(const engine::Ref<engine::Text>& label, std::string text) {
    if (engine::Text* t = label.get())
        t->SetText(std::move(text));
}

inline void SetShown(engine::GameObject* o, bool shown) {
    if (o)
        o->SetActive(shown);
}
template <class T>
void SetShown(const engine::Ref<T>& c, bool shown) {
    if (T* p = c.get())
        p->gameObject()->SetActive(shown);
}

// Rounds to the nearest integer, halves to the even neighbour (as the percent labels show it).
inline long RoundHalfEven(double v) {
    return std::lrint(v);
}

}  // namespace Wrenfold::Brimstack::UI
