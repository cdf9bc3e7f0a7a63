// The game's runtime set-up: InstallGameRuntime puts every engine module the game uses into the
// runtime, and each module's front names its module when used where it is missing.
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiTypes.h"
#include "game/GameTypes.h"
#include "game/core/GameModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;

namespace {

// Checks how engine modules and game state are tied to a runtime. One table holds a small call
// into each module, and the same calls run with no runtime, with an empty one and with a fully
// installed one, so only the surroundings decide between an error and success. The tests after it
// cover the game's own module: its records belong to one runtime, while the list of installers is
// shared by all runtimes of the process.
struct Front {
    const char* module;
    std::function<void()> use;
};

// Building the table calls nothing; a module is touched only when use() runs, so a table can be
// made while no runtime exists.
std::vector<Front> Fronts() {
    return {
        {"input", [] { (void)Input::touchCount(); }},
        {"tween", [] { (void)tween::ActiveCount(); }},
        {"audio", [] { (void)Audio::MaxVoices(); }},
        {"fx", [] { (void)RenderSettings::fogMode(); }},
        {"physics", [] { (void)PhysicsSettings::gravity(); }},
        {"ui",
         [] {
             InputField field;  // never attached: only the focus lookup runs
             (void)field.isFocused();
         }},
    };
}

// The error names the module and says what is wrong.
void ExpectModuleError(const Front& f, const std::string& reason) {
    // Only ModuleError is caught. Another exception type leaves the helper and fails the test in
    // the framework.
    try {
        f.use();
        ADD_FAILURE() << f.module << ": no error";
    } catch (const ModuleError& e) {
        std::string what = e.what();
        // The quotes are part of the search, so a short name such as ui cannot match inside
        // another word of the message.
        EXPECT_NE(what.find(std::string("'") + f.module + "'"), std::string::npos) << what;
        EXPECT_NE(what.find(reason), std::string::npos) << what;
    }
}

TEST(GameRuntime, EveryModuleFrontNamesItsMissingModule) {
    for (const Front& f : Fronts())
        ExpectModuleError(f, "used with no runtime");
    // The first loop has to come before this line, because a constructed runtime changes the error
    // from a missing runtime to a missing module.
    Runtime bare;
    for (const Front& f : Fronts())
        ExpectModuleError(f, "not installed in this runtime");
}

TEST(GameRuntime, InstallsEveryModuleTheGameUses) {
    Runtime rt;
    RegisterGameTypes();
    InstallGameRuntime(rt);
    for (const Front& f : Fronts())
        EXPECT_NO_THROW(f.use()) << f.module;
    InstallGameRuntime(rt);  // once more changes nothing
    EXPECT_NO_THROW(Fronts().front().use());
}

}  // namespace

// ---------------------------------------------------------------- the game module

namespace {

struct Counter {
    int value = 7;  // the start value every runtime sees
};

// A global, because an installer is a plain function and has no state of its own to count in.
int installs = 0;
void CountInstall(Wrenfold::Brimstack::Core::GameModule&) {
    ++installs;
}

}  // namespace

TEST(GameModule, EachRuntimeStartsFromTheRecordsStartValues) {
    using Wrenfold::Brimstack::Core::GameState;
    {
        // The inner block destroys this runtime before the next one is made.
        Runtime rt;
        EXPECT_EQ(GameState<Counter>().value, 7);
        // The accessor returns a reference, so the assignment changes the stored record itself.
        GameState<Counter>().value = 42;
        EXPECT_EQ(GameState<Counter>().value, 42) << "one record per kind and runtime";
        EXPECT_NE(rt.FindModule<Wrenfold::Brimstack::Core::GameModule>(), nullptr)
            << "installed on first use when the runtime did not install it";
    }
    Runtime next;
    EXPECT_EQ(GameState<Counter>().value, 7) << "a new runtime does not inherit the last one's state";
}

TEST(GameModule, AskingWithNoRuntimeNamesTheModule) {
    try {
        (void)Wrenfold::Brimstack::Core::GameState<Counter>();
        FAIL() << "expected a ModuleError";
    } catch (const ModuleError& e) {
        EXPECT_NE(std::string(e.what()).find("game"), std::string::npos) << e.what();
    }
}

TEST(GameModule, InstallersRunOncePerRuntimeAlsoWhenRegisteredLate) {
    using namespace Wrenfold::Brimstack::Core;
    // The installer list outlives this test's runtimes, so the counter is cleared before counting.
    installs = 0;
    Runtime rt;
    InstallGame(rt);  // before the installer is registered
    AddGameInstaller(&CountInstall);
    AddGameInstaller(&CountInstall);  // registering twice keeps one
    // Registering alone runs nothing, even though this runtime was installed before.
    EXPECT_EQ(installs, 0);
    InstallGame(rt);
    InstallGame(rt);
    EXPECT_EQ(installs, 1) << "caught up once at the next install";
    // Made while the first runtime still lives: what has already run is remembered for each
    // runtime, so the installer runs once more here.
    Runtime other;
    InstallGame(other);
    EXPECT_EQ(installs, 2);
}
