// One headless run of a scene with the built-in driver, in a fresh data directory whose settings are
// stored first (the control mode, the selected car), as the executable's --scene path plays it.
#pragma once

#include "app/Game.h"
#include "app/Options.h"
#include "engine/services/SqliteSettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brimtest {

inline std::string PlayHeadless(const std::string& scene, double seconds,
                                std::optional<int> controlMode = std::nullopt, const std::string& car = "") {
    TempDir dir;
    {
        engine::SqliteSettingsStore store(dir / "settings.db");
        if (controlMode)
            store.SetInt("controllerType", *controlMode);
        if (!car.empty())
            store.SetString("SelectedCarKeyName", car);
    }
    brimstack::Options o;
    o.headless = true;
    o.autopilot = true;
    o.scene = scene;
    o.seconds = seconds;
    o.dataDir = dir.path().string();
    o.seed = 1;
    testing::internal::CaptureStdout();
    int status = brimstack::RunHeadless(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << scene;
    return out;
}

}  // namespace brimtest
