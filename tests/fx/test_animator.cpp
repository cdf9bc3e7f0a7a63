// Animators: triggers and transitions, exit times, events calling named methods (once per pass,
// on the right frame), curves, enable/disable, rebind, and clips loaded from content.
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Runs an Animator with a fixed time step and checks its state and the methods its events call.
// The fixture builds three states, Idle, Jump and Walk, and the transitions between them; Receiver
// on the same object records each call with its frame number. Within a frame the transition comes
// first and the new state then advances, so the first frame in a state ends one step into it. The
// last test reads the same kind of data from content files.
constexpr double kDt = 0.1;  // exact steps keep event frames easy to read

// Defines the three method names that events refer to. The calls and frames lists grow together,
// so frames[i] is the frame in which calls[i] ran.
struct Receiver : Behaviour {
    std::vector<std::string> calls;
    std::vector<std::uint64_t> frames;
    Receiver() {
        for (const char* name : {"Splash", "Kill", "Fire"}) {
            // The name is captured by value; it points at a string literal, so it stays valid for
            // as long as the method does.
            DefineMethod(name, [this, name] {
                calls.push_back(name);
                frames.push_back(Time::FrameCount());
            });
        }
    }
};

struct AnimatorFixture : ::testing::Test {
    Runtime rt;
    GameObject* o = nullptr;
    Animator* a = nullptr;
    Receiver* r = nullptr;
    void SetUp() override {
        RegisterFxTypes();
        InstallFx(rt);
        o = CreateObject("Shark");
        // Kept inactive while it is set up, so the animator does not start before it has its
        // states, transitions and parameters. The SetActive(true) at the end of SetUp starts it.
        o->SetActive(false);
        a = o->AddComponent<Animator>();
        r = o->AddComponent<Receiver>();
        a->parameters = {{"Fire", AnimatorParameterType::Trigger, 0},
                         {"Walking", AnimatorParameterType::Bool, 0},
                         {"Speed", AnimatorParameterType::Float, 0}};
        AnimatorState idle;
        idle.name = "Idle";
        idle.length = 1;
        idle.loop = true;
        AnimatorState jump;
        jump.name = "Jump";
        jump.length = 1;
        // One event lies between two steps, 0.2 and 0.3 s, and one exactly on the end of the
        // state, where it could easily be missed or fired twice.
        jump.events = {{0.25f, "Splash"}, {1.0f, "Kill"}};
        AnimatorState walk;
        walk.name = "Walk";
        walk.loop = true;
        walk.length = 0.5f;
        walk.events = {{0.0f, "Fire"}};
        // Idle comes first and is the state the animator starts in.
        a->states = {idle, jump, walk};
        AnimatorTransition toJump;
        toJump.from = "Idle";
        toJump.to = "Jump";
        toJump.conditions = {{"Fire", AnimatorCompare::If, 0}};
        AnimatorTransition back;
        back.from = "Jump";
        back.to = "Idle";
        // No conditions, just an exit time: the state is left once a full pass has been played.
        back.exitTime = 1;
        AnimatorTransition walkOn;
        // Leaves from whichever state is current. Walk is not entered afresh while its conditions
        // go on holding, or its time would be set back in each frame.
        walkOn.from = "Any";
        walkOn.to = "Walk";
        // Both conditions must hold; the looping test sets Walking first and sees no change until
        // Speed is above 0.5.
        walkOn.conditions = {{"Walking", AnimatorCompare::If, 0}, {"Speed", AnimatorCompare::Greater, 0.5f}};
        a->transitions = {toJump, back, walkOn};
        o->SetActive(true);
    }
};

TEST_F(AnimatorFixture, TriggerStartsTheJumpAndEventsFireOnTheirFrames) {
    rt.RunFrames(3, kDt);
    EXPECT_EQ(a->currentStateName(), "Idle");
    a->SetTrigger("Fire");
    EXPECT_TRUE(a->IsTriggerSet("Fire"));
    rt.Frame(kDt);  // frame 4: transition, 0.1 s into the jump
    EXPECT_EQ(a->currentStateName(), "Jump");
    EXPECT_FALSE(a->IsTriggerSet("Fire"));  // consumed
    rt.RunFrames(2, kDt);                   // 0.3 s: the splash at 0.25 has fired
    ASSERT_EQ(r->calls, (std::vector<std::string>{"Splash"}));
    // Frames 4, 5 and 6 take the jump to 0.1, 0.2 and 0.3 s, and the event at 0.25 fires in the
    // frame that passes it.
    EXPECT_EQ(r->frames[0], 6u);
    rt.RunFrames(7, kDt);  // 1.0 s: the end event, once
    EXPECT_EQ(r->calls, (std::vector<std::string>{"Splash", "Kill"}));
    EXPECT_EQ(r->frames[1], 13u);
    rt.RunFrames(1, kDt);  // exit time reached: back to idle
    EXPECT_EQ(a->currentStateName(), "Idle");
    // Twenty idle frames, to show that neither event comes a second time.
    rt.RunFrames(20, kDt);
    EXPECT_EQ(r->calls.size(), 2u);
}

TEST_F(AnimatorFixture, TriggerWaitsUntilATransitionUsesIt) {
    a->Play("Jump");
    a->SetTrigger("Fire");  // no transition from Jump uses it
    rt.RunFrames(5, kDt);
    EXPECT_EQ(a->currentStateName(), "Jump");
    EXPECT_TRUE(a->IsTriggerSet("Fire"));
    // The jump reaches 1.0 s in frame 10 and is left in frame 11. The trigger is not used in the
    // frame that enters Idle, so a single frame makes one change of state.
    rt.RunFrames(6, kDt);  // the exit time takes it back to idle...
    EXPECT_EQ(a->currentStateName(), "Idle");
    EXPECT_TRUE(a->IsTriggerSet("Fire"));
    rt.Frame(kDt);  // ...where the waiting trigger starts the jump again
    EXPECT_EQ(a->currentStateName(), "Jump");
    EXPECT_FALSE(a->IsTriggerSet("Fire"));
}

TEST_F(AnimatorFixture, ConditionsOnBoolsAndFloatsAndLoopingEvents) {
    a->SetBool("Walking", true);
    rt.RunFrames(2, kDt);
    EXPECT_EQ(a->currentStateName(), "Idle");  // speed not above 0.5 yet
    a->SetFloat("Speed", 0.8f);
    rt.Frame(kDt);
    EXPECT_EQ(a->currentStateName(), "Walk");
    // Event at 0 of a 0.5 s loop: on entry and at each wrap.
    rt.RunFrames(11, kDt);  // 1.2 s into the walk
    EXPECT_EQ(std::count(r->calls.begin(), r->calls.end(), "Fire"), 3);
    // 1.2 s over a length of 0.5 s is 2.4: the value counts whole passes and does not wrap. The
    // event has fired at 0, 0.5 and 1.0 s.
    EXPECT_NEAR(a->normalizedTime(), 2.4f, 1e-4);
}

TEST_F(AnimatorFixture, UnknownParametersWarnAndChangeNothing) {
    LogCapture log;
    a->SetTrigger("Jump");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "parameter 'Jump' does not exist"));
    // The parameter exists but has another type, so the call is refused with a warning and the
    // bool stays false.
    a->SetFloat("Walking", 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Walking' is a bool, not a float"));
    EXPECT_FALSE(a->GetBool("Walking"));
    EXPECT_FALSE(a->HasParameter("Jump"));
    EXPECT_FALSE(a->Play("Nowhere"));
}

TEST_F(AnimatorFixture, DisabledAnimatorHoldsAndRestartsFromTheBeginning) {
    a->Play("Jump");
    // Stops at 0.2 s, just short of the splash. The 20 disabled frames would pass both events if
    // time went on.
    rt.RunFrames(2, kDt);
    a->SetEnabled(false);
    rt.RunFrames(20, kDt);
    EXPECT_TRUE(r->calls.empty());
    a->SetEnabled(true);
    EXPECT_EQ(a->currentStateName(), "Idle");  // a fresh start in the default state
    // With this set, switching off and on again resumes the state at the time it had, here 0.1 s
    // into the jump.
    a->keepStateOnDisable = true;
    a->Play("Jump");
    rt.Frame(kDt);
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(a->currentStateName(), "Jump");
    EXPECT_NEAR(a->stateTime(), 0.1f, 1e-5);
}

TEST_F(AnimatorFixture, RebindResetsStateAndParameters) {
    a->SetBool("Walking", true);
    a->SetFloat("Speed", 2);
    rt.RunFrames(3, kDt);
    ASSERT_EQ(a->currentStateName(), "Walk");
    // Parameters are reset together with the state. Had they stayed, the transition from Any would
    // lead back to Walk in the next frame.
    a->Rebind();
    EXPECT_EQ(a->currentStateName(), "Idle");
    EXPECT_FALSE(a->GetBool("Walking"));
    EXPECT_EQ(a->GetFloat("Speed"), 0);
    EXPECT_EQ(a->stateTime(), 0);
}

TEST_F(AnimatorFixture, EventWithoutReceiverIsAnError) {
    // A disabled receiver does not count as one, so the event finds no method to call and is
    // logged as an error.
    r->SetEnabled(false);
    LogCapture log;
    a->Play("Jump");
    rt.RunFrames(3, kDt);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "AnimationEvent 'Splash'"));
    EXPECT_TRUE(r->calls.empty());
}

TEST_F(AnimatorFixture, StopPlaybackFreezesUntilPlay) {
    a->Play("Jump");
    rt.Frame(kDt);
    a->StopPlayback();
    rt.RunFrames(10, kDt);
    EXPECT_NEAR(a->stateTime(), 0.1f, 1e-5);
    EXPECT_TRUE(r->calls.empty());
    // Play ends the freeze and starts half way, at 0.5 s of the 1 s state. One step later it
    // stands at 0.6 s.
    a->Play("Jump", 0.5f);
    rt.Frame(kDt);
    EXPECT_TRUE(r->calls.empty());  // the splash at 0.25 lies before the restart point
    EXPECT_NEAR(a->stateTime(), 0.6f, 1e-5);
}

// A clip asset from content drives curves on a child and calls methods by name.
TEST(AnimatorContent, ClipAssetCurvesAndEvents) {
    // Declared before the runtime, so it is destroyed after it and the folder is there for the
    // runtime's whole life.
    brimtest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::filesystem::create_directories(dir / "anims");
    // The path "Hint" names a child and the empty path the animator's own object. A key is time
    // and value, with two tangents after them if given; tangents of 10 on a rise from 0 to 10 make
    // a straight line.
    std::ofstream(dir / "anims/Pulse.json")
        << R"({"kind": "asset", "type": "AnimationClip", "length": 1, "loop": true,
        "events": [{"time": 0.5, "function": "Fire"}],
        "curves": [{"path": "Hint", "property": "localScale.x", "curve": [[0, 1], [0.5, 2], [1, 1]]},
                   {"path": "", "property": "localPosition.y", "curve": [[0, 0, 10, 10], [1, 10, 10, 10]]}]})";
    // The state gives just a name and a clip, so its length, looping, events and curves must come
    // from the asset.
    std::ofstream(dir / "anims/Hint.json") << R"({"kind": "template", "object": {"name": "Wheel",
        "components": [{"type": "Animator", "states": [{"name": "Pulse", "clip": {"asset": "anims/Pulse"}}]}],
        "children": [{"name": "Hint"}]}})";
    Runtime rt;
    InstallFx(rt);
    RegisterFxTypes();
    // Must come before Load, which looks up "anims/Hint" under this root.
    Resources::SetRoot(dir);
    auto* tpl = Resources::Load<Template>("anims/Hint");
    ASSERT_NE(tpl, nullptr);
    GameObject* copy = Instantiate(*tpl->root());
    // Added to the copy's root, beside the Animator, so that the clip's "Fire" event finds its
    // method.
    auto* r = copy->AddComponent<Receiver>();
    Transform* hint = copy->transform().Find("Hint");
    ASSERT_NE(hint, nullptr);
    rt.RunFrames(5, 0.05);  // 0.25 s
    // A quarter second is half way from 1 to 2 on the scale curve, so 1.5. The position curve
    // rises by 10 per second, so it stands at 2.5.
    EXPECT_NEAR(hint->localScale().x, 1.5f, 1e-3);
    EXPECT_NEAR(copy->transform().localPosition().y, 2.5f, 1e-3);
    rt.RunFrames(30, 0.05);  // 1.75 s: events at 0.5 and 1.5
    EXPECT_EQ(r->calls.size(), 2u);
}

}  // namespace
