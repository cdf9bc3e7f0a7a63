#include "game/objects/ObjectTypes.h"

#include "engine/core/Fields.h"
#include "game/objects/Boost.h"
#include "game/objects/BoostPad.h"
#include "game/objects/Coin.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Key.h"
#include "game/objects/Mud.h"
#include "game/objects/MudScript.h"
#include "game/objects/Ramp.h"

namespace Wrenfold::Brimstack::Objects {

void RegisterObjectTypes() {
    engine::TypeRegistry::Register<Envorment::Boost>();
    engine::TypeRegistry::Register<BoostPad>();
    engine::TypeRegistry::Register<Coin>();
    engine::TypeRegistry::Register<JerryCan>();
    engine::TypeRegistry::Register<Key>();
    engine::TypeRegistry::Register<Ramp>();
    engine::TypeRegistry::Register<Mud>();
    engine::TypeRegistry::Register<MudScript>();
}

}  // namespace Wrenfold::Brimstack::Objects
