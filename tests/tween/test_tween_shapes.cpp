// Tweens with shape: rotations past 360 degrees and look-at, shakes and punches that settle where they
// began, paths and their end pose, and sequences (timing, callbacks, loops, dead children).
#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using tween::Ease;

namespace {

// Plays tweens on a live runtime frame by frame and compares the target's pose with values worked
// out by hand. Each test gets a fresh fixture with its own runtime and one object, builds a tween
// or a sequence, lets time pass with Step, then reads the transform or what the callbacks
// recorded. A frame lasts 1/60 s, so a frame count divided by 60 gives the seconds played. End
// poses are mostly compared exactly, while checks in mid-flight allow for rounding.
constexpr double kDt = 1.0 / 60.0;

// Members initialise in the order written: the runtime, then the object made in its scene, then
// the reference to its transform, so rt has to stay first. The constructor body, which installs
// the tween module, runs after them.
struct TweenShapes : ::testing::Test {
    TweenShapes() { InstallTweens(rt); }
    Runtime rt;
    GameObject* obj = rt.ActiveScene().CreateObject("Target");
    Transform& tr = obj->transform();
    void Step(int frames) { rt.RunFrames(frames, kDt); }
};

float AngleBetween(const Quat& a, const Quat& b) {
    return math::Angle(a, b);
}

// The checks that matter are taken mid-turn, at 360 * 0.5 = 180 degrees: a full turn ends where it
// began, so the end pose alone cannot tell it from no turn.
TEST_F(TweenShapes, EulerRotationGoesTheLongWayShortestDoesNot) {
    tr.SetLocalRotation(math::Identity());
    tween::RotateLocal(tr, Vec3(0, 0, 360), 1.0f, tween::Turn::EulerTo).SetEase(Ease::Linear);
    Step(30);
    EXPECT_NEAR(AngleBetween(tr.localRotation(), math::Euler(0, 0, 180)), 0.0f, 0.05f);
    Step(30);
    EXPECT_NEAR(AngleBetween(tr.localRotation(), math::Identity()), 0.0f, 0.05f);

    // By a delta: two whole turns about Y pass through 90 degrees at a eighth of the way.
    tween::RotateLocal(tr, Vec3(0, 720, 0), 1.0f, tween::Turn::EulerBy).SetEase(Ease::Linear);
    Step(8);
    EXPECT_NEAR(AngleBetween(tr.localRotation(), math::Euler(0, 96, 0)), 0.0f, 0.05f);
    // 68 frames in total outlast the 60 of the tween, so it is over and two whole turns on before
    // the next one takes the same rotation.
    Step(60);

    // The same target the short way: 360 is where it already is, so nothing turns.
    tween::RotateLocal(tr, Vec3(0, 0, 360), 1.0f).SetEase(Ease::Linear);
    Step(30);
    EXPECT_NEAR(AngleBetween(tr.localRotation(), math::Identity()), 0.0f, 0.05f);
}

TEST_F(TweenShapes, BeaconSpinsForeverOneTurnPerCycle) {
    tr.SetLocalEulerAngles({0, 0, 0});
    tween::RotateLocal(tr, Vec3(0, 0, 360), 1.0f, tween::Turn::EulerTo)
        .SetEase(Ease::Linear)
        .SetLoops(2147483647);
    // 315 frames are 5.25 s: five whole turns, then 360 * 0.25 = 90 degrees. An error made at each
    // cycle's end would have added up five times by here.
    Step(60 * 5 + 15);  // a quarter into the sixth turn
    EXPECT_NEAR(AngleBetween(tr.localRotation(), math::Euler(0, 0, 90)), 0.0f, 0.05f);
}

TEST_F(TweenShapes, LookAtEndsFacingThePoint) {
    tr.SetPosition({1, 0, 1});
    tr.SetRotation(math::Identity());
    tween::LookAt(tr, {1, 0, -9}, 0.25f);
    Step(16);
    EXPECT_NEAR(glm::dot(tr.forward(), Vec3(0, 0, -1)), 1.0f, 1e-5f);
}

// Each case starts from the same uneven pose, so settling at zero or at scale one would be caught.
// Position and scale are compared exactly: offsets that only nearly cancel out fail.
TEST_F(TweenShapes, ShakesAndPunchesSettleExactlyWhereTheyBegan) {
    const Vec3 pos(3, -2, 7);
    const Quat rot = math::Euler(10, 20, 30);
    const Vec3 scale(1.5f, 2, 0.5f);
    using Maker = tween::Tween (*)(Transform&);
    struct Case {
        const char* name;
        Maker make;
    };
    const Case cases[] = {
        {"shake position",
         [](Transform& t) { return tween::Shake(t, tween::Channel::Position, 0.5f, 2.0f); }},
        {"shake rotation",
         [](Transform& t) { return tween::Shake(t, tween::Channel::Rotation, 0.5f, Vec3(0, 0, 40)); }},
        {"shake scale",
         [](Transform& t) {
             return tween::Shake(t, tween::Channel::Scale, 0.5f, 1.0f, {.vibrato = 10, .randomness = 90});
         }},
        {"shake snapped",
         [](Transform& t) { return tween::Shake(t, tween::Channel::Position, 0.5f, 3.0f, {.snap = true}); }},
        {"punch position",
         [](Transform& t) { return tween::Punch(t, tween::Channel::Position, Vec3(0, 1, 0), 0.5f); }},
        {"punch rotation",
         [](Transform& t) {
             return tween::Punch(t, tween::Channel::Rotation, Vec3(13, 0, 0), 1.25f, {.vibrato = 5});
         }},
        {"punch scale",
         [](Transform& t) {
             return tween::Punch(t, tween::Channel::Scale, Vec3(0.3f), 0.4f, {.elasticity = 0});
         }},
    };
    for (const Case& c : cases) {
        tr.SetLocalPosition(pos);
        tr.SetLocalRotation(rot);
        tr.SetLocalScale(scale);
        const Quat rotBefore = tr.localRotation();
        bool moved = false;
        auto h = c.make(tr);
        // 90 frames are 1.5 s, more than the longest case (1.25 s, 75 frames). The loop stops once
        // the handle is dead; a tween still alive afterwards fails the IsActive check below.
        for (int i = 0; i < 90 && h.IsActive(); ++i) {
            Step(1);
            // Gathers over the frames whether any channel left its start; without this a tween
            // that did nothing would pass the checks for coming back.
            moved = moved || tr.localPosition() != pos ||
                    AngleBetween(tr.localRotation(), rotBefore) > 0.5f || tr.localScale() != scale;
        }
        EXPECT_TRUE(moved) << c.name;
        EXPECT_FALSE(h.IsActive()) << c.name;
        EXPECT_EQ(tr.localPosition(), pos) << c.name;
        EXPECT_EQ(tr.localScale(), scale) << c.name;
        EXPECT_LT(AngleBetween(tr.localRotation(), rotBefore), 1e-3f) << c.name;
    }
}

TEST_F(TweenShapes, ShakesAreSeededAndKeepStillAxesStill) {
    // Records one shake, 55 of its 60 frames, for a given seed. Seeding comes before the shake is
    // made, so its random numbers do not depend on what earlier runs drew.
    auto run = [&](std::uint64_t seed) {
        Random::InitState(seed);
        tr.SetLocalPosition({0, 0, 0});
        tween::Shake(tr, tween::Channel::Position, 1.0f, Vec3(2, 0, 0),
                     {.vibrato = 10, .randomness = 90, .fadeOut = false});
        std::vector<Vec3> path;
        for (int i = 0; i < 55; ++i) {
            Step(1);
            path.push_back(tr.localPosition());
        }
        // 65 frames pass the shake's end at 60, so the next run does not start with two shakes on
        // one position.
        Step(10);
        return path;
    };
    auto a = run(7), b = run(7), c = run(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    float widest = 0;
    for (const Vec3& p : a) {
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_LE(std::abs(p.x), 2.0f + 1e-5f);
        widest = std::max(widest, std::abs(p.x));
    }
    EXPECT_GT(widest, 1.0f);
}

TEST_F(TweenShapes, PunchGoesOutAlongThePunchFirst) {
    tr.SetLocalPosition({0, 0, 0});
    tween::Punch(tr, tween::Channel::Position, Vec3(0, 2, 0), 1.0f, {.vibrato = 4, .elasticity = 0.5f});
    float highest = 0, lowest = 0;
    Step(3);
    EXPECT_GT(tr.localPosition().y, 0.0f);
    for (int i = 0; i < 60; ++i) {
        Step(1);
        highest = std::max(highest, tr.localPosition().y);
        lowest = std::min(lowest, tr.localPosition().y);
    }
    EXPECT_GT(highest, 1.0f);
    EXPECT_LT(highest, 2.0f);
    EXPECT_LT(lowest, 0.0f);
    EXPECT_GT(lowest, -highest * 0.5f - 1e-4f);  // elasticity halves the swing back
    EXPECT_EQ(tr.localPosition(), Vec3(0.0f));
}

TEST_F(TweenShapes, PathEndsOnItsLastPointFacingAlongIt) {
    tr.SetPosition({0, 0, 0});
    std::vector<Vec3> pts = {{0, 0, 10}, {10, 0, 20}, {20, 5, 20}};
    bool done = false;
    tween::FollowPath(tr, pts, 6.0f,
                      {.resolution = 10, .orient = tween::PathOrient::AlongPath, .lookAhead = 0.5f})
        .SetEase(Ease::Linear)
        .OnComplete([&] { done = true; });
    Step(60);
    // Facing ahead of where it is, not behind.
    Vec3 here = tr.position();
    EXPECT_GT(glm::dot(tr.forward(), Vec3(10, 0, 20) - here), 0.0f);
    Step(300);
    EXPECT_TRUE(done);
    EXPECT_EQ(tr.position(), Vec3(20, 5, 20));
    // FollowPath began at the transform's position, so the same curve built by hand needs that
    // point written first. Nothing of the path lies ahead at 1, so the final facing has to match
    // the curve's own direction there.
    tween::WaypointPath curve({{0, 0, 0}, {0, 0, 10}, {10, 0, 20}, {20, 5, 20}});
    EXPECT_NEAR(glm::dot(tr.forward(), curve.DirectionAt(1.0f)), 1.0f, 1e-4f);
}

TEST_F(TweenShapes, PathsMoveAtEvenSpeedAndSpeedBasedOnesMeasureTheirLength) {
    tr.SetPosition({0, 0, 0});
    // The middle waypoint sits at z = 1: counting by waypoint would put the halfway point there,
    // while measuring by length puts it at z = 5.
    tween::WaypointPath line({{0, 0, 0}, {0, 0, 1}, {0, 0, 10}});
    EXPECT_NEAR(line.Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(line.PointAt(0.5f).z, 5.0f, 0.05f);  // by length, not by waypoint
    bool done = false;
    std::vector<Vec3> legs = {{0, 0, 1}, {0, 0, 10}};
    tween::FollowPath(tr, legs, tween::AtSpeed(5), {.shape = tween::PathShape::Linear})
        .SetEase(Ease::Linear)
        .OnComplete([&] { done = true; });
    Step(60);
    EXPECT_NEAR(tr.position().z, 5.0f, 1e-3f);
    EXPECT_FALSE(done);
    Step(60);
    EXPECT_TRUE(done);
    EXPECT_EQ(tr.position(), Vec3(0, 0, 10));
    // Closed paths come back to the first point.
    tween::WaypointPath loop({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, tween::PathShape::Linear,
                             true);
    // Three sides of 10 and the closing one make 40. At 0.875 the distance is 35: 30 reach the
    // last point (0, 0, 10), and 5 more along the closing side give (0, 0, 5).
    EXPECT_NEAR(loop.Length(), 40.0f, 1e-3f);
    EXPECT_NEAR(glm::length(loop.PointAt(0.875f) - Vec3(0, 0, 5)), 0.0f, 1e-3f);
}

// Timeline in seconds: the first move takes 0 to 1 with the scale beside it until 0.5, the gap
// ends at 1.5 where its callback sits, and the second move takes 1.5 to 2.5. The inserted call
// sits at 0.25, so it has to run before "grown" although it is added last.
TEST_F(TweenShapes, SequenceRunsItsTimelineInOrder) {
    tr.SetPosition({0, 0, 0});
    std::vector<std::string> events;
    auto first = tween::Move(tr, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    auto grow =
        tween::Scale(tr, 2.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { events.push_back("grown"); });
    auto second = tween::Move(tr, {10, 10, 0}, 1.0f).SetEase(Ease::Linear);
    auto seq = tween::NewSequence()
                   .Append(first)
                   .Join(grow)
                   .AppendInterval(0.5f)
                   .AppendCallback([&] { events.push_back("interval over"); })
                   .Append(second)
                   .Insert(0.25f, tween::DelayedCall(0, [&] { events.push_back("inserted"); }))
                   .OnComplete([&] { events.push_back("done"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
    Step(30);
    EXPECT_NEAR(tr.position().x, 5.0f, 1e-3f);
    EXPECT_EQ(tr.localScale(), Vec3(2.0f));
    EXPECT_EQ(events, (std::vector<std::string>{"inserted", "grown"}));
    Step(60);  // 1.5 s: first done, interval over, second not begun
    EXPECT_EQ(tr.position(), Vec3(10, 0, 0));
    EXPECT_EQ(events.back(), "interval over");
    // Frame 120 is 2 s, halfway through the second move. Had that move read its start when it was
    // made, at x = 0, x would be 5 here instead of exactly 10.
    Step(30);  // second started from where the first ended
    EXPECT_NEAR(tr.position().y, 5.0f, 1e-3f);
    EXPECT_EQ(tr.position().x, 10.0f);
    Step(30);
    EXPECT_EQ(tr.position(), Vec3(10, 10, 0));
    EXPECT_EQ(events.back(), "done");
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(first.IsActive());
}

TEST_F(TweenShapes, SequenceLoopsRestartFromTheStartState) {
    tr.SetPosition({0, 0, 0});
    int callbacks = 0, loopEnds = 0;
    tween::NewSequence()
        .Append(tween::Move(tr, {4, 0, 0}, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++callbacks; })
        .Append(tween::Move(tr, {4, 4, 0}, 0.5f).SetEase(Ease::Linear))
        .SetLoops(3)
        .OnLoopComplete([&] { ++loopEnds; });
    // 1.25 s into cycles of 1 s is half of the first move, x = 4 * 0.5 = 2. The y of 0 shows the
    // restart: the first cycle ended at y = 4, which had to be undone.
    Step(75);  // a quarter into the second cycle
    EXPECT_NEAR(tr.position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(tr.position().y, 0.0f, 1e-3f);
    Step(120);
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(loopEnds, 3);
    EXPECT_EQ(tr.position(), Vec3(4, 4, 0));

    // Yoyo: the second cycle plays backwards to the start.
    tr.SetPosition({0, 0, 0});
    tween::NewSequence()
        .Append(tween::Move(tr, {8, 0, 0}, 1.0f).SetEase(Ease::Linear))
        .SetLoops(2, tween::LoopMode::Yoyo);
    // At 1.5 s playing backwards and restarting both give 8 * 0.5 = 4, so it is the end at 0 that
    // tells yoyo from restart.
    Step(90);
    EXPECT_NEAR(tr.position().x, 4.0f, 1e-3f);
    Step(40);
    EXPECT_EQ(tr.position(), Vec3(0, 0, 0));
}

TEST_F(TweenShapes, EndlessShakeSequenceStopsAtTheEndOfItsCycle) {
    // A warning glow shaking in a loop is told to stop: it finishes the cycle, then rests at identity.
    tr.SetLocalRotation(math::Identity());
    tween::Sequence glow = tween::NewSequence();
    glow.Append(tween::Shake(tr, tween::Channel::Rotation, 0.5f, 40.0f)).SetLoops(tween::kForever);
    Step(40);  // into the second cycle
    EXPECT_GT(AngleBetween(tr.localRotation(), math::Identity()), 0.1f);
    // Attached in the second cycle, so it first fires at that cycle's end, frame 60. Kill without
    // completing leaves values where they are, so the identity has to be set here for the rotation
    // to rest at it.
    glow.OnLoopComplete([&] {
        tr.SetLocalRotation(math::Identity());
        glow.Kill();
    });
    Step(19);
    EXPECT_TRUE(glow.IsActive());
    Step(2);
    EXPECT_FALSE(glow.IsActive());
    EXPECT_EQ(tr.localRotation(), math::Identity());
    Step(30);
    EXPECT_EQ(tr.localRotation(), math::Identity());
}

// An empty sequence has no length of its own, so with a delay of 2 s it works as a timer: both
// callbacks fall in frame 120, begin before complete.
TEST_F(TweenShapes, EmptyTimerWithADelayStartsThenCompletes) {
    std::vector<std::string> events;
    auto timer = tween::NewSequence().SetDelay(2).OnBegin([&] { events.push_back("start"); }).OnComplete([&] {
        events.push_back("complete");
    });
    Step(119);
    EXPECT_TRUE(events.empty());
    Step(1);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "complete"}));
    // A newer timer cancels the pending one without its callbacks.
    events.clear();
    auto pending = tween::NewSequence().SetDelay(2).OnBegin([&] { events.push_back("old"); });
    Step(60);
    pending.Kill();
    Step(120);
    EXPECT_TRUE(events.empty());
}

// The move dies with its target at frame 10 of 30, yet the callback behind it still runs once. The
// count of zero shows that neither the sequence nor the dead child lingers.
TEST_F(TweenShapes, SequenceOutlivesAChildWhoseTargetDied) {
    GameObject* coin = rt.ActiveScene().CreateObject("Coin");
    int landed = 0;
    tween::NewSequence().Append(tween::Move(coin->transform(), {0, 5, 0}, 0.5f)).AppendCallback([&] {
        ++landed;
    });
    Step(10);
    Destroy(coin);
    Step(40);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenShapes, KillByTargetReachesIntoSequences) {
    tr.SetPosition({0, 0, 0});
    int after = 0;
    auto seq = tween::NewSequence()
                   .Append(tween::Move(tr, {5, 0, 0}, 1.0f).SetEase(Ease::Linear))
                   .AppendCallback([&] { ++after; });
    Step(30);
    EXPECT_TRUE(tween::HasTweens(*obj));
    // The count is 1 because the move belongs to the object while the sequence around it does not;
    // the sequence stays active and still reaches its callback at 1 s.
    EXPECT_EQ(tween::Kill(*obj), 1);
    EXPECT_FALSE(tween::HasTweens(*obj));
    const Vec3 held = tr.position();
    Step(60);
    EXPECT_EQ(tr.position(), held);  // the move is gone, the rest of the timeline plays on
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenShapes, SequenceRefusesTweensThatCannotJoinIt) {
    LogCapture log;
    float v = 0;
    auto running = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    Step(5);
    auto seq = tween::NewSequence().Append(running);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already started"));
    EXPECT_FLOAT_EQ(seq.Duration(), 0.0f);
    seq.Append(seq);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "itself"));
    auto fresh = tween::Move(tr, {1, 1, 1}, 1.0f);
    auto other = tween::NewSequence().Append(fresh);
    seq.Append(fresh);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "already in a sequence"));
    // These frames start the other sequence. From then on its timeline is fixed, so the late call
    // is refused and the duration stays 1.
    Step(5);
    int lateCalls = 0;
    other.Append(tween::DelayedCall(0.5f, [&] { ++lateCalls; }));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "the sequence has already started"));
    EXPECT_FLOAT_EQ(other.Duration(), 1.0f);
    // By the end of this step the first tween has had 70 frames for its 60, the late call 60 for
    // its 30, and the move, still in its own sequence, 65 for its 60.
    Step(60);
    // Refused tweens run on their own.
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(lateCalls, 1);
    EXPECT_EQ(tr.position(), Vec3(1, 1, 1));
}

TEST_F(TweenShapes, CompletingASequenceRunsTheCallbacksStillAhead) {
    std::vector<int> order;
    auto seq = tween::NewSequence()
                   .AppendCallback([&] { order.push_back(1); })
                   .Append(tween::Move(tr, {3, 0, 0}, 1.0f).OnComplete([&] { order.push_back(2); }))
                   .AppendCallback([&] { order.push_back(3); })
                   .OnComplete([&] { order.push_back(4); });
    Step(10);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // Completing does not jump straight to the last callback: what lies ahead runs in timeline
    // order inside this call, and 1 is not repeated.
    seq.Kill(true);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(tr.position(), Vec3(3, 0, 0));
}

}  // namespace
