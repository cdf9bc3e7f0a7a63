// The car sound recipes under content/sounds/car: each renders to a clip that sounds, the loops have
// whole-second lengths, and the one-shot clips are short enough for their roles.
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace engine;

namespace {

struct ClipCase {
    const char* path;
    float minLength, maxLength;
};

class CarClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CarClips, RendersAnAudibleClipOfItsLength) {
    Runtime rt;
    RegisterAudioTypes();
    Resources::SetRoot(BRIM_CONTENT_DIR);
    const ClipCase c = GetParam();
    auto* clip = Resources::Load<AudioClip>(c.path);
    ASSERT_NE(clip, nullptr) << c.path;
    EXPECT_GE(clip->length(), c.minLength);
    EXPECT_LE(clip->length(), c.maxLength);
    float peak = 0;
    for (float s : clip->data())
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "audible";
    EXPECT_LE(peak, 1.0f);
}

std::string ClipName(const ::testing::TestParamInfo<ClipCase>& info) {
    std::string p = info.param.path;
    return p.substr(p.find_last_of('/') + 1);
}

INSTANTIATE_TEST_SUITE_P(Car, CarClips,
                         ::testing::Values(ClipCase{"sounds/car/engine_start", 0.8f, 2.0f},
                                           // Loops: whole cycles over exactly one second.
                                           ClipCase{"sounds/car/engine_rolling", 1.0f, 1.0f},
                                           ClipCase{"sounds/car/tire_squeal", 1.0f, 1.0f},
                                           ClipCase{"sounds/car/engine_stopping", 0.5f, 2.0f},
                                           ClipCase{"sounds/car/out_of_fuel", 1.0f, 3.0f},
                                           // A refuelling pair stays well under the 1.5 s grace time.
                                           ClipCase{"sounds/car/refuel_1", 0.2f, 0.5f},
                                           ClipCase{"sounds/car/refuel_2", 0.2f, 0.5f}),
                         ClipName);

}  // namespace
