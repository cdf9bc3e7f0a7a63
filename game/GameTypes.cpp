/*
 * Connects the game to the runtime that executes it, in two separate steps. One function fills the
 * type registry with the engine's and the game's types so content files can name them. The other
 * attaches the modules to a single Runtime, where the order of the calls matters because modules
 * hook into the same frame.
 */
#include "game/GameTypes.h"

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/fx/Fx.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiTypes.h"
#include "game/ai/AITypes.h"
#include "game/ai/RankCalculator.h"
#include "game/ai/SetPieceTypes.h"
#include "game/camera/CameraTypes.h"
#include "game/controls/ControlsTypes.h"
#include "game/core/GameModule.h"
#include "game/environment/EnvironmentTypes.h"
#include "game/levels/LevelList.h"
#include "game/manager/AIManager.h"
#include "game/manager/Activator.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/ObjectTypes.h"
#include "game/shop/CarList.h"
#include "game/sound/SoundTypes.h"
#include "game/ui/MenuTypes.h"
#include "game/ui/RaceRating.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/PlayerTypes.h"
#include "game/vehicle/VehicleTypes.h"
#include "game/vehicle/WheelVehicle.h"

void RegisterGameTypes() {
    engine::RegisterPhysicsTypes();
    engine::RegisterAudioTypes();
    engine::RegisterFxTypes();
    // Engine types go in first, followed by the game's own groups and single types.
    engine::RegisterUiTypes();
    using namespace Wrenfold::Brimstack;
    VehicleBehaviour::RegisterVehicleTypes();
    RegisterPlayerTypes();
    UI::Controllers::RegisterControlsTypes();
    // Written out from the root because the sound utilities sit beside Brimstack rather than
    // inside it, so the using directive above doesn't reach them.
    Wrenfold::Utilities::Sound::RegisterSoundTypes();
    RegisterCameraTypes();
    RegisterCarSoundTypes();
    // From here to RankCalculator and RaceRating, types are registered one at a time; the other
    // calls each cover a whole group.
    engine::TypeRegistry::Register<LevelSystem::LevelList>();
    engine::TypeRegistry::Register<Shop::CarList>();
    engine::TypeRegistry::Register<Manager::LevelManager>();
    engine::TypeRegistry::Register<Manager::CheckPoint>();
    engine::TypeRegistry::Register<Core::Activator>();
    engine::TypeRegistry::Register<Manager::AIManager>();
    engine::TypeRegistry::Register<RankCalculator>();
    engine::TypeRegistry::Register<RaceRating>();
    RegisterAITypes();
    Objects::RegisterObjectTypes();
    Objects::RegisterSetPieceTypes();
    Environment::RegisterEnvironmentTypes();
    UI::RegisterMenuTypes();
}

void InstallGameRuntime(engine::Runtime& rt) {
    // There is no separate call for input: InstallUi brings in the input module it routes.
    Wrenfold::Brimstack::Core::InstallGame(rt);
    engine::InstallPhysics(rt);
    engine::InstallTweens(rt);
    engine::InstallAudio(rt);
    engine::InstallFx(rt);
    // Last: the UI lays its canvases out after the effects module has moved this frame's animations.
    engine::InstallUi(rt);
}
