// A level scene played headless: content from content/, settings in memory, services recorded.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Gives a test one Runtime with the game's types in it, lets it load a scene, step it in frames of
// 1/60 s and look at the outcome. SetUp points the resources at the content and registers the
// types before Load reads a scene. Level, Player and Check go through the LevelManager's static
// instance, which they dereference unchecked, so they are for use after a scene with a level
// manager has been loaded. What the game reports during the frames collects in the recorders, and
// the two name lists turn it into strings to compare.
class LevelFixture : public ::testing::Test {
  protected:
    using LevelManager = Wrenfold::Brimstack::Manager::LevelManager;
    using State = LevelManager::State;
    using CheckPoint = Wrenfold::Brimstack::Manager::CheckPoint;
    using Car = Wrenfold::Brimstack::PlayerController;

    void SetUp() override {
        // A new store for each test, so a setting written by one test cannot reach the next.
        engine::Settings::Install(std::make_unique<engine::MemorySettingsStore>());
        recorders_ = std::make_unique<engine::Services::Recorders>(engine::Services::InstallRecorders());
        engine::Resources::SetRoot(BRIM_CONTENT_DIR);
        engine::Log::SetStderrLevel(engine::LogLevel::Error);
        RegisterGameTypes();
        InstallGameRuntime(rt);
        engine::Input::Reset();
    }
    void TearDown() override { engine::Input::Reset(); }

    // Loads a scene file under the name the level catalogue knows it by.
    void Load(const std::string& file, const std::string& asName) {
        auto doc = engine::Resources::ReadJson("scenes/" + file);
        auto scene = std::make_unique<engine::Scene>(asName);
        engine::SceneFile::Read(doc, *scene, file);
        // The scene is filled completely before it becomes the active one, and the runtime takes
        // over its ownership.
        rt.SetActiveScene(std::move(scene));
    }
    LevelManager& Level() { return *LevelManager::Instance(); }
    Car& Player() { return *Level().PlayerController(); }
    CheckPoint* Check(int i) { return Level().checkPoints[static_cast<std::size_t>(i)].get(); }
    void Frames(int n) { rt.RunFrames(n, 1.0 / 60); }
    // Runs until pred holds or the time runs out; true when it held.
    template <class P>
    bool RunUntil(P pred, double seconds) {
        // The time is cut to whole frames: 0.5 s gives 30. pred is asked before each frame, so a
        // condition that already holds costs no frame.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (pred())
                return true;
            rt.Frame(1.0 / 60);
        }
        // The last frame of the loop may have made pred true, so it is asked once more.
        return pred();
    }
    // A template made from JSON text, kept for the test.
    engine::GameObject* MakeTemplate(const std::string& name) {
        // The name is pasted into the JSON as it is, so it must not contain quotes or backslashes.
        auto doc = engine::Json::parse(R"({"kind": "template", "object": {"name": ")" + name + R"("}})");
        templates_.push_back(engine::SceneFile::ReadTemplate(doc, name + ".json"));
        // templates_ owns the template; the pointer is good until the fixture is destroyed, also
        // when the vector grows.
        return templates_.back()->root();
    }
    // A template of the content, kept for the test.
    engine::GameObject* ContentTemplate(const std::string& path) {
        templates_.push_back(
            engine::SceneFile::ReadTemplate(engine::Resources::ReadJson(path), path + ".json"));
        return templates_.back()->root();
    }
    std::vector<std::string> AnalyticsNames() {
        std::vector<std::string> out;
        // Each event becomes its name followed by " key=value" per parameter. A value that is not
        // a string must hold a 64-bit integer, or std::get throws.
        for (auto& e : recorders_->analytics.Events()) {
            std::string s = e.name;
            for (auto& p : e.parameters) {
                s += " " + p.name + "=" +
                     (p.IsString() ? std::get<std::string>(p.value)
                                   : std::to_string(std::get<std::int64_t>(p.value)));
            }
            out.push_back(s);
        }
        return out;
    }
    std::vector<std::string> AttributionNames() {
        std::vector<std::string> out;
        for (auto& e : recorders_->attribution.Events()) {
            std::string s = e.eventType;
            for (auto& [k, v] : e.parameters)
                s += " " + k + "=" + v;
            out.push_back(s);
        }
        return out;
    }

    // Declared first and so destroyed last: the templates and the recorders are already gone when
    // the runtime is torn down.
    engine::Runtime rt;
    std::unique_ptr<engine::Services::Recorders> recorders_;
    std::vector<std::unique_ptr<engine::Template>> templates_;
};
