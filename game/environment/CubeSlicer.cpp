/*
 * Turns a car's hit on the trigger into a cut: the trigger object is hidden, two of its siblings
 * appear as the halves, and the CubeSliceManager above is told the column. The manager answers by
 * calling SliceCube on that column's cubes, so a cube can be cut without being touched. It also
 * calls PrepareSlice beforehand, while the halves are still hidden.
 */
#include "game/environment/CubeSlicer.h"

#include "engine/fx/Material.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/environment/CubeSliceManager.h"

namespace Wrenfold::Brimstack::Environment {

namespace {
constexpr engine::Vec3 kJump{0, 300, 0};  // m/s^2 for one step

engine::GameObject* Child(engine::Transform* parent, std::size_t i) {
    if (!parent || parent->children().size() <= i)
        return nullptr;
    return parent->children()[i]->gameObject();
}

// Sets the colour of every mesh renderer under o (inactive ones included), in place.
void Paint(engine::GameObject& o, const engine::Color& c) {
    o.ForEachComponentInChildren<engine::MeshRenderer>(
        true, [&](engine::MeshRenderer& r) { r.SetPropertyColor(engine::Material::kBaseColor, c); });
}
}  // namespace

void CubeSlicer::Describe(engine::Fields& f) {
    f.Field("soundId", &CubeSlicer::soundId)
        .Field("color", &CubeSlicer::color)
        .Field("particleSystem", &CubeSlicer::particleSystem);
}

void CubeSlicer::PrepareSlice() {
    // The halves' colour slots and the burst's own material are made now, while the level loads: the
    // halves are hidden until the cut paints them, and the burst's material is what it was.
    engine::Transform* cube = transform()->parent();
    for (std::size_t i : {1u, 2u}) {
        if (engine::GameObject* half = Child(cube, i))
            Paint(*half, color);
    }
    if (engine::ParticleSystem* burst = particleSystem.get()) {
        // Called for its side effect; the returned material is not needed until PlayParticle
        // colours it.
        if (auto* r = burst->GetComponent<engine::ParticleSystemRenderer>())
            r->material();
    }
}

void CubeSlicer::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject()->layer() != CarLayer)
        return;
    SliceCube();
    PLaySound();
}

void CubeSlicer::SliceCube() {
    gameObject()->SetActive(false);
    engine::Transform* cube = transform()->parent();
    engine::GameObject* upper = Child(cube, 1);
    engine::GameObject* lower = Child(cube, 2);
    // Without both halves the cube still disappears, and after a hit OnTriggerEnter goes on to
    // report the column, so the other rows are cut all the same.
    if (!upper || !lower) {
        engine::Log::Errorf("Cube '{}' has no halves to show", gameObject()->Path());
        return;
    }
    upper->SetActive(true);
    lower->SetActive(true);
    AddForceToUpSlice(*upper);
    ChangeCubeColor(*upper, *lower);
    PlayParticle();
}

void CubeSlicer::PLaySound() {
    if (auto* manager = gameObject()->GetComponentInParent<CubeSliceManager>())
        manager->PlaySound(soundId);
}

void CubeSlicer::AddForceToUpSlice(engine::GameObject& upper) {
    // Acceleration mode leaves the mass out: with a physics step of 0.02 s, for example, the half
    // gains 300 * 0.02 = 6 m/s upwards.
    if (auto* body = upper.GetComponent<engine::Rigidbody>())
        body->AddForce(kJump, engine::ForceMode::Acceleration);
}

void CubeSlicer::ChangeCubeColor(engine::GameObject& upper, engine::GameObject& lower) {
    // The final colour follows the order of cutting, not the column: if column 4 is cut first it
    // takes palette entry 0, replacing the entry 4 set at the start. With no manager the present
    // colour stays.
    if (auto* manager = gameObject()->GetComponentInParent<CubeSliceManager>())
        color = manager->GetColors(soundId);
    Paint(upper, color);
    Paint(lower, color);
}

void CubeSlicer::PlayParticle() {
    engine::ParticleSystem* burst = particleSystem.get();
    if (!burst)
        return;
    burst->Play();
    if (auto* r = burst->GetComponent<engine::ParticleSystemRenderer>()) {
        // Reads the colour ChangeCubeColor has just stored, so SliceCube has to call this after
        // it.
        if (engine::Material* m = r->material())
            m->SetColor(color);
    }
}

}  // namespace Wrenfold::Brimstack::Environment
