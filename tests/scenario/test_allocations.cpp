// Heap allocations during play. Once a scene is loaded and has run its first frame, no frame allocates:
// every allocation of the process's main thread (the whole malloc family, operator new, Bullet's own) is
// counted around each frame of up to a minute of play, scene by scene, with the built-in driver playing
// where there is a level, the level's end and its result menus included.
#include "app/Session.h"
#include "tests/scenario/LevelFixture.h"
#include "tests/support/AllocationCount.h"

#include "engine/tween/TweenModule.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/LoseMenu.h"
#include "game/ui/TryCarMenu.h"
#include "game/ui/WinMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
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

class Allocations : public LevelFixture, public ::testing::WithParamInterface<Stretch> {};

// The result menus open in the runtime.
int ResultMenus(engine::Runtime& rt) {
    using namespace Wrenfold::Brimstack::UI;
    return Menu::CountOpen<WinMenu, ChestMenu, TryCarMenu, LoseMenu>(rt);
}

// The guard kept until the stricter tests below pass: a frame in which nothing is made, started,
// switched or destroyed, and the level keeps its state, allocates nothing outside Bullet (whose own
// allocations the last test counts).
TEST_P(Allocations, AQuietFrameAllocatesNothingOutsideBullet) {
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
    std::string where;
    auto manager = [] { return Wrenfold::Brimstack::Manager::LevelManager::Instance(); };
    auto objects = [&] { return rt.ActiveScene().ObjectCount() + rt.PersistentScene().ObjectCount(); };
    for (; frames < 60 * 60 && !session.Finished(); ++frames) {  // a minute of play
        std::uint64_t id = engine::Object().InstanceId() + 1;
        std::uint64_t routines = rt.routinesStarted() + rt.behavioursStarted();
        std::uint64_t hierarchy = rt.hierarchySerial();
        std::uint64_t tweens = rt.Module<engine::TweenModule>().started();
        State state = manager() ? manager()->currentState : State::Idle;
        std::size_t count = objects();
        brimtest::TraceNextAllocation(true);
        long before = brimtest::HeapAllocations() - brimtest::BulletAllocations();
        frame();
        long made = brimtest::HeapAllocations() - brimtest::BulletAllocations() - before;
        // A frame that made an object, started a behaviour, a routine or a tween, changed what is live
        // where or the level's state may allocate here.
        if (engine::Object().InstanceId() != id ||
            rt.routinesStarted() + rt.behavioursStarted() != routines || rt.hierarchySerial() != hierarchy ||
            rt.Module<engine::TweenModule>().started() != tweens || objects() != count ||
            (manager() ? manager()->currentState : State::Idle) != state)
            continue;
        ++quiet;
        if (made > 0) {
            if (where.empty())
                where = brimtest::TracedAllocation();
            ++allocating;
            worst = std::max(worst, made);
        }
    }
    EXPECT_EQ(allocating, 0) << allocating << " of " << quiet << " quiet frames allocated, up to " << worst
                             << " times; the first:\n"
                             << where;
    EXPECT_GT(quiet, frames * 3 / 4) << "most frames are quiet (" << quiet << " of " << frames << ")";
}

// What a minute of play allocated, frame by frame.
struct Play {
    int frames = 0;      // frames after the first
    int allocating = 0;  // of those, frames that allocated
    int menuFrames = 0;  // frames in which a result menu opened
    long total = 0, bullet = 0, worst = 0;
    int firstAt = -1;
    std::string where;  // the call stack of the first counted allocation
};

// With BRIM_ALLOC_STACKS=DEPTH in the environment, every allocating frame's allocations are listed on
// stderr (as many as the counter records a frame): each distinct call stack (DEPTH callers deep) once,
// with how many times it allocated.
int StackDepth() {
    const char* depth = std::getenv("BRIM_ALLOC_STACKS");
    return depth ? std::max(1, std::atoi(depth)) : 0;
}

void PrintStacks(int frame, long made, int depth, bool outsideBullet) {
    std::map<std::string, int> stacks;
    for (std::string stack : brimtest::TracedAllocations()) {
        if (outsideBullet && stack.starts_with("(Bullet's"))
            continue;
        // DEPTH callers, and what calls the frame is the test's own.
        std::size_t end = 0;
        for (int line = 0; line < depth && end != std::string::npos; ++line) {
            end = stack.find('\n', end);
            if (end != std::string::npos)
                ++end;
        }
        if (end != std::string::npos)
            stack.erase(end);
        std::size_t at = stack.find("engine::Runtime::Frame(");
        if (at != std::string::npos)
            stack.erase(stack.find('\n', at) + 1);
        ++stacks[stack];
    }
    std::fprintf(stderr, "frame %d: %ld allocations\n", frame, made);
    for (const auto& [stack, times] : stacks)
        std::fprintf(stderr, " %d x\n%s", times, stack.c_str());
}

// Plays up to a minute after the first frame, counting each frame's allocations (outsideBullet: all but
// Bullet's own), and in how many frames a result menu opened.
Play PlayAMinute(engine::Runtime& rt, brimstack::GameSession& session, bool outsideBullet) {
    const int depth = StackDepth();
    session.BeforeFrame();
    rt.Frame(1.0 / 60);  // start-up: the scene's objects are created and started
    session.AfterFrame();
    Play p;
    int menus = ResultMenus(rt);
    auto counted = [&] {
        return brimtest::HeapAllocations() - (outsideBullet ? brimtest::BulletAllocations() : 0);
    };
    for (; p.frames < 60 * 60 && !session.Finished(); ++p.frames) {
        // The frame itself (the driver's hand included); the session's bookkeeping around it is the
        // test's, as the driver's survey of a new level between frames is.
        session.BeforeFrame();
        if (depth)
            brimtest::TraceEveryAllocation(true);
        brimtest::TraceNextAllocation(outsideBullet);
        long before = counted(), bulletBefore = brimtest::BulletAllocations();
        rt.Frame(1.0 / 60);
        long made = counted() - before;
        if (depth) {
            brimtest::TraceEveryAllocation(false);
            if (made > 0)
                PrintStacks(p.frames + 2, made, depth, outsideBullet);
        }
        long bulletMade = brimtest::BulletAllocations() - bulletBefore;
        std::string first = made > 0 && p.firstAt < 0 ? brimtest::TracedAllocation() : std::string();
        session.AfterFrame();
        int open = ResultMenus(rt);
        bool menuOpened = open > menus;
        menus = open;
        if (menuOpened)
            ++p.menuFrames;
        if (made == 0)
            continue;
        if (p.firstAt < 0) {
            p.firstAt = p.frames + 2;
            p.where = first;
        }
        ++p.allocating;
        p.total += made;
        p.bullet += bulletMade;
        p.worst = std::max(p.worst, made);
    }
    return p;
}

std::string Describe(const Play& p) {
    return std::to_string(p.allocating) + " of " + std::to_string(p.frames) + " frames allocated, " +
           std::to_string(p.total) + " times (Bullet " + std::to_string(p.bullet) + "), up to " +
           std::to_string(p.worst) + " in one; the first in frame " + std::to_string(p.firstAt) + ":\n" +
           p.where;
}

// Every frame after the first allocates nothing outside Bullet (whose own allocations the test below
// counts too). On a failure it says how many frames allocate and where the first does; with
// BRIM_ALLOC_STACKS=DEPTH it lists every allocating frame's call stacks.
TEST_P(Allocations, NoFrameAllocatesOutsideBullet) {
    const Stretch& s = GetParam();
    Load(s.file, s.as);
    brimstack::GameSession session(rt, s.driver);
    Play p = PlayAMinute(rt, session, true);
    EXPECT_EQ(p.allocating, 0) << Describe(p);
}

// No frame at all allocates after the first, Bullet included: where a stretch reaches its end within
// the minute (the short test roads and levels do), the frames in which the level ends and its result
// menus open count too (the stored level and keys are written then).
TEST_P(Allocations, NoFrameAllocatesAfterTheFirst) {
    const Stretch& s = GetParam();
    Load(s.file, s.as);
    brimstack::GameSession session(rt, s.driver);
    Play p = PlayAMinute(rt, session, false);
    EXPECT_EQ(p.allocating, 0) << Describe(p);
    EXPECT_LE(p.menuFrames, 2)
        << "a result menu opens once at a level's end (the chest menu before the win menu)";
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
