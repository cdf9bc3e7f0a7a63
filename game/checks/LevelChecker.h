// The content checker for one built level: the active scene against its catalogue entry. It refuses
// a level whose scene and catalogue disagree (race, police and bonus rules without the cars, the
// police scene or the cubes and pads they need), that cannot be won (no final ramp, no pad to stop
// on), that has other than one player car or pads beyond the score bound, whose fuel cannot last,
// whose road objects float above or sink into the road or lie off it, whose AI waypoints leave the
// road, or whose set pieces have nothing that activates them. It also refuses catalogues the game
// cannot use: files that do not load, no levels, no cars, a car without a driveable template.
// Used by tests/content and by `brimstack --check-content`.
#pragma once

#include "game/levels/LevelList.h"

#include <string>
#include <vector>

namespace Wrenfold::Brimstack::LevelSystem {

class LevelChecker {
  public:
    // How far above the road surface a road object may hang (coin arcs over a jump included) and
    // how far below it an object or a waypoint may sit before it counts as sunk.
    static constexpr float MaxHover = 4.5f;
    static constexpr float MaxSink = 0.05f;
    static constexpr float MaxWaypointHeight = 2.0f;

    // Every problem of the active scene as the level `entry` of the catalogue; empty when it passes.
    static std::vector<std::string> Check(const LevelList::LevelData& entry);

    // The catalogue assets in ScriptableObjects, loaded strictly (a broken file is a problem, not an
    // empty default): each loads; one level catalogue, listing levels, each name once; one car
    // catalogue, listing cars, each named once, introduced at a level the catalogue has, with a
    // template that carries a PlayerController.
    static std::vector<std::string> CheckCatalogueAssets();

    // Both below load into the current runtime (with the game's modules installed).
    // The catalogue assets, then each catalogue level loaded by name and checked; the problems
    // name their level. Also refuses a catalogue level without a scene.
    static std::vector<std::string> CheckCatalogue();

    // Loads a scene file (any path) as the catalogue level named after the file and checks it; a
    // file that is not there or does not load, or a name the catalogue lacks, is a problem too.
    static std::vector<std::string> CheckSceneFile(const std::string& file);

  private:
    static void CheckCatalogueRules(const LevelList::LevelData& entry, std::vector<std::string>& out);
    static void CheckWinnable(const LevelList::LevelData& entry, std::vector<std::string>& out);
    static void CheckFuel(std::vector<std::string>& out);
    static void CheckPlacement(std::vector<std::string>& out);
    static void CheckActivation(std::vector<std::string>& out);
};

}  // namespace Wrenfold::Brimstack::LevelSystem
