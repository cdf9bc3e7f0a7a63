/*
 * Hands the set-piece component types to the engine's type registry in one call, one line for each
 * type.
 */
#include "game/ai/SetPieceTypes.h"

#include "engine/core/Fields.h"
#include "game/ai/Crossroad.h"
#include "game/ai/Destroyer.h"
#include "game/ai/FuelTruckController.h"
#include "game/ai/Helicopter.h"
#include "game/ai/MovingTrain.h"
#include "game/ai/MovingTruck.h"
#include "game/ai/MovingTruckActivator.h"
#include "game/ai/MovingTruckBackCollision.h"
#include "game/ai/Plolicelight.h"
#include "game/ai/PoliceActivator.h"
#include "game/ai/PoliceSounds.h"
#include "game/ai/RailRoadActivator.h"
#include "game/ai/RailRoadBlocker.h"
#include "game/ai/RailRoadPiece.h"
#include "game/ai/RailroadSign.h"
#include "game/ai/StopTrigger.h"
#include "game/ai/TrainTrigger.h"

namespace Wrenfold::Brimstack::Objects {

// There is no once-only guard here, so a second call repeats each Register. A new set piece needs
// both its header included above and its own line below.
void RegisterSetPieceTypes() {
    engine::TypeRegistry::Register<FuelTruckController>();
    engine::TypeRegistry::Register<MovingTruck>();
    engine::TypeRegistry::Register<MovingTruckActivator>();
    engine::TypeRegistry::Register<MovingTruckBackCollision>();
    engine::TypeRegistry::Register<MovingTrain>();
    engine::TypeRegistry::Register<TrainTrigger>();
    engine::TypeRegistry::Register<Destroyer>();
    engine::TypeRegistry::Register<RailRoadActivator>();
    engine::TypeRegistry::Register<RailroadSign>();
    engine::TypeRegistry::Register<RailRoadBlocker>();
    // This class is declared in the global namespace, unlike its neighbours; the plain name still
    // resolves because lookup works outwards from Objects.
    engine::TypeRegistry::Register<RailRoadPiece>();
    // Crossroad is both a namespace and a class inside it, hence the doubled name.
    engine::TypeRegistry::Register<Environment::Crossroad::Crossroad>();
    engine::TypeRegistry::Register<Environment::Crossroad::StopTrigger>();
    engine::TypeRegistry::Register<Plolicelight>();
    engine::TypeRegistry::Register<PoliceActivator>();
    engine::TypeRegistry::Register<PoliceSounds>();
    engine::TypeRegistry::Register<Helicopter>();
}

}  // namespace Wrenfold::Brimstack::Objects
