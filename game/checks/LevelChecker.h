// The content checker for one built level: the active scene against its catalogue entry. It refuses
// a level whose scene and catalogue disagree (race, police and bonus rules without the cars, the
// police scene or the cubes and pads they need), whose fuel cannot last, whose road objects float
// above or sink into the road or lie off it, whose AI waypoints leave the road, or whose set pieces
// have nothing that activates them. Used by tests/content and by `brimstack --check-content`.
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

    // Both below load into the current runtime (with the game's modules installed).
    // Loads each catalogue level by name and checks it; the problems name their
    // level. Also refuses a catalogue level without a scene.
    static std::vector<std::string> CheckCatalogue();

    // Loads a scene file (any path) as the catalogue level named after the file
    // and checks it; a file that does not load, or a name the catalogue lacks, is a problem too.
    static std::vector<std::string> CheckSceneFile(const std::string& file);

  private:
    static void CheckCatalogueRules(const LevelList::LevelData& entry, std::vector<std::string>& out);
    static void CheckFuel(std::vector<std::string>& out);
    static void CheckPlacement(std::vector<std::string>& out);
    static void CheckActivation(std::vector<std::string>& out);
};

}  // namespace Wrenfold::Brimstack::LevelSystem
