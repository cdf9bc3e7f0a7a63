// Heap allocations during play. Once a scene runs, a frame in which nothing is made, started,
// switched or destroyed, and the level stays in its state, allocates nothing: every operator new of the
// process is counted around each frame of a stretch after start-up, scene by scene, with the built-in driver
// playing where there is a level.
#include "app/Session.h"
#include "tests/scenario/AllocationCount.h"
#include "tests/scenario/LevelFixture.h"

#include "engine/tween/TweenModule.h"

#include <cctype>
#include <string>

namespace {

struct Stretch {
    const char* file;
    const char* as;  // the name the level catalogue knows it by
    bool driver;     // the built-in driver plays (else the scene idles, as before the first touch)
};

std::ostream& operator<<(std::ostream& os, const Stretch& s) {
    return os << s.file << (s.driver ? " driven" : " idle");
}

class Allocations : public LevelFixture, public ::testing::WithParamInterface<Stretch> {
  protected:
    // The id the next object would get (a probe made outside the counted frame).
    static std::uint64_t NextObjectId() { return engine::Object().InstanceId() + 1; }
    static LevelManager* Manager() { return LevelManager::Instance(); }
    std::size_t Objects() { return rt.ActiveScene().ObjectCount() + rt.PersistentScene().ObjectCount(); }
};

TEST_P(Allocations, AQuietFrameAllocatesNothing) {
    const Stretch& s = GetParam();
    Load(s.file, s.as);
    brimstack::GameSession session(rt, s.driver);
    auto frame = [&] {
        session.BeforeFrame();
        rt.Frame(1.0 / 60);
        session.AfterFrame();
    };
    for (int i = 0; i < 180; ++i)  // start-up: three seconds
        frame();
    int quiet = 0, frames = 0, allocating = 0;
    long worst = 0;
    for (; frames < 60 * 60 && !session.Finished(); ++frames) {  // a minute of play
        std::uint64_t id = NextObjectId();
        std::uint64_t routines = rt.routinesStarted() + rt.behavioursStarted();
        std::uint64_t hierarchy = rt.hierarchySerial();
        std::uint64_t tweens = rt.Module<engine::TweenModule>().started();
        State state = Manager() ? Manager()->currentState : State::Idle;
        std::size_t objects = Objects();
        long before = brimtest::HeapAllocations();
        frame();
        long made = brimtest::HeapAllocations() - before;
        // A frame that made an object, started a behaviour, a routine or a tween, changed what is live where
        // (an object destroyed, activated or moved, a component switched) or the level's state may allocate.
        if (NextObjectId() != id + 1 || rt.routinesStarted() + rt.behavioursStarted() != routines ||
            rt.hierarchySerial() != hierarchy || rt.Module<engine::TweenModule>().started() != tweens ||
            Objects() != objects || (Manager() ? Manager()->currentState : State::Idle) != state)
            continue;
        ++quiet;
        if (made > 0) {
            ++allocating;
            worst = std::max(worst, made);
        }
    }
    EXPECT_EQ(allocating, 0) << allocating << " of " << quiet << " quiet frames allocated, up to " << worst
                             << " times";
    EXPECT_GT(quiet, frames * 3 / 4) << "most frames are quiet (" << quiet << " of " << frames << ")";
}

// The built levels driven and idle; the test roads (each set piece on a road of its own) driven.
INSTANTIATE_TEST_SUITE_P(
    Scenes, Allocations,
    ::testing::Values(
        Stretch{"Level_1", "Level_1", true}, Stretch{"Level_1", "Level_1", false},
        Stretch{"Level_2", "Level_2", true}, Stretch{"Level_3", "Level_3", true},
        Stretch{"Level_4", "Level_4", true}, Stretch{"Level_5", "Level_5", true},
        Stretch{"Level_6", "Level_6", true}, Stretch{"Level_7", "Level_7", true},
        Stretch{"Level_8", "Level_8", true}, Stretch{"Level_9", "Level_9", true},
        Stretch{"Level_10", "Level_10", true}, Stretch{"Level_11", "Level_11", true},
        Stretch{"Level_12", "Level_12", true}, Stretch{"Level_13", "Level_13", true},
        Stretch{"Level_14", "Level_14", true}, Stretch{"Level_15", "Level_15", true},
        Stretch{"Level_16", "Level_16", true}, Stretch{"Level_17", "Level_17", true},
        Stretch{"Level_18", "Level_18", true}, Stretch{"Level_19", "Level_19", true},
        Stretch{"Level_20", "Level_20", true}, Stretch{"Level_7", "Level_7", false},
        Stretch{"test/LevelFlow", "Level_1", true}, Stretch{"test/PlayerTest", "Level_1", true},
        Stretch{"test/Finale", "Level_1", true}, Stretch{"test/PhysicsTest", "Level_1", false},
        Stretch{"test/AITraffic", "test/AITraffic", true}, Stretch{"test/Bonus", "test/Bonus", true},
        Stretch{"test/Crossroad", "test/Crossroad", true}, Stretch{"test/Damage", "test/Damage", true},
        Stretch{"test/FuelTruck", "test/FuelTruck", true}, Stretch{"test/Haptics", "test/Haptics", true},
        Stretch{"test/Pedestrians", "test/Pedestrians", true}, Stretch{"test/Props", "test/Props", true},
        Stretch{"test/Shooting", "test/Shooting", true}, Stretch{"test/Trains", "test/Trains", true}),
    [](const ::testing::TestParamInfo<Stretch>& info) {
        // "test/Finale" driven -> test_Finale_driven
        std::string name = std::string(info.param.file) + (info.param.driver ? "_driven" : "_idle");
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

}  // namespace
