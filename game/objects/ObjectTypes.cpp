/*
 * Enters the road objects' component types in the engine's type registry through a single function
 * that keeps no state of its own. The includes supply the class definitions that the registrations
 * name, so a new type needs both its header above and a line below.
 */
#include "game/objects/ObjectTypes.h"

#include "engine/core/Fields.h"
#include "game/objects/Arrow.h"
#include "game/objects/Boost.h"
#include "game/objects/BoostPad.h"
#include "game/objects/BoxingGlove.h"
#include "game/objects/Coin.h"
#include "game/objects/CollisionEffects.h"
#include "game/objects/Cone.h"
#include "game/objects/Cruiseship.h"
#include "game/objects/Damageable.h"
#include "game/objects/DeadStickman.h"
#include "game/objects/GuardRailInitilazer.h"
#include "game/objects/GuardRails.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Key.h"
#include "game/objects/LootAt.h"
#include "game/objects/MachineGunScript.h"
#include "game/objects/Mud.h"
#include "game/objects/MudScript.h"
#include "game/objects/Plane.h"
#include "game/objects/Projectile.h"
#include "game/objects/RPGMan.h"
#include "game/objects/Rain.h"
#include "game/objects/Ramp.h"
#include "game/objects/ResetPosition.h"
#include "game/objects/RotationTrigger.h"
#include "game/objects/Shark.h"
#include "game/objects/Stickman.h"
#include "game/objects/WoodImpactScript.h"

namespace Wrenfold::Brimstack::Objects {

void RegisterObjectTypes() {
    // Unqualified names are looked up from Objects outward, so this list mixes types from several
    // namespaces. Declaring a class of the same name further in, and visible here, would change
    // which type gets registered without any error.
    engine::TypeRegistry::Register<Envorment::Boost>();
    engine::TypeRegistry::Register<BoostPad>();
    engine::TypeRegistry::Register<Coin>();
    // JerryCan derives from Boost but is a component type in its own right, so it has its own
    // entry beside its base.
    engine::TypeRegistry::Register<JerryCan>();
    engine::TypeRegistry::Register<Key>();
    engine::TypeRegistry::Register<Ramp>();
    engine::TypeRegistry::Register<Mud>();
    engine::TypeRegistry::Register<MudScript>();
    // Hazards, set pieces and props.
    engine::TypeRegistry::Register<Project::Codes::Scripts::Core::Damageable>();
    engine::TypeRegistry::Register<Core::CollisionEffects>();
    engine::TypeRegistry::Register<Cone>();
    engine::TypeRegistry::Register<GuardRails>();
    engine::TypeRegistry::Register<GuardRailInitilazer>();
    engine::TypeRegistry::Register<BoxingGlove>();
    engine::TypeRegistry::Register<RPGMan>();
    // Projectile is declared at global scope, as are Plane and LootAt below; they are found only
    // because no nearer namespace declares those names.
    engine::TypeRegistry::Register<Projectile>();
    engine::TypeRegistry::Register<Environment::MachineGunScript>();
    engine::TypeRegistry::Register<Stickman>();
    engine::TypeRegistry::Register<DeadStickman>();
    engine::TypeRegistry::Register<Shark>();
    // Namespace and class share one name here, so both parts are needed to reach the class.
    engine::TypeRegistry::Register<Cruiseship::Cruiseship>();
    engine::TypeRegistry::Register<RotationTrigger>();
    engine::TypeRegistry::Register<Plane>();
    engine::TypeRegistry::Register<WoodImpactScript>();
    engine::TypeRegistry::Register<LootAt>();
    engine::TypeRegistry::Register<Rain>();
    engine::TypeRegistry::Register<Arrow>();
    engine::TypeRegistry::Register<ResetPosition>();
}

}  // namespace Wrenfold::Brimstack::Objects
