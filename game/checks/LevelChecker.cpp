/*
 * Looks for faults that would make a level unplayable or set it at odds with the catalogue, and
 * returns them as lines of text; an empty list means none was found. Check judges the active
 * scene, so CheckCatalogue and CheckSceneFile first make a level's scene active and then put its
 * name before each line Check returns. The checks combine two views of that scene: SceneIndex,
 * built from its written JSON, gives component types and references by path, while the scene's own
 * searches give the live objects with their positions and values.
 */
#include "game/checks/LevelChecker.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/physics/Physics.h"
#include "game/GameTypes.h"
#include "game/ai/AIController.h"
#include "game/checks/FuelBudget.h"
#include "game/environment/FinalRamp.h"
#include "game/environment/ScorePad.h"
#include "game/manager/LevelManager.h"
#include "game/shop/CarList.h"
#include "game/vehicle/PlayerController.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>

namespace Wrenfold::Brimstack::LevelSystem {

namespace {

using engine::Json;

// Road objects that belong on the road surface: pickups, pads, mud and the hazards that stand on the
// road. Set pieces beside the road (gloves, gunmen, the shark, the ship) are not of these kinds.
const std::set<std::string> kOnRoad = {"Coin", "JerryCan",     "Key",      "BoostPad", "Mud",
                                       "Cone", "DeadStickman", "Stickman", "Boost",    "CubeSliceManager"};

// The written scene, walked once: each object's path, its component types, whether it has a trigger
// collider, and the objects its components reference.
struct SceneIndex {
    struct Entry {
        std::vector<std::string> types;
        bool trigger = false;
        std::vector<std::string> refs;
        std::vector<std::string> waypoints;
    };
    // Keyed by full path and kept sorted, which the search for child triggers in CheckActivation
    // relies on. Objects that share a path share one entry, with their types and references
    // merged.
    std::map<std::string, Entry> objects;

    // Goes down through nested arrays but not into other objects: a value counts as a reference
    // when it is an object whose "object" member is a string, the path. The field name is passed
    // along unchanged so that list elements still know which field they came from.
    static void CollectRefs(const Json& j, const std::string& field, Entry& e) {
        if (j.is_array()) {
            for (const Json& v : j)
                CollectRefs(v, field, e);
        } else if (j.is_object() && j.contains("object") && j["object"].is_string()) {
            std::string path = j["object"].get<std::string>();
            e.refs.push_back(path);
            // Leaving out the first letter matches both "wayPoints" and "WayPoints", also inside a
            // longer field name.
            if (field.find("ayPoints") != std::string::npos)
                e.waypoints.push_back(path);
        }
    }

    // Builds paths from the root down, so a child "B" of root "A" is stored as "A/B", the form
    // that references and FindPath are compared with. One trigger collider among the components is
    // enough to mark the entire object.
    void Walk(const Json& o, const std::string& parent) {
        std::string path = parent.empty() ? o.value("name", "") : parent + "/" + o.value("name", "");
        Entry& e = objects[path];
        for (const Json& c : o.value("components", Json::array())) {
            std::string type = c.value("type", "");
            e.types.push_back(type);
            e.trigger = e.trigger || c.value("isTrigger", false);
            for (auto it = c.begin(); it != c.end(); ++it)
                CollectRefs(it.value(), it.key(), e);
        }
        for (const Json& child : o.value("children", Json::array()))
            Walk(child, path);
    }

    static SceneIndex Of(const engine::Scene& scene) {
        SceneIndex index;
        for (const Json& o : engine::SceneFile::Write(scene).value("objects", Json::array()))
            index.Walk(o, "");
        return index;
    }
};

bool Has(const SceneIndex::Entry& e, const std::string& type) {
    return std::find(e.types.begin(), e.types.end(), type) != e.types.end();
}

// The road surface straight below (or just above) a point: a collider tagged "Road" hit by a ray from
// a little above it.
std::optional<float> RoadBelow(const engine::Vec3& p) {
    // The ray starts 6 m above the point and is 46 m long, so it finds road from 6 m above the
    // point to 40 m below it. Starting higher is what lets a sunken object still find the road
    // over it.
    const float above = 6.0f;
    for (const auto& hit :
         engine::Physics::RaycastAll(p + engine::Vec3(0, above, 0), engine::Vec3(0, -1, 0), above + 40.0f,
                                     engine::Physics::AllLayers, engine::QueryTriggerInteraction::Ignore)) {
        // Colliders without the tag, such as the object's own, are passed over; the first road hit
        // in the list decides the height.
        if (hit.collider && hit.collider->gameObject()->CompareTag("Road"))
            return hit.point.y;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> LevelChecker::Check(const LevelList::LevelData& entry) {
    std::vector<std::string> out;
    // The remaining checks describe a level, so a scene without a manager gets this one line
    // instead of a string of follow-on faults.
    if (!Manager::LevelManager::Instance()) {
        out.push_back("the scene has no level manager");
        return out;
    }
    CheckCatalogueRules(entry, out);
    CheckWinnable(entry, out);
    CheckFuel(out);
    CheckPlacement(out);
    CheckActivation(out);
    return out;
}

// Compares what the catalogue entry claims about the level with what the scene holds. The counts
// matter only as zero or more than zero.
void LevelChecker::CheckCatalogueRules(const LevelList::LevelData& entry, std::vector<std::string>& out) {
    SceneIndex index = SceneIndex::Of(engine::Runtime::Current().ActiveScene());
    int raceCars = 0, cubes = 0, crossroads = 0, rankers = 0;
    for (const auto& [path, e] : index.objects) {
        rankers += Has(e, "RankCalculator");
        cubes += Has(e, "CubeSliceManager");
        crossroads += Has(e, "Crossroad");
    }
    // A pad shown from the start (a bonus level's finish strip): the ordinary row's pads wait hidden.
    bool padShown =
        !engine::Runtime::Current().ActiveScene().FindObjectsOfType<Environment::ScorePad>().empty();
    // Police cars do not count as opponents, even with raceCar set. A racing level needs both a
    // car counted here and a RankCalculator.
    for (auto* ai : engine::Runtime::Current().ActiveScene().FindObjectsOfType<AIController>(true))
        raceCars += ai->raceCar && !ai->police;
    // Reports a mismatch in either direction. With the flag set and nothing found, the line reads
    // "racingLevel is set but the scene lacks ranked race opponents".
    auto disagree = [&](bool catalogue, bool scene, const char* flag, const char* what) {
        if (catalogue != scene)
            out.push_back(fmt::format("scene and catalogue disagree: {} is {} but the scene {}", flag,
                                      catalogue ? "set" : "not set",
                                      scene ? fmt::format("has {}", what) : fmt::format("lacks {}", what)));
    };
    disagree(entry.racingLevel, rankers > 0 && raceCars > 0, "racingLevel", "ranked race opponents");
    disagree(entry.bonusLevel, cubes > 0, "bonusLevel", "cube groups");
    // Asked only when the cubes are there, so a bonus flag on a scene without cubes is reported
    // once, by the comparison above.
    if (entry.bonusLevel && cubes > 0 && !padShown)
        out.push_back(
            "scene and catalogue disagree: a bonus level must end on a finish strip shown from the start");
    // Checked one way only: a crossroad in a level that is not a police level is no fault.
    if (entry.policeLevel && crossroads == 0)
        out.push_back(
            "scene and catalogue disagree: policeLevel is set but the scene lacks the police scene "
            "(a crossroad)");
}

// Tests that the parts needed to finish exist, hidden ones included, since pads may wait switched
// off until they are needed. It does not test whether the car can reach them.
void LevelChecker::CheckWinnable(const LevelList::LevelData& entry, std::vector<std::string>& out) {
    engine::Scene& scene = engine::Runtime::Current().ActiveScene();
    // The level manager has put the selected car in place of the placeholder by now: one car remains.
    std::size_t cars = scene.FindObjectsOfType<PlayerController>(true).size();
    if (cars != 1)
        out.push_back(fmt::format("the scene has {} player cars; a level has exactly one", cars));
    if (scene.FindObjectsOfType<Environment::FinalRamp>(true).empty())
        out.push_back("the level cannot be won: it has no final ramp");
    auto pads = scene.FindObjectsOfType<Environment::ScorePad>(true);
    // Police levels end on the plane; every other level stops the car on a pad.
    if (!entry.policeLevel && pads.empty())
        out.push_back("the level cannot be won: no score pad stops the car after the final ramp");
    for (const Environment::ScorePad* pad : pads) {
        // Both ends of the range are allowed: a pad may award 0 or exactly MaxScore.
        if (pad->score < 0 || pad->score > Environment::ScorePad::MaxScore)
            out.push_back(fmt::format("score pad {} awards {}, outside 0 .. {}", pad->gameObject()->Path(),
                                      pad->score, Environment::ScorePad::MaxScore));
    }
}

void LevelChecker::CheckFuel(std::vector<std::string>& out) {
    FuelBudget b = FuelBudget::OfActiveScene();
    // Lasts is also false for a route of length 0, so a scene where no route could be built is
    // reported here too.
    if (!b.Lasts())
        out.push_back("fuel cannot last: " + b.Describe());
}

// Measures heights from each object's own position, not from its mesh or collider, so the limits
// have to leave room for where a template puts its origin. Road objects are tested first, then the
// waypoints that components refer to.
void LevelChecker::CheckPlacement(std::vector<std::string>& out) {
    engine::Scene& scene = engine::Runtime::Current().ActiveScene();
    SceneIndex index = SceneIndex::Of(scene);
    for (const auto& [path, e] : index.objects) {
        bool onRoad = std::any_of(e.types.begin(), e.types.end(),
                                  [](const std::string& t) { return kOnRoad.count(t); });
        // A gunman is a figure too, but stands beside the road.
        if (!onRoad || Has(e, "MachineGunScript") || !path.starts_with("RoadObjects/"))
            continue;
        engine::GameObject* o = scene.FindPath(path);
        if (!o)
            continue;
        engine::Vec3 p = o->transform().position();
        std::optional<float> road = RoadBelow(p);
        // The three outcomes exclude each other. With the road at 10 m, an object at 12.5 m is
        // reported as floating 2.5 m if MaxHover is less than that, and one at 9 m as sinking 1.00
        // m if MaxSink is less than that.
        if (!road)
            out.push_back(fmt::format("{} is off the road (no road below it)", path));
        else if (p.y < *road - MaxSink)
            out.push_back(fmt::format("{} sinks {:.2f} m into the road", path, *road - p.y));
        else if (p.y > *road + MaxHover)
            out.push_back(fmt::format("{} floats {:.1f} m above the road", path, p.y - *road));
    }
    // Several objects may share a waypoint. It is tested once and reported under the first object
    // in path order that refers to it.
    std::set<std::string> seen;
    for (const auto& [path, e] : index.objects) {
        for (const std::string& wp : e.waypoints) {
            if (!seen.insert(wp).second)
                continue;
            engine::GameObject* o = scene.FindPath(wp);
            if (!o)
                continue;
            engine::Vec3 p = o->transform().position();
            std::optional<float> road = RoadBelow(p);
            // Waypoints get their own upper limit, MaxWaypointHeight, but share the sink limit
            // with road objects. No road within the ray's reach counts as leaving it.
            if (!road || p.y < *road - MaxSink || p.y > *road + MaxWaypointHeight)
                out.push_back(fmt::format("waypoint {} of {} leaves the road", wp, path));
        }
    }
}

// Finds set pieces that no trigger would switch on. It works from links between paths and does not
// simulate a car passing through, so a link to a related object is taken as enough.
void LevelChecker::CheckActivation(std::vector<std::string>& out) {
    engine::Scene& scene = engine::Runtime::Current().ActiveScene();
    SceneIndex index = SceneIndex::Of(scene);
    // Objects a trigger volume's components reference: what passing through it can switch on.
    std::vector<std::string> triggered;
    // References are taken from all components of an object with a trigger, whichever field holds
    // them.
    for (const auto& [path, e] : index.objects)
        if (e.trigger)
            triggered.insert(triggered.end(), e.refs.begin(), e.refs.end());
    // Covered: a trigger links the set piece (or an object above or below it), or the set piece carries
    // its own trigger volume among its children.
    auto covered = [&](const std::string& path) {
        // The added slash keeps "Road/Shark" from matching "Road/Shark2". A trigger that refers to
        // "Road/Shark" covers "Road/Shark/Body", and one that refers to the body covers the shark.
        for (const std::string& t : triggered)
            if (path == t || path.starts_with(t + "/") || t.starts_with(path + "/"))
                return true;
        // In the sorted map the paths that begin with this prefix lie next to each other, so the
        // loop starts at the first one and ends at the first path without it.
        for (auto it = index.objects.lower_bound(path + "/");
             it != index.objects.end() && it->first.starts_with(path + "/"); ++it)
            if (it->second.trigger)
                return true;
        return false;
    };
    for (Core::IActivatable* a : scene.FindObjectsOfType<Core::IActivatable>(true)) {
        // The search is by interface, which has no path to report; the cast gets from it to the
        // component and its game object.
        auto* c = dynamic_cast<engine::Component*>(a);
        if (!c)
            continue;
        std::string path = c->gameObject()->Path();
        if (!covered(path))
            out.push_back(fmt::format("set piece {} has no activation trigger", path));
    }
}

// Checks the catalogue assets themselves, without loading a level's scene. Each file is loaded on
// its own, so one that fails is reported and the rest are still examined.
std::vector<std::string> LevelChecker::CheckCatalogueAssets() {
    std::vector<std::string> out;
    std::vector<const LevelList*> levelLists;
    std::vector<const Shop::CarList*> carLists;
    for (const std::string& path : engine::Resources::ListFolder(Utilities::SingletonSO::ResourceFolder)) {
        engine::Asset* asset = nullptr;
        try {
            asset = &engine::Resources::LoadAssetOrThrow(path);
        } catch (const std::exception& e) {
            // The game would carry on with an empty catalogue in its place: name the fault instead.
            std::string why = e.what();
            // The path is put in front only when the message does not already begin with it, so it
            // is not printed twice.
            out.push_back(why.starts_with(path) ? why : path + ": " + why);
            continue;
        }
        if (auto* l = dynamic_cast<const LevelList*>(asset))
            levelLists.push_back(l);
        if (auto* c = dynamic_cast<const Shop::CarList*>(asset))
            carLists.push_back(c);
    }
    // Exactly one is right. None and several are both faults, and with several the checks below
    // look at the first, as the game does.
    auto one = [&out](std::size_t n, const char* what) {
        if (n == 0)
            out.push_back(fmt::format("there is no {} that loads", what));
        else if (n > 1)
            out.push_back(fmt::format("there are {} {}s; the game uses only the first", n, what));
    };
    one(levelLists.size(), "level catalogue");
    one(carLists.size(), "car catalogue");
    int levelCount = 0;
    if (!levelLists.empty()) {
        const LevelList& levels = *levelLists.front();
        // Stays 0 when no level catalogue loaded, which turns off the upper limit on the cars'
        // introduction levels further down.
        levelCount = levels.LevelsCount();
        if (levels.levels.empty())
            out.push_back("the level catalogue lists no levels");
        std::set<std::string> names;
        // An empty name is reported as such and kept out of the set, so two nameless levels do not
        // also count as duplicates.
        for (const LevelList::LevelData& l : levels.levels) {
            if (l.levelName.empty())
                out.push_back("the level catalogue has a level without a name");
            else if (!names.insert(l.levelName).second)
                out.push_back(fmt::format("the level catalogue lists '{}' twice", l.levelName));
        }
    }
    if (!carLists.empty()) {
        const Shop::CarList& cars = *carLists.front();
        if (cars.carDates.empty())
            out.push_back("the car catalogue lists no cars");
        std::set<std::string> names;
        for (const Shop::CarList::CarData& c : cars.carDates) {
            std::string name = c.carName.empty() ? "(no name)" : c.carName;
            if (c.carName.empty())
                out.push_back("the car catalogue has a car without a name");
            else if (!names.insert(c.carName).second)
                out.push_back(fmt::format("the car catalogue lists '{}' twice", c.carName));
            // The template is tested before its component is looked up, so a car without one gets
            // a single line and is never dereferenced.
            if (!c.carPrefab)
                out.push_back(fmt::format("car '{}' has no template", name));
            else if (!c.carPrefab->GetComponent<PlayerController>())
                out.push_back(fmt::format("car '{}': its template has no PlayerController", name));
            // Indices count from 0: with 10 levels, 9 is accepted and 10 is reported. Without a
            // level count only negative indices are faults, so a missing level catalogue does not
            // bring a line for every car.
            if (c.introductionLevelIndex < 0 || (levelCount > 0 && c.introductionLevelIndex >= levelCount))
                out.push_back(fmt::format("car '{}' is introduced at level index {}, outside the {} levels",
                                          name, c.introductionLevelIndex, levelCount));
        }
    }
    return out;
}

// Runs the asset checks once, then loads the catalogue's levels one after another. Each load
// replaces the active scene, so the caller is left with a different scene from the one it had.
std::vector<std::string> LevelChecker::CheckCatalogue() {
    std::vector<std::string> out = CheckCatalogueAssets();
    auto* levels = LevelList::Instance();
    for (int i = 0; i < levels->LevelsCount(); ++i) {
        const LevelList::LevelData& entry = levels->GetLevelData(i);
        engine::Runtime& rt = engine::Runtime::Current();
        // The file is looked up before the load is tried; either failure gives the same line.
        if (!engine::Resources::Resolve("scenes/" + entry.levelName).has_value() ||
            !rt.LoadScene(entry.levelName)) {
            out.push_back(entry.levelName +
                          ": scene and catalogue disagree: the catalogue names a scene that "
                          "does not load");
            // Going on to Check here would judge whatever scene is active under this level's name.
            continue;
        }
        for (const std::string& p : Check(entry))
            out.push_back(entry.levelName + ": " + p);
    }
    return out;
}

// Checks one scene file from any folder. The file name without its extension must be a level name
// in the catalogue, because that entry's flags are what the scene is compared with.
std::vector<std::string> LevelChecker::CheckSceneFile(const std::string& file) {
    std::string name = std::filesystem::path(file).stem().string();
    std::error_code ec;
    // The overload with an error code does not throw, so a path that cannot be examined is also
    // answered with "not found".
    if (!std::filesystem::is_regular_file(file, ec))
        return {file + ": not found"};
    auto* levels = LevelList::Instance();
    int index = levels->GetLevelIndex(name);
    if (index < 0)
        return {name + ": scene and catalogue disagree: the catalogue has no level '" + name + "'"};
    engine::Runtime& rt = engine::Runtime::Current();
    // The scene is read into an object of its own and handed to the runtime only after the read
    // succeeds, so a file that throws never becomes the active scene.
    auto scene = std::make_unique<engine::Scene>(name);
    try {
        engine::SceneFile::Read(engine::Resources::ReadJsonFile(file, file), *scene, file);
    } catch (const std::exception& e) {
        return {name + ": the scene does not load: " + e.what()};
    }
    // Must come before Check, which looks at the active scene only. Ownership passes to the
    // runtime, and the local pointer is empty from here on.
    rt.SetActiveScene(std::move(scene));
    std::vector<std::string> out;
    for (const std::string& p : Check(levels->GetLevelData(index)))
        out.push_back(name + ": " + p);
    return out;
}

}  // namespace Wrenfold::Brimstack::LevelSystem
