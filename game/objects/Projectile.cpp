/*
 * Each trigger entry spawns one unrotated effect at the object's current position, whatever was
 * touched; two entries leave two effects.
 */
#include "game/objects/Projectile.h"

#include "game/objects/Effects.h"

void Projectile::Describe(engine::Fields& f) {
    f.Field("explosionVFX", &Projectile::explosionVFX);
}

void Projectile::OnTriggerEnter(engine::Collider&) {
    Wrenfold::Brimstack::Objects::Effects::Spawn(explosionVFX.get(), transform()->position(),
                                                 engine::math::Identity(), 3.0f);
}
