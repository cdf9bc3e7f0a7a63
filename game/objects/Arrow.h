// A signpost arrow that an activation trigger shows (true) or hides (false).
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

class Arrow : public engine::Behaviour, public Wrenfold::Brimstack::Core::IActivatable {
    BRIM_TYPE(Arrow)
  public:
    void Activate(bool active) override { gameObject()->SetActive(active); }
    static void Describe(engine::Fields&) {}
};
