/*
 * Walks the scene once on creation and assigns the shared material by layer number; rails added
 * later are not reached.
 */
#include "game/objects/GuardRailInitilazer.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMaterial.h"

void GuardRailInitilazer::Describe(engine::Fields& f) {
    f.Field("guardRailMaterial", &GuardRailInitilazer::guardRailMaterial)
        .Field("guardRailLayer", &GuardRailInitilazer::guardRailLayer);
}

void GuardRailInitilazer::OnCreate() {
    engine::Scene* scene = gameObject()->scene();
    if (!scene)
        return;
    scene->ForEachObject(false, [this](const engine::GameObject& o) {
        if (o.layer() != guardRailLayer)
            return;
        // Objects on the layer without a collider are passed over.
        if (auto* c = o.GetComponent<engine::Collider>())
            c->SetMaterial(guardRailMaterial.get());
    });
}
