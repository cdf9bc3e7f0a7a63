/*
 * Starts a routine that waits out despawnTime, then destroys the whole game object, not just this
 * component.
 */
#include "game/objects/WoodImpactScript.h"

void WoodImpactScript::Describe(engine::Fields& f) {
    f.Field("despawnTime", &WoodImpactScript::despawnTime);
}

void WoodImpactScript::OnStart() {
    StartRoutine(Despawn());
}

engine::Routine WoodImpactScript::Despawn() {
    co_await engine::Wait::Seconds(despawnTime);
    engine::Destroy(gameObject());
}
